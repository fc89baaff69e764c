// Backup-log requests: a logged file is found again as the current copy or
// as the kept edition with the logged time, on a local destination and on
// a storage computer over loopback, and handed to the restore side; the
// backup-log window is told what happens; shut-down joins the worker.

#include "backup/engine/BackupFileConnectLink.h"
#include "backup/engine/BackupLogHandler.h"
#include "backup/engine/BackupLogStartHandle.h"
#include "backup/model/MyBackupFaceInfo.h"

#include "tests/backup/engine/NetworkJobTestSupport.h"
#include "tests/support/RecordedRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vm::test {
namespace {

using TKind = TBackupLogRequestQueue::TKind;
using TList = std::vector<std::string>;

// Base of the times in these tests; backups and log requests are given as seconds after it.
constexpr int64_t T = 1600000000;

// A TDateTime value counts days, hence the division by 86400. Fractions of a second are possible,
// such as At(1.5).
TDateTime At(double secondsAfterT) {
  return TDateTime(TDateTime::FromUnixSeconds(T).getValue() + secondsAfterT / 86400.0);
}

// The backup-log window's states as they are posted; other views' changes
// and the store's changes are not looked at.
class TLogWindowFaces final : public TBackupChangeSink {
public:
  // Registers itself as the one installed sink, so window states posted from here on arrive in
  // this object until its destructor removes it.
  TLogWindowFaces() { TBackupChangeSink::Install(this); }
  ~TLogWindowFaces() override { TBackupChangeSink::Install(nullptr); }
  // Runs on the thread that posts the change, which may be the log handler's worker, so the list
  // is shared with the test thread under the lock. Changes without a name here are dropped before
  // locking.
  void AddFace(std::unique_ptr<TFaceChangeInfo> Change) override {
    const std::string name = NameOf(*Change);
    if (name.empty())
      return;
    std::lock_guard guard(Lock);
    Lines.push_back(name);
  }
  void AddXml(std::unique_ptr<TXmlChangeInfo>) override {}
  void SaveXmlSoon() override {}
  // Hands over the states and empties the list, so the next check sees just what was posted after
  // this one.
  TList Take() {
    std::lock_guard guard(Lock);
    return std::exchange(Lines, {});
  }
  // Looks without removing, so a test can poll for a state and still compare the whole sequence
  // with Take afterwards.
  bool Has(const std::string &line) {
    std::lock_guard guard(Lock);
    return std::find(Lines.begin(), Lines.end(), line) != Lines.end();
  }

private:
  // Tells the states apart by their dynamic type. The empty result for other types is what AddFace
  // uses as its filter.
  static std::string NameOf(TFaceChangeInfo &change) {
    if (dynamic_cast<TLogFileStartFace *>(&change))
      return "start";
    if (dynamic_cast<TLogFileStopFace *>(&change))
      return "stop";
    if (dynamic_cast<TLogFileNotExistFace *>(&change))
      return "not exist";
    if (dynamic_cast<TLogFileBusyFace *>(&change))
      return "busy";
    if (dynamic_cast<TLogFileNotConnFace *>(&change))
      return "not connected";
    if (dynamic_cast<TLogFileStartRestore *>(&change))
      return "start restore";
    return {};
  }
  std::mutex Lock;
  TList Lines;
};

struct TLogCase {
  const char *Name;
  bool IsNetwork;
  const char *Password;
};
// GoogleTest finds this by its name and prints the case with it in place of the raw bytes of the
// struct.
void PrintTo(const TLogCase &c, std::ostream *os) { *os << c.Name; }

// A backing-up computer with a local destination and a storage computer in
// this process; its backup-log handler reports the window's states as the
// program does.
class TBackupLogTest : public TLocalStorageJobTest {
protected:
  void SetUp() override {
    TLocalStorageJobTest::SetUp();
    LocalDes = Temp / "des";
    std::filesystem::create_directories(LocalDes);
    File = Source + "/a.txt";
  }
  // The log handler goes first because it was given a pointer to LogConnect; then the connections
  // are stopped, and last the base class takes down the storage side.
  void TearDown() override {
    Log.reset();
    LogConnect.StopRun();
    TLocalStorageJobTest::TearDown();
  }

