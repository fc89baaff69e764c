// Small files of a local job are copied side by side, and the job still
// tells everything as one copy after the other would: each file's log in
// the order the compare gave the files, each error once, and a stop leaves
// nothing of the copies it did not reach.

#include "backup/engine/LocalCopyPool.h"

#include "backup/engine/LocalBackupCopy.h"
#include "platform/RootedFolder.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/AccessRights.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <sys/stat.h>
#include <utility>

namespace vm {
namespace {

using namespace test;

class LocalCopyPoolJob : public TBackupJobTest {
protected:
  // Files of very different sizes, so that copies made side by side end in
  // another order than they were handed over.
  void PutManyFiles(int Folders, int PerFolder) {
    for (int folder = 0; folder < Folders; ++folder)
      for (int i = 0; i < PerFolder; ++i) {
        const size_t size = i % 17 == 0 ? size_t(1) << 20 : size_t(1 + (i * 997) % 9000);
        PutFile(Source + "/d" + std::to_string(folder) + "/f" + std::to_string(i) + ".bin",
                std::string(size, static_cast<char>('a' + (i + folder) % 26)), 1600000000 + i);
      }
  }

  // The files the job handed on for copying, in the order it did.
  std::vector<std::string> HandedFiles;
  void RecordHandedFiles() {
    Reporter.StepHook = [this](const std::string &step, const std::string &path) {
      if (step == "TScanResultAddFileInfo:  ")
        HandedFiles.push_back(path);
    };
  }

  std::vector<std::string> Logged() {
    std::vector<std::string> files;
    for (const auto &event : Reporter.Events())
      if (event.rfind("Log ", 0) == 0)
        files.push_back(event.substr(4));
    return files;
  }

  // Unfinished copies left in the copy tree.
  int PartFiles() {
    int count = 0;
    for (const auto &file : ListFiles(MyFilePath::getLocalBackupPath(Des, Source)))
      count += MyPartCopyUtil::getIsPartName(file);
    return count;
  }
};

TEST_F(LocalCopyPoolJob, EveryFileIsLoggedInTheOrderOfTheCompareAndAnUnreadableOneFailsAlone) {
  ASSERT_GT(TLocalCopyPool::getHelperCount(), 0) << "this machine copies one file at a time";
  const struct {
    const char *Name;
    std::string Password;
  } cases[] = {{"plain", ""}, {"encrypted", "pool secret"}};
  PutManyFiles(3, 150);
  // One larger than a side-by-side copy, made by the job thread between them.
  PutFile(Source + "/d1/large.bin", std::string(size_t(TLocalCopyPool::MaxFileSize) + 5, 'L'));
  PutFile(Source + "/d2/locked.bin", "secret");
  ASSERT_EQ(::chmod((Source + "/d2/locked.bin").c_str(), 0), 0);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    std::filesystem::remove_all(MyFilePath::getLocalBackupPath(Des, Source));
    auto setup = Item();
    setup.Password = c.Password;
    AddItem(setup);
    Reporter.Clear();
    HandedFiles.clear();
    RecordHandedFiles();
    {
      TWithoutAccessOverride heldToPermissions;
      ASSERT_TRUE(heldToPermissions.IsHeld());
      Run();
    }
    std::vector<std::string> expected = HandedFiles;
    std::erase(expected, Source + "/d2/locked.bin");
    ASSERT_EQ(HandedFiles.size(), 3u * 150 + 2);
    EXPECT_EQ(Logged(), expected);
    EXPECT_EQ(Reporter.Count("ReadError " + Source + "/d2/locked.bin"), 1);
    EXPECT_EQ(Reporter.Count("ReadError "), 1);
    EXPECT_EQ(Reporter.Count("WriteError "), 0);
    EXPECT_EQ(Reporter.Count("Completed"), 0);
    EXPECT_EQ(CompareCopyTree(Des, Source, c.Password), "missing d2/locked.bin\n");
    EXPECT_EQ(PartFiles(), 0);
    // The copies keep the source's time.
    struct stat copy {};
    ASSERT_EQ(::stat(CopyPathOf(Des, Source + "/d0/f5.bin", c.Password).c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mtim.tv_sec, 1600000005);
  }
}

TEST_F(LocalCopyPoolJob, AStopLeavesNoTraceOfTheCopiesNotStartedAndTheNextRunCompletes) {
  PutManyFiles(2, 400);
  AddItem(Item());
  int handed = 0;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    if (step == "TScanResultAddFileInfo:  " && ++handed == 300)
      Handler->SetBackupRun(false);
  };
  Run();
  // The stop came while 300 copies were handed over: at most the ones being
  // made then were cut short, each marked and left unfinished.
  const int marks = Reporter.Count("Mark ");
  EXPECT_LE(marks, TLocalCopyPool::MaxHelpers + 1);
  EXPECT_EQ(PartFiles(), marks);
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  const int logged = Reporter.Count("Log ");
  EXPECT_LE(logged, 300);
  EXPECT_EQ(ListFiles(MyFilePath::getLocalBackupPath(Des, Source)).size(),
            static_cast<size_t>(logged + marks));
  // Every copy under its real name is whole.
  const std::string copyRoot = MyFilePath::getLocalBackupPath(Des, Source);
  for (const auto &file : ListFiles(copyRoot)) {
    if (!MyPartCopyUtil::getIsPartName(file)) {
      EXPECT_EQ(GetFile(copyRoot + "/" + file), GetFile(Source + "/" + file)) << file;
    }
  }

