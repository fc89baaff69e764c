// The change lines mobile devices parse: every form, the file size and
// local time they carry, the packed DOS date-times and the name rule of a
// folder's change, the filter of files still being received and the rule
// that drops repeats.

#include "network/MobileChangeLine.h"
#include "foundation/Clock.h"
#include "foundation/MyFileUtil.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vm {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The line tests compare the built text with literals, first from values in memory and then from
// real files whose write time is set. The packing tests fix exact date-time values, and the folder
// rule rests on these: its fixture writes files at chosen distances from a manual clock and checks
// which name is picked. Where local time matters the zone is set to one hour east of UTC, so
// results don't vary with the machine. The last test covers a repeat check that keeps state
// between calls.
struct TLineCase {
  const char *Name;
  std::string Line;
  std::string Expected;
};

TEST(MobileChangeLine, EveryFormIsItsWordPathsSizeAndTime) {
  // The size doesn't fit in 32 bits, so a narrower type anywhere on the way to the text would
  // show.
  const TMobileFileStamp stamp{1234567890123, "2024-03-31 13:00:06"};
  const std::vector<TLineCase> cases = {
      {"create", MobileChangeLine::Create("/box/a b.txt", stamp),
       "CREATE: /box/a b.txt|1234567890123|2024-03-31 13:00:06"},
      {"update", MobileChangeLine::UpdateItem("/box/a.txt", {0, "2024-01-02 03:04:05"}),
       "UPDATEITEM: /box/a.txt|0|2024-01-02 03:04:05"},
      {"rename file", MobileChangeLine::RenameItem("/box/a.txt", "/box/b.txt", stamp),
       "RENAMEITEM: /box/a.txt <to> /box/b.txt|1234567890123|2024-03-31 13:00:06"},
      {"delete", MobileChangeLine::Delete("/box/a.txt"), "DELETE: /box/a.txt"},
      {"mkdir", MobileChangeLine::Mkdir("/box/new"), "MKDIR: /box/new"},
      {"rmdir", MobileChangeLine::Rmdir("/box/old"), "RMDIR: /box/old"},
      {"rename folder", MobileChangeLine::RenameFolder("/box/old", "/box/new"),
       "RENAMEFOLDER: /box/old <to> /box/new"},
      {"attributes", MobileChangeLine::Attributes("/box/a.txt"), "ATTRIBUTES: /box/a.txt"},
      {"folder change", MobileChangeLine::UpdateDir("/box/sub", "a.txt"),
       "UPDATEDIR: /box/sub/a.txt"},
      {"folder change, closing slash kept", MobileChangeLine::UpdateDir("/box/sub/", "a.txt"),
       "UPDATEDIR: /box/sub/a.txt"},
      {"folder change, no name", MobileChangeLine::UpdateDir("/box", ""), "UPDATEDIR: /box/"},
      {"drive mounted", MobileChangeLine::DriveAdd("/mnt/data"), "DRIVEADD: /mnt/data"},
      {"drive unmounted", MobileChangeLine::DriveRemoved("/mnt/data"), "DRIVEREMOVED: /mnt/data"},
      {"media mounted", MobileChangeLine::MediaInserted("/media/ann/USB"),
       "MEDIAINSERTED: /media/ann/USB"},
      {"media unmounted", MobileChangeLine::MediaRemoved("/media/ann/USB"),
       "MEDIAREMOVED: /media/ann/USB"},
      {"share mounted", MobileChangeLine::NetShare("/mnt/share"), "NETSHARE: /mnt/share"},
      {"server gone", MobileChangeLine::ServerDisconnect("/mnt/share", "//srv/share"),
       "SERVERDISCONNECT: /mnt/share   //srv/share"},
      {"free space", MobileChangeLine::FreeSpace(), "FREESPACE"},
      {"default programs", MobileChangeLine::AssocChanged(), "ASSOCCHANGED"},
  };
  for (const TLineCase &c : cases)
    EXPECT_EQ(c.Line, c.Expected) << c.Name;
}