  // Must run before Des, BackUp and Ask, which choose local or network by the flag set here. The
  // item starts out as a network one and is redirected to the folder for the local case.
  void AddLogItem(bool isNetwork, const std::string &password) {
    IsNetworkItem = isNetwork;
    TBackupItemSetup setup = Item(password);
    if (!isNetwork) {
      setup.Des = LocalDes;
      setup.IsNetworkDes = false;
    }
    setup.IsKeepDeleted = true;
    setup.KeepCount = 3;
    AddItem(setup);
  }
  // A network destination is addressed by its item ID, a local one by its folder path.
  std::string Des() const { return IsNetworkItem ? DesItemID : LocalDes; }

  // One run of the item with the file as given.
  void BackUp(const std::string &text, double secondsAfterT) {
    // File times are set in whole seconds; the cast cuts off a fraction.
    PutFile(File, text, T + static_cast<int64_t>(secondsAfterT));
    if (IsNetworkItem) {
      Run();
      return;
    }
    auto job = std::make_unique<TLocalBackupPathInfo>();
    job->SetItemInfo(LocalDes, Source);
    ASSERT_TRUE(Handler->AddBackupJob(std::move(job)));
    Handler->WaitIdle();
  }

  // Sends one request of the kind that fits the item and waits until it has been served, so the
  // caller can look at the recorded results at once.
  void Ask(bool isRestore, TDateTime fileTime) {
    const TKind kind = IsNetworkItem ? (isRestore ? TKind::NetworkRestore : TKind::NetworkPreview)
                                     : (isRestore ? TKind::LocalRestore : TKind::LocalPreview);
    ASSERT_TRUE(Log->AddLogPathInfo(NewLogPathInfo(kind, {Des(), Source, File, fileTime})));
    Log->WaitIdle();
  }

  TRestorePreviewParams OnlyPreview() {
    const auto requests = Preview.getRequests();
    EXPECT_EQ(requests.size(), 1u);
    // A preview must not also start a restore.
    EXPECT_TRUE(RestoreDown.getRequests().empty());
    // EXPECT_EQ does not end the function, so this return keeps the code below from indexing an
    // empty list.
    if (requests.empty())
      return {};
    EXPECT_EQ(requests[0].IsNetwork, IsNetworkItem);
    return requests[0].Params;
  }

