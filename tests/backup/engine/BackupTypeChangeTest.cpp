// A name whose kind changes between two runs (a folder replaced by a file
// of the same name, or the other way round) is backed up to a local folder
// and to a storage computer in this process over loopback, with kept
// editions on and off, and with the file small enough for a package or
// sent on its own. The item completes within the runs allowed, with every
// copy and edition right, and the other changes of the run are applied
// with it.

#include "backup/engine/BackupPackage.h"
#include "backup/engine/MyZipUtil.h"

#include "tests/backup/engine/NetworkJobTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vm {
namespace {

using namespace test;

constexpr int64_t T = 1600000000;

// Content of a given size that differs from one seed to the next.
std::string Content(size_t size, char seed) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(seed + i * 131 + (i >> 9));
  return text;
}

// A local folder; a storage computer of the local network, whose uploads
// go to the extra senders; one outside it, which gets every result on the
// main connection.
enum class TDes { Local, Lan, Wan };

struct TTypeChangeCase {
  bool IsFolderToFile;
  bool IsKeepDeleted;
  TDes Des;
  // Over the package size, so the file is sent on its own.
  bool IsLarge;
};

std::string CaseName(const TTypeChangeCase &c) {
  return std::string(c.IsFolderToFile ? "FolderToFile" : "FileToFolder") +
         (c.IsKeepDeleted ? "_Editions" : "_NoEditions") +
         (c.Des == TDes::Local ? "_Local" : c.Des == TDes::Lan ? "_Lan" : "_Wan") +
         (c.IsLarge ? "_Single" : "_Packed");
}

class BackupTypeChange : public TLocalStorageJobTest,
                         public ::testing::WithParamInterface<TTypeChangeCase> {
protected:
  void SetUp() override {
    TLocalStorageJobTest::SetUp();
    IsLan = Case().Des == TDes::Lan;
    LocalDes = Temp / "des";
    std::filesystem::create_directories(LocalDes);
  }

  const TTypeChangeCase &Case() const { return GetParam(); }
  bool IsNetwork() const { return Case().Des != TDes::Local; }

  void AddTheItem() {
    TBackupItemSetup setup = IsNetwork() ? Item() : TBackupItemSetup{LocalDes, Source};
    setup.IsKeepDeleted = Case().IsKeepDeleted;
    setup.KeepCount = 3;
    AddItem(setup);
  }
  // One run of the item; true when it completed.
  bool RunItem() {
    Reporter.Clear();
    if (IsNetwork()) {
      Run();
    } else {
      auto job = std::make_unique<TLocalBackupPathInfo>();
      job->SetItemInfo(LocalDes, Source);
      EXPECT_TRUE(Handler->AddBackupJob(std::move(job)));
      Handler->WaitIdle();
    }
    return Reporter.Count("Completed") == 1 && Reporter.Count("Incomplete ") == 0;
  }

  std::string CopyRoot() const {
    return IsNetwork() ? Service.CopyOf(Source) : MyFilePath::getLocalBackupPath(LocalDes, Source);
  }
  std::string CopyOf(const std::string &file) const {
    return IsNetwork() ? StoredPath(file) : CopyPathOf(LocalDes, file, "");
  }
  std::string EditionOf(const std::string &file, int edition) {
    return IsNetwork() ? EditionPath(file, "", edition)
                            : EditionPathOf(LocalDes, file, "", edition);
  }
  std::string RecycleRoot() const {
    return IsNetwork() ? Service.RecycleOf(Source)
                            : MyFilePath::getLocalRecyclePath(LocalDes, Source);
  }

  // Empty when the copies are exactly the source's files with their
  // contents; otherwise what differs.
  std::string CompareCopies() const {
    std::string differences;
    const auto sources = ListFiles(Source);
    for (const auto &rel : sources) {
      const std::string copy = CopyOf(Source + "/" + rel);
      if (!IsFile(copy))
        differences += "missing " + rel + "\n";
      else if (GetFile(copy) != GetFile(Source + "/" + rel))
        differences += "differs " + rel + "\n";
    }
    const auto copies = ListFiles(CopyRoot());
    if (copies != sources)
      for (const auto &rel : copies)
        if (!std::binary_search(sources.begin(), sources.end(), rel))
          differences += "extra " + rel + "\n";
    return differences;
  }

  std::string LocalDes;
};

