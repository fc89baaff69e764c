// Deleting a removed item's copies and kept editions at a real local
// destination: what goes, what stays, and that nothing outside the
// destination or behind a link is touched.

#include "backup/engine/BackupCopyRemove.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

namespace fs = std::filesystem;
using test::ListFiles;
using test::PutFile;
using TList = std::vector<std::string>;

// A destination holding the copies of three items of Ann's: the folder
// "docs" (with an edition and a link to a folder outside), the encrypted
// file "notes.txt" (with two editions) and the folder "photos".
class BackupCopyRemove : public ::testing::Test {
public:
  BackupCopyRemove() {
    Des = Temp / "des";
    const std::string copies = Des + "/Mac_Driver/home/ann/";
    const std::string editions = Des + "/Recycled/Mac_Driver/home/ann/";
    PutFile(copies + "docs/a.txt", "a");
    PutFile(copies + "docs/sub/b.txt", "b");
    PutFile(editions + "docs/a.txt.d_1", "a1");
    PutFile(copies + "notes.txt.e_9f3", "n");
    PutFile(editions + "notes.txt.e_9f3.d_1", "n1");
    PutFile(editions + "notes.txt.e_9f3.d_2", "n2");
    PutFile(copies + "notes.txt.bak", "not a stored form of notes.txt");
    PutFile(copies + "photos/p.jpg", "p");
    PutFile(Temp / "outside/keep.txt", "keep");
    fs::create_directory_symlink(Temp / "outside", copies + "docs/linked");
  }

  std::string Remove(const std::string &source, TList keep) {
    TBackupCopyRemoveInfo info{Des, source, std::move(keep)};
    return TBackupCopyRemoveHandle(info, [] { return true; }).Update();
  }

  test::TTempFolder Temp;
  std::string Des;
};

TEST_F(BackupCopyRemove, TheItemsCopiesAndEditionsGoAndNothingElse) {
  const TList all = ListFiles(Des);
  struct TCase {
    std::string Source;
    TList Gone;
  };
  const TCase cases[] = {
      {"/home/ann/docs",
       {"Mac_Driver/home/ann/docs/a.txt", "Mac_Driver/home/ann/docs/sub/b.txt",
        "Recycled/Mac_Driver/home/ann/docs/a.txt.d_1"}},
      {"/home/ann/notes.txt",
       {"Mac_Driver/home/ann/notes.txt.e_9f3", "Recycled/Mac_Driver/home/ann/notes.txt.e_9f3.d_1",
        "Recycled/Mac_Driver/home/ann/notes.txt.e_9f3.d_2"}},
  };
  TList expected = all;
  for (const auto &c : cases) {
    std::string line = Remove(c.Source, {"/home/ann/photos"});
    EXPECT_EQ(line, "Deleted the backup copies of " + c.Source + " at " + Des + ".");
    for (const auto &gone : c.Gone)
      std::erase(expected, gone);
    EXPECT_EQ(ListFiles(Des), expected) << c.Source;
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(Des + "/Mac_Driver/home/ann/docs")));
  EXPECT_EQ(test::GetFile(Temp / "outside/keep.txt"), "keep") << "a link is never followed";
  EXPECT_EQ(Remove("/home/ann/docs", {}),
            "There were no backup copies of /home/ann/docs at " + Des + ".");
}

TEST_F(BackupCopyRemove, NothingOutsideTheDestinationOrBehindALinkIsTouched) {
  // Bob's copies lie behind a link that leads out of the destination.
  PutFile(Temp / "victim/x/file.txt", "victim");
  fs::create_directory_symlink(Temp / "victim", Des + "/Mac_Driver/home/bob");
  PutFile(Temp / "outside/docs/c.txt", "outside");
  const TList before = ListFiles(Temp.Path());
  for (const std::string source : {"/home/bob/x", "/home/ann/../../../../outside/docs"}) {
    EXPECT_EQ(Remove(source, {}), "Kept the backup copies of " + source + " at " + Des +
                                      ": their path leaves the destination or passes a link.");
    EXPECT_EQ(ListFiles(Temp.Path()), before) << source;
  }
}

TEST_F(BackupCopyRemove, ItemsInsideEachOtherKeepEachOthersCopies) {
  // The removed "sub" is part of the copies of "docs", which stays.
  EXPECT_EQ(Remove("/home/ann/docs/sub", {"/home/ann/docs"}),
            "Kept the backup copies of /home/ann/docs/sub at " + Des +
                ": they are part of the backup copies of /home/ann/docs.");
  EXPECT_TRUE(test::IsFile(Des + "/Mac_Driver/home/ann/docs/sub/b.txt"));
  // The removed "docs" holds the copies of "sub", which stays.
  EXPECT_EQ(Remove("/home/ann/docs", {"/home/ann/docs/sub"}),
            "Deleted the backup copies of /home/ann/docs at " + Des + ".");
  EXPECT_FALSE(fs::exists(Des + "/Mac_Driver/home/ann/docs/a.txt"));
  EXPECT_FALSE(fs::exists(Des + "/Recycled/Mac_Driver/home/ann/docs"));
  EXPECT_TRUE(test::IsFile(Des + "/Mac_Driver/home/ann/docs/sub/b.txt"));
}

TEST_F(BackupCopyRemove, TheHandlerDeletesInTheBackgroundAndReportsEachRemoval) {
  std::mutex lock;
  TList lines;
  TMyBackupCopyRemoveHandler handler([&](const std::string &line) {
    std::lock_guard guard(lock);
    lines.push_back(line);
  });
  handler.AddRemove({Des, "/home/ann/docs", {}});
  handler.AddRemove({Des, "/home/ann/notes.txt", {}});
  handler.WaitIdle();
  EXPECT_EQ(ListFiles(Des), (TList{"Mac_Driver/home/ann/notes.txt.bak",
                                   "Mac_Driver/home/ann/photos/p.jpg"}));
  handler.StopRun();
  handler.AddRemove({Des, "/home/ann/photos", {}});
  handler.WaitIdle();
  EXPECT_TRUE(test::IsFile(Des + "/Mac_Driver/home/ann/photos/p.jpg")) << "nothing after the stop";
  std::lock_guard guard(lock);
  EXPECT_EQ(lines, (TList{"Deleted the backup copies of /home/ann/docs at " + Des + ".",
                          "Deleted the backup copies of /home/ann/notes.txt at " + Des + "."}));
}

} // namespace
} // namespace vm
