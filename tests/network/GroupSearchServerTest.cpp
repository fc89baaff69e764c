// Discovery through the group directory against a fake directory on
// loopback: the login and its answers, the computer list, the heartbeat's
// server-number watch, and the requests it sends.

#include "network/GroupSearchServer.h"

#include "tests/network/ModeDiscoveryTestSupport.h"
#include "tests/support/FakeGroupDirectory.h"

#include <gtest/gtest.h>

#include <map>

namespace vm {
namespace {

using namespace test;

// Each field is followed by the field separator, the last one too, and the entry by its own
// separator, so entries can simply be strung together as the directory's list.
std::string PcEntry(const std::vector<std::string> &Fields) {
  std::string entry;
  for (const std::string &field : Fields)
    entry += field + StandardAnswer::PcProSplit;
  return entry + StandardAnswer::PcSplit;
}

class GroupSearchServer : public ::testing::Test {
protected:
  // The "&" in the password has to be encoded in a form body, so the login test can tell whether
  // it was. The search is returned by pointer so that a test can end it with reset() and then look
  // at the logout.
  std::unique_ptr<TGroupSearchServer> NewSearch(const std::string &Url) {
    auto search = std::make_unique<TGroupSearchServer>(Bench.Setup(Url));
    search->SetGroupInfo("g1", "pw&1");
    return search;
  }

  TModeDiscoveryBench Bench;
  TFakeGroupDirectory Directory;
};

TEST_F(GroupSearchServer, ALoginListingComputersPingsTheUsableOnes) {
  Directory.Answer("login",
                   {"OK<Result/>" +
                    PcEntry({"PCA00001", "alpha", "127.0.0.3", "9595", "127.0.0.3", "7578", "x", "pc"}) +
                    // No Internet address: the field goes in the split.
                    PcEntry({"PCB00001", "beta", "127.0.0.4", "9595", "", "7579", "x", "pc"}) +
                    PcEntry({"PCC00001", "phone", "127.0.0.5", "9595", "127.0.0.5", "7580", "x", "ios"}) +
                    PcEntry({"PCD00001", "bad", "127.0.0.300", "9595", "127.0.0.6", "7581", "x", "pc"}) +
                    // A later entry of the same computer replaces the first.
                    PcEntry({"PCA00001", "alpha2", "127.0.0.7", "9596", "127.0.0.7", "7582", "x", "pc"})});
  auto search = NewSearch(Directory.Url());
  search->Update();

  EXPECT_EQ(search->getRunNetworkStatus(), "OK");
  // Of five entries one is left to ping. PCB00001 has only seven fields once the empty one is
  // lost, PCC00001 is a phone, PCD00001 has an address part of 300, and the second PCA00001 takes
  // the place of the first.
  EXPECT_EQ(Bench.Events.Seen(), std::vector<std::string>{"add PCA00001 alpha2"});
  EXPECT_EQ(Bench.Run.Seen(),
            std::vector<std::string>{"internet ping PCA00001 127.0.0.7:9596 127.0.0.7:7582"});
  // The list holds PCA00001 and PCC00001: being listed and being pinged are decided separately.
  EXPECT_EQ(search->getStandardPcList().size(), 2u) << "the phone is listed but not pinged";
  EXPECT_EQ(Bench.Faces.ValuesOf("TMyPcStatusNetworkModeSetFace"),
            (std::vector<std::vector<std::string>>{{"Group", "g1"}}));
  EXPECT_EQ(Bench.Faces.ValuesOf("TMyPcStatusBroadcastDisableFace").size(), 1u);
}

TEST_F(GroupSearchServer, TheLoginPostsThisComputerInTheFieldOrderAndLogsNoSecret) {
  Bench.Run.CloudIDNumMD5 = "DIGEST0123";
  Directory.Answer("login", {"OK<Result/>"});
  // The search is a temporary and ends with this statement, so further requests may follow the
  // login; the checks below look at the first one only.
  NewSearch(Directory.Url())->Update();
  const auto requests = Directory.Web.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].Query, "cmd=login");
  // The exact body fixes the order of the fields as well as their values; "pw&1" must appear as
  // "pw%261", or the "&" would start a new field.
  EXPECT_EQ(requests[0].Body,
            "CompanyName=g1&Password=pw%261&PcID=SELF0001&PcName=self&LanIp=127.0.0.2&"
            "LanPort=9595&InternetIp=127.0.0.2&InternetPort=7577&CloudIDNumber=DIGEST0123&"
            "EditionNumber=26&DeviceType=pc");
  const auto logged = Bench.Logged();
  ASSERT_GE(logged.size(), 3u);
  EXPECT_EQ(logged[0], "UrlStr: " + Directory.Url() + "?cmd=login");
  // Every logged line is searched, not just those of the login, for both the password and the
  // digest set above.
  for (const std::string &line : logged) {
    EXPECT_EQ(line.find("pw&1"), std::string::npos) << line;
    EXPECT_EQ(line.find("DIGEST0123"), std::string::npos) << line;
  }
}

