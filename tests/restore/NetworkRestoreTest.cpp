// Restore jobs from another computer end to end: copies made by the real
// network backup engine, held by the real storage service on loopback,
// restored over the job's main connection from the restore connection
// handler. Into an empty folder, again, kept editions, replacements the
// user unticks or cancels, encrypted copies, a holding computer that
// cannot write, a cut connection and its resume, the speed limit and the
// keep-alive while the overwrite question waits.

#include "backup/engine/MyZipUtil.h"
#include "backup/engine/TransferBatch.h"

#include "tests/restore/NetworkRestoreSupport.h"
#include "tests/restore/RestoreCaseSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;
using NetworkRestore = TNetworkRestoreTest;

TTree SourceTree(NetworkRestore &t) { return BytesOf(TreeState(t.Source)); }

using TNetworkRestoreCase = TRestoreCaseOf<NetworkRestore>;

class NetworkRestoreCases : public NetworkRestore,
                            public ::testing::WithParamInterface<TNetworkRestoreCase> {};

TEST_P(NetworkRestoreCases, TheSaveFolderEndsAsExpected) {
  RunRestoreCase<NetworkRestore>(*this, GetParam());
  // The main connection and any extra ones went back to the pool for the
  // next job.
  EXPECT_EQ(RestoreConnect.getIdleConnCount(), static_cast<size_t>(ConnSource.getLastJobConns()));
}

