/*
 * Runs TMyIniFile against real files in a temporary folder. The Write methods change values in
 * memory, UpdateFile carries them to disk, and a fresh object or a raw read of the file then shows
 * what arrived. The raw text matters as much as the values, because untouched lines, line ends and
 * backslashes have to survive a rewrite. TIniText::VerbatimMark, a line at the top of the file,
 * separates files whose backslashes stand for themselves from an older file whose escapes are
 * still decoded. Refusals and failed saves show as false returns.
 */
#include "foundation/MyIniFile.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace vm {
namespace {

namespace fs = std::filesystem;

TEST(IniFile, ValuesOfAnyOneLineTextComeBackExactlyAndStandInTheFileAsTheyAre) {
  test::TTempFolder folder;
  std::string path = folder / "MyConfig.dat";
  struct TCase {
    const char *Section, *Key, *Value;
  } cases[] = {
      {"frmSetting", "chkIsCloudID", "1"},
      {"frmSetting", "equals", "c=d=e"},
      {"frmSetting", "semicolon", "; nor this"},
      {"frmSetting", "hash", "#"},
      {"frmSetting", "bracket", "[x]"},
      {"frmSetting", "Übersicht", "Grüße 漢字"},
      {"frmSetting", "back\\slash\\", "\\\\srv\\share\\n"},
      {"frmSetting", "tab\there", "in\tside"},
      {"frmSetting", "KeyText", "Jx\\tallow"},
      {"frmSetting", "empty", ""},
      {"frm odd [ section", "k", "v"},
      {"Blank Section", "ScheduleValue1", "3"},
  };
  {
    // The writer lives in its own block, so the reads further down come from a new object that has
    // only the file to go by.
    TMyIniFile ini(path);
    for (const auto &c : cases)
      EXPECT_TRUE(ini.WriteString(c.Section, c.Key, c.Value)) << c.Key;
    ASSERT_TRUE(ini.UpdateFile());
  }
  TMyIniFile ini(path);
  // The fallback "default" differs from the value in these cases, so the key "empty" passes only
  // if its empty value is really stored and not merely missing.
  for (const auto &c : cases) {
    EXPECT_TRUE(ini.ValueExists(c.Section, c.Key)) << c.Key;
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "default"), c.Value) << c.Key;
  }
  EXPECT_EQ(ini.ReadString("frmSetting", "CHKISCLOUDID", "default"), "default")
      << "keys are exact";
  // Ten of the twelve cases belong to frmSetting; the last two have sections of their own, one
  // with an odd name and one with a blank in it.
  EXPECT_EQ(ini.ReadSection("frmSetting").size(), 10u);
  std::string text = test::ReadFileText(path);
  // rfind with start position 0 can match only at the beginning, so this asks whether the mark is
  // the very first line.
  EXPECT_EQ(text.rfind(std::string(TIniText::VerbatimMark) + "\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nKeyText=Jx\\tallow\n"), std::string::npos) << text;
  // The key ends in a backslash and the value in a backslash and the letter n; only the last \n of
  // the search text is a real line end.
  EXPECT_NE(text.find("\nback\\slash\\=\\\\srv\\share\\n\n"), std::string::npos) << text;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits. What is left must be read and write for the owner alone,
  // since settings are private to the user.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A refused text would change meaning when read back. The key "a=b" with value "v" would give the
// line a=b=v, which splits at the first equals sign into key "a" and value "b=v". A key starting
// with a semicolon, a hash or a bracket would look like a comment or a section, and a line break
// would start a new line.
TEST(IniFile, WhatALineCannotCarryIsRefusedAndNothingOfItIsWritten) {
  test::TTempFolder folder;
  std::string path = folder / "setting.ini";
  struct TCase {
    const char *Section, *Key, *Value;
  } refused[] = {
      {"f", "k", "line\r\nbreak"}, {"f", "k", "line\nbreak"}, {"f", "k", "cr\r"},
      {"f", "a=b", "v"},           {"f", ";comment", "v"},     {"f", "#hash", "v"},
      {"f", "[bracket", "v"},      {"f", " spaced ", "v"},     {"f", "", "v"},
      {"f", "new\nline", "v"},     {"a]b", "k", "v"},          {" f", "k", "v"},
      {"line\nbreak", "k", "v"},
  };
  TMyIniFile ini(path);
  for (const auto &c : refused)
    EXPECT_FALSE(ini.WriteString(c.Section, c.Key, c.Value)) << c.Section << "/" << c.Key;
  // Blanks around a value are no reason to refuse it: the call succeeds and the value is stored
  // trimmed, while a key or section with blanks at its edge is refused.
  EXPECT_TRUE(ini.WriteString("f", "kept", "  blanks at the edges go  "));
  ASSERT_TRUE(ini.UpdateFile());
  // Comparing the whole file shows that the refused writes left no trace, not even an empty
  // section, and that this text without backslashes gets no mark line.
  EXPECT_EQ(test::ReadFileText(path), "[f]\nkept=blanks at the edges go\n");
  EXPECT_EQ(TMyIniFile(path).ReadString("f", "k", "none"), "none");
}

