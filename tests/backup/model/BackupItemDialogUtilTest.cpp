/*
 * Checks the rules behind the backup item dialog: its filter rows, password and page checks,
 * include list, storage folders and remembered settings. The tests are independent and share no
 * fixture. Those with many inputs walk a table and call a static helper for each row, while those
 * that depend on the disk work in a temporary folder of their own. The settings test is the one
 * with a fixed order, since values must be written to the ini object and then to disk before a
 * second read can see them.
 */
#include "backup/model/BackupItemDialogUtil.h"

#include "foundation/MyIniFile.h"
#include "foundation/MySize.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace vm {
namespace {

using Rules = TFileFilterList;

// P and M build a path rule and a mask rule, which keeps the tables below readable as plain lists.
TFileFilterInfo P(const std::string &path) { return {FilterType::Path, path}; }
TFileFilterInfo M(const std::string &mask) { return {FilterType::Mask, mask}; }

// Rows are kept in groups: size rules, system files, hidden files, masks, then paths. A size or
// hidden-file rule replaces the row of its own kind, an equal mask isn't doubled, and a path is
// appended even when it is already there.
TEST(FilterRowTest, RowsStayGroupedAndSingleKindsAreReplaced) {
  struct {
    const char *Name;
    Rules Before;
    TFileFilterInfo Add;
    Rules After;
  } cases[] = {
      {"second smaller-than replaces the first",
       {{FilterType::SmallThan, "10"}},
       {FilterType::SmallThan, "20"},
       {{FilterType::SmallThan, "20"}}},
      {"the same mask twice keeps one row", {M("*.tmp")}, M("*.tmp"), {M("*.tmp")}},
      {"a mask goes between hidden files and the paths",
       {{FilterType::SystemFile, ""}, {FilterType::HiddenFile, ""}, P("/a")},
       M("*.doc"),
       {{FilterType::SystemFile, ""}, {FilterType::HiddenFile, ""}, M("*.doc"), P("/a")}},
      {"a size rule goes first",
       {M("*.doc"), P("/a")},
       {FilterType::LargerThan, "5"},
       {{FilterType::LargerThan, "5"}, M("*.doc"), P("/a")}},
      {"paths are always appended", {P("/b"), P("/a")}, P("/b"), {P("/b"), P("/a"), P("/b")}},
      {"hidden again is removed and added again",
       {{FilterType::HiddenFile, ""}, M("*.x")},
       {FilterType::HiddenFile, ""},
       {{FilterType::HiddenFile, ""}, M("*.x")}},
      {"an unknown kind is left out", {M("*.x")}, {"Colour", "red"}, {M("*.x")}},
  };
  for (auto &c : cases) {
    // AddRule changes the list in place, so it works on a copy of the table's row.
    Rules rows = c.Before;
    FilterRowUtil::AddRule(rows, c.Add);
    EXPECT_EQ(rows, c.After) << c.Name;
  }
}

TEST(FilterRowTest, TheExcludeDefaultShowsSystemAboveHidden) {
  Rules rows = FilterRowUtil::getDefaultExclude();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(FilterRowUtil::getRowText(rows[0]), "System Files");
  EXPECT_EQ(FilterRowUtil::getRowText(rows[1]), "Hidden Files");
}

TEST(FilterRowTest, AFiveGigabyteRowKeepsItsSixtyFourBitValue) {
  Rules rows;
  // 5 * 1024 * 1024 * 1024 is 5368709120, which doesn't fit in 32 bits. The rule stores the bytes
  // as text, and only the row text turns them back into "5 GB".
  FilterRowUtil::AddRule(rows, {FilterType::LargerThan, std::to_string(5 * MySize::GB)});
  EXPECT_EQ(rows[0].FilterStr, "5368709120");
  EXPECT_EQ(FilterRowUtil::getRowText(rows[0]), "Larger Than 5 GB");
}

TEST(FilterRowTest, AnExistingFolderRowEndsInAllFiles) {
  test::TTempFolder temp;
  EXPECT_EQ(FilterRowUtil::getRowText(P(temp.Path())), temp.Path() + "/*.*");
  EXPECT_EQ(FilterRowUtil::getRowText(P(temp.Path() + "/none.txt")), temp.Path() + "/none.txt");
}

TEST(BackupPasswordTest, OnlyPrintableAsciiIsAccepted) {
  // The accepted range runs from blank to tilde, and one password holds both ends. A tab lies
  // below it and the bytes of UTF-8 letters lie above it. An empty password passes here, as its
  // absence is a matter for the page check.
  struct {
    const char *Password;
    bool Accepted;
  } cases[] = {
      {"secret", true},       {"with blank ~!", true}, {"", true},
      {"caf\xC3\xA9", false}, {"tab\there", false},    {"\xE4\xB8\xAD", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(BackupPasswordUtil::IsPrintableAscii(c.Password), c.Accepted) << c.Password;
}

TEST(SelectBackupCheckTest, TheFirstFailingCheckNamesItsPage) {
  using Page = TSelectBackupPage;
  // The checks run in a fixed order: source, destination, empty password, unequal passwords, then
  // non-ASCII ones. With the first value false, the source and destination checks are skipped but
  // the password checks still apply. The non-ASCII case uses two equal passwords so that it gets
  // past the comparison.
  struct {
    TSelectBackupCheck Values;
    bool IsOk;
    std::string Warning;
    Page Shown;
  } cases[] = {
      {{true, false, true}, false, SelectBackupItemUtil::NoSourceText, Page::Files},
      {{true, true, false}, false, SelectBackupItemUtil::NoDestinationText, Page::BackupTo},
      {{false, false, false, true, "", ""}, false, SelectBackupItemUtil::NoPasswordText,
       Page::Advanced},
      {{true, true, true, true, "a", "b"}, false, SelectBackupItemUtil::NotMatchedText,
       Page::Advanced},
      {{true, true, true, true, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, false,
       BackupPasswordUtil::NotAsciiText, Page::Advanced},
      {{true, true, true, true, "ok pass", "ok pass"}, true, "", Page::Files},
      {{false, false, false, false}, true, "", Page::Files},
  };
  for (const auto &c : cases) {
    TSelectBackupCheckResult result = SelectBackupItemUtil::Check(c.Values);
    EXPECT_EQ(result.IsOk, c.IsOk) << c.Warning;
    EXPECT_EQ(result.Warning, c.Warning);
    // Page and ShowRequired are compared for refused input only, so the page listed in the
    // accepted rows has no meaning.
    if (!c.IsOk) {
      EXPECT_EQ(result.Page, c.Shown) << c.Warning;
      EXPECT_EQ(result.ShowRequired, c.Shown == Page::Advanced) << c.Warning;
    }
  }
}

TEST(SelectBackupCheckTest, ADestinationInsideItsSourceOrASourceInsideItsDestinationIsRefused) {
  test::TTempFolder temp;
  std::filesystem::create_directories(temp / "home/ann/backups");
  std::filesystem::create_directories(temp / "disk/Vaultmoor.Storage");
  // The link gives the source folder a second name. A destination reached through it must still
  // count as inside the source, which a plain comparison of the path texts would miss.
  std::filesystem::create_directory_symlink(temp / "home/ann", temp / "ann-link");
  const std::string home = temp / "home/ann", inside = temp / "home/ann/backups";
  const std::string disk = temp / "disk/Vaultmoor.Storage";
  // Equal paths count as a destination inside its source. "home/ann2" begins with the same letters
  // as "home/ann" but is a sibling, so it must pass.
  struct {
    std::string Des, Source;
    const char *Warning;
  } cases[] = {
      {inside, home, SelectBackupItemUtil::InsideSourceText},
      {home, home, SelectBackupItemUtil::InsideSourceText},
      {temp / "ann-link/backups", home, SelectBackupItemUtil::InsideSourceText},
      {temp / "home", inside, SelectBackupItemUtil::InsideDestinationText},
      {disk, home, nullptr},
      {temp / "home/ann2", home, nullptr},
      {disk, "/elsewhere/already", SelectBackupItemUtil::ExistingItemText},
  };
  for (const auto &c : cases) {
    TSelectBackupCheck values{true, true, true};
    values.SourceList = {c.Source};
    values.LocalDesList = {c.Des};
    // Only this exact pair counts as existing. The same destination with another source is
    // accepted in the table.
    values.IsExistingItem = [&](const std::string &des, const std::string &source) {
      return des == disk && source == "/elsewhere/already";
    };
    const TSelectBackupCheckResult result = SelectBackupItemUtil::Check(values);
    EXPECT_EQ(result.IsOk, c.Warning == nullptr) << c.Des << " <- " << c.Source;
    if (c.Warning) {
      std::string expected = c.Warning;
      // The warning names both folders, %1 being the destination and %2 the source. Both marks
      // must be in the text, since replace() throws when find() has found nothing.
      expected.replace(expected.find("%1"), 2, c.Des);
      expected.replace(expected.find("%2"), 2, c.Source);
      EXPECT_EQ(result.Warning, expected);
      EXPECT_EQ(result.Page, TSelectBackupPage::BackupTo);
    }
  }
}

// A path rule is kept only if it lies at, below or above a checked source. When some source is
// narrowed by a rule below it, a source without any rule gets its own path added, or it would back
// up nothing. When the remaining rules only name whole sources they are dropped, as no path rule
// means everything. Mask and size rules are left alone.
TEST(IncludeRepairTest, NoCheckedSourceIsEverLeftWithoutFiles) {
  struct {
    const char *Name;
    Rules Include;
    std::vector<std::string> Sources;
    Rules After;
  } cases[] = {
      {"only the sources themselves: empty", {P("/s/a"), P("/s/b")}, {"/s/a", "/s/b"}, {}},
      {"one narrowed, one whole: both kept",
       {P("/s/a/sub"), P("/s/b")},
       {"/s/a", "/s/b"},
       {P("/s/a/sub"), P("/s/b")}},
      {"filled for A, then A unchecked and C checked: C whole", {P("/s/A")}, {"/s/C"}, {}},
      {"a stale rule beside a narrowed one goes, the new source is added",
       {P("/s/A"), P("/s/B/x")},
       {"/s/B", "/s/C"},
       {P("/s/B/x"), P("/s/C")}},
      {"a rule above a source reaches it", {P("/s")}, {"/s/a"}, {P("/s")}},
      {"masks and sizes stay",
       {{FilterType::SmallThan, "9"}, M("*.doc"), P("/s/a")},
       {"/s/a"},
       {{FilterType::SmallThan, "9"}, M("*.doc")}},
      {"a similar name is no parent", {P("/s/ab/x")}, {"/s/a"}, {}},
      {"an empty list stays empty", {}, {"/s/a"}, {}},
      {"no sources: unchanged", {P("/s/a")}, {}, {P("/s/a")}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(SelectBackupItemUtil::RepairIncludeList(c.Include, c.Sources), c.After) << c.Name;
}

TEST(StorageFolderTest, OnlyWritableRootsAreOffered) {
  test::TTempFolder temp;
  std::string writable = temp.Path() + "/w";
  std::string readOnly = temp.Path() + "/r";
  std::filesystem::create_directory(writable);
  std::filesystem::create_directory(readOnly);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_exec);
  // Permission bits don't hold root back, so a run as root is offered the read-only folder too and
  // the expectation has to follow.
  bool isRoot = ::geteuid() == 0;
  // One root ends in a slash, to show that the result still has a single slash before the folder
  // name. The missing root is left out.
  auto folders = SelectBackupItemUtil::getStorageFolders(
      {writable + "/", readOnly, temp.Path() + "/missing"}, SelectBackupItemUtil::IsWritableFolder);
  std::vector<std::string> expected{writable + "/Vaultmoor.Storage"};
  if (isRoot)
    expected.push_back(readOnly + "/Vaultmoor.Storage");
  EXPECT_EQ(folders, expected);
  // The check above is an EXPECT, so even after a mismatch the folder gets its permissions back
  // before the temporary tree is removed.
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST(BackupParamsTest, DefaultsComeBackAndThePasswordIsNeverWritten) {
  test::TTempFolder temp;
  std::string path = temp.Path() + "/MyConfig.dat";
  {
    // Only two keys are in the file, so the values read below are defaults apart from the edition
    // count. The inner block closes the stream, which puts the text on disk before it is read.
    std::ofstream old(path);
    old << "[frmSelectBackupItem]\nedtEncPassword=0123ABCD\nseKeepEditionCount=7\n";
  }
  TBackupParams read;
  read.Read(TMyIniFile(path));
  EXPECT_EQ(read.ScheduleType, 2);
  EXPECT_TRUE(read.IsAutoSync);
  EXPECT_EQ(read.SyncType, 1);
  EXPECT_EQ(read.SyncValue, 1);
  EXPECT_TRUE(read.IsSaveDeleted);
  EXPECT_EQ(read.SaveEdition, 7);
  EXPECT_FALSE(read.IsEncrypted);
  EXPECT_EQ(read.Password, "") << "an old stored password is not taken";

  TBackupParams chosen;
  chosen.ScheduleType = 3;
  chosen.ScheduleValue1 = 9;
  chosen.IsEncrypted = true;
  chosen.Password = "top secret";
  chosen.PasswrodHint = "the usual";
  chosen.SaveEdition = 3;
  TMyIniFile ini(path);
  chosen.Write(ini);
  // Write() fills the ini object only. The file has to be updated before its text and a second
  // read can show the new values.
  ASSERT_TRUE(ini.UpdateFile());

  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  // The key was in the file beforehand, so its absence shows that saving also removes an old
  // entry.
  EXPECT_EQ(text.str().find("edtEncPassword="), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("top secret"), std::string::npos);
  TBackupParams again;
  again.Read(TMyIniFile(path));
  EXPECT_EQ(again.ScheduleType, 3);
  EXPECT_EQ(again.ScheduleValue1, 9);
  EXPECT_TRUE(again.IsEncrypted);
  // The encryption flag and the hint come back but the password doesn't, so code that uses these
  // settings must be ready for an encrypted choice with an empty password.
  EXPECT_EQ(again.Password, "");
  EXPECT_EQ(again.PasswrodHint, "the usual");
  EXPECT_EQ(again.SaveEdition, 3);
}

} // namespace
} // namespace vm