TEST(MobileChangeLine, AFileLineCarriesItsSizeAndLocalTimeAnythingElseIsAFolder) {
  test::TTempFolder folder;
  test::TScopedTimeZone zone("CET-1");
  const std::string file = folder / "song.mp3";
  test::WriteFileText(file, std::string(70000, 'x'));
  // Set in UTC at 23:30:59 on the last day of 2025; one hour east that is 00:30:59 on 1 January
  // 2026, so day, month and year all have to roll over.
  MyFileSetTime::SetTime(file, TDateTime::Encode(2025, 12, 31, 23, 30, 59));
  fs::create_directory(folder / "sub");
  fs::create_symlink(file, folder / "link.mp3");

  EXPECT_EQ(MobileChangeLine::ReadExistLine(file),
            "CREATE: " + file + "|70000|2026-01-01 00:30:59");
  // A link is followed for size and time, but the line keeps the link's own path.
  EXPECT_EQ(MobileChangeLine::ReadExistLine(folder / "link.mp3"),
            "CREATE: " + folder / "link.mp3" + "|70000|2026-01-01 00:30:59");
  EXPECT_EQ(MobileChangeLine::ReadExistLine(folder / "sub"), "MKDIR: " + folder / "sub");
  // A path that doesn't exist gets the folder form as well, since no file stamp can be read for
  // it.
  EXPECT_EQ(MobileChangeLine::ReadExistLine(folder / "gone"), "MKDIR: " + folder / "gone");
  EXPECT_FALSE(MobileChangeLine::ReadFileStamp(folder / "sub"));
}

// The marker counts wherever it stands in the line: at the end of a name, in the old name of a
// rename, or in the middle of a name. Upper case, a missing last letter or a space in place of the
// dot makes it an ordinary name.
TEST(MobileChangeLine, LinesOfFilesStillBeingReceivedAreKnownByteForByte) {
  EXPECT_TRUE(MobileChangeLine::IsReceivingLine("CREATE: /box/a.jpg.tqvltmor|1|t"));
  EXPECT_TRUE(MobileChangeLine::IsReceivingLine("RENAMEITEM: /box/a.tqvltmor <to> /box/a|1|t"));
  EXPECT_TRUE(MobileChangeLine::IsReceivingLine("MKDIR: /box/x.tqvltmor.d"));
  EXPECT_FALSE(MobileChangeLine::IsReceivingLine("CREATE: /box/a.TQVLTMOR|1|t"));
  EXPECT_FALSE(MobileChangeLine::IsReceivingLine("CREATE: /box/a.tqvltmo|1|t"));
  EXPECT_FALSE(MobileChangeLine::IsReceivingLine("CREATE: /box/a tqvltmor|1|t"));
}

struct TPackCase {
  TDateParts Local;
  uint32_t Packed;
};

// The high half is (year - 1980) * 512 + month * 32 + day, the low half hour * 2048 + minute * 32
// + second / 2. For 2026-12-16 19:06:29 that is 23952 (0x5D90) and 39118 (0x98CE), the odd second
// being rounded down. A year before 1980 gives the earliest value, 0x00210000.
TEST(MyDosDateTime, PacksDateHighAndTimeLowInTwoSecondSteps) {
  const std::vector<TPackCase> cases = {
      {{1980, 1, 1, 0, 0, 0}, 0x00210000},      {{1980, 1, 1, 0, 0, 1}, 0x00210000},
      {{1980, 1, 1, 0, 0, 2}, 0x00210001},      {{2026, 12, 16, 19, 6, 29}, 0x5D9098CE},
      {{2107, 12, 31, 23, 59, 59}, 0xFF9FBF7D}, {{2044, 1, 1, 0, 0, 0}, 0x80210000},
      {{1970, 1, 1, 0, 0, 0}, 0x00210000},
  };
  for (const TPackCase &c : cases)
    EXPECT_EQ(MyDosDateTime::Pack(c.Local), c.Packed)
        << c.Local.Year << "-" << c.Local.Month << "-" << c.Local.Day << " " << c.Local.Hour << ":"
        << c.Local.Minute << ":" << c.Local.Second;
  // From 2044 on the top bit is set, so the order holds only while the values are compared as
  // unsigned.
  EXPECT_LT(MyDosDateTime::Pack({2043, 12, 31, 23, 59, 58}), MyDosDateTime::Pack({2044, 1, 1}));
}

// The rule on a fake clock: files written a few seconds before now, within
// a minute and across a minute's start, where the packed value jumps.
class MobileUpdateDir : public ::testing::Test {
protected:
  // 2026-12-16 19:06:00 local time, in a zone one hour east of UTC.
  static std::chrono::system_clock::time_point MinuteStart() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1797444360));
  }
  // The write time is set after the content, because writing the file would set it to the real
  // present again.
  static void Write(const std::string &Path, std::chrono::system_clock::time_point When) {
    test::WriteFileText(Path, "x");
    fs::last_write_time(Path, std::chrono::file_clock::from_sys(When));
  }

  test::TScopedTimeZone Zone{"CET-1"};
  test::TTempFolder Folder;
  TManualClock Clock{0, MinuteStart()};
};