TEST_F(GroupSearchServer, LoginAnswersGiveTheirStatusNoticesAndBoxes) {
  struct TCase {
    std::string Answer;
    std::string Status;
    std::vector<std::string> Events;
    std::string ErrorFace;
  };
  // The first two answers stop the search with an error status, a box, an event and a face. The
  // last two leave the status at OK and raise nothing.
  const TCase cases[] = {
      {"CompanyNotFind", "GroupNotExist",
       {"error box Group name \"g1\" does not exist.", "account not exist g1 pw&1"},
       "TPlNetworkGroupNotExist"},
      {"PasswordError", "GroupPassowrdError",
       {"error box Password is incorrect.Please input password again.", "password error g1"},
       "TPlNetworkGroupPasswordError"},
      // No answer: the cycle goes on without partners.
      {"HTTP 500", "OK", {}, ""},
      {"Maintenance", "OK", {}, ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Answer);
    // A new bench for each case keeps the events and faces of one answer from being counted for
    // the next; the directory is shared and just given a new answer.
    TModeDiscoveryBench bench;
    Directory.Answer("login", {c.Answer});
    TGroupSearchServer search(bench.Setup(Directory.Url()));
    search.SetGroupInfo("g1", "pw&1");
    search.Update();
    EXPECT_EQ(search.getRunNetworkStatus(), c.Status);
    EXPECT_EQ(bench.Events.Seen(), c.Events);
    if (!c.ErrorFace.empty()) {
      EXPECT_EQ(bench.Faces.ValuesOf(c.ErrorFace),
                (std::vector<std::vector<std::string>>{{"g1"}}));
    }
    // Holds for all four cases: without a computer list nobody is pinged.
    EXPECT_TRUE(bench.Run.Seen().empty());
  }
}

TEST_F(GroupSearchServer, ALoneServerWhoseServerNumberChangesRestartsTheNetwork) {
  Bench.Run.IsBeServer = true;
  // One client is the server itself, which makes it a lone server; only then are server numbers
  // added and read.
  Bench.Run.ClientCount = 1;
  Directory.Answer("login", {"OK<Result/>"});
  // The number 3 is what later reads are compared with. Of the answers that follow, 3 is equal,
  // three are no number, 3 is equal again, and only the 4 differs and calls for the restart.
  Directory.Answer("addservernumber", {"3"});
  // A failed request is no answer: nothing is compared.
  Directory.Answer("readservernumber", {"3", "ConnError", "HTTP 500", "x7", "3", "4"});
  auto search = NewSearch(Directory.Url());
  search->Update();
  ASSERT_TRUE(Eventually([&] { return Bench.Events.RestartCount > 0; }, 10s));
  // Ends the heartbeat and the login before counting, so the commands no longer change and the
  // logout is the last of them.
  search.reset();
  EXPECT_EQ(Directory.CountOf("addservernumber"), 1u);
  // The 4 is the sixth answer, so at least six reads were made; more may have followed before the
  // search ended.
  EXPECT_GE(Directory.CountOf("readservernumber"), 6u);
  EXPECT_EQ(Directory.Commands().back(), "logout");
}

