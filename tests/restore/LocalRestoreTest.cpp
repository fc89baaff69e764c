// Local restore jobs end to end on copies made by the real backup engine:
// into an empty folder, again, kept editions, replacements the user
// unticks or cancels, files only in the save folder, encrypted copies.

#include "tests/restore/LocalRestoreSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace vm {
namespace {

using namespace test;
using R = RestoreDownInfoReadUtil;
using TTree = std::map<std::string, std::string>;

TTree BytesOf(const std::map<std::string, TFileState> &tree) {
  TTree bytes;
  for (const auto &[rel, state] : tree)
    bytes[rel] = state.Bytes;
  return bytes;
}

TTree SourceTree(TLocalRestoreTest &t) { return BytesOf(TreeState(t.Source)); }

int64_t SizeOf(const TTree &tree) {
  int64_t size = 0;
  for (const auto &[rel, bytes] : tree)
    size += static_cast<int64_t>(bytes.size());
  return size;
}

// Backs up the standard source once, with kept editions.
void BackUpStandard(TLocalRestoreTest &t, const std::string &password) {
  t.PutStandardSource();
  auto setup = t.Item();
  setup.Password = password;
  setup.IsKeepDeleted = true;
  setup.KeepCount = 3;
  AddItem(setup);
  t.Run();
}

struct TRestoreCase {
  const char *Name;
  std::string Password;
  // Makes the copies, fills the save folder and sets the job.
  std::function<void(TLocalRestoreTest &, TRestoreDownAddParams &)> Prepare;
  // Chosen kept editions (path below the source, edition).
  std::vector<std::pair<std::string, int>> Editions;
  // What the save folder holds afterwards, exactly.
  std::function<TTree(TLocalRestoreTest &)> Expected;
  size_t AskedRows = 0;
  bool IsConfirm = true;
  std::set<std::string> Untick;
  bool IsCompleted = true;
  // The published totals: the source's files less these.
  int UnpublishedCount = 0;
  int64_t UnpublishedSize = 0;
  bool IsWholeSource = true;
};

void PrintTo(const TRestoreCase &c, std::ostream *os) { *os << c.Name; }

class LocalRestore : public TLocalRestoreTest,
                     public ::testing::WithParamInterface<TRestoreCase> {};

TEST_P(LocalRestore, TheSaveFolderEndsAsExpected) {
  const TRestoreCase &c = GetParam();
  TRestoreDownAddParams params;
  params.IsEncrypt = !c.Password.empty();
  params.Password = c.Password;
  c.Prepare(*this, params);
  const TTree sourceTree = SourceTree(*this);
  const TTree expected = c.Expected(*this);
  const auto before = TreeState(Save);
  const auto key = AddJob(params);
  for (const auto &[rel, edition] : c.Editions)
    RestoreFileEditionApi::AddItem(Ops, {key, Source + "/" + rel, edition});
  Confirm.IsConfirm = c.IsConfirm;
  Confirm.UntickNames = c.Untick;

  RunJob(key);

  EXPECT_EQ(BytesOf(TreeState(Save)), expected);
  ASSERT_EQ(Confirm.Asked.size(), c.AskedRows ? 1u : 0u);
  if (c.AskedRows) {
    EXPECT_EQ(Confirm.Asked[0].size(), c.AskedRows);
  }
  const TRestoreDownInfo job = Job(key);
  EXPECT_EQ(job.IsCompleted, c.IsCompleted);
  EXPECT_EQ(job.IsUserCancelled, !c.IsConfirm);
  EXPECT_EQ(Hints.CompletedCount, c.IsCompleted ? 1 : 0);
  EXPECT_TRUE(ErrorRows(key).empty()) << ErrorRows(key)[0];
  if (c.IsWholeSource && c.IsConfirm) {
    EXPECT_EQ(job.FileCount, static_cast<int>(sourceTree.size()) - c.UnpublishedCount);
    EXPECT_EQ(job.FileSize, SizeOf(sourceTree) - c.UnpublishedSize);
  }
  if (!c.IsConfirm) {
    EXPECT_EQ(TreeState(Save), before);
  }
  for (const auto &rel : ListFiles(Save))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
  EXPECT_EQ(GetFile(Temp / "outside.txt"), "untouched");
}

TTree Plus(TTree tree, const TTree &more) {
  for (const auto &[rel, bytes] : more)
    tree[rel] = bytes;
  return tree;
}

const TRestoreCase Cases[] = {
    {"IntoAnEmptyFolder", "",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &) { BackUpStandard(t, ""); },
     {}, SourceTree},
    {"AnEncryptedCopyIgnoresNamesOfAnotherPassword", "job secret",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &) {
       BackUpStandard(t, "job secret");
       // Copies made with another password, and one made without.
       PutFile(CopyPathOf(t.Des, t.Source + "/other.txt", "other secret"), "other", t.SourceTime);
       PutFile(CopyPathOf(t.Des, t.Source + "/sub/plain.txt", ""), "plain", t.SourceTime);
     },
     {}, SourceTree},
    {"EditionTwoOfAFile", "job secret",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &params) {
       BackUpStandard(t, "job secret");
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
     {}, [](TLocalRestoreTest &) { return TTree{{"a.txt", "alpha"}}; }, 0, true, {}, true, 0, 0,
     false},
    {"ADeletedFolderWithChosenEditions", "",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &params) {
       BackUpStandard(t, "");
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
     [](TLocalRestoreTest &) { return TTree{{"b.txt", "bravo"}, {"deeper/c.txt", "charlie"}}; },
     0, true, {}, true, 0, 0, false},
    {"UntickOneOfThreeReplacements", "",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &) {
       BackUpStandard(t, "");
       PutFile(t.Save + "/a.txt", "local alpha", t.SourceTime + 50);
       PutFile(t.Save + "/sub/b.txt", "local bravo", t.SourceTime + 50);
       PutFile(t.Save + "/one.bin", "local one", t.SourceTime + 50);
     },
     {},
     [](TLocalRestoreTest &t) { return Plus(SourceTree(t), {{"sub/b.txt", "local bravo"}}); }, 3,
     true, {"b.txt"}, true, 1, 5},
    {"CancelWritesNothing", "",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &) {
       BackUpStandard(t, "");
       PutFile(t.Save + "/a.txt", "local alpha", t.SourceTime + 50);
     },
     {}, [](TLocalRestoreTest &) { return TTree{{"a.txt", "local alpha"}}; }, 1, false, {}, false},
    {"FilesOnlyInTheSaveFolderSurvive", "",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &) {
       BackUpStandard(t, "");
       PutFile(t.Save + "/mine.txt", "mine", t.SourceTime);
       PutFile(t.Save + "/sub/mine2.txt", "mine too", t.SourceTime);
       PutFile(t.Save + "/extra/keep.txt", "kept", t.SourceTime);
     },
     {},
     [](TLocalRestoreTest &t) {
       return Plus(SourceTree(t), {{"mine.txt", "mine"},
                                   {"sub/mine2.txt", "mine too"},
                                   {"extra/keep.txt", "kept"}});
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocalRestore, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.Name); });