  Reporter.StepHook = nullptr;
  Handler->SetBackupRun(true);
  Reporter.Clear();
  Run();
  EXPECT_EQ(CompareCopyTree(Des, Source, ""), "");
  EXPECT_EQ(PartFiles(), 0);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

// Where the system gives no helper thread, each copy is made as it is
// handed over, and all is told as with helpers.
TEST_F(LocalCopyPoolJob, WithoutHelpersEachCopyIsMadeAsItIsHandedOver) {
  PutManyFiles(1, 5);
  AddItem(Item());
  TLocalJobParams job(Reporter, Des, Source);
  std::vector<std::string> given;
  {
    TLocalCopyPool pool(job.Params, 0);
    for (const auto &file : ListFiles(Source)) {
      given.push_back(Source + "/" + file);
      const std::string copy = CopyPathOf(Des, given.back(), "");
      pool.Add(given.back(), copy);
      EXPECT_TRUE(IsFile(MyPartCopyUtil::getPartPath(copy))) << file << " waits for a helper";
    }
    pool.Settle();
  }
  ASSERT_TRUE(job.Finisher.Flush());
  job.Progress.Flush();
  EXPECT_EQ(CompareCopyTree(Des, Source, ""), "");
  EXPECT_EQ(Logged(), given);
}

// A failure thrown while a helper copies (here by the report that the
// destination is gone) fails that copy; the job still ends.
TEST_F(LocalCopyPoolJob, AFailureThrownWhileAHelperCopiesFailsTheCopyAndTheJobEnds) {
  class TThrowingReporter final : public TRecordingReporter {
  public:
    void SetDesIsExist(const std::string &DesItemID, bool IsExist) override {
      TRecordingReporter::SetDesIsExist(DesItemID, IsExist);
      if (!IsExist)
        throw std::runtime_error("no room to tell");
    }
  } reporter;
  Handler = std::make_unique<TMyBackupHandler>(reporter);
  PutManyFiles(1, 50);
  AddItem(Item());
  bool once = true;
  reporter.StepHook = [&](const std::string &step, const std::string &) {
    if (step == "TScanResultAddFileInfo:  " && std::exchange(once, false))
      std::filesystem::remove_all(Des);
  };
  auto run = std::async(std::launch::async, [this] { Run(); });
  if (run.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    ADD_FAILURE() << "the job never ended";
    std::fflush(stdout);
    std::_Exit(1);
  }
  EXPECT_GE(reporter.Count("DesIsExist 0"), 1);
  EXPECT_EQ(reporter.Count("Completed"), 0);
  EXPECT_FALSE(std::filesystem::exists(Des));
  Handler.reset();
}

} // namespace
} // namespace vm
