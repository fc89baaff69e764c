// What a local restore never does: write outside the save folder (by a
// stored name, a path or a link), lose the old file when a copy is cut, or
// call a job completed when part of its copy could not be read.

#include "tests/restore/LocalRestoreSupport.h"

#include "restore/RestoreHandler.h"
#include "restore/RestoreRunner.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <functional>
#include <map>
#include <fcntl.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// ---- targets -----------------------------------------------------------------

struct TTargetCase {
  const char *Path;
  bool IsCopyFile;
  std::optional<std::string> Target; // below "/save"
};

using LocalRestoreSafety = TLocalRestoreTest;

TEST_F(LocalRestoreSafety, EveryTargetIsTheSavePathPlusThePartBelowTheRestorePath) {
  // The parameters of an encrypted folder job.
  TRestoreParamsData params(Ops, Confirm);
  params.Key = {"/home/ann/Docs", RestoreMyComputerID, "/media/usb"};
  params.SavePath = "/save";
  params.IsEncrypt = true;
  params.ExtPassword = ".e_abc";
  const std::vector<TTargetCase> cases = {
      {"/home/ann/Docs", false, "/save"},
      {"/home/ann/Docs/a.txt", false, "/save/a.txt"},
      {"/home/ann/Docs/sub/a.txt.e_abc", true, "/save/sub/a.txt"},
      // Not below by whole components.
      {"/home/ann/Docsx/a.txt", false, std::nullopt},
      {"/home/ann/Docs-old.txt", false, std::nullopt},
      {"/home/bob/Docs/a.txt", false, std::nullopt},
      {"/home/ann/Doc", false, std::nullopt},
      {"/home/ann/a.txt", false, std::nullopt},
      // Parts that lead elsewhere.
      {"/home/ann/Docs/../x", false, std::nullopt},
      {"/home/ann/Docs/sub/../../x", false, std::nullopt},
      {"/home/ann/Docs/./x", false, std::nullopt},
      {"/home/ann/Docs//x", false, std::nullopt},
      {"/home/ann/Docs/sub\\..\\..\\x", false, std::nullopt},
      {"/home/ann/Docs/C:/x", false, std::nullopt},
      {"/home/ann/Docs/C:\\x", false, std::nullopt},
      {"/home/ann/Docs/x/", false, std::nullopt},
      // Stored names that become nothing or ".." once their code goes.
      {"/home/ann/Docs/...e_abc", true, std::nullopt},
      {"/home/ann/Docs/sub/.e_abc", true, std::nullopt},
  };
  for (const TTargetCase &c : cases) {
    const auto target = c.IsCopyFile ? RestoreSavePathUtil::getSaveFilePathOfCopy(params, c.Path)
                                     : RestoreSavePathUtil::getSaveFilePath(params, c.Path);
    EXPECT_EQ(target, c.Target) << c.Path;
  }
  const std::string withNul = std::string("/home/ann/Docs/a") + '\0' + "b";
  EXPECT_EQ(RestoreSavePathUtil::getSaveFilePath(params, withNul), std::nullopt);
  params.SavePath.clear();
  EXPECT_EQ(RestoreSavePathUtil::getSaveFilePath(params, "/home/ann/Docs/a.txt"), std::nullopt);
}

// ---- hostile copies and save folders ---------------------------------------------

// Bytes and inodes of every file below root, links as their text.
std::map<std::string, std::string> Fingerprint(const std::string &root) {
  std::map<std::string, std::string> prints;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    const std::string path = it->path().string();
    struct stat info {};
    ::lstat(path.c_str(), &info);
    std::string print = std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec);
    if (S_ISREG(info.st_mode))
      print += ":" + GetFile(path);
    else if (S_ISLNK(info.st_mode))
      print += ":" + std::filesystem::read_symlink(path, error).string();
    prints[path] = print;
  }
  return prints;
}

void BackUp(TLocalRestoreTest &t, const std::string &password) {
  t.PutStandardSource();
  auto setup = t.Item();
  setup.Password = password;
  AddItem(setup);
  t.Run();
}

