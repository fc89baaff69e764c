// A real program backing up a folder of many small files to a local
// destination is killed with SIGKILL while it copies them: every
// copy under its final name is whole (the source's bytes and time), and
// the next start of the program completes the item with the copy tree
// equal to the source.
//
// The test watches the copy's folders and kills the program once a set
// number of entries were written there, more than the job finishes in one
// go: finished copies and entries still waiting for their turn are then
// both there, and the rest of the copies is still to come.

#include "backup/engine/LocalBackupCopy.h"
#include "backup/engine/LocalCopyPool.h"
#include "backup/engine/RecycleHandle.h"
#include "foundation/MyFilePath.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/FolderWatch.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
using test::TFolderWatch;

// Four thousand small files. The job finishes its copies two thousand at a
// time, while the copies handed over meanwhile are still made, so the first
// ones have taken their places when the next hundred after those are
// written.
constexpr int Waiting = static_cast<int>(TLocalCopyFinisher::MaxWaitingCopies);
constexpr int Files = 2 * Waiting;
constexpr int KillAtEntry = Waiting + static_cast<int>(TLocalCopyPool::MaxHandedOver) + 100;
static_assert(KillAtEntry < Files);
constexpr int Folders = 8;
constexpr int64_t FirstTime = 1600000000;
constexpr auto RunTime = 120s;

std::string Content(int file) {
  std::string text = "file " + std::to_string(file) + "\n";
  const size_t size = 1024 + static_cast<size_t>(file * 977 % 2048);
  while (text.size() < size)
    text += static_cast<char>('a' + (text.size() * 7 + static_cast<size_t>(file)) % 26);
  return text;
}

int64_t TimeOf(const std::string &path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

class LocalBackupKillProcess : public ::testing::Test {
protected:
  LocalBackupKillProcess() {
    for (int file = 0; file < Files; ++file)
      test::PutFile(SourceOf(file), Content(file), FirstTime + 2 * file);
    std::filesystem::create_directories(Home);
    // The copy's folders are there beforehand, so that they can be watched.
    for (int folder = 0; folder < Folders; ++folder)
      std::filesystem::create_directories(CopyFolder(folder));
    // An unfinished item, which the program starts at once.
    test::WriteFileText(Home + "/MyInfo.dat",
                        "<vm><mbif><dil><lc><did>" + Des + "</did><dit>Local</dit><bil><lc><bp>" +
                            Source + "</bp><if>0</if><ic>0</ic></lc></bil></lc></dil></mbif></vm>");
  }

  std::unique_ptr<TChildProcess> Start() {
    return test::StartProgram(Root.Path(), Home, {"h"},
                              {{"VAULTMOOR_LISTEN_ADDRESS", "127.0.0.1"},
                               {"VAULTMOOR_DISCOVERY_PORT", "0"}});
  }

  std::string SourceOf(int file) const {
    return Source + "/d" + std::to_string(file % Folders) + "/f" + std::to_string(file) + ".txt";
  }
  std::string CopyFolder(int folder) const { return CopyRoot + "/d" + std::to_string(folder); }

  // The files of the copy tree under their final names and the unfinished
  // siblings, relative to the copy of the source.
  struct TCopyTree {
    std::vector<std::string> Finished, Unfinished;
  };
  // Files may be renamed while they are listed.
  TCopyTree ListCopyTree() const {
    TCopyTree tree;
    const std::string root = CopyRoot + "/";
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(CopyRoot, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::string path = it->path().string();
      if (!it->is_regular_file(error) || path.compare(0, root.size(), root) != 0)
        continue;
      std::string name = path.substr(root.size());
      (MyPartCopyUtil::getIsPartName(name) ? tree.Unfinished : tree.Finished)
          .push_back(std::move(name));
    }
    return tree;
  }

  std::string ItemCompleted() const {
    return test::TStoreFile(Home + "/MyInfo.dat")
        .Text("/vm/mbif/dil/*[did=$des]/bil/*[bp=$path]/ic", {{"des", Des}, {"path", Source}});
  }

  test::TTempFolder Root;
  const std::string Home = Root / "data";
  const std::string Source = Root / "docs";
  const std::string Des = Root / "dest";
  const std::string CopyRoot = MyFilePath::getLocalBackupPath(Des, Source);
};

TEST_F(LocalBackupKillProcess, AKillWhileUnpackingLeavesOnlyWholeCopiesAndTheNextRunCompletes) {
  {
    std::vector<std::string> folders;
    for (int folder = 0; folder < Folders; ++folder)
      folders.push_back(CopyFolder(folder));
    TFolderWatch watch(folders, IN_CREATE);
    ASSERT_TRUE(watch.getIsWatching());
    auto program = Start();
    int written = 0;
    const bool isSeen = test::EventuallyWhileRunning(
        {program.get()},
        [&] {
          written += TFolderWatch::Count(watch.Read(20ms), IN_CREATE);
          return written >= KillAtEntry;
        },
        RunTime);
    program->Signal(SIGKILL);
    ASSERT_TRUE(isSeen) << "only " << written << " entries written\n"
                        << test::LinesText(*program);
    ASSERT_EQ(program->WaitExit(RunTime), 128 + SIGKILL);
  }

  const auto killed = ListCopyTree();
  EXPECT_FALSE(killed.Finished.empty());
  EXPECT_FALSE(killed.Unfinished.empty());
  EXPECT_LT(killed.Finished.size(), static_cast<size_t>(Files)) << "killed after the unpack";
  for (const auto &name : killed.Finished) {
    const std::string source = Source + "/" + name;
    const std::string copy = CopyRoot + "/" + name;
    ASSERT_TRUE(test::IsFile(source)) << name << " is no source file";
    EXPECT_TRUE(test::GetFile(copy) == test::GetFile(source)) << name << " is not whole";
    EXPECT_EQ(TimeOf(copy), TimeOf(source)) << name << " is not finished";
  }
  EXPECT_NE(ItemCompleted(), "-1");

  auto again = Start();
  EXPECT_TRUE(test::EventuallyWhileRunning(
      {again.get()}, [&] { return ItemCompleted() == "-1"; }, RunTime))
      << "the item was not completed\n"
      << test::LinesText(*again);
  test::StopAndExpectCleanExit(*again);

  EXPECT_EQ(test::CompareCopyTree(Des, Source, ""), "");
  const auto done = ListCopyTree();
  EXPECT_TRUE(done.Unfinished.empty()) << done.Unfinished.size() << " unfinished siblings left";
  int wrongTimes = 0;
  for (int file = 0; file < Files; ++file) {
    const std::string copy = MyFilePath::getLocalBackupPath(Des, SourceOf(file));
    wrongTimes += TimeOf(copy) != FirstTime + 2 * file;
  }
  EXPECT_EQ(wrongTimes, 0) << "copies without their source's time";
}

} // namespace
} // namespace vm
