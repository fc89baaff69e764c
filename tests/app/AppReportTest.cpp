// The usage report and the update check against a web service on
// loopback: what is posted and when, the flag and the timer entry the
// report leaves, the checks' answers, and a shut-down during a transfer.

#include "app/AppReport.h"

#include "app/TimerThread.h"
#include "tests/support/FakeWebServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <mutex>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakeWebServer;
using test::THeldAnswer;

constexpr const char *RunMarkPath = "/register/AppRunMark.aspx";
// The decoded form with a space. The tests ask with %20 in the address, and the server matches and
// records the path decoded.
constexpr const char *UpgradePath = "/Download/VaultmoorUpgrade 3.0.inf";

// Stands in for the program's settings and notes in Steps the order in which the mark and the flag
// are read and the flag is cleared.
class TFakeRunMarkSource final : public TAppRunMarkSource {
public:
  bool IsSendReport() override { return SendReport; }
  std::string getBaseAddress() override { return Base; }
  TAppRunMarkInfo ReadRunMark() override {
    Steps.push_back("read");
    return Info;
  }
  bool ReadBackupReal() override {
    Steps.push_back("read flag");
    return IsBackupReal;
  }
  void ClearBackupReal() override {
    Steps.push_back("clear flag");
    IsBackupReal = false;
  }

  bool SendReport = true;
  std::string Base;
  bool IsBackupReal = true;
  // The spaces and bars make the encoding visible in the posted body. One of the two bools is
  // false, so a status of both PortMapOK and Backuped also needs the separately read flag.
  TAppRunMarkInfo Info{"AB12CD34", "desk one", "Group", 3, 2, 1, "jpg 5|doc 2", true, false,
                       "17.7.0.0"};
  std::vector<std::string> Steps;
};

// Matches on name and interval together, so a first-run entry of 30 seconds and a daily one under
// the same name are counted apart.
int EntriesNamed(TMyTimerHandler &timer, const std::string &name, int seconds) {
  const auto data = timer.getTimerData();
  return static_cast<int>(std::count_if(data.begin(), data.end(), [&](const auto &entry) {
    return entry.HandleType == name && entry.SecondInterval == seconds;
  }));
}

// Wires the object under test to a real timer list, the fake source and a recorder of shown
// results. The api keeps pointers to these members, so it must go before the fixture, as it does
// when a test body holds it.
struct TAutoApiFixture : ::testing::Test {
  TMyTimerHandler Timer;
  TFakeRunMarkSource Source;
  std::mutex ShownLock;
  std::vector<std::pair<TUpdateCheckResult, bool>> Shown;

  std::unique_ptr<MyVaultmoorAutoApi> MakeApi(const std::string &upgradeUrl,
                                              TWebReportTimings timings = {}) {
    TVaultmoorAutoLinks links;
    links.Timer = &Timer;
    links.RunMark = &Source;
    links.getAppUpgradeUrl = [upgradeUrl] { return upgradeUrl; };
    links.ShowUpdate = [this](const TUpdateCheckResult &result, bool isByHand) {
      // Results may be shown from the worker's thread, so the recorder is guarded.
      std::lock_guard guard(ShownLock);
      Shown.emplace_back(result, isByHand);
    };
    links.Timings = timings;
    return std::make_unique<MyVaultmoorAutoApi>(std::move(links));
  }
};

using AppRunMark = TAutoApiFixture;