TEST_P(BackupTypeChange, TheNewKindIsStoredAndTheOldOneKeptAsEditionsWhenAsked) {
  const size_t size = Case().IsLarge ? 300 * 1024 : 1024;
  static_assert(300 * 1024 > MyZipUtil::MaxEntrySize && 1024 < MyZipUtil::MaxEntrySize);
  const std::string x = Source + "/x";
  // Neighbours of x in the list, a small one and one sent on its own.
  PutFile(Source + "/keep.txt", "keep", T);
  PutFile(Source + "/big.bin", Content(MyZipUtil::MaxEntrySize + 10, 'b'), T);
  const std::string oldFile = Content(size, 'o');
  if (Case().IsFolderToFile) {
    PutFile(x + "/a.txt", "alpha", T);
    PutFile(x + "/sub/b.bin", Content(MyZipUtil::MaxEntrySize + 20, 'c'), T);
  } else {
    PutFile(x, oldFile, T);
  }
  AddTheItem();
  ASSERT_TRUE(RunItem());
  ASSERT_EQ(CompareCopies(), "");

  std::filesystem::remove_all(x);
  const std::string newFile = Content(size, 'n');
  if (Case().IsFolderToFile) {
    PutFile(x, newFile, T + 100);
  } else {
    PutFile(x + "/in.txt", newFile, T + 100);
    PutFile(x + "/deep/more.txt", "more", T + 100);
  }
  // The other changes of the run, with enough small files after x to fill
  // the package that x, when small, is packed in.
  PutFile(Source + "/keep.txt", "keep two", T + 100);
  PutFile(Source + "/w/new.txt", "new one", T + 100);
  for (int i = 0; i < TBackupPackageHandler::MaxZipCount; ++i)
    PutFile(Source + "/w/f" + std::to_string(i) + ".txt", "n" + std::to_string(i), T + 100);

  // One run: the storage computer removes a folder in the background when
  // no editions are kept, and what comes in the folder's place waits for it.
  ASSERT_TRUE(RunItem());
  EXPECT_EQ(CompareCopies(), "");
  EXPECT_EQ(GetFile(CopyOf(Source + "/keep.txt")), "keep two");
  EXPECT_EQ(GetFile(CopyOf(Source + "/w/new.txt")), "new one");

  if (Case().IsFolderToFile) {
    EXPECT_EQ(GetFile(CopyOf(x)), newFile);
  } else {
    EXPECT_EQ(GetFile(CopyOf(x + "/in.txt")), newFile);
  }
  // The editions: the old folder's files, or the old file.
  if (Case().IsKeepDeleted && Case().IsFolderToFile) {
    EXPECT_EQ(GetFile(EditionOf(x + "/a.txt", 1)), "alpha");
    EXPECT_EQ(GetFile(EditionOf(x + "/sub/b.bin", 1)), Content(MyZipUtil::MaxEntrySize + 20, 'c'));
  } else if (Case().IsKeepDeleted) {
    EXPECT_EQ(GetFile(EditionOf(x, 1)), oldFile);
  }
  // And nothing else: the changed neighbour's old copy is one too.
  if (Case().IsKeepDeleted) {
    EXPECT_EQ(GetFile(EditionOf(Source + "/keep.txt", 1)), "keep");
  }
  const size_t editions = !Case().IsKeepDeleted ? 0 : Case().IsFolderToFile ? 3 : 2;
  EXPECT_EQ(ListFiles(RecycleRoot()).size(), editions);

  // Nothing is sent again.
  ASSERT_TRUE(RunItem());
  EXPECT_EQ(Reporter.Count("Log "), 0);
}

std::vector<TTypeChangeCase> AllCases() {
  std::vector<TTypeChangeCase> cases;
  for (bool folderToFile : {true, false})
    for (bool keep : {false, true})
      for (TDes des : {TDes::Local, TDes::Lan, TDes::Wan})
        for (bool large : {false, true})
          cases.push_back({folderToFile, keep, des, large});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, BackupTypeChange, ::testing::ValuesIn(AllCases()),
                         [](const auto &info) { return CaseName(info.param); });

} // namespace
} // namespace vm