const TNetworkRestoreCase Cases[] = {
    {"IntoAnEmptyFolder", "",
     [](NetworkRestore &t, TRestoreDownAddParams &) { t.BackUpStandard(""); }, {}, SourceTree},
    {"AnEncryptedCopyWithEditionsIgnoresNamesOfAnotherPassword", "job secret",
     [](NetworkRestore &t, TRestoreDownAddParams &) {
       t.BackUpStandard("job secret");
       PutFile(t.Source + "/a.txt", "alpha two", t.SourceTime + 100);
       t.Run();
       PutFile(t.Source + "/a.txt", "alpha three", t.SourceTime + 200);
       t.Run();
       PutFile(t.Source + "/a.txt", "alpha four", t.SourceTime + 300);
       t.Run();
       // Copies made with another password, and one made without.
       PutFile(t.StoredPath(t.Source + "/other.txt", "other secret"), "other", t.SourceTime);
       PutFile(t.StoredPath(t.Source + "/sub/plain.txt"), "plain", t.SourceTime);
     },
     {}, SourceTree},
    {"EditionTwoOfAFile", "job secret",
     [](NetworkRestore &t, TRestoreDownAddParams &params) {
       t.BackUpStandard("job secret");
       PutFile(t.Source + "/a.txt", "alpha two", t.SourceTime + 100);
       t.Run();
       PutFile(t.Source + "/a.txt", "alpha three", t.SourceTime + 200);
       t.Run();
       params.IsFile = true;
       params.IsDeleted = true;
       params.EditionNum = 2;
       params.RestorePath = t.Source + "/a.txt";
       params.SavePath = t.Save + "/a.txt";
     },
     {}, [](NetworkRestore &) { return TTree{{"a.txt", "alpha"}}; }, 0, true, {}, true, 0, 0,
     false},
    {"ADeletedFolderWithChosenEditions", "",
     [](NetworkRestore &t, TRestoreDownAddParams &params) {
       t.BackUpStandard("");
       PutFile(t.Source + "/sub/b.txt", "bravo two", t.SourceTime + 100);
       t.Run();
       PutFile(t.Source + "/sub/b.txt", "bravo three", t.SourceTime + 200);
       t.Run();
       std::filesystem::remove_all(t.Source + "/sub");
       t.Run();
       params.IsDeleted = true;
       params.RestorePath = t.Source + "/sub";
     },
     {{"sub/b.txt", 3}},
     [](NetworkRestore &) { return TTree{{"b.txt", "bravo"}, {"deeper/c.txt", "charlie"}}; }, 0,
     true, {}, true, 0, 0, false},
    {"UntickOneOfThreeReplacements", "",
     [](NetworkRestore &t, TRestoreDownAddParams &) {
       t.BackUpStandard("");
       PutFile(t.Save + "/a.txt", "local alpha", t.SourceTime + 50);
       PutFile(t.Save + "/sub/b.txt", "local bravo", t.SourceTime + 50);
       PutFile(t.Save + "/one.bin", "local one", t.SourceTime + 50);
     },
     {}, [](NetworkRestore &t) { return Plus(SourceTree(t), {{"sub/b.txt", "local bravo"}}); }, 3,
     true, {"b.txt"}, true, 1, 5},
    // Same size, a time 3 s off: the file counts as restored, and nothing
    // is asked for or copied over it.
    {"ASingleFileOfTheSameSizeAndTimeIsLeftAsItIs", "",
     [](NetworkRestore &t, TRestoreDownAddParams &params) {
       t.BackUpStandard("");
       PutFile(t.Save + "/a.txt", "ALPHA", t.SourceTime + 3);
       params.IsFile = true;
       params.RestorePath = t.Source + "/a.txt";
       params.SavePath = t.Save + "/a.txt";
     },
     {}, [](NetworkRestore &) { return TTree{{"a.txt", "ALPHA"}}; }, 0, true, {}, true, 0, 0,
     false},
    {"CancelWritesNothing", "",
     [](NetworkRestore &t, TRestoreDownAddParams &) {
       t.BackUpStandard("");
       PutFile(t.Save + "/a.txt", "local alpha", t.SourceTime + 50);
     },
     {}, [](NetworkRestore &) { return TTree{{"a.txt", "local alpha"}}; }, 1, false, {}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, NetworkRestoreCases, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(NetworkRestore, IntoAnEmptyFolderKeepsBytesNamesAndTimesAndARepeatCopiesNothing) {
  BackUpStandard("");
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_TRUE(Confirm.Asked.empty());
  const auto first = TreeState(Save);
  const int64_t sent = Service.Handler.getUploadBytes();
  EXPECT_GE(sent, SizeOf(SourceTree(*this)));

  RunJob(key);
  // Nothing was sent or written again: same inodes, no question.
  EXPECT_EQ(TreeState(Save), first);
  EXPECT_EQ(Service.Handler.getUploadBytes(), sent);
  EXPECT_TRUE(Confirm.Asked.empty());
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_EQ(Hints.CompletedCount, 2);
}

TEST_F(NetworkRestore, AHoldingComputerThatCannotWriteEndsTheJobAfterItsAccessAnswer) {
  BackUpStandard("");
  Service.Folders.Add("/proc");
  TRestoreDownAddParams params;
  params.RestoreFrom = NetworkDesItemUtil::getDesItemID(StoreID, "/proc");
  const auto key = AddJob(params);
  RunJob(key);
  EXPECT_TRUE(Row(key).IsRestoreExist);
  EXPECT_TRUE(Row(key).IsConnected);
  EXPECT_FALSE(Job(key).IsCompleted);
  EXPECT_EQ(Hints.CompletedCount, 0);
  // The save folder was never looked at, and the connection, which the
  // holding computer ended, is not pooled.
  EXPECT_FALSE(std::filesystem::exists(Save));
  EXPECT_EQ(RestoreConnect.getIdleConnCount(), 0u);
}

TEST_F(NetworkRestore, ACopyTheHoldingComputerLacksShowsAsMissing) {
  BackUpStandard("");
  TRestoreDownAddParams params;
  params.RestoreFrom = NetworkDesItemUtil::getDesItemID(StoreID, Store + "-gone");
  const auto key = AddJob(params);
  RunJob(key);
  EXPECT_FALSE(Row(key).IsRestoreExist);
  EXPECT_FALSE(Job(key).IsCompleted);
  EXPECT_FALSE(std::filesystem::exists(Save));
}

TEST_F(NetworkRestore, WithoutAConnectionSourceAJobIsNotConnected) {
  BackUpStandard("");
  const auto key = AddJob({});
  Runner.SetConnSource(nullptr);
  RunJob(key);
  EXPECT_FALSE(Row(key).IsConnected);
  EXPECT_FALSE(Job(key).IsCompleted);
  EXPECT_FALSE(std::filesystem::exists(Save));
}

// ---- the speed limit and a cut connection -------------------------------------------

// Waits of the job's speed meter move the manual clock; a hook sees each.
struct TClockSleeper {
  TManualClock &Clock;
  std::function<void(std::chrono::milliseconds Elapsed)> OnWait;
  std::atomic<int> Count{0};
  const TClock::TMonotonic Start = Clock.getMonotonic();

  TSpeedReader::TSleeper Sleeper() {
    return [this](TClock::TMonotonic until) {
      ++Count;
      const auto now = Clock.getMonotonic();
      // The manual clock counts whole milliseconds.
      if (until > now)
        Clock.Advance(std::chrono::ceil<std::chrono::milliseconds>(until - now));
      if (OnWait)
        OnWait(std::chrono::duration_cast<std::chrono::milliseconds>(Clock.getMonotonic() - Start));
    };
  }
};

TEST_F(NetworkRestore, TheRestoreSpeedLimitPacesTheReceivedBytes) {
  PutFile(Source + "/big.bin", Pattern(3 * 1024 * 1024 + 5, 'b'), SourceTime);
  AddItem(Item());
  Run();
  // 1 MB/s: the 3 MiB take three seconds of the job's clock.
  RestoreSpeedApi::SetLimit(Ops, true, 1, 1);
  TClockSleeper sleeper{Clock, {}};
  Runner.SetSpeedSleeper(sleeper.Sleeper());
  const auto key = AddJob({});
  const auto start = Clock.getMonotonic();
  RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  const auto paced = std::chrono::duration_cast<std::chrono::milliseconds>(
      Clock.getMonotonic() - start);
  EXPECT_GE(paced, 2900ms);
  EXPECT_LE(paced, 3200ms);
  EXPECT_GT(sleeper.Count.load(), 0);
}

TEST_F(NetworkRestore, WithoutALimitTheReceivedBytesAreNotHeldBack) {
  PutFile(Source + "/big.bin", Pattern(3 * 1024 * 1024 + 5, 'b'), SourceTime);
  AddItem(Item());
  Run();
  RestoreSpeedApi::SetLimit(Ops, false, 1, 1);
  TClockSleeper sleeper{Clock, {}};
  Runner.SetSpeedSleeper(sleeper.Sleeper());
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_EQ(sleeper.Count.load(), 0);
}

TEST_F(NetworkRestore, ACutConnectionKeepsTheOldFileAndTheNextRunResumesIt) {
  // Larger than what the connection's buffers hold, so the cut stops the
  // transfer instead of leaving it all on its way.
  const int64_t size = 20 * 1024 * 1024 + 5;
  PutFile(Source + "/big.bin", Pattern(static_cast<size_t>(size), 'b'), SourceTime);
  AddItem(Item());
  Run();
  PutFile(Save + "/big.bin", "the old file", SourceTime - 100);
  // The file goes on the main connection, the one cut.
  IsLan = false;
  // Paced at 1 MB/s so that the connection can be cut in its second
  // batch, once 9.5 MiB arrived.
  RestoreSpeedApi::SetLimit(Ops, true, 1, 1);
  TClockSleeper sleeper{Clock, [this](std::chrono::milliseconds elapsed) {
                          if (elapsed >= 9500ms)
                            ConnSource.CutInUse();
                        }};
  Runner.SetSpeedSleeper(sleeper.Sleeper());
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_TRUE(GetFile(Save + "/big.bin") == "the old file");

  EXPECT_FALSE(Job(key).IsCompleted);
  ASSERT_EQ(RestoreDownInfoReadUtil::ReadContinuesList(RModel, key).size(), 1u);
  EXPECT_TRUE(Job(key).IsLostConn);
  EXPECT_FALSE(ErrorRows(key).empty());

  RestoreSpeedApi::SetLimit(Ops, false, 1, 1);
  sleeper.OnWait = {};
  Confirm.Asked.clear();
  const int64_t sentBefore = Service.Handler.getUploadBytes();
  RunJob(key);
  const int64_t sent = Service.Handler.getUploadBytes() - sentBefore;
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_TRUE(RestoreDownInfoReadUtil::ReadContinuesList(RModel, key).empty());
  // Only the rest from the partial file's last whole piece was sent: at
  // least the first batch had arrived.
  EXPECT_GT(sent, 0);
  EXPECT_LE(sent, size - TransferSize::BatchSize);
  for (const auto &rel : ListFiles(Save))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
}

// A file that a kill of the program would cut is marked for resuming, and
// the mark saved, before it is asked for: nothing of it has been sent or
// written then. The mark goes once the file is in place; a smaller file
// is not marked.
TEST_F(NetworkRestore, ALargeFileIsMarkedAndTheMarkSavedBeforeItIsAskedFor) {
  const int64_t size = RestoreLargeFileMarkUtil::MarkFirstSize;
  const std::string large = Pattern(static_cast<size_t>(size), 'L');
  PutFile(Source + "/large.bin", large, SourceTime);
  PutFile(Source + "/smaller.bin", Pattern(static_cast<size_t>(size - 1), 's'), SourceTime);
  AddItem(Item());
  Run();
  const auto key = AddJob({});
  const std::string part = MyPartCopyUtil::getPartPath(Save + "/large.bin");
  TRestoreDownContinusList marked;
  bool isPartThere = true;
  int64_t sentAtSave = -1, sentBefore = Service.Handler.getUploadBytes();
  Post.OnSaveNow = [&] {
    marked = RestoreDownInfoReadUtil::ReadContinuesList(RModel, key);
    isPartThere = IsFile(part);
    sentAtSave = Service.Handler.getUploadBytes() - sentBefore;
  };
  RunJob(key);

  EXPECT_EQ(Post.SaveNowCount.load(), 1);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].FilePath, Source + "/large.bin");
  EXPECT_EQ(marked[0].FileSize, size);
  EXPECT_FALSE(isPartThere) << "the file was written before its mark was saved";
  EXPECT_LT(sentAtSave, size) << "the file was asked for before its mark was saved";
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(RestoreDownInfoReadUtil::ReadContinuesList(RModel, key).empty());
  EXPECT_TRUE(Job(key).IsCompleted);
}

