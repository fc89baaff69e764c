/*
 * Writes through the day log into temporary folders and reads the raw files back to check the form
 * of a line, the file's permissions, the size limits and the removal of old files. Tests that use
 * the log's own path first point VAULTMOOR_HOME at a temporary folder; the others pass a file or
 * folder directly. Peer lines have a smaller share of the file than error lines, so a flood of
 * them leaves room for errors.
 */
#include "foundation/DayLog.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace vm {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as they were written. A file that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string &Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DayLog, EachTextIsOneTimedLineOfTodaysFileInTheDataFolder) {
  test::TTempFolder home;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  MyDayLog::WriteDayLog("a storage request raised");
  MyDayLog::WriteDayLog("two\r\nlines");
  const std::string path = MyDayLog::getDayLogPath();
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(home / "Log"));
  // The whole file has to match, so no other line may be there. CR and LF each become a space,
  // which is why "two" and "lines" stand two spaces apart.
  EXPECT_TRUE(std::regex_match(ReadAll(path),
                               std::regex("\\d\\d:\\d\\d:\\d\\d a storage request raised\n"
                                          "\\d\\d:\\d\\d:\\d\\d two  lines\n")))
      << ReadAll(path);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DayLog, AFullDayFileTakesNoMoreAndALinkAtItsNameIsNotFollowed) {
  test::TTempFolder folder;
  const std::string full = folder / "Log.20261217.txt";
  // Five bytes are left, fewer than the text needs, and the size must stay the same: a line that
  // does not fit is dropped whole, not cut.
  std::ofstream(full) << std::string(static_cast<size_t>(MyDayLog::DayLogLimit - 5), 'x');
  MyDayLog::WriteLogLine("too long for the rest", full);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(full)), MyDayLog::DayLogLimit - 5);

  const std::string target = folder / "elsewhere.txt";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, folder / "Log.20261218.txt");
  MyDayLog::WriteLogLine("through the link", folder / "Log.20261218.txt");
  EXPECT_EQ(ReadAll(target), "kept");
}

TEST(DayLog, APeerTextKeepsItsFirst4KiBCutBeforeAWholeCharacter) {
  // One character of two bytes in UTF-8. In the third case a cut at 4096 would split it, so the
  // text ends at 4095 and the note counts its two bytes and the "b": 3 more.
  const std::string e = "\xC3\xA9";
  struct TCase {
    std::string Text;
    std::string Kept;
  } cases[] = {
      {std::string(4096, 'a'), std::string(4096, 'a')},
      {std::string(4097, 'a'), std::string(4096, 'a') + " [1 more bytes]"},
      {std::string(4095, 'a') + e + "b", std::string(4095, 'a') + " [3 more bytes]"},
      {std::string(60000, 'x'), std::string(4096, 'x') + " [55904 more bytes]"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyDayLog::PeerText(c.Text), c.Kept) << c.Text.size();
}

TEST(DayLog, PeerLinesStopAt3MiBAndLeaveTheRestOfTheDayToErrorLines) {
  test::TTempFolder home;
  test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  const std::string path = MyDayLog::getDayLogPath();
  // A stranger's 60-KB datagrams, one line each, more than the peer lines'
  // room holds.
  const std::string datagram(60 * 1024, 'd');
  for (int i = 0; i < 1000; ++i)
    MyDayLog::WritePeerLine("127.0.0.9 6542 : " + datagram);
  const int64_t peerSize = static_cast<int64_t>(fs::file_size(path));
  EXPECT_LE(peerSize, MyDayLog::PeerLogLimit);
  EXPECT_GT(peerSize, MyDayLog::PeerLogLimit - 5000);
  std::ifstream in(path);
  // 9 is the time and its space. The note takes 19 of the 20: with its 17-byte prefix the text has
  // 61457 bytes, so it ends in " [57361 more bytes]".
  for (std::string line; std::getline(in, line);)
    ASSERT_LE(line.size(), 9 + MyDayLog::PeerTextLimit + 20) << "at most 4 KiB of a datagram";

  MyDayLog::WritePeerLine("Broadcast refused: " + datagram);
  MyDayLog::WriteErrorLine("the storage folder could not be made");
  const std::string text = ReadAll(path);
  // 9 for the time, 36 for the text and 1 for the line end; the peer line written just before adds
  // nothing.
  EXPECT_EQ(static_cast<int64_t>(text.size()) - peerSize, 46) << "the error line, and only it";
  EXPECT_TRUE(text.ends_with(" the storage folder could not be made\n"));
}

TEST(DayLog, DayFilesOlderThanTheDaysKeptGoAndEverythingElseStays) {
  test::TTempFolder folder;
  for (const char *name : {"Log.20261116.txt", "Log.20261117.txt", "Log.20261216.txt",
                           "Log.20251231.txt", "Log.2026121.txt", "Log.abcdefgh.txt", "notes.txt"})
    std::ofstream(folder / name) << name;
  // Seen from 17 December, 17 November is 30 days back and stays, while 16 November is 31 and
  // goes. A name without eight digits is not taken for a day file.
  MyDayLog::RemoveOldDayLogs(folder.Path(), "20261217");
  std::vector<std::string> left;
  for (const auto &entry : fs::directory_iterator(folder.Path()))
    left.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted before they are compared; '.' sorts
  // before '6', which puts the seven-digit name ahead of 20261216.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Log.20261117.txt", "Log.2026121.txt",
                                            "Log.20261216.txt", "Log.abcdefgh.txt", "notes.txt"}));
}

} // namespace
} // namespace vm