TEST(IniFile, AHandWrittenLineIsReadAsItStands) {
  test::TTempFolder folder;
  std::string path = folder / "setting.ini";
  test::WriteFileText(path, "[Cipher]\nKeyText = Jx\\tallow\\npin\\ \n"
                            "Other=C:\\data\\\\old\n");
  // The file has no mark, yet \t and \n stay two characters each and the doubled backslash stays
  // doubled. Only the blanks around the equals sign and at the line end are dropped.
  TMyIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Cipher", "KeyText", ""), "Jx\\tallow\\npin\\");
  EXPECT_EQ(ini.ReadString("Cipher", "Other", ""), "C:\\data\\\\old");
}

TEST(IniFile, AConfigFileOfAnEarlierVersionKeepsItsValuesAndIsWrittenAsTheyAre) {
  test::TTempFolder folder;
  std::string path = folder / "MyConfig.dat";
  // What the earlier writer made of the hint "C:\new <TAB>folder " and
  // of a plain number.
  test::WriteFileText(path, "[frmSelectBackupItem]\r\n"
                            "edtEncPasswordHint=C:\\\\new \\tfolder\\ \r\n"
                            "seKeepEditionCount=5\r\n");
  // The old escapes decode one by one: a doubled backslash gives one, \t gives a tab, and a
  // backslash before the last blank keeps that blank from being trimmed.
  const std::string hint = "C:\\new \tfolder ";
  EXPECT_EQ(TMyIniFile(path).ReadString("frmSelectBackupItem", "edtEncPasswordHint", ""), hint);

  TMyIniFile ini(path);
  // Only the number is changed, but the save also adds the mark, so the hint has to be rewritten
  // without its escapes in the same step. Left as it was, it would be read with doubled
  // backslashes from then on.
  ini.WriteInteger("frmSelectBackupItem", "seKeepEditionCount", 6);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(test::ReadFileText(path), std::string(TIniText::VerbatimMark) +
                                          "\r\n"
                                          "[frmSelectBackupItem]\r\n"
                                          "edtEncPasswordHint=C:\\new \tfolder \r\n"
                                          "seKeepEditionCount=6\r\n");
  TMyIniFile again(path);
  EXPECT_EQ(again.ReadString("frmSelectBackupItem", "edtEncPasswordHint", ""),
            "C:\\new \tfolder")
      << "read as written now; only the blank at its end is gone";

  // Once marked, a backslash written by hand is a backslash.
  test::WriteFileText(path, test::ReadFileText(path) + "[frmMainForm]\r\nx=a\\tb\r\n");
  // The same \t that was a tab before the mark is now a backslash and a letter.
  EXPECT_EQ(TMyIniFile(path).ReadString("frmMainForm", "x", ""), "a\\tb");
}