// ---- small files in packages --------------------------------------------------------

// Small files of a folder job come in packages: the storage service counts
// the packages it sent whole.
TEST_F(NetworkRestore, AThousandAndOneSmallFilesComeInOnePackageAfterTheThousandthAndOneAtTheEnd) {
  for (int i = 0; i < 1001; ++i)
    PutFile(Source + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt",
            Pattern(1 + static_cast<size_t>(i * 37 % 3000), 'a' + i % 26), SourceTime + 2 * i);
  AddItem(Item());
  Run();
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_TRUE(ErrorRows(key).empty());
  EXPECT_EQ(Service.Handler.getRestorePackageCount(), 2);
}

// What reaches the status bar's speeds.
class TCountingSpeeds final : public TTransferSpeedSink {
public:
  void AddUpload(int64_t Bytes) override { Upload += Bytes; }
  void AddDownload(int64_t Bytes) override { Download += Bytes; }
  std::atomic<int64_t> Upload{0}, Download{0};
};

TEST_F(NetworkRestore, EveryByteTheServiceSendsIsCountedOnceOnEachSideForTheStatusBar) {
  PutStandardSource();
  // One file singly, the small ones in a package.
  PutFile(Source + "/big.bin", std::string(MyZipUtil::MaxEntrySize + 1, 'b'), SourceTime);
  AddItem(Item());
  Run();
  TCountingSpeeds restoreSide, serviceSide;
  Runner.SetTransferSpeeds(&restoreSide);
  Service.Handler.ReadSpeedMeter().SetSink(&serviceSide);
  const int64_t sentBefore = Service.Handler.getUploadBytes();
  const auto key = AddJob({});
  RunJob(key);
  Service.Handler.ReadSpeedMeter().SetSink(nullptr);
  Runner.SetTransferSpeeds(nullptr);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_EQ(Service.Handler.getRestorePackageCount(), 1);
  const int64_t sent = Service.Handler.getUploadBytes() - sentBefore;
  EXPECT_GE(sent, static_cast<int64_t>(MyZipUtil::MaxEntrySize + 1));
  EXPECT_EQ(serviceSide.Upload.load(), sent);
  EXPECT_EQ(restoreSide.Download.load(), sent);
  EXPECT_EQ(restoreSide.Upload.load(), 0);
}