TEST_F(AppRunMark, PostsTheFieldsInOrderThenClearsTheFlagAndComesBackTomorrow) {
  TFakeWebServer web;
  web.Post(RunMarkPath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("ok", "text/plain");
  });
  web.Start();
  Source.Base = web.BaseUrl();
  // Stands for the entry that started the job; the run must take it out and leave the daily one.
  Timer.AddTimer(TimerJob::MarkAppRunTime, 30);
  auto api = MakeApi("");
  api->MarkAppRunTime();
  // The post runs in the background; without this wait the request might not have reached the
  // server yet.
  api->WaitIdle();

  const auto seen = web.Requests();
  ASSERT_EQ(seen.size(), 1u);
  // Checks order and encoding at once: a space becomes %20 and a bar becomes %7C, also between the
  // parts of Status.
  EXPECT_EQ(seen[0].Body, "PcID=AB12CD34&PcName=desk%20one&NetworkMode=Group&NetworkPc=3"
                          "&LocalBackup=2&NetworkBackup=1&BackupAnalyze=jpg%205%7Cdoc%202"
                          "&Status=PortMapOK%7CBackuped%7C17.7.0.0");
  // The flag is read before it is cleared, otherwise the report would say NoBackup.
  EXPECT_EQ(Source.Steps, (std::vector<std::string>{"read", "read flag", "clear flag"}));
  EXPECT_FALSE(Source.IsBackupReal);
  EXPECT_EQ(EntriesNamed(Timer, TimerJob::MarkAppRunTime, 30), 0);
  // 86400 seconds is 24 hours.
  EXPECT_EQ(EntriesNamed(Timer, TimerJob::MarkAppRunTime, 86400), 1);
}

// A default mark has neither the port mapping nor a backup set, so both negative words appear,
// followed by the edition.
TEST_F(AppRunMark, StatusTellsPortMapErrorAndNoBackup) {
  TAppRunMarkInfo info;
  info.Edition = "1.2";
  EXPECT_EQ(AppRunMarkUtil::getStatus(info), "PortMapError|NoBackup|1.2");
}

TEST_F(AppRunMark, SwitchedOffOrWithoutBaseAddressNothingIsAskedYetTheJobGoesOn) {
  TFakeWebServer web;
  web.Post(RunMarkPath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("ok", "text/plain");
  });
  web.Start();
  // Each case blocks the report for one reason: first the switch is off with a good address, then
  // the switch is on with an empty one.
  struct TCase {
    bool SendReport;
    std::string Base;
  } cases[] = {{false, web.BaseUrl()}, {true, ""}};
  for (const auto &c : cases) {
    Source.SendReport = c.SendReport;
    Source.Base = c.Base;
    Source.IsBackupReal = true;
    auto api = MakeApi("");
    api->MarkAppRunTime();
    api->WaitIdle();
    EXPECT_EQ(web.AskedCount(), 0);
    // The flag is cleared even though nothing was sent.
    EXPECT_FALSE(Source.IsBackupReal);
  }
  // Each run took its entry out and put it back.
  EXPECT_EQ(EntriesNamed(Timer, TimerJob::MarkAppRunTime, 86400), 1);
}

TEST_F(AppRunMark, AServiceThatNeverAnswersHoldsNeitherTheTimerNorTheShutDown) {
  TFakeWebServer web;
  THeldAnswer held("ok");
  web.Post(RunMarkPath, held.Handler());
  web.Start();
  Source.Base = web.BaseUrl();
  auto api = MakeApi("");
  const auto start = std::chrono::steady_clock::now();
  api->MarkAppRunTime();
  // The job itself has returned, the entry is back and the flag is clear.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(EntriesNamed(Timer, TimerJob::MarkAppRunTime, 86400), 1);
  EXPECT_FALSE(Source.IsBackupReal);
  // Makes sure the request is really under way, so that StopRun has a transfer to interrupt and
  // not merely a queue to empty.
  ASSERT_TRUE(held.WaitArrived());
  // The transfer under way sees the stop.
  const auto stopStart = std::chrono::steady_clock::now();
  api->StopRun();
  EXPECT_LT(std::chrono::steady_clock::now() - stopStart, 5s);
  // Lets the held handler finish, so the server can wind down.
  held.Release();
}

TEST_F(AppRunMark, TheReadTimeOutEndsAReportNobodyAnswers) {
  TFakeWebServer web;
  THeldAnswer held("ok");
  web.Post(RunMarkPath, held.Handler());
  web.Start();
  Source.Base = web.BaseUrl();
  TWebReportTimings timings;
  // Short limits keep the test quick. StopRun is not called, so the time-out has to end the
  // transfer.
  timings.RunMarkConnect = 300ms;
  timings.RunMarkRead = 300ms;
  auto api = MakeApi("", timings);
  api->MarkAppRunTime();
  ASSERT_TRUE(held.WaitArrived());
  const auto start = std::chrono::steady_clock::now();
  api->WaitIdle();
  // Far above the 300 ms limit, to leave room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  held.Release();
}