TEST_F(LocalRestoreSafety, StoredNamesThatLeadOutOfTheSaveFolderAreRefusedWithAWriteErrorRow) {
  const std::string password = "job secret";
  BackUp(*this, password);
  const std::string ext = MyEncrypt::getPasswordExt(password);
  const std::string copyRoot = MyFilePath::getLocalBackupPath(Des, Source);
  // ".." and nothing once the code goes.
  PutFile(copyRoot + "/.." + ext, "up", SourceTime);
  PutFile(copyRoot + "/sub/" + ext, "nameless", SourceTime);
  const auto outside = Fingerprint(Temp.Path() + "/src");
  TRestoreDownAddParams params;
  params.IsEncrypt = true;
  params.Password = password;
  const auto key = AddJob(params);

  RunJob(key);

  EXPECT_EQ(CompareWithSource(Save, Source), "");
  EXPECT_EQ(ListFiles(Save).size(), ListFiles(Source).size());
  EXPECT_EQ(Fingerprint(Temp.Path() + "/src"), outside);
  EXPECT_EQ(GetFile(Temp / "outside.txt"), "untouched");
  const auto rows = ErrorRows(key);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Write File Error " + Source + "/.." + ext),
            rows.end());
  EXPECT_FALSE(Job(key).IsCompleted);
  EXPECT_EQ(Hints.CompletedCount, 0);
}

TEST_F(LocalRestoreSafety, LinksInTheSaveFolderPointingOutAreNeverFollowed) {
  BackUp(*this, "");
  const std::string away = Temp / "away";
  PutFile(away + "/a.txt", "away alpha", SourceTime + 50);
  PutFile(away + "/b.txt", "away bravo", SourceTime + 50);
  std::filesystem::create_directories(Save);
  // A file link and a folder link out of the save folder.
  std::filesystem::create_symlink(away + "/a.txt", Save + "/a.txt");
  std::filesystem::create_symlink(away, Save + "/sub");
  const auto before = Fingerprint(away);
  const auto key = AddJob({});

  RunJob(key);

  EXPECT_EQ(Fingerprint(away), before);
  // The file link was replaced by the restored file, not written through.
  EXPECT_TRUE(IsFile(Save + "/a.txt"));
  EXPECT_EQ(GetFile(Save + "/a.txt"), "alpha");
  ASSERT_EQ(Confirm.Asked.size(), 1u);
  EXPECT_EQ(Confirm.Asked[0].Rows.size(), 1u);
  // Nothing went below the folder link; the job stays incompleted.
  EXPECT_TRUE(std::filesystem::is_symlink(Save + "/sub"));
  EXPECT_FALSE(ErrorRows(key).empty());
  EXPECT_FALSE(Job(key).IsCompleted);
}

TEST_F(LocalRestoreSafety, ACutCopyLeavesTheOldFileAndTheNextRunFinishesIt) {
  const int64_t piece = TCopyFileHandle::ReadPieceSize;
  const int64_t batch = piece * TCopyFileHandle::BatchPieces;
  const std::string big = Pattern(batch + piece + 5, 'g');
  PutFile(Source + "/large.bin", big, SourceTime);
  AddItem(Item());
  Run();
  PutFile(Save + "/large.bin", "the old large file", SourceTime - 500);
  const std::string part = MyPartCopyUtil::getPartPath(Save + "/large.bin");
  const auto key = AddJob({});

  // The restore worker is stopped once the first batch was written.
  RunJob(key, [&] {
    struct stat info {};
    return ::lstat(part.c_str(), &info) != 0 || info.st_size < batch;
  });

  EXPECT_EQ(GetFile(Save + "/large.bin"), "the old large file");
  ASSERT_TRUE(IsFile(part));
  const TRestoreDownInfo cut = Job(key);
  ASSERT_EQ(cut.RestoreDownContinusList.size(), 1u);
  EXPECT_EQ(cut.RestoreDownContinusList[0].FilePath, Source + "/large.bin");
  EXPECT_EQ(cut.RestoreDownContinusList[0].FileSize, static_cast<int64_t>(big.size()));
  EXPECT_FALSE(cut.IsCompleted);
  // A partly written piece beyond the whole ones is not trusted.
  {
    std::ofstream out(part, std::ios::binary | std::ios::app);
    out << "partly written piece";
  }

  // What the resume copied, seen when the scan begins.
  const int64_t completedBefore = Job(key).CompletedSize;
  int64_t resumed = -1;
  Hints.OnRestoring = [&] { resumed = Job(key).CompletedSize - completedBefore; };
  RunJob(key);

  // Only the rest beyond the whole pieces was copied.
  EXPECT_EQ(resumed, static_cast<int64_t>(big.size()) - batch);
  EXPECT_EQ(GetFile(Save + "/large.bin"), big);
  EXPECT_EQ(StateOf(Save + "/large.bin").Time, SourceTime);
  EXPECT_FALSE(IsFile(part));
  EXPECT_TRUE(Job(key).RestoreDownContinusList.empty());
  EXPECT_TRUE(Job(key).IsCompleted);
  // The old file was confirmed away once; the resume asks nothing more.
  EXPECT_EQ(Confirm.Asked.size(), 1u);
}