TEST_F(NetworkRestore, AnEncryptedCopyRestoresItsSmallFilesFromAPackageUnderTheirOwnNames) {
  PutStandardSource();
  // Package entries keep times in whole two seconds.
  PutFile(Source + "/sub/deeper/d.txt", "delta", SourceTime + 8);
  AddItem(Item("job secret"));
  Run();
  TRestoreDownAddParams params;
  params.IsEncrypt = true;
  params.Password = "job secret";
  const auto key = AddJob(params);
  RunJob(key);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_TRUE(ErrorRows(key).empty());
  EXPECT_EQ(Service.Handler.getRestorePackageCount(), 1);
}

TEST_F(NetworkRestore, ASmallFileThatGrewPastThePackageLimitArrivesSinglyBeforeTheJobCompletes) {
  PutFile(Source + "/a.txt", "alpha", SourceTime);
  PutFile(Source + "/grown.txt", "small when listed", SourceTime);
  AddItem(Item());
  Run();
  const std::string grown(MyZipUtil::MaxEntrySize + 1, 'g');
  // The copy grows once the package asks for it, after the listing.
  std::atomic<bool> isGrown{false};
  Service.Folders.OnFilePath = [&](const std::string &path) {
    if (path == Source + "/grown.txt" && !isGrown.exchange(true))
      PutFile(StoredPath(Source + "/grown.txt"), grown, SourceTime + 2);
  };
  const auto key = AddJob({});
  RunJob(key);
  Service.Folders.OnFilePath = {};
  EXPECT_TRUE(isGrown.load());
  EXPECT_EQ(GetFile(Save + "/a.txt"), "alpha");
  EXPECT_TRUE(GetFile(Save + "/grown.txt") == grown);
  EXPECT_EQ(Service.Handler.getRestorePackageCount(), 1);
  EXPECT_TRUE(ErrorRows(key).empty());
  EXPECT_TRUE(Job(key).IsCompleted);
}

