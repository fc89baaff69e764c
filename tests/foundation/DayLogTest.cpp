#include "foundation/DayLog.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace vm {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_TRUE(std::regex_match(ReadAll(path),
                               std::regex("\\d\\d:\\d\\d:\\d\\d a storage request raised\n"
                                          "\\d\\d:\\d\\d:\\d\\d two  lines\n")))
      << ReadAll(path);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(DayLog, AFullDayFileTakesNoMoreAndALinkAtItsNameIsNotFollowed) {
  test::TTempFolder folder;
  const std::string full = folder / "Log.20261217.txt";
  std::ofstream(full) << std::string(static_cast<size_t>(MyDayLog::DayLogLimit - 5), 'x');
  MyDayLog::WriteLogLine("too long for the rest", full);
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(full)), MyDayLog::DayLogLimit - 5);

  const std::string target = folder / "elsewhere.txt";
  std::ofstream(target) << "kept";
  fs::create_symlink(target, folder / "Log.20261218.txt");
  MyDayLog::WriteLogLine("through the link", folder / "Log.20261218.txt");
  EXPECT_EQ(ReadAll(target), "kept");
}

TEST(DayLog, DayFilesOlderThanTheDaysKeptGoAndEverythingElseStays) {
  test::TTempFolder folder;
  for (const char *name : {"Log.20261116.txt", "Log.20261117.txt", "Log.20261216.txt",
                           "Log.20251231.txt", "Log.2026121.txt", "Log.abcdefgh.txt", "notes.txt"})
    std::ofstream(folder / name) << name;
  MyDayLog::RemoveOldDayLogs(folder.Path(), "20261217");
  std::vector<std::string> left;
  for (const auto &entry : fs::directory_iterator(folder.Path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"Log.20261117.txt", "Log.2026121.txt",
                                            "Log.20261216.txt", "Log.abcdefgh.txt", "notes.txt"}));
}

} // namespace
} // namespace vm
