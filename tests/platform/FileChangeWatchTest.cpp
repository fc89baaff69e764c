// One file's changes as the watch of its folder tells them: writes,
// replacements and removals of that name count, other names of the folder
// do not, and a folder that comes later or goes is followed.

#include "platform/FileChangeWatch.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vm {
namespace {

namespace fs = std::filesystem;

TEST(FileChangeWatch, ChangesOfTheNameCountAndOtherNamesDoNot) {
  test::TTempFolder folder;
  const std::string file = folder / "mimeapps.list";
  TFileChangeWatch watch(file);
  ASSERT_TRUE(watch.IsWatching());
  EXPECT_FALSE(watch.TakeChange()) << "nothing happened yet";

  // The cases share one folder and run in order, each starting from the files the one before left:
  // "renamed back" needs the kept.list that "renamed away" made.
  struct TCase {
    const char *What;
    std::function<void()> Change;
    bool Counts;
  } cases[] = {
      {"made", [&] { test::WriteFileText(file, "[Default Applications]\n"); }, true},
      {"written again", [&] { test::AppendFileText(file, "text/plain=a.desktop\n"); }, true},
      {"opened for writing and closed", [&] { std::ofstream(file, std::ios::app).close(); }, true},
      {"another name written", [&] { test::WriteFileText(folder / "other.list", "x"); }, false},
      {"read", [&] { test::ReadFileText(file); }, false},
      {"replaced by a rename",
       [&] {
         // Writing the .new name does not count by itself; the rename onto the watched name makes
         // this case a change.
         test::WriteFileText(folder / "mimeapps.list.new", "[Default Applications]\n");
         fs::rename(folder / "mimeapps.list.new", file);
       },
       true},
      {"another name removed", [&] { fs::remove(folder / "other.list"); }, false},
      {"renamed away", [&] { fs::rename(file, folder / "kept.list"); }, true},
      {"renamed back", [&] { fs::rename(folder / "kept.list", file); }, true},
      {"removed", [&] { fs::remove(file); }, true},
  };
  for (const auto &c : cases) {
    c.Change();
    // The answer is asked for right after the change, without a wait, so the watch must already be
    // able to see it.
    EXPECT_EQ(watch.TakeChange(), c.Counts) << c.What;
    // One write can raise several notifications, so the first call has to use up all of them for
    // this one to return false.
    EXPECT_FALSE(watch.TakeChange()) << c.What << ": one change is told once";
  }
}

TEST(FileChangeWatch, AFolderThatComesLaterOrGoesIsWatchedAgain) {
  test::TTempFolder root;
  const std::string folder = root / "config";
  const std::string file = folder + "/mimeapps.list";
  TFileChangeWatch watch(file);
  // A missing folder is no failure of the constructor: the object exists, watches nothing and has
  // no change to tell.
  EXPECT_FALSE(watch.IsWatching());
  EXPECT_FALSE(watch.TakeChange());

  fs::create_directory(folder);
  // Rewatch comes after the folder is made and before the file is written, so the change taken
  // below is one the new watch saw.
  ASSERT_TRUE(watch.Rewatch());
  test::WriteFileText(file, "a");
  EXPECT_TRUE(watch.TakeChange());

  fs::remove_all(folder);
  EXPECT_TRUE(watch.TakeChange()) << "the file went with its folder";
  // Asked only after TakeChange has taken in the folder's removal.
  EXPECT_FALSE(watch.IsWatching());
  fs::create_directory(folder);
  ASSERT_TRUE(watch.Rewatch());
  test::WriteFileText(file, "b");
  EXPECT_TRUE(watch.TakeChange());
}

} // namespace
} // namespace vm