// ---- the keep-alive while the question waits -------------------------------------------

// A holding computer that gives up on a silent client after 1.5 s.
class NetworkRestoreSlowAnswer : public TNetworkRestoreTest {
protected:
  static TNetworkTimings ShortRead() {
    TNetworkTimings timings = JobTimings();
    timings.ReadWait = 1500ms;
    return timings;
  }
  NetworkRestoreSlowAnswer() : TNetworkRestoreTest(ShortRead()) {}
};

// Answers OK after about three seconds, calling the keep-alive each tenth
// of a second with eleven seconds of the job's clock gone by.
class TSlowConfirm final : public TRestoreUserConfirm {
public:
  explicit TSlowConfirm(TManualClock &Clock) : Clock(Clock) {}
  TRestoreConfirmAnswer Confirm(const TRestoreConfirmQuestion &,
                                const std::function<bool()> &IsRun,
                                const std::function<void()> &WhileWaiting) override {
    for (int step = 0; step < 30 && IsRun(); ++step) {
      std::this_thread::sleep_for(100ms); // the user reads the question
      Clock.Advance(11s);
      WhileWaiting();
    }
    ++Asked;
    return {IsRun(), {}};
  }
  int Asked = 0;

private:
  TManualClock &Clock;
};

TEST_F(NetworkRestoreSlowAnswer, AJobWhoseQuestionWaitsLongKeepsItsConnectionAndCompletes) {
  PutStandardSource();
  AddItem(Item());
  Run();
  PutFile(Save + "/a.txt", "local alpha", SourceTime + 50);
  TSlowConfirm slow(Clock);
  const auto key = AddJob({});
  RunJobAsking(key, slow);
  EXPECT_EQ(slow.Asked, 1);
  EXPECT_EQ(CompareWithSource(), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_TRUE(ErrorRows(key).empty());
}

// The password the job has is not the copy's: the unfiltered listing of the
// copy shows only names of another code.
TEST_F(NetworkRestore, AWrongPasswordIsAnErrorRowAndNothingIsWrittenNorCompleted) {
  BackUpStandard("job secret");
  for (const std::string file : {"", "a.txt"}) {
    SCOPED_TRACE(file);
    const auto key = AddPasswordJob(*this, "wrong secret", file);
    RunJob(key);
    ExpectPasswordWrong(*this, key);
    RestoreDownUserApi::RemoveItem(Ops, key);
  }
  ExpectThePasswordGivenAgainRestores(*this, "job secret",
                                      &RestoreDownUserApi::RestoreSelectNetworkItem);
}

// The holding computer goes while the overwrite question waits (nobody
// answers it): that is a lost connection, which the automatic checks
// retry within a minute, not a cancel of the user's.
class TCutWhileAsking final : public TRestoreUserConfirm {
public:
  TCutWhileAsking(TRecordingConnSource &Conns, TRestoreUserConfirm &Asker)
      : Conns(Conns), Asker(Asker) {}
  TRestoreConfirmAnswer Confirm(const TRestoreConfirmQuestion &Question,
                                const std::function<bool()> &IsRun,
                                const std::function<void()> &WhileWaiting) override {
    ++Asked;
    Conns.CutInUse();
    return Asker.Confirm(Question, IsRun, WhileWaiting);
  }
  int Asked = 0;

private:
  TRecordingConnSource &Conns;
  TRestoreUserConfirm &Asker;
};

TEST_F(NetworkRestore, AConnectionLostWhileTheQuestionWaitsIsRetriedAsALostConnection) {
  PutStandardSource();
  AddItem(Item());
  Run();
  PutFile(Save + "/a.txt", "local alpha", SourceTime + 50);
  TManualUiDispatcher ui; // the question never reaches a dialog
  TRestoreConfirmAsker asker(ui, 5ms);
  TCutWhileAsking cutting(ConnSource, asker);
  const auto key = AddJob({});
  RunJobAsking(key, cutting);

  EXPECT_EQ(cutting.Asked, 1);
  EXPECT_EQ(GetFile(Save + "/a.txt"), "local alpha") << "nothing was written";
  EXPECT_FALSE(Job(key).IsCompleted);
  EXPECT_FALSE(Job(key).IsUserCancelled);
  EXPECT_TRUE(Job(key).IsLostConn);
  EXPECT_EQ(RestoreDownInfoReadUtil::ReadLostConnList(RModel),
            std::vector<TRestoreKeyItemInfo>{key});
}

} // namespace
} // namespace vm