using UpdateCheck = TAutoApiFixture;

// An automatic check speaks up only for a newer version; one made by hand also says when the
// program is up to date or the check failed. The cases put the running version at 17.7: 17.7.1 is
// newer, 17.7 is equal and 9.99 is older despite its larger second number. A version of 18 with a
// page that is no web address counts as failed.
TEST_F(UpdateCheck, AutomaticAndByHandAnswers) {
  struct TCase {
    std::string Body;
    bool IsByHand;
    std::string Notice; // empty: nothing shown
  } cases[] = {
      {"[Update]\r\nVersion=17.8\r\nPage=https://example.com/get\r\n", false,
       "Vaultmoor 17.8 is available."},
      {"[Update]\nVersion=17.7.1\nPage=http://example.com/get\n", true,
       "Vaultmoor 17.7.1 is available."},
      {"[Update]\nVersion=17.7\nPage=https://example.com/get\n", false, ""},
      {"[Update]\nVersion=17.7\nPage=https://example.com/get\n", true,
       "Vaultmoor is up to date."},
      {"[Update]\nVersion=9.99\nPage=https://example.com/get\n", true,
       "Vaultmoor is up to date."},
      {"[Update]\nVersion=17.7.x\nPage=https://example.com/get\n", false, ""},
      {"[Update]\nVersion=18\nPage=file:///etc/passwd\n", false, ""},
      {"[Update]\nVersion=18\nPage=file:///etc/passwd\n", true, "The update check failed."},
      {std::string(10 * 1024 * 1024, 'a'), false, ""},
      {"[Update]\nVersion=18\nPage=https://example.com/get\n" + std::string(70000, ';'), true,
       "The update check failed."},
  };
  // A fresh server per case, so the single request expected below belongs to this case. The last
  // body starts with a valid description of version 18 and is then padded, so a reader that merely
  // cut it short would wrongly offer the update.
  for (const auto &c : cases) {
    TFakeWebServer web;
    web.Get(UpgradePath, [&c](const httplib::Request &, httplib::Response &res) {
      res.set_content(c.Body, "text/plain");
    });
    web.Start();
    Shown.clear();
    // The automatic check takes its own entry out of the timer; a check by hand must leave it,
    // hence the expected count of 0 or 1 below.
    Timer.AddTimer(TimerJob::CheckForUpdate, 5);
    auto api = MakeApi(web.BaseUrl() + "Download/VaultmoorUpgrade%203.0.inf");
    if (c.IsByHand)
      EXPECT_TRUE(api->CheckForUpdateByHand());
    else
      api->CheckForUpdate();
    api->WaitIdle();
    EXPECT_EQ(EntriesNamed(Timer, TimerJob::CheckForUpdate, 5), c.IsByHand ? 1 : 0);
    // Removes what a check by hand left, or the next case would count two entries.
    Timer.RemoveTimer(TimerJob::CheckForUpdate);
    // Only the description is asked for.
    const auto seen = web.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Method, "GET");
    EXPECT_EQ(seen[0].Path, UpgradePath);
    std::lock_guard guard(ShownLock);
    if (c.Notice.empty()) {
      // Shortened because one body is 10 MB long and would flood the message.
      EXPECT_TRUE(Shown.empty()) << c.Body.substr(0, 60);
    } else {
      ASSERT_EQ(Shown.size(), 1u) << c.Body.substr(0, 60);
      EXPECT_EQ(UpdateCheckUtil::getNoticeText(Shown[0].first, Shown[0].second), c.Notice);
      EXPECT_EQ(Shown[0].second, c.IsByHand);
    }
  }
}

// The page from the description must reach the ShowUpdate callback unchanged.
TEST_F(UpdateCheck, NewerOffersThePage) {
  TFakeWebServer web;
  web.Get(UpgradePath, [](const httplib::Request &, httplib::Response &res) {
    res.set_content("[Update]\nVersion=18.0.2\nPage=https://example.com/v18\n", "text/plain");
  });
  web.Start();
  auto api = MakeApi(web.BaseUrl() + "Download/VaultmoorUpgrade%203.0.inf");
  api->CheckForUpdate();
  api->WaitIdle();
  std::lock_guard guard(ShownLock);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].first.State, TUpdateCheckState::Newer);
  EXPECT_EQ(Shown[0].first.Description.Page, "https://example.com/v18");
}