using LocalRestoreRun = TLocalRestoreTest;

TEST_F(LocalRestoreRun, IntoAnEmptyFolderKeepsBytesNamesAndTimesAndARepeatCopiesNothing) {
  BackUpStandard(*this, "");
  const auto key = AddJob({});
  RunJob(key);
  EXPECT_EQ(CompareWithSource(Save, Source), "");
  EXPECT_TRUE(Job(key).IsCompleted);
  const auto first = TreeState(Save);

  RunJob(key);
  // Nothing was written again: same inodes, no question.
  EXPECT_EQ(TreeState(Save), first);
  EXPECT_TRUE(Confirm.Asked.empty());
  EXPECT_TRUE(Job(key).IsCompleted);
  EXPECT_EQ(Hints.CompletedCount, 2);
}

TEST_F(LocalRestoreRun, AJobRemovedDuringItsScanStopsWithinASecond) {
  BackUpStandard(*this, "");
  const auto key = AddJob({});
  Hints.OnRestoring = [&] {
    RestoreDownUserApi::RemoveItem(Ops, key);
    Clock.Advance(std::chrono::milliseconds(1000));
  };
  RunJob(key);
  EXPECT_TRUE(ListFiles(Save).empty());
  EXPECT_EQ(Views.FindJob(key), nullptr);
}

} // namespace
} // namespace vm