  std::string LocalDes;
  std::string File;
  bool IsNetworkItem = false;

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The sink is in place before the handlers exist, and LogConnect is built before Log,
  // which takes its address.
  TLogWindowFaces Faces;
  TRecordedPreviews Preview;
  TRecordedRestoreDowns RestoreDown;
  TSharedText MyPcName{"Ann's computer"};
  // The program's way to the window for a busy or unreachable storage
  // computer.
  TBackupLogAppLink LogStates;
  TMyBackupFileConnectHandler LogConnect{
      TBackupFileConnectParts{Client.Ops, Mine.Setup, Client.Model.PcInfo.PcID, Seams,
                              [] { return true; }, Seams, LogStates}};
  // Held by pointer so that TearDown can destroy it ahead of the members declared above it.
  std::unique_ptr<TMyBackupLogHandler> Log = std::make_unique<TMyBackupLogHandler>(
      TBackupLogParts{&LogConnect, Client.Model.PcInfo.PcID, MyPcName, Preview, RestoreDown});
};

class BackupLogRequest : public TBackupLogTest, public ::testing::WithParamInterface<TLogCase> {
protected:
  void SetUp() override {
    TBackupLogTest::SetUp();
    // Comes after the base set-up, which fills in the local destination folder the item needs.
    AddLogItem(GetParam().IsNetwork, GetParam().Password);
  }
  std::string Password() const { return GetParam().Password; }
  std::string Ext() const {
    return Password().empty() ? std::string() : MyEncrypt::getPasswordExt(Password());
  }
  // Three runs: the logged version at T is kept as edition 2.
  void BackUpThreeVersions() {
    // Edition 1 is the newest kept version. After the third run the current copy has T+200,
    // edition 1 has T+100 and edition 2 has T.
    BackUp("one", 0);
    BackUp("two two", 100);
    BackUp("three three three", 200);
    // Backing up by itself posts no state to the log window, so the tests start with an empty
    // list.
    ASSERT_EQ(Faces.Take(), TList{});
  }
};

TEST_P(BackupLogRequest, AFileReplacedSinceIsPreviewedFromTheEditionWithTheLoggedTime) {
  BackUpThreeVersions();
  Ask(false, At(0));
  const TRestorePreviewParams p = OnlyPreview();
  EXPECT_EQ(p.RestorePath, File);
  EXPECT_EQ(p.OwnerID, OwnerID);
  EXPECT_EQ(p.RestoreFrom, Des());
  // Set for a kept edition even though the file still exists in the source; together with the
  // number it selects the edition to read.
  EXPECT_TRUE(p.IsDeleted);
  EXPECT_EQ(p.EditionNum, 2);
  EXPECT_EQ(p.IsEncrypted, !Password().empty());
  EXPECT_EQ(p.Password, Password());
  EXPECT_EQ(p.PasswordExt, Ext());
  EXPECT_EQ(Faces.Take(), (TList{"start", "stop"}));
}

TEST_P(BackupLogRequest, TheCurrentCopyWithin5SecondsIsRestoredToItsOwnPlace) {
  BackUpThreeVersions();
  // 203 is 3 s after the current copy's time of T+200, so the copy itself is taken and not an
  // edition.
  Ask(true, At(203));
  EXPECT_TRUE(Preview.getRequests().empty());
  const auto requests = RestoreDown.getRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].IsNetwork, IsNetworkItem);
  const TRestoreDownAddParams &p = requests[0].Params;
  EXPECT_EQ(p.RestorePath, File);
  EXPECT_EQ(p.OwnerPcID, OwnerID);
  EXPECT_EQ(p.RestoreFrom, Des());
  EXPECT_EQ(p.OwnerName, "Ann's computer");
  EXPECT_TRUE(p.IsFile);
  EXPECT_FALSE(p.IsDeleted);
  // Number 0 together with IsDeleted false stands for the current copy.
  EXPECT_EQ(p.EditionNum, 0);
  EXPECT_EQ(p.IsEncrypt, !Password().empty());
  EXPECT_EQ(p.Password, Password());
  EXPECT_EQ(p.FileCount, -1);
  EXPECT_EQ(p.FileSize, 0);
  // The file is put back at the path it was backed up from.
  EXPECT_EQ(p.SavePath, File);
  // A restore adds its own state between start and stop; a preview posts just the outer two.
  EXPECT_EQ(Faces.Take(), (TList{"start", "start restore", "stop"}));
}

TEST_P(BackupLogRequest, NoMatchingCopyOrEditionSaysSoAndNothingIsPreviewedOrRestored) {
  BackUpThreeVersions();
  for (bool isRestore : {false, true}) {
    // Between the versions, and just out of reach of the current copy.
    for (double seconds : {50.0, 205.0}) {
      // 50 lies 50 s from both neighbouring versions. 205 is exactly 5 s from the current copy and
      // still finds nothing, so the difference must be less than 5 s.
      Ask(isRestore, At(seconds));
      EXPECT_EQ(Faces.Take(), (TList{"start", "not exist", "stop"})) << seconds;
    }
  }
  EXPECT_TRUE(Preview.getRequests().empty());
  EXPECT_TRUE(RestoreDown.getRequests().empty());
}

