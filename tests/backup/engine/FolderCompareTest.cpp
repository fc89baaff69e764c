/*
 * Runs the folder compare on real temporary trees and checks the list of adds and removals it
 * yields. A test fills a TCompareSetup, and RunCompare drives a TTestCompare with it and flattens
 * the results into "kind relative-path" strings, since the result objects die with the local list.
 * Child compares hold the same setup by reference, so the refused folders and the stop counter
 * apply to the whole tree, not to one folder. The setup must therefore outlive the run, and its
 * roots must be in place before Update.
 */
#include "backup/engine/LocalFolderFind.h"
#include "platform/RootedFolder.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {
namespace {
namespace fs = std::filesystem;

// The lister of the tests: folders named in Refused cannot be opened (the
// tests run as root, so permissions alone would not refuse them), and names
// ending in ".tmp" are filtered out.
class TTestFinder : public TLocalFolderFindHandle {
public:
  // Keeps a reference to the set, so the set must outlive the finder. List passes the one in the
  // setup, which does.
  explicit TTestFinder(const std::set<std::string> &Refused) : Refused(Refused) {}

protected:
  DIR *OpenFolder(const std::string &Path) override {
    // The match is on the whole path string, so a refused folder must be spelled exactly as the
    // compare builds it, root plus "/sub". Setting errno and returning null imitates a failed
    // opendir.
    if (Refused.count(Path)) {
      errno = EACCES;
      return nullptr;
    }
    return TLocalFolderFindHandle::OpenFolder(Path);
  }
  bool getIsSkipFile(const std::string &Path, const struct stat &) override {
    // The length test comes first because Size() - 4 would wrap around for shorter strings. A
    // string that is just ".tmp" has length 4 and is not skipped.
    return Path.size() > 4 && Path.compare(Path.size() - 4, 4, ".tmp") == 0;
  }

private:
  const std::set<std::string> &Refused;
};

struct TCompareSetup {
  // Written without a trailing slash, because DesFolder and RunCompare cut paths by the length of
  // SourceRoot.
  std::string SourceRoot, DesRoot;
  // Full paths, which may lie under the source root or the destination root.
  std::set<std::string> Refused;
  int StopAfter = -1; // files seen before the continue test says stop
  // Shared by parent and child compares. It grows only while StopAfter is zero or more, because
  // the check in CheckNextScan short-circuits for negative values.
  int Seen = 0;
  std::string LastFileSystemID;
  // When set, it stands for the file system of the source, so a test can act out a change of
  // device without having a second one.
  std::optional<TFileSystemIdentity> SourceFileSystem; // else the real one
};

class TTestCompare : public TFolderCompareHandler {
public:
  explicit TTestCompare(TCompareSetup &Setup) : Setup(Setup) {}

protected:
  // Maps the source folder being compared to its copy by swapping the root: with roots "/t/src"
  // and "/t/des", "/t/src/sub" leaves "/sub" and gives "/t/des/sub". SourceFolderPath must begin
  // with SourceRoot.
  std::string DesFolder() const {
    return Setup.DesRoot + SourceFolderPath.substr(Setup.SourceRoot.size());
  }
  // Both sides are listed through here, so refusals and the ".tmp" filter work alike on source and
  // destination. The finder writes straight into the hashes it is given and reports to the error
  // list of the compare.
  bool List(const std::string &path, TScanFileHash &files, TScanFolderHash &folders) {
    TTestFinder finder(Setup.Refused);
    finder.SetFolderPath(path);
    finder.SetScanFile(&files);
    finder.SetScanFolder(&folders);
    finder.SetErrorList(ErrorList);
    return finder.Update();
  }
  bool FindSourceFileInfo() override {
    return List(SourceFolderPath, SourceFileHash, SourceFolderHash);
  }
  bool FindDesFileInfo() override { return List(DesFolder(), DesFileHash, DesFolderHash); }
  // The base is still called, but its answer is dropped, so the setup alone decides. With
  // StopAfter 2 the calls see 0 and 1 and go on, the third sees 2 and stops, and later ones stop
  // too because Seen keeps growing.
  bool CheckNextScan() override {
    TFolderCompareHandler::CheckNextScan();
    return Setup.StopAfter < 0 || Setup.Seen++ < Setup.StopAfter;
  }
  TFileSystemIdentity ReadSourceFileSystem() override {
    return Setup.SourceFileSystem ? *Setup.SourceFileSystem : MyFileSystemID::Of(SourceFolderPath);
  }
  // The child gets the same setup, which is how a stop counted in one folder holds in the others.
  // The argument is not needed here, as DesFolder works from SourceFolderPath.
  std::unique_ptr<TFolderCompareHandler> CreaterChildCompareHandler(const std::string &) override {
    return std::make_unique<TTestCompare>(Setup);
  }

private:
  TCompareSetup &Setup;
};

struct TCompareRun {
  std::vector<std::string> Results; // "kind relative-path" in list order
  TScanErrorList Errors;
  bool Stopped = false;
  int32_t FileCount = 0;
  int64_t FileSize = 0, CompletedSize = 0;
};

// The setup is taken by non-const reference because the run advances its Seen counter.
TCompareRun RunCompare(TCompareSetup &setup, bool supportDeleted = true) {
  TScanResultList list;
  TCompareRun run;
  TTestCompare compare(setup);
  compare.SetSourceFolderPath(setup.SourceRoot);
  compare.SetResultList(&list);
  compare.SetErrorList(&run.Errors);
  compare.SetIsSupportDeleted(supportDeleted);
  compare.SetLastFileSystemID(setup.LastFileSystemID);
  compare.Update();
  for (const auto &result : list) {
    const auto *r = result.get();
    // The result classes are told apart by dynamic_cast. A class not named here becomes "?", which
    // shows up as a mismatch in tests that compare the whole list.
    const char *kind = dynamic_cast<const TScanResultAddFileInfo *>(r)        ? "add"
                       : dynamic_cast<const TScanResultAddFolderInfo *>(r)    ? "addfolder"
                       : dynamic_cast<const TScanResultRemoveFileInfo *>(r)   ? "remove"
                       : dynamic_cast<const TScanResultRemoveFolderInfo *>(r) ? "removefolder"
                                                                              : "?";
    // The extra 1 drops the slash after the root, so "/t/src/sub/old.txt" becomes "sub/old.txt". A
    // result for the root itself would make substr throw.
    run.Results.push_back(std::string(kind) + " " +
                          r->SourceFilePath.substr(setup.SourceRoot.size() + 1));
  }
  run.Stopped = compare.ReadIsStopped();
  run.FileCount = compare.FileCount;
  run.FileSize = compare.FileSize;
  run.CompletedSize = compare.CompletedSize;
  return run;
}

// Creates parent folders as needed, then sets the modification time last, because writing the text
// would change it again. UTIME_OMIT leaves the access time alone. A failed ASSERT here ends only
// this helper, though the test is still marked as failed.
void Write(const std::string &path, size_t size, time_t mtime) {
  fs::create_directories(fs::path(path).parent_path());
  test::WriteFileText(path, std::string(size, 'v'));
  const timespec times[2] = {{0, UTIME_OMIT}, {mtime, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// An item that is not in the list fails the test and yields list.size(). That is why callers can
// write IndexOf(...) < size() to say that the item must be present.
size_t IndexOf(const std::vector<std::string> &list, const std::string &item) {
  auto it = std::find(list.begin(), list.end(), item);
  EXPECT_NE(it, list.end()) << item;
  return size_t(it - list.begin());
}

// An arbitrary whole-second base. The tests depend only on distances from it, such as T + 4 and T
// + 5.
constexpr time_t T = 1600000000;

// Source and copy as a backup leaves them, with one of each case.
struct TTrees {
  test::TTempFolder Temp;
  TCompareSetup Setup;
  TTrees() {
    Setup.SourceRoot = Temp / "src";
    Setup.DesRoot = Temp / "des";
    const auto &s = Setup.SourceRoot, &d = Setup.DesRoot;
    Write(s + "/new.txt", 10, T);
    Write(s + "/same.txt", 20, T);
    // Four seconds apart still counts as the same file, while the five seconds of late.txt below
    // do not. The two pin the tolerance from both sides.
    Write(d + "/same.txt", 20, T + 4);
    Write(s + "/late.txt", 30, T);
    Write(d + "/late.txt", 30, T + 5);
    Write(s + "/grown.txt", 41, T);
    // The times are equal, so only the one-byte difference in size can give this file away.
    Write(d + "/grown.txt", 40, T);
    Write(s + "/a.txt", 1, T);
    // Differs from the source name only in case, and is expected as one add and one removal, not
    // as a match.
    Write(d + "/A.txt", 1, T);
    Write(d + "/gone.txt", 1, T);
    // Filtered out by TTestFinder, so it must appear neither in the results nor in the counts.
    Write(s + "/skip.tmp", 5, T);
    Write(s + "/sub/inner.txt", 7, T);
    Write(d + "/sub/inner.txt", 7, T);
    Write(d + "/sub/old.txt", 7, T);
    Write(s + "/fresh/deep/x.txt", 3, T);
    // A folder that only the copy has; a single "removefolder" stands for it and the file inside.
    Write(d + "/vanished/y.txt", 3, T);
  }
};

TEST(FolderCompareTest, AddsChangesKeepsAndRemoves) {
  TTrees trees;
  const auto run = RunCompare(trees.Setup);
  const std::set<std::string> got(run.Results.begin(), run.Results.end());
  const std::set<std::string> expected{
      "add new.txt",        "remove late.txt",     "add late.txt",
      "remove grown.txt",   "add grown.txt",       "add a.txt",
      "remove A.txt",       "remove gone.txt",     "remove sub/old.txt",
      "addfolder fresh",    "addfolder fresh/deep", "add fresh/deep/x.txt",
      "removefolder vanished"};
  EXPECT_EQ(got, expected);
  // The set above hides duplicates, so the sizes are compared as well to prove that each result
  // came once.
  EXPECT_EQ(run.Results.size(), expected.size());
  // The old copy has to go before the new one is added under the same name, and a folder has to be
  // added before what it holds.
  EXPECT_LT(IndexOf(run.Results, "remove late.txt"), IndexOf(run.Results, "add late.txt"));
  EXPECT_LT(IndexOf(run.Results, "addfolder fresh"), IndexOf(run.Results, "addfolder fresh/deep"));
  EXPECT_LT(IndexOf(run.Results, "addfolder fresh/deep"),
            IndexOf(run.Results, "add fresh/deep/x.txt"));
  // The seven are new, same, late, grown, a, sub/inner and fresh/deep/x. Files that only the copy
  // has are not counted.
  EXPECT_EQ(run.FileCount, 7);
  EXPECT_EQ(run.FileSize, 10 + 20 + 30 + 41 + 1 + 7 + 3);
  // Only the unchanged files count as completed: same.txt with 20 and sub/inner.txt with 7.
  EXPECT_EQ(run.CompletedSize, 20 + 7);
  EXPECT_TRUE(run.Errors.empty());
  EXPECT_FALSE(run.Stopped);
}

TEST(FolderCompareTest, WithoutDeletionsOnlyReplacedCopiesAreRemoved) {
  TTrees trees;
  const auto run = RunCompare(trees.Setup, false);
  std::set<std::string> removals;
  for (const auto &result : run.Results)
    if (result.rfind("remove", 0) == 0)
      removals.insert(result);
  // The prefix test above also catches "removefolder", so this proves that the vanished folder
  // stays too.
  EXPECT_EQ(removals, (std::set<std::string>{"remove late.txt", "remove grown.txt"}));
  EXPECT_EQ(IndexOf(run.Results, "add new.txt") < run.Results.size(), true) << "adds go on";
}

TEST(FolderCompareTest, ANameThatChangedItsKindHasItsOldCopyRemovedFirst) {
  struct TCase {
    const char *Name;
    bool IsFolderToFile;
    bool IsSupportDeleted;
    std::vector<std::string> Expected; // in list order
  };
  // With deletions on, the old entry of the other kind is removed before the add. With deletions
  // off, only the adds are expected.
  const TCase cases[] = {
      {"folder to file", true, true, {"removefolder x", "add x"}},
      {"folder to file, no deletions", true, false, {"add x"}},
      {"file to folder", false, true, {"remove x", "addfolder x", "add x/in.txt"}},
      {"file to folder, no deletions", false, false, {"addfolder x", "add x/in.txt"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    test::TTempFolder temp;
    TCompareSetup setup{temp / "src", temp / "des"};
    if (c.IsFolderToFile) {
      Write(setup.SourceRoot + "/x", 300, T);
      Write(setup.DesRoot + "/x/in.txt", 5, T);
      // The nested folder shows that one "removefolder x" covers the whole subtree, with no
      // results for its contents.
      Write(setup.DesRoot + "/x/deep/more.txt", 5, T);
    } else {
      Write(setup.SourceRoot + "/x/in.txt", 5, T);
      Write(setup.DesRoot + "/x", 300, T);
    }
    EXPECT_EQ(RunCompare(setup, c.IsSupportDeleted).Results, c.Expected);
  }
}

TEST(FolderCompareTest, AFolderKeptByTheSourceIsNotRemovedForAFileOfItsDestinationName) {
  // The file "x" is compared under the destination name "x.enc", which is
  // also the name of a source folder and its copy.
  class TRenamingCompare : public TTestCompare {
  public:
    using TTestCompare::TTestCompare;

  protected:
    // Child compares come from the inherited factory and are plain TTestCompare objects, so inside
    // "x.enc" the file in.txt is matched under its own name and yields nothing.
    std::string getDesFileName(const std::string &Name) override { return Name + ".enc"; }
  };
  test::TTempFolder temp;
  TCompareSetup setup{temp / "src", temp / "des"};
  Write(setup.SourceRoot + "/x", 300, T);
  Write(setup.SourceRoot + "/x.enc/in.txt", 5, T);
  Write(setup.DesRoot + "/x.enc/in.txt", 5, T);
  TScanResultList list;
  TRenamingCompare compare(setup);
  compare.SetSourceFolderPath(setup.SourceRoot);
  compare.SetResultList(&list);
  compare.Update();
  // The one result is the add of "x". A removal of the folder "x.enc" would make it two.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_NE(dynamic_cast<const TScanResultAddFileInfo *>(list[0].get()), nullptr);
}

TEST(FolderCompareTest, AnUnreadableSourceFolderKeepsItsCopiesAndIsReported) {
  TTrees trees;
  // The copy of sub holds old.txt, which the source lacks. An unreadable source must not be taken
  // for an empty one, or that copy would be removed.
  trees.Setup.Refused = {trees.Setup.SourceRoot + "/sub"};
  const auto run = RunCompare(trees.Setup);
  for (const auto &result : run.Results)
    EXPECT_EQ(result.find("sub/"), std::string::npos) << result;
  EXPECT_EQ(IndexOf(run.Results, "remove gone.txt") < run.Results.size(), true);
  ASSERT_EQ(run.Errors.size(), 1u);
  EXPECT_EQ(run.Errors[0].Path, trees.Setup.SourceRoot + "/sub");
  EXPECT_EQ(run.Errors[0].Text, ScanErrorText::SourceListFailed);
}

TEST(FolderCompareTest, AnUnreadableDestinationFolderStopsThatFolder) {
  TTrees trees;
  // With the copy unreadable, nothing can be said about sub in either direction, so neither adds
  // nor removals may come from it, while its siblings go on.
  trees.Setup.Refused = {trees.Setup.DesRoot + "/sub"};
  const auto run = RunCompare(trees.Setup);
  for (const auto &result : run.Results)
    EXPECT_EQ(result.find("sub/"), std::string::npos) << result;
  EXPECT_EQ(IndexOf(run.Results, "add new.txt") < run.Results.size(), true);
  ASSERT_EQ(run.Errors.size(), 1u);
  EXPECT_EQ(run.Errors[0].Text, ScanErrorText::DesListFailed);
}

TEST(FolderCompareTest, AStoppedCompareEmitsNothingMore) {
  for (int stopAfter : {0, 2, 6}) {
    SCOPED_TRACE(stopAfter);
    TTrees trees;
    // The uninterrupted run is the yardstick. It leaves the trees untouched, so the second run
    // sees the same input.
    const auto full = RunCompare(trees.Setup);
    trees.Setup.StopAfter = stopAfter;
    trees.Setup.Seen = 0;
    const auto run = RunCompare(trees.Setup);
    EXPECT_TRUE(run.Stopped);
    // What came before the stop, and nothing after it: no leftover
    // removals of the folder that was being compared.
    ASSERT_LT(run.Results.size(), full.Results.size());
    // A stopped run must be an exact prefix of the full one. The size check above also keeps
    // std::equal from reading beyond full.Results.
    EXPECT_TRUE(std::equal(run.Results.begin(), run.Results.end(), full.Results.begin()));
    if (stopAfter == 0) {
      EXPECT_TRUE(run.Results.empty());
    }
  }
}

TEST(FolderCompareTest, RemovalsAreBlockedWhenTheSourceLooksGone) {
  {
    test::TTempFolder temp;
    TCompareSetup setup{temp / "src", temp / "des"};
    // The source exists but is empty, as a mount point without its disk would be, so the copies
    // must stay.
    fs::create_directories(setup.SourceRoot);
    Write(setup.DesRoot + "/a.txt", 1, T);
    Write(setup.DesRoot + "/f/b.txt", 1, T);
    const auto run = RunCompare(setup);
    EXPECT_TRUE(run.Results.empty());
    ASSERT_EQ(run.Errors.size(), 1u);
    EXPECT_EQ(run.Errors[0].Text, ScanErrorText::SourceEmpty);
  }
  {
    TTrees trees;
    // An identity that differs from the real one blocks the removal of leftovers, while
    // replacements and adds continue.
    trees.Setup.LastFileSystemID = "another file system";
    const auto run = RunCompare(trees.Setup);
    for (const auto &result : run.Results)
      if (result.rfind("remove", 0) == 0) {
        EXPECT_TRUE(result == "remove late.txt" || result == "remove grown.txt") << result;
      }
    EXPECT_EQ(IndexOf(run.Results, "add new.txt") < run.Results.size(), true);
    ASSERT_EQ(run.Errors.size(), 1u);
    EXPECT_EQ(run.Errors[0].Text, ScanErrorText::SourceMoved);
  }
  {
    TTrees trees;
    // The counterpart: with the identity of the source itself recorded, no error may be raised.
    trees.Setup.LastFileSystemID = MyFileSystemID::Of(trees.Setup.SourceRoot).getKept();
    EXPECT_TRUE(RunCompare(trees.Setup).Errors.empty());
  }
}

TEST(FolderCompareTest, ASourceWithNoLastingIdentityOnAnotherDeviceIsKnownByWhatItHolds) {
  // The copy's top folder holds five files and two folders.
  const struct {
    const char *Name;
    std::vector<std::string> Gone;
    bool IsBlocked;
  } cases[] = {
      {"FourOfSevenStill", {}, false},
      {"ThreeOfSevenStill", {"same.txt"}, true},
      {"OneOfSevenStill", {"same.txt", "late.txt", "grown.txt"}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TTrees trees;
    for (const auto &name : c.Gone)
      fs::remove(trees.Setup.SourceRoot + "/" + name);
    // The two device identities differ, so the decision falls to how much of the copy the source
    // still holds.
    trees.Setup.LastFileSystemID = "fs:1793:0";
    trees.Setup.SourceFileSystem = TFileSystemIdentity{"", "fs:1794:0"};
    const auto run = RunCompare(trees.Setup);
    const auto has = [&](const std::string &result) {
      return std::find(run.Results.begin(), run.Results.end(), result) != run.Results.end();
    };
    EXPECT_EQ(has("remove gone.txt"), !c.IsBlocked);
    EXPECT_EQ(has("removefolder vanished"), !c.IsBlocked);
    ASSERT_EQ(run.Errors.size(), c.IsBlocked ? 1u : 0u);
    if (c.IsBlocked) {
      EXPECT_EQ(run.Errors[0].Text, ScanErrorText::SourceMoved);
    }
  }
}

TEST(FolderCompareTest, DeepTreesAreCutAtTheDepthLimitAndReported) {
  test::TTempFolder temp;
  TCompareSetup setup{temp / "src", temp / "des"};
  std::string path = setup.SourceRoot;
  fs::create_directories(path);
  // Goes 20 levels beyond the limit, so the cut has to happen well before the bottom.
  for (int i = 0; i < TFolderCompareHandler::MaxFolderDepth + 20; ++i) {
    path += "/d";
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  }
  fs::create_directories(setup.DesRoot);
  const auto run = RunCompare(setup);
  ASSERT_EQ(run.Errors.size(), 1u);
  EXPECT_EQ(run.Errors[0].Text, ScanErrorText::TooDeep);
  // The chain holds no files, so the results are folder adds alone. The limit is crossed once,
  // giving one error and not one for each level below it.
  EXPECT_EQ(run.Results.size(), size_t(TFolderCompareHandler::MaxFolderDepth + 1));
}

} // namespace
} // namespace vm