// Guards the fixture's constant: with another zone or a wrong start, the cases across the minute
// would no longer cross it.
TEST_F(MobileUpdateDir, TheMinuteStartIsWhereTheTestThinksItIs) {
  const TDateParts parts = MyDosDateTime::LocalParts(MinuteStart());
  EXPECT_EQ(parts.Hour, 19);
  EXPECT_EQ(parts.Minute, 6);
  EXPECT_EQ(parts.Second, 0);
}

// The file's write time is the minute's start plus Now minus Age: with 4s and 6s it is 19:05:58. A
// negative Age puts the file after now.
struct TAgeCase {
  const char *Name;
  // Now, after the start of the minute.
  std::chrono::seconds Now;
  // The file's write time before now.
  std::chrono::seconds Age;
  bool IsNamed;
};

// A file is named while its packed time is fewer than ten steps behind now. At 19:06:40 now is
// step 20 of its minute: 18 s earlier is step 11, nine behind and named; 19 s earlier is step 10,
// ten behind and not. At 19:06:04 a file from 19:05:50 is 6 * 32 + 2 - (5 * 32 + 25) = 9 behind
// and named, while one from 19:05:46 is 11 behind.
TEST_F(MobileUpdateDir, AFileWrittenInTheLastTwentySecondsIsNamed) {
  const std::vector<TAgeCase> cases = {
      {"just written", 40s, 0s, true},
      {"18 s old", 40s, 18s, true},
      {"19 s old: ten steps", 40s, 19s, false},
      {"20 s old", 40s, 20s, false},
      {"an hour old", 40s, 3600s, false},
      {"written later than now", 40s, -30s, true},
      // Across a minute's start a minute is 32 steps, not 30.
      {"6 s old across the minute", 4s, 6s, true},
      {"14 s old across the minute", 4s, 14s, true},
      {"18 s old across the minute", 4s, 18s, false},
      {"20 s old across the minute", 4s, 20s, false},
  };
  for (const TAgeCase &c : cases) {
    // A new folder for each case, so a file left by an earlier one can't be the name that is
    // found.
    test::TTempFolder folder;
    const auto now = MinuteStart() + c.Now;
    Clock.SetSystemNow(now);
    Write(folder / "a.txt", now - c.Age);
    EXPECT_EQ(MobileUpdateDirUtil::ReadChangedName(folder.Path(), Clock), c.IsNamed ? "a.txt" : "")
        << c.Name;
  }
}

TEST_F(MobileUpdateDir, FoldersAreSkippedAndTheFirstNameWins) {
  const auto now = MinuteStart() + 30s;
  Clock.SetSystemNow(now);
  fs::create_directory(Folder / "a-folder");
  // Five minutes old and therefore passed over, although it sorts before the two recent files.
  Write(Folder / "b-old.txt", now - 300s);
  Write(Folder / "d-new.txt", now - 2s);
  // Both recent files qualify. This one wins by name, although it was created last and has the
  // older write time.
  Write(Folder / "c-new.txt", now - 4s);
  EXPECT_EQ(MobileUpdateDirUtil::ReadLine(Folder.Path(), Clock),
            "UPDATEDIR: " + Folder.Path() + "/c-new.txt");

  test::TTempFolder quiet;
  // With no recent file the line still goes out, ending in the slash with no name after it.
  Write(quiet / "old.txt", now - 300s);
  EXPECT_EQ(MobileUpdateDirUtil::ReadLine(quiet.Path(), Clock), "UPDATEDIR: " + quiet.Path() + "/");
  // A missing folder gives an empty name and not an error.
  EXPECT_EQ(MobileUpdateDirUtil::ReadChangedName(Folder / "missing", Clock), "");
}

// Only the latest word and path are remembered, and both must match. After /box/b, /box/a counts
// as new again; a different word for the same path is new too, and takes the place of the
// remembered change.
TEST(MobileChangeRepeat, OnlyTheChangeJustBeforeIsARepeat) {
  TMobileChangeRepeat repeat;
  EXPECT_FALSE(repeat.IsRepeat("CREATE: ", "/box/a"));
  EXPECT_TRUE(repeat.IsRepeat("CREATE: ", "/box/a"));
  EXPECT_TRUE(repeat.IsRepeat("CREATE: ", "/box/a"));
  EXPECT_FALSE(repeat.IsRepeat("CREATE: ", "/box/b"));
  EXPECT_FALSE(repeat.IsRepeat("CREATE: ", "/box/a"));
  EXPECT_FALSE(repeat.IsRepeat("UPDATEITEM: ", "/box/a"));
  EXPECT_FALSE(repeat.IsRepeat("CREATE: ", "/box/a"));
}

} // namespace
} // namespace vm