// Two kept editions lie within 5 s of the logged time: the closer one is
// taken, and of two equally close the lower number, whatever the listing
// order.
TEST_P(BackupLogRequest, OfTwoEditionsWithin5SecondsTheClosestIsTaken) {
  // Even seconds: packed copies keep times of 2 s steps.
  BackUp("one", 0);
  BackUp("two two", 4);
  BackUp("three three three", 100);
  struct TCase {
    double Logged;
    int Edition;
  };
  // Edition 1 holds the version of T+4, edition 2 that of T.
  int asked = 0;
  // Logged 1 is 1 s from edition 2 and 3 s from edition 1, so 2 wins; logged 3 is the mirror case.
  // Logged 2 is a tie and goes to number 1. Logged 4.5 is within reach of both, 0.5 s against 4.5
  // s, and takes edition 1.
  for (const TCase &c : {TCase{1, 2}, TCase{3, 1}, TCase{2, 1}, TCase{1.5, 2}, TCase{4.5, 1}}) {
    Ask(false, At(c.Logged));
    const auto requests = Preview.getRequests();
    // The recorded requests pile up over the loop, so the count must grow by one each time and the
    // newest is at the back.
    ASSERT_EQ(requests.size(), static_cast<size_t>(++asked)) << c.Logged;
    EXPECT_TRUE(requests.back().Params.IsDeleted) << c.Logged;
    EXPECT_EQ(requests.back().Params.EditionNum, c.Edition) << c.Logged;
  }
}

INSTANTIATE_TEST_SUITE_P(Destinations, BackupLogRequest,
                         ::testing::Values(TLogCase{"Local", false, ""},
                                           TLogCase{"LocalEnciphered", false, "secret pass"},
                                           TLogCase{"Network", true, ""},
                                           TLogCase{"NetworkEnciphered", true, "secret pass"}),
                         [](const auto &info) { return std::string(info.param.Name); });

// ---- choosing among the listed editions ---------------------------------------------

TEST(BackupLogEdition, TheClosestEditionOfTheStoredNameWithin5SecondsIsChosen) {
  // The extension made from the password is part of the stored name and stands before the edition
  // suffix, so editions made with different passwords have different names.
  const std::string ext = MyEncrypt::getPasswordExt("secret pass");
  const std::string other = MyEncrypt::getPasswordExt("another one");
  struct TCase {
    const char *Name;
    std::vector<std::pair<std::string, double>> Listed; // stored name, seconds after T
    std::string Stored;
    int Expected; // 0: none
  };
  // The limit holds in both directions and excludes 5 itself. In the last two cases a name that
  // does not belong has exactly the logged time, yet the right name wins from 4 s and 3 s away: a
  // match in time does not make up for another stored name.
  const std::vector<TCase> cases = {
      {"closest later number", {{"a.txt.d_1", 3}, {"a.txt.d_2", 1}}, "a.txt", 2},
      {"closest lower number", {{"a.txt.d_1", 1}, {"a.txt.d_2", -3}}, "a.txt", 1},
      {"tie to the lowest", {{"a.txt.d_3", -2}, {"a.txt.d_2", 2}, {"a.txt.d_4", 2}}, "a.txt", 2},
      {"only within 5 s", {{"a.txt.d_1", 5}, {"a.txt.d_2", -6}}, "a.txt", 0},
      {"not another file's",
       {{"a.txt.bak.d_1", 0}, {"b.txt.d_2", 0}, {"a.txt.d_3", 4}},
       "a.txt",
       3},
      {"not the file itself", {{"a.txt", 0}}, "a.txt", 0},
      {"only this password's",
       {{"a.txt" + other + ".d_1", 0}, {"a.txt" + ext + ".d_2", 3}, {"a.txt.d_3", 0}},
       "a.txt" + ext,
       2},
  };
  for (const TCase &c : cases) {
    TScanFileHash listed;
    for (const auto &[name, seconds] : c.Listed) {
      auto file = std::make_unique<TScanFileInfo>(name);
      // The size is the same throughout, so names and times alone decide.
      file->SetFileInfo(At(seconds), 10);
      listed[name] = std::move(file);
    }
    const auto found = TBackupLogStartHandle::FindLoggedEdition(listed, c.Stored, At(0));
    // No result counts as 0, a number that none of the listed editions has.
    EXPECT_EQ(found ? found->EditionNum : 0, c.Expected) << c.Name;
    if (found) {
      EXPECT_EQ(found->Name, MyFilePath::getDeleteName(c.Stored, c.Expected)) << c.Name;
    }
  }
}