TEST(IniFile, ARewriteKeepsEveryOtherLineByteForByte) {
  test::TTempFolder folder;
  std::string path = folder / "MyConfig.dat";
  // The text mixes a comment, a line with odd spacing, a line without an equals sign and an
  // unknown section, none of which may be lost or tidied up.
  const std::string before = "; written by hand\r\n"
                             "[frmMain]\r\n"
                             "Width=800\r\n"
                             "  Height = 600  \r\n"
                             "\r\n"
                             "[SomeFutureForm]\r\n"
                             "odd line without equals\r\n"
                             "x=C:\\data\\old\r\n"
                             "\r\n"
                             "[frmSetting]\r\n"
                             "chkIsCloudID=0\r\n";
  test::WriteFileText(path, before);
  TMyIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("frmMain", "Height", 0), 600);
  EXPECT_EQ(ini.ReadString("SomeFutureForm", "x", ""), "C:\\data\\old");
  ini.WriteInteger("frmMain", "Width", 1024);
  ini.WriteInteger("frmMain", "Height", 600); // unchanged: its line stays as it was
  // A new key goes after the last entry of its section, before the blank line that follows, and a
  // new section goes to the end of the file.
  ini.WriteBool("frmMain", "IsMax", true);
  ini.WriteBool("frmNew", "chkA", false);
  ASSERT_TRUE(ini.UpdateFile());
  const std::string after = std::string(TIniText::VerbatimMark) +
                            "\r\n"
                            "; written by hand\r\n"
                            "[frmMain]\r\n"
                            "Width=1024\r\n"
                            "  Height = 600  \r\n"
                            "IsMax=1\r\n"
                            "\r\n"
                            "[SomeFutureForm]\r\n"
                            "odd line without equals\r\n"
                            "x=C:\\data\\old\r\n"
                            "\r\n"
                            "[frmSetting]\r\n"
                            "chkIsCloudID=0\r\n"
                            "[frmNew]\r\n"
                            "chkA=0\r\n";
  EXPECT_EQ(test::ReadFileText(path), after);
}

TEST(IniFile, TypedReadsFallBackToTheirDefaults) {
  test::TTempFolder folder;
  std::string path = folder / "MyConfig.dat";
  test::WriteFileText(path, "[f]\nb1=1\nb0=0\nb5=5\nbad=abc\nn=-12\nbig=8589934592\nfl=2,5\n");
  TMyIniFile ini(path);
  // Any number but 0 reads as true, so 5 and -12 do too. Text that is no number, or a missing key,
  // gives the caller's default, here true and 7.
  struct TCase {
    const char *Key;
    bool Bool;
    int32_t Int;
  } cases[] = {{"b1", true, 1}, {"b0", false, 0}, {"b5", true, 5},
               {"bad", true, 7}, {"missing", true, 7}, {"n", true, -12}};
  for (const auto &c : cases) {
    EXPECT_EQ(ini.ReadBool("f", c.Key, true), c.Bool) << c.Key;
    EXPECT_EQ(ini.ReadInteger("f", c.Key, 7), c.Int) << c.Key;
  }
  // 8589934592 is 2 to the power of 33: too large for 32 bits, so ReadInteger gives its default
  // instead of a cut-off number, while ReadInt64 returns it whole.
  EXPECT_EQ(ini.ReadInteger("f", "big", 7), 7);
  EXPECT_EQ(ini.ReadInt64("f", "big", 7), 8589934592);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("f", "fl", 0), 2.5);
  TMyIniFile missing(folder / "none.dat");
  EXPECT_EQ(missing.ReadString("f", "k", "built-in"), "built-in");
}

TEST(IniFile, TwoDialogsSavingInTurnKeepEachOthersValues) {
  test::TTempFolder folder;
  std::string path = folder / "MyConfig.dat";
  TMyIniFile first(path);
  // Both objects are made before either one saves. If the second wrote back the file as it first
  // saw it, edtName would be lost, so a save has to apply its own changes to what is on disk by
  // then.
  TMyIniFile second(path);
  first.WriteString("frmSetting", "edtName", "Ann");
  second.WriteString("frmMain", "Width", "900");
  second.EraseSection("frmOld");
  ASSERT_TRUE(first.UpdateFile());
  ASSERT_TRUE(second.UpdateFile());
  TMyIniFile check(path);
  EXPECT_EQ(check.ReadString("frmSetting", "edtName", ""), "Ann");
  EXPECT_EQ(check.ReadString("frmMain", "Width", ""), "900");
}

TEST(IniFile, SettingsThatCannotBeReadAreNotReplaced) {
  test::TTempFolder folder;
  std::string path = folder / "MyConfig.dat";
  // A folder in place of the file can be neither read nor replaced, so UpdateFile must report
  // failure and leave it there.
  fs::create_directories(path);
  TMyIniFile ini(path);
  ini.WriteString("f", "k", "v");
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_TRUE(fs::is_directory(path));
}

} // namespace
} // namespace vm
