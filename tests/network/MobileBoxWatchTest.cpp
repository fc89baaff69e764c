// The mobile-box folder's changes as change lines, on a real folder: a new
// file is announced with its size, a rename and a removal follow, a file
// still being received from a device gives none, and a change that repeats
// the one before it is dropped.

#include "network/MobileBoxWatch.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace vm {
namespace {

using namespace std::chrono_literals;
using TList = std::vector<std::string>;

class TLines {
public:
  void Add(const std::string &Line) {
    std::lock_guard guard(Lock);
    Lines.push_back(Line);
    Changed.notify_all();
  }
  // Waits (bounded) until a line equals or starts with Text.
  bool WaitFor(const std::string &Text) {
    std::unique_lock guard(Lock);
    return Changed.wait_for(guard, 10s, [&] {
      for (const auto &line : Lines)
        if (line.rfind(Text, 0) == 0)
          return true;
      return false;
    });
  }
  TList Snapshot() {
    std::lock_guard guard(Lock);
    return Lines;
  }

private:
  std::mutex Lock;
  std::condition_variable Changed;
  TList Lines;
};

TEST(MobileBoxWatch, TheFoldersChangesBecomeChangeLines) {
  test::TTempFolder folder;
  TLines lines;
  TMobileBoxWatch watch(
      folder.Path(), [&lines](const std::string &line) { lines.Add(line); },
      [](const std::string &) {});
  watch.Start();
  ASSERT_TRUE(watch.getNotify().WaitWatching(10s));

  test::WriteFileText(folder / "part.jpg.tqvltmor", "incoming");
  test::WriteFileText(folder / "a.txt", "abcd");
  ASSERT_TRUE(lines.WaitFor("UPDATEITEM: " + folder / "a.txt" + "|4|"));
  std::filesystem::rename(folder / "a.txt", folder / "b.txt");
  ASSERT_TRUE(lines.WaitFor("RENAMEITEM: " + folder / "a.txt" + " <to> " + folder / "b.txt" +
                            "|4|"));
  std::filesystem::create_directory(folder / "album");
  std::filesystem::remove(folder / "b.txt");
  ASSERT_TRUE(lines.WaitFor("DELETE: " + folder / "b.txt"));
  watch.Stop();

  const TList seen = lines.Snapshot();
  for (const auto &line : seen)
    EXPECT_EQ(line.find(".tqvltmor"), std::string::npos) << line;
  EXPECT_TRUE(std::find(seen.begin(), seen.end(), "MKDIR: " + folder / "album") != seen.end());
  EXPECT_TRUE(seen.front().rfind("CREATE: " + folder / "a.txt" + "|", 0) == 0) << seen.front();
}

TEST(MobileBoxWatch, EachKindOfChangeHasItsLine) {
  test::TTempFolder folder;
  test::WriteFileText(folder / "f.txt", "xyz");
  const TClock &clock = TClock::System();
  using K = TFileNotifyKind;
  struct TCase {
    TFileNotifyEvent Event;
    std::string Start;
  } cases[] = {
      {{K::Create, folder / "f.txt", ""}, "CREATE: " + folder / "f.txt" + "|3|"},
      {{K::Update, folder / "f.txt", ""}, "UPDATEITEM: " + folder / "f.txt" + "|3|"},
      {{K::RenameItem, folder / "e.txt", folder / "f.txt"},
       "RENAMEITEM: " + folder / "e.txt" + " <to> " + folder / "f.txt" + "|3|"},
      {{K::Delete, folder / "g.txt", ""}, "DELETE: " + folder / "g.txt"},
      {{K::MkDir, folder / "d", ""}, "MKDIR: " + folder / "d"},
      {{K::RmDir, folder / "d", ""}, "RMDIR: " + folder / "d"},
      {{K::RenameFolder, folder / "d", folder / "e"},
       "RENAMEFOLDER: " + folder / "d" + " <to> " + folder / "e"},
      {{K::Attributes, folder / "f.txt", ""}, "ATTRIBUTES: " + folder / "f.txt"},
      {{K::UpdateDir, folder.Path(), ""}, "UPDATEDIR: " + folder.Path() + "/"},
  };
  for (const auto &c : cases) {
    const auto line = TMobileBoxWatch::getLine(c.Event, clock);
    ASSERT_TRUE(line) << c.Start;
    EXPECT_EQ(line->rfind(c.Start, 0), 0u) << *line;
  }
  // A file gone before it was read gives nothing.
  EXPECT_FALSE(TMobileBoxWatch::getLine({K::Create, folder / "gone.txt", ""}, clock));
}

} // namespace
} // namespace vm