// ---- the storage computer ---------------------------------------------------------------

TEST_F(TBackupLogTest, ABusyStorageComputerIsShownBusyAndNothingIsLookedFor) {
  AddLogItem(true, "");
  std::vector<std::unique_ptr<TCloudClient>> holders;
  // Takes up as many connections as the storage computer serves at a time, so the handler's own
  // attempt is turned away. Each must be granted, or a place would remain free and the request
  // would go through.
  for (size_t i = 0; i < TMyCloudFileHandler::MaxThreadCount; ++i) {
    holders.push_back(std::make_unique<TCloudClient>(Service));
    ASSERT_EQ(holders.back()->Connect(), "0") << i;
  }
  Ask(false, At(0));
  // Neither start nor stop is posted, because the request ends before the search begins.
  EXPECT_EQ(Faces.Take(), TList{"busy"});
  EXPECT_TRUE(Preview.getRequests().empty());
  EXPECT_EQ(LogConnect.getIdleConnCount(), 0u);
  for (auto &holder : holders)
    holder->Socket.Disconnect();
}

TEST_F(TBackupLogTest, TheConnectionGoesBackToThePoolAfterTheRequest) {
  AddLogItem(true, "");
  BackUp("one", 0);
  Ask(false, At(0));
  Ask(false, At(0));
  EXPECT_EQ(Preview.getRequests().size(), 2u);
  // Had the second request opened a connection of its own while the first one's stayed pooled, two
  // would be idle here.
  EXPECT_EQ(LogConnect.getIdleConnCount(), 1u) << "the second request reused the first one's";
}

TEST_F(TBackupLogTest, WithoutConnectionsANetworkRequestShowsNotConnected) {
  AddLogItem(true, "");
  // A second handler that is given no connection handler at all; the fixture's own Log stays
  // unused in this test.
  TMyBackupLogHandler log({nullptr, Client.Model.PcInfo.PcID, MyPcName, Preview, RestoreDown});
  ASSERT_TRUE(
      log.AddLogPathInfo(NewLogPathInfo(TKind::NetworkPreview, {Des(), Source, File, At(0)})));
  log.WaitIdle();
  EXPECT_EQ(Faces.Take(), TList{"not connected"});
  EXPECT_TRUE(Preview.getRequests().empty());
}

// ---- shut-down -------------------------------------------------------------------------------

// A preview that holds the worker until it is let go.
class THeldPreview final : public TRestorePreviewRequests {
public:
  // Entered is counted before the wait and Returned after it, so a test can tell a worker that is
  // held from one that has finished. The wait gives up the lock, which lets the test thread read
  // the counters and call LetGo meanwhile.
  void PreviewLocal(const TRestorePreviewParams &) override {
    std::unique_lock lock(Lock);
    ++Entered;
    Changed.notify_all();
    Changed.wait(lock, [this] { return IsLetGo; });
    ++Returned;
  }
  void PreviewNetwork(const TRestorePreviewParams &Params) override { PreviewLocal(Params); }
  // Finds an entry that happened before the call too, because the condition is tested before
  // waiting. The time limit turns a worker that never arrives into a failed check.
  bool WaitEntered() {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, std::chrono::seconds(10), [this] { return Entered > 0; });
  }
  // The flag stays set, so a preview that comes later passes straight through.
  void LetGo() {
    std::lock_guard guard(Lock);
    IsLetGo = true;
    Changed.notify_all();
  }
  int getEntered() {
    std::lock_guard guard(Lock);
    return Entered;
  }
  int getReturned() {
    std::lock_guard guard(Lock);
    return Returned;
  }

private:
  std::mutex Lock;
  std::condition_variable Changed;
  bool IsLetGo = false;
  int Entered = 0;
  int Returned = 0;
};