// A cut copy whose mark cannot be continued: the mark goes, and so does
// the partial file; the scan of the same run copies the file whole.
struct TSpoiledMarkCase {
  const char *Name;
  // Changes the copy or the partial file between the two runs; returns
  // what the file holds once restored.
  std::function<std::string(TLocalRestoreTest &t, const std::string &Part)> Spoil;
};

void PrintTo(const TSpoiledMarkCase &c, std::ostream *os) { *os << c.Name; }

class LocalRestoreSpoiledMark : public TLocalRestoreTest,
                                public ::testing::WithParamInterface<TSpoiledMarkCase> {};

TEST_P(LocalRestoreSpoiledMark, IsDroppedAndTheScanCopiesTheFileWhole) {
  const int64_t piece = TCopyFileHandle::ReadPieceSize;
  const int64_t batch = piece * TCopyFileHandle::BatchPieces;
  PutFile(Source + "/large.bin", Pattern(batch + piece + 5, 'g'), SourceTime);
  AddItem(Item());
  Run();
  const std::string part = MyPartCopyUtil::getPartPath(Save + "/large.bin");
  const auto key = AddJob({});
  RunJob(key, [&] {
    struct stat info {};
    return ::lstat(part.c_str(), &info) != 0 || info.st_size < batch;
  });
  ASSERT_TRUE(IsFile(part));
  ASSERT_EQ(Job(key).RestoreDownContinusList.size(), 1u);

  const std::string expected = GetParam().Spoil(*this, part);
  // What the resume copied, seen when the scan begins.
  const int64_t completedBefore = Job(key).CompletedSize;
  int64_t resumed = -1;
  Hints.OnRestoring = [&] { resumed = Job(key).CompletedSize - completedBefore; };
  RunJob(key);

  EXPECT_EQ(resumed, 0) << "nothing is continued";
  EXPECT_TRUE(GetFile(Save + "/large.bin") == expected);
  EXPECT_FALSE(IsFile(part));
  EXPECT_TRUE(Job(key).RestoreDownContinusList.empty());
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_TRUE(ErrorRows(key).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LocalRestoreSpoiledMark,
    ::testing::Values(
        TSpoiledMarkCase{"TheCopyChanged",
                         [](TLocalRestoreTest &t, const std::string &) {
                           // Backed up again: the same size, other bytes, a later time.
                           const int64_t size = TCopyFileHandle::ReadPieceSize *
                                                    (TCopyFileHandle::BatchPieces + 1) +
                                                5;
                           const std::string changed = Pattern(size, 'h');
                           PutFile(t.Source + "/large.bin", changed, t.SourceTime + 100);
                           t.Run();
                           return changed;
                         }},
        TSpoiledMarkCase{"ThePartIsLargerThanTheCopy",
                         [](TLocalRestoreTest &t, const std::string &part) {
                           const std::string copy = GetFile(t.Source + "/large.bin");
                           std::ofstream out(part, std::ios::binary | std::ios::app);
                           out << std::string(copy.size(), 'x');
                           return copy;
                         }}),
    [](const auto &info) { return std::string(info.param.Name); });

// The parameters of the folder job Key into Save, as its run holds them
// once the save folder was opened.
void SetFolderJob(TRestoreParamsData &params, const TRestoreKeyItemInfo &key,
                  const std::string &save) {
  params.Key = key;
  params.SavePath = save;
  params.SaveRoot = std::make_unique<TRootedFolder>(save);
}

// What the save folder held at each sync, file by file.
using TSeenAtSync = std::vector<std::map<std::string, std::string>>;

// A finisher whose sync is watched: it notes what the save folder holds
// when the sync runs, and fails it as a disk that reports a write error
// would when told to.
class TWatchedSyncFinisher final : public TRestoreCopyFinisher {
public:
  TWatchedSyncFinisher(TRestoreParamsData &Params, std::string Save, bool IsSyncOk,
                       TSeenAtSync &SeenAtSync)
      : TRestoreCopyFinisher(Params), Save(std::move(Save)), IsSyncOk(IsSyncOk),
        SeenAtSync(SeenAtSync) {}
  // Finished here: the base's own finishing would no longer see this sync.
  ~TWatchedSyncFinisher() override { Flush(); }

protected:
  bool SyncSaveFolder() override {
    std::map<std::string, std::string> seen;
    for (const auto &rel : ListFiles(Save))
      seen[rel] = GetFile(Save + "/" + rel);
    SeenAtSync.push_back(std::move(seen));
    return IsSyncOk;
  }

private:
  std::string Save;
  bool IsSyncOk;
  TSeenAtSync &SeenAtSync;
};

struct TWaitingCopyCase {
  const char *Name;
  bool IsSyncOk;
  // The step ends early: the finisher goes without being flushed.
  bool IsEndedEarly;
};

class LocalRestoreWaitingCopies : public TLocalRestoreTest,
                                  public ::testing::WithParamInterface<TWaitingCopyCase> {};

TEST_P(LocalRestoreWaitingCopies, TakeTheirNamesOnlyAfterOneSyncAndAFailedSyncFailsThemAll) {
  const TWaitingCopyCase &c = GetParam();
  PutFile(Source + "/a.txt", "alpha", SourceTime);
  PutFile(Source + "/sub/b.txt", "bravo", SourceTime);
  AddItem(Item());
  Run();
  PutFile(Save + "/sub/b.txt", "old bravo", SourceTime - 500);
  const auto key = AddJob({});
  TRestoreParamsData params(Ops, Confirm);
  SetFolderJob(params, key, Save);
  TSeenAtSync seenAtSync;
  {
    TWatchedSyncFinisher finisher(params, Save, c.IsSyncOk, seenAtSync);
    for (const char *name : {"/a.txt", "/sub/b.txt"}) {
      TLocalRestoreFileCopy copy(params, Source + name, Save + name);
      copy.SetFinisher(&finisher);
      ASSERT_TRUE(copy.Update()) << name;
    }
    // Whole and waiting: no name holds a new file yet.
    EXPECT_EQ(GetFile(Save + "/sub/b.txt"), "old bravo");
    EXPECT_FALSE(IsFile(Save + "/a.txt"));
    EXPECT_TRUE(seenAtSync.empty());
    if (!c.IsEndedEarly)
      finisher.Flush();
  }

  // One sync for both, before either took its name.
  ASSERT_EQ(seenAtSync.size(), 1u);
  EXPECT_EQ(seenAtSync[0].count("a.txt"), 0u);
  EXPECT_EQ(seenAtSync[0].at("sub/b.txt"), "old bravo");
  if (c.IsSyncOk) {
    EXPECT_EQ(CompareWithSource(Save, Source), "");
    EXPECT_TRUE(ErrorRows(key).empty());
    EXPECT_FALSE(params.ReadIsFileFailed());
  } else {
    EXPECT_FALSE(IsFile(Save + "/a.txt"));
    EXPECT_EQ(GetFile(Save + "/sub/b.txt"), "old bravo");
    EXPECT_EQ(ErrorRows(key),
              (std::vector<std::string>{"Write File Error " + Source + "/a.txt",
                                        "Write File Error " + Source + "/sub/b.txt"}));
    EXPECT_TRUE(params.ReadIsFileFailed());
  }
  for (const auto &rel : ListFiles(Save))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << "an unfinished sibling is left: " << rel;
}

INSTANTIATE_TEST_SUITE_P(Runs, LocalRestoreWaitingCopies,
                         ::testing::Values(TWaitingCopyCase{"Flushed", true, false},
                                           TWaitingCopyCase{"EndedEarly", true, true},
                                           TWaitingCopyCase{"SyncFails", false, false}),
                         [](const auto &info) { return std::string(info.param.Name); });

// A restore step's small files wait for the step's end to take their
// names; a large one takes it at once. A step stopped early still
// finishes the small files it copied whole.
class LocalRestoreStepEnd : public TLocalRestoreTest,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(LocalRestoreStepEnd, FinishesTheSmallFilesWaitingWhetherItRanToItsEndOrNot) {
  const bool isRunToEnd = GetParam();
  const std::string large = Pattern(TRestoreCopyFinisher::MaxWaitingFileSize, 'l');
  PutFile(Source + "/a.txt", "alpha", SourceTime);
  PutFile(Source + "/large.bin", large, SourceTime);
  AddItem(Item());
  Run();
  std::filesystem::create_directories(Save);
  const auto key = AddJob({});
  TRestoreParamsData params(Ops, Confirm);
  SetFolderJob(params, key, Save);
  {
    TLocalFileRestoreHandler handler;
    handler.SetParams(params);
    handler.IniHandle();
    TScanResultAddFileInfo small(Source + "/a.txt", 5, TDateTime::FromUnixSeconds(SourceTime));
    TScanResultAddFileInfo big(Source + "/large.bin", static_cast<int64_t>(large.size()),
                               TDateTime::FromUnixSeconds(SourceTime));
    handler.Handle(small);
    handler.Handle(big);
    EXPECT_FALSE(IsFile(Save + "/a.txt")) << "a small file waits for the step's sync";
    EXPECT_EQ(GetFile(Save + "/large.bin"), large);
    if (isRunToEnd)
      handler.LastCompleted();
  }
  EXPECT_EQ(CompareWithSource(Save, Source), "");
  EXPECT_EQ(ListFiles(Save), (std::vector<std::string>{"a.txt", "large.bin"}));
  EXPECT_TRUE(ErrorRows(key).empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, LocalRestoreStepEnd, ::testing::Bool(),
                         [](const auto &info) {
                           return std::string(info.param ? "RunToItsEnd" : "StoppedEarly");
                         });

// A copy that a crash would cut is marked for resuming, and the mark is
// saved, before the first byte of it is written; the mark goes once the
// file is in place. A smaller file is not marked.
TEST_F(LocalRestoreSafety, ALargeFileIsMarkedAndTheMarkSavedBeforeItsCopyBegins) {
  const std::string large = Pattern(RestoreLargeFileMarkUtil::MarkFirstSize, 'L');
  PutFile(Source + "/large.bin", large, SourceTime);
  PutFile(Source + "/smaller.bin", Pattern(RestoreLargeFileMarkUtil::MarkFirstSize - 1, 's'),
          SourceTime);
  AddItem(Item());
  Run();
  const auto key = AddJob({});
  const std::string part = MyPartCopyUtil::getPartPath(Save + "/large.bin");
  std::vector<std::string> marked;
  bool isPartThere = true;
  Post.OnSaveNow = [&] {
    for (const auto &mark : Job(key).RestoreDownContinusList)
      marked.push_back(mark.FilePath);
    isPartThere = IsFile(part);
  };
  RunJob(key);

  EXPECT_EQ(Post.SaveNowCount.load(), 1);
  EXPECT_EQ(marked, std::vector<std::string>{Source + "/large.bin"});
  EXPECT_FALSE(isPartThere) << "the copy began before its mark was saved";
  EXPECT_TRUE(GetFile(Save + "/large.bin") == large);
  EXPECT_TRUE(Job(key).RestoreDownContinusList.empty());
  EXPECT_TRUE(Job(key).IsCompleted);
}

TEST_F(LocalRestoreSafety, RemovalResultsNeverDeleteAFileOrAFolder) {
  PutFile(Save + "/a.txt", "local alpha", SourceTime);
  PutFile(Save + "/sub/b.txt", "local bravo", SourceTime);
  TRestoreParamsData params(Ops, Confirm);
  SetFolderJob(params, {Source, RestoreMyComputerID, Des}, Save);
  TLocalFileRestoreHandler handler;
  handler.SetParams(params);
  TScanResultRemoveFileInfo removeFile(Source + "/a.txt");
  TScanResultRemoveFolderInfo removeFolder(Source + "/sub");
  handler.Handle(removeFile);
  handler.Handle(removeFolder);
  EXPECT_EQ(GetFile(Save + "/a.txt"), "local alpha");
  EXPECT_EQ(GetFile(Save + "/sub/b.txt"), "local bravo");
}

// A chain of folders below copyRoot whose last one has a path just longer
// than the system takes, so it cannot be listed, while its place in the
// shorter save folder can still be made.
void PutUnlistableFolder(const std::string &copyRoot) {
  std::filesystem::create_directories(copyRoot);
  int folder = ::open(copyRoot.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  size_t length = copyRoot.size();
  const size_t tooLong = PATH_MAX + 4;
  while (length < tooLong) {
    const size_t left = tooLong - length - 1;
    const std::string name(left > 250 + 250 ? 250 : left > 250 ? left / 2 : left, 'd');
    ASSERT_EQ(::mkdirat(folder, name.c_str(), 0755), 0);
    const int child = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(folder);
    ASSERT_GE(child, 0);
    folder = child;
    length += 1 + name.size();
  }
  ::close(folder);
}

TEST_F(LocalRestoreSafety, ACopyFolderThatCannotBeListedLeavesTheJobIncompletedWithAnError) {
  BackUp(*this, "");
  const std::string copyRoot = MyFilePath::getLocalBackupPath(Des, Source);
  PutUnlistableFolder(copyRoot + "/deep");
  ASSERT_LT(Save.size() + 30, copyRoot.size());
  const auto key = AddJob({});

  RunJob(key);

  EXPECT_EQ(CompareWithSource(Save, Source), "");
  const auto rows = ErrorRows(key);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rfind("Read File Error " + Source + "/deep/", 0), 0u) << rows[0].substr(0, 80);
  EXPECT_FALSE(Job(key).IsCompleted);
  EXPECT_EQ(Hints.CompletedCount, 0);
  // Paths this long are removed folder by folder.
  const TRootedFolder temp(Temp.Path());
  EXPECT_TRUE(temp.RemoveTree(copyRoot + "/deep"));
  EXPECT_TRUE(temp.RemoveTree(Save + "/deep"));
}

// ---- the worker's runner -----------------------------------------------------

TEST_F(LocalRestoreSafety, TheRunnerRestoresLocalJobsAndEndsNetworkJobsAtOnce) {
  BackUp(*this, "");
  const auto local = AddJob({});
  TRestoreDownAddParams network;
  network.RestorePath = Source;
  network.OwnerPcID = "PCANN001";
  network.RestoreFrom = "PCBOB002:/srv/storage";
  network.SavePath = Temp / "from-bob";
  ASSERT_TRUE(RestoreDownUserApi::AddNetworkItem(Ops, network));
  TRestoreDownJobRunner runner(Ops, Confirm, Clock);
  TRestoreDownAppOps reporter(Ops);
  TMyRestoreDownHandler handler(RModel, runner, reporter);

  TLocalRestorePathInfo localJob;
  localJob.SetKey(local);
  runner.RunRestoreStart(localJob, handler);
  TNetworkRestorePathInfo networkJob;
  networkJob.SetKey(
      {network.RestorePath, network.OwnerPcID, network.RestoreFrom, network.SavePath});
  runner.RunRestoreStart(networkJob, handler);
  handler.StopRun();

  EXPECT_EQ(CompareWithSource(Save, Source), "");
  EXPECT_TRUE(Job(local).IsCompleted);
  EXPECT_FALSE(std::filesystem::exists(Temp / "from-bob"));
}

} // namespace
} // namespace vm
