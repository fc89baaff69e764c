// Local restore jobs end to end on copies made by the real backup engine:
// into an empty folder, again, kept editions, replacements the user
// unticks or cancels, files only in the save folder, encrypted copies.

#include "tests/restore/LocalRestoreSupport.h"
#include "tests/restore/RestoreCaseSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vm {
namespace {

using namespace test;

TTree SourceTree(TLocalRestoreTest &t) { return BytesOf(TreeState(t.Source)); }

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

using TRestoreCase = TRestoreCaseOf<TLocalRestoreTest>;

class LocalRestore : public TLocalRestoreTest,
                     public ::testing::WithParamInterface<TRestoreCase> {};

TEST_P(LocalRestore, TheSaveFolderEndsAsExpected) {
  RunRestoreCase<TLocalRestoreTest>(*this, GetParam());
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
    // Same size, a time 3 s off: the file counts as restored, and nothing
    // is copied over it.
    {"ASingleFileOfTheSameSizeAndTimeIsLeftAsItIs", "",
     [](TLocalRestoreTest &t, TRestoreDownAddParams &params) {
       BackUpStandard(t, "");
       PutFile(t.Save + "/a.txt", "ALPHA", t.SourceTime + 3);
       params.IsFile = true;
       params.RestorePath = t.Source + "/a.txt";
       params.SavePath = t.Save + "/a.txt";
     },
     {}, [](TLocalRestoreTest &) { return TTree{{"a.txt", "ALPHA"}}; }, 0, true, {}, true, 0, 0,
     false},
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

// A job whose password is not its copy's (the cipher key changed since the
// job was stored, or its stored password could not be read) finds none of
// the copy's names: that is an error, not an empty copy restored.
TEST_F(LocalRestoreRun, AWrongPasswordIsAnErrorRowAndNothingIsWrittenNorCompleted) {
  BackUpStandard(*this, "job secret");
  struct TCase {
    const char *Name;
    std::string Password;
    std::string File; // below the source; empty for the whole folder
  };
  const TCase cases[] = {
      {"the folder, another password", "wrong secret", ""},
      {"the folder, an unreadable password", "", ""},
      {"a file, another password", "wrong secret", "a.txt"},
      {"a file, an unreadable password", "", "sub/b.txt"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const auto key = AddPasswordJob(*this, c.Password, c.File);
    RunJob(key);
    ExpectPasswordWrong(*this, key);
    EXPECT_EQ(Hints.CompletedCount, 0);
    RestoreDownUserApi::RemoveItem(Ops, key);
  }
  ExpectThePasswordGivenAgainRestores(*this, "job secret",
                                      &RestoreDownUserApi::RestoreSelectLocalItem);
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