TEST_F(TBackupLogTest, ShutDownJoinsTheWorkerAndLaterRequestsAreIgnored) {
  AddLogItem(false, "");
  BackUp("one", 0);
  THeldPreview held;
  auto log = std::make_unique<TMyBackupLogHandler>(
      TBackupLogParts{nullptr, Client.Model.PcInfo.PcID, MyPcName, held, RestoreDown});
  const TBackupLogReadParams request{Des(), Source, File, At(0)};
  ASSERT_TRUE(log->AddLogPathInfo(NewLogPathInfo(TKind::LocalPreview, request)));
  // Stays in the queue while the first request holds the worker; it must still be unserved at the
  // end.
  ASSERT_TRUE(log->AddLogPathInfo(NewLogPathInfo(TKind::LocalPreview, request)));
  ASSERT_TRUE(held.WaitEntered());

  int returnedWhenStopped = -1;
  // StopScan waits for the worker, which is itself waiting for LetGo. Called on the test's thread
  // it would never come back, so it gets a thread of its own.
  std::thread stopper([&] {
    log->StopScan();
    returnedWhenStopped = held.getReturned();
  });
  // The worker may be let go once the handler has stopped running, not sooner. Otherwise it could
  // finish the first preview and take the queued request before the stop takes effect.
  ASSERT_TRUE(Eventually([&] { return !log->getIsRun(); }));
  held.LetGo();
  // The join must come before returnedWhenStopped is read, since the other thread writes it
  // without a lock.
  stopper.join();
  EXPECT_EQ(returnedWhenStopped, 1) << "StopScan returned before the worker ended";
  EXPECT_EQ(held.getEntered(), 1) << "the queued request is not served after shut-down";

  EXPECT_FALSE(log->AddLogPathInfo(NewLogPathInfo(TKind::LocalPreview, request)));
  // Destroying a handler that has already been stopped must work and must not serve the leftover
  // request either.
  log.reset();
  EXPECT_EQ(held.getEntered(), 1);
}

// The storage computer grants access and then stalls; the client's reads
// would wait for minutes.
TEST_F(TBackupLogTest, ShutDownCutsTheStorageConnectionOfTheRequestBeingServed) {
  AddLogItem(true, "");
  // Far longer than the test should run, so a quick end can come just from the connection being
  // cut. It is set before the request opens its connection.
  Mine.Timings.ReadWait = std::chrono::minutes(10);
  // The stall lives as long as the hook that waits on it: the service's
  // thread may still be leaving it when the test has ended.
  struct TStall {
    std::mutex Lock;
    std::condition_variable Changed;
    bool IsLetGo = false;
  };
  auto stall = std::make_shared<TStall>();
  // The hook holds its own share of the stall, so the mutex and condition outlive this function if
  // the service's thread is still waiting on them.
  Service.Folders.OnFilePath = [stall](const std::string &) {
    std::unique_lock held(stall->Lock);
    stall->Changed.wait(held, [&] { return stall->IsLetGo; });
  };
  // Lets the service go on every way out of the test, including a failed ASSERT, which returns
  // early. Without it the service's thread would stay blocked.
  struct TLetGo {
    std::shared_ptr<TStall> Stall;
    ~TLetGo() {
      std::lock_guard guard(Stall->Lock);
      Stall->IsLetGo = true;
      Stall->Changed.notify_all();
    }
  } letGo{stall};
  ASSERT_TRUE(
      Log->AddLogPathInfo(NewLogPathInfo(TKind::NetworkPreview, {Des(), Source, File, At(0)})));
  // Stopping before this state appears could end the handler while the request is still queued,
  // and no connection would be cut.
  ASSERT_TRUE(Eventually([&] { return Faces.Has("start"); }));
  Log->StopScan();
  // The cut connection is reported as not connected, and the request still finishes with its stop
  // state.
  EXPECT_EQ(Faces.Take(), (TList{"start", "not connected", "stop"}));
  EXPECT_TRUE(Preview.getRequests().empty());
  EXPECT_EQ(LogConnect.getIdleConnCount(), 0u) << "a cut connection is not pooled";
}

} // namespace
} // namespace vm::test