TEST_F(GroupSearchServer, AServerWithTwoLinksSendsNoServerNumberCommand) {
  Bench.Run.IsBeServer = true;
  Bench.Run.ClientCount = 2;
  Directory.Answer("login", {"OK<Result/>"});
  auto search = NewSearch(Directory.Url());
  search->Update();
  // Waits for five checks of the heartbeat, so that the missing commands mean it decided against
  // them and not that it had yet to run.
  ASSERT_TRUE(Eventually([&] { return search->getHeartBeat().getCheckCount() >= 5; }, 10s));
  search.reset();
  EXPECT_EQ(Directory.Commands(), (std::vector<std::string>{"login", "logout"}));
}

TEST_F(GroupSearchServer, NoWebServiceMeansNoRequestAtAll) {
  auto search = NewSearch("");
  search->Update();
  // Logging in, becoming the server and ending the search are all tried, since each could send a
  // request of its own.
  search->BeServer();
  search.reset();
  EXPECT_EQ(Directory.Web.AskedCount(), 0);
}

TEST(GroupSearchServerStop, ALoginThatHangsEndsWithTheCycleAndNoLogoutFollows) {
  TModeDiscoveryBench bench;
  // Far longer than the 10 s allowed below, so a quick end can't come from the request's own
  // timeout.
  bench.Timings.DirectoryRequestTimeout = 30s;
  test::TFakeWebServer web;
  test::THeldAnswer held("OK<Result/>");
  web.Post(TFakeGroupDirectory::Path, held.Handler());
  web.Start();
  auto search = std::make_unique<TGroupSearchServer>(
      bench.Setup(web.BaseUrl() + std::string(TFakeGroupDirectory::Path + 1)));
  search->SetGroupInfo("g1", "pw");
  // Waits until the request has reached the server before ending the cycle, so the login is
  // certainly hanging at that moment and not still to be sent.
  std::thread restart([&] {
    held.WaitArrived();
    bench.IsRun = false;
  });
  const auto start = std::chrono::steady_clock::now();
  // Blocks in the held login until the other thread clears IsRun.
  search->Update();
  search.reset();
  restart.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(web.AskedCount(), 1) << "a login that did not succeed is not logged out";
  EXPECT_EQ(search, nullptr);
}

TEST(StandardPcList, AtMostAThousandComputersAreRead) {
  std::string list;
  // Five entries more than the limit, with the IDs PC100000 to PC101004. The first thousand are
  // kept, so the last one read is PC100999.
  for (int i = 0; i < 1005; ++i) {
    const std::string id = "PC" + std::to_string(100000 + i);
    list += PcEntry({id, "n", "127.0.0.3", "9595", "127.0.0.3", "7578", "x", "pc"});
  }
  const auto pcs = StandardPcListUtil::ReadPcList(list);
  ASSERT_EQ(pcs.size(), StandardPcListUtil::MaxPcCount);
  EXPECT_EQ(pcs.back().PcID, "PC100999");
}

TEST(StandardPcList, ServerNumbersAreWholeNumbersOnly) {
  // Space and line ends around the digits are accepted, but the rest must be digits throughout:
  // "7x" is refused and not read as 7. This is what lets an error text count as no answer.
  const std::pair<std::string, bool> cases[] = {
      {"4", true}, {" 12\r\n", true}, {"ConnError", false}, {"", false}, {"7x", false}};
  for (const auto &[text, isNumber] : cases) {
    int64_t number = -5;
    EXPECT_EQ(StandardPcListUtil::ReadServerNumber(text, number), isNumber) << text;
  }
}

} // namespace
} // namespace vm