// With an empty address the automatic check stays silent, while the one by hand still reports a
// result.
TEST_F(UpdateCheck, NoAddressAsksNothingAndByHandSaysItFailed) {
  auto api = MakeApi("");
  api->CheckForUpdate();
  api->WaitIdle();
  EXPECT_TRUE(Shown.empty());
  // True means that the check was taken on, not that it succeeded; the failure arrives through
  // ShowUpdate.
  EXPECT_TRUE(api->CheckForUpdateByHand());
  api->WaitIdle();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].first.State, TUpdateCheckState::Failed);
}

// The return value of CheckForUpdateByHand tells whether a check was started: refused while one is
// running, and refused for good after StopRun.
TEST_F(UpdateCheck, OneCheckAtATimeAndNoneAfterShutDown) {
  TFakeWebServer web;
  THeldAnswer held("[Update]\nVersion=18\nPage=https://example.com/\n");
  web.Get(UpgradePath, held.Handler());
  web.Start();
  auto api = MakeApi(web.BaseUrl() + "Download/VaultmoorUpgrade%203.0.inf");
  EXPECT_TRUE(api->CheckForUpdateByHand());
  // Without this wait the second call might not meet a check that is already talking to the
  // server.
  ASSERT_TRUE(held.WaitArrived());
  EXPECT_FALSE(api->CheckForUpdateByHand());
  api->StopRun();
  held.Release();
  EXPECT_FALSE(api->CheckForUpdateByHand());
  // A check stopped on its way says nothing.
  std::lock_guard guard(ShownLock);
  EXPECT_TRUE(Shown.empty());
}

TEST(UpdateCheckUtil, VersionsReadAndCompareNumberByNumber) {
  EXPECT_EQ(UpdateCheckUtil::ReadVersion("17.7.10"), (std::vector<unsigned>{17, 7, 10}));
  // Refused are empty text, leading, trailing or doubled dots, letters, a comma, a leading space
  // and a number of ten digits.
  for (const char *bad : {"", "17.", ".7", "17..7", "17.7.x", "v18", "17,7", " 17", "1234567890"})
    EXPECT_FALSE(UpdateCheckUtil::ReadVersion(bad)) << bad;
  struct TCase {
    const char *A, *B;
    int Expected;
  } cases[] = {{"17.7", "17.7.0", 0}, {"17.10", "17.9", 1}, {"17.7", "17.7.1", -1},
               {"18", "17.99.99", 1}, {"9.9", "17.7", -1}};
  // Parts compare as numbers, so 17.10 is above 17.9, where plain text would say the reverse. A
  // missing part counts as zero: 17.7 equals 17.7.0 and is below 17.7.1. The versions must be
  // readable, as the results are dereferenced unchecked.
  for (const auto &c : cases)
    EXPECT_EQ(UpdateCheckUtil::CompareVersion(*UpdateCheckUtil::ReadVersion(c.A),
                                              *UpdateCheckUtil::ReadVersion(c.B)),
              c.Expected)
        << c.A << " " << c.B;
}

// The scheme is matched without regard to case, a host is required and a space is refused. A
// description also needs its [Update] section and its Page line; without either it reads as none.
TEST(UpdateCheckUtil, OnlyWebPagesAreOffered) {
  for (const char *good : {"http://a.example/x", "HTTPS://a.example/"})
    EXPECT_TRUE(UpdateCheckUtil::IsWebPage(good)) << good;
  for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "http://", "ftp://a/",
                          "https://a.example/x y", "/local/page", ""})
    EXPECT_FALSE(UpdateCheckUtil::IsWebPage(bad)) << bad;
  EXPECT_FALSE(UpdateCheckUtil::ReadDescription("[Other]\nVersion=18\nPage=https://a/\n"));
  EXPECT_FALSE(UpdateCheckUtil::ReadDescription("[Update]\nVersion=18\n"));
}

} // namespace
} // namespace vm
