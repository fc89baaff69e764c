/*
 * Runs whole backup jobs on real files in a temporary folder and checks the copies, the kept
 * editions and the reported events. A test writes source files with fixed times, adds the item,
 * and then calls Run or queues jobs on Handler and waits for it. Reporter records the events, and
 * its StepHook lets a test look, stop or block at a named step such as "Copy Piece". Copies, part
 * files and marks stay on disk between runs, so a later run in a test builds on what the earlier
 * one left.
 */
#include "backup/engine/BackupJob.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <future>

namespace vm {
namespace {

using namespace test;

// The amount copied per "Copy Piece" step. Sizes given in it fix the number of steps: a file of 3
// * Batch takes three.
constexpr int64_t Batch = TCopyFileHandle::ReadPieceSize * TCopyFileHandle::BatchPieces;

std::string Bytes(size_t size, char seed) {
  std::string text(size, '\0');
  // Since 512 * 131 is a multiple of 256, the last term is what sets neighbouring 512-byte blocks
  // apart: with seed 'b', byte 0 is 'b' and byte 512 is 'c'. A piece written at the wrong offset
  // therefore shows in a comparison.
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(seed + i * 131 + (i >> 9));
  return text;
}

using BackupJob = TBackupJobTest;

struct TEndToEndCase {
  const char *Name;
  std::string Password;
};

class BackupEndToEnd : public BackupJob, public ::testing::WithParamInterface<TEndToEndCase> {};

TEST_P(BackupEndToEnd, FirstAndSecondRunKeepTheCopyTreeAndTheEditions) {
  auto setup = Item();
  setup.Password = GetParam().Password;
  setup.IsKeepDeleted = true;
  setup.KeepCount = 3;
  setup.Exclude = {{FilterType::Mask, "*.tmp"}};
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  // One full batch and 4321 bytes more, so the copy needs a second, shorter step.
  PutFile(Source + "/big.bin", Bytes(Batch + 4321, 'b'), 1600000000);
  PutFile(Source + "/sub/b.txt", "bravo", 1600000000);
  PutFile(Source + "/sub/gone.txt", "soon gone", 1600000000);
  PutFile(Source + "/sub/deeper/c.txt", "charlie", 1600000000);
  PutFile(Source + "/skip.tmp", "left out", 1600000000);
  AddItem(setup);

  Run();
  // The copy tree is the source without the excluded file.
  EXPECT_EQ(CompareCopyTree(Des, Source, setup.Password), "missing skip.tmp\n");
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadIsCompleted(Des, Source));

  // Changed, added and removed files.
  PutFile(Source + "/a.txt", "alpha two", 1600000100);
  PutFile(Source + "/sub/new.txt", "new one", 1600000000);
  std::filesystem::remove(Source + "/sub/gone.txt");
  // Drops the first run's events, so the counts below belong to the second run alone.
  Reporter.Clear();
  Run();

  for (const auto &rel : ListFiles(Source)) {
    if (rel == "skip.tmp") {
      EXPECT_FALSE(IsFile(CopyPathOf(Des, Source + "/" + rel, setup.Password)));
      continue;
    }
    const std::string copy = CopyPathOf(Des, Source + "/" + rel, setup.Password);
    ASSERT_TRUE(IsFile(copy)) << rel;
    EXPECT_EQ(ReadCopy(copy, setup.Password), GetFile(Source + "/" + rel)) << rel;
  }
  EXPECT_FALSE(IsFile(CopyPathOf(Des, Source + "/sub/gone.txt", setup.Password)));
  // Edition 1 is the copy that the second run replaced. It is read with the same password as the
  // current copy.
  EXPECT_EQ(ReadCopy(EditionPathOf(Des, Source + "/a.txt", setup.Password, 1), setup.Password),
            "alpha");
  // The source file was removed, and because IsKeepDeleted is set its last copy moved to edition 1
  // instead of being lost.
  EXPECT_EQ(
      ReadCopy(EditionPathOf(Des, Source + "/sub/gone.txt", setup.Password, 1), setup.Password),
      "soon gone");
  // big.bin did not change, so it was not copied again and no edition was made of it.
  EXPECT_FALSE(IsFile(EditionPathOf(Des, Source + "/big.bin", setup.Password, 1)));
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  EXPECT_EQ(Reporter.Count("Log "), 2); // a.txt and new.txt
  for (const auto &rel : ListFiles(Des))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
  EXPECT_EQ(GetFile(Temp / "outside.txt"), "untouched");
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupEndToEnd,
                         ::testing::Values(TEndToEndCase{"Plain", ""},
                                           TEndToEndCase{"Encrypted", "job secret"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(BackupJob, AChangedFileWithoutEditionsReplacesTheOldCopyOnlyWhenComplete) {
  // Larger than a package takes: the file is copied on its own.
  const std::string pad(200000, '.');
  PutFile(Source + "/a.txt", "old text" + pad, 1600000000);
  AddItem(Item());
  Run();
  const std::string copy = CopyPathOf(Des, Source + "/a.txt", "");
  ASSERT_EQ(GetFile(copy), "old text" + pad);

  PutFile(Source + "/a.txt", "new text, longer" + pad, 1600000100);
  std::vector<std::string> seenDuringCopy;
  // Reads the destination in the middle of the copy. The new content goes to the part path first,
  // so the old copy must still be whole at this point.
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    if (step == "Copy Piece")
      seenDuringCopy.push_back(GetFile(copy));
  };
  Run();
  // One entry, because the file fits into one step, and it holds the complete old text.
  EXPECT_EQ(seenDuringCopy, std::vector<std::string>{"old text" + pad});
  EXPECT_EQ(GetFile(copy), "new text, longer" + pad);
  EXPECT_FALSE(IsFile(MyPartCopyUtil::getPartPath(copy)));
}

TEST_F(BackupJob, ACopyThatCannotBeKeptAsAnEditionIsNotOverwritten) {
  auto setup = Item();
  setup.IsKeepDeleted = true;
  setup.KeepCount = 5;
  PutFile(Source + "/a.txt", "version 1", 1600000000);
  AddItem(setup);
  Run();
  PutFile(Source + "/a.txt", "version 2", 1600000100);
  Run();
  const std::string edition2 = EditionPathOf(Des, Source + "/a.txt", "", 2);
  // After two runs the copy is "version 2" and edition 1 is "version 1". Keeping another edition
  // means moving number 1 to number 2, and a folder in that place makes the move fail.
  std::filesystem::create_directories(edition2); // blocks the rotation

  PutFile(Source + "/a.txt", "version 3", 1600000200);
  Reporter.Clear();
  Run();
  EXPECT_EQ(Reporter.Count("KeepEditionError " + Source + "/a.txt"), 1);
  // The new version is left uncopied rather than written over a copy that could not be kept, and
  // the run does not count as completed.
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/a.txt", "")), "version 2");
  EXPECT_EQ(GetFile(EditionPathOf(Des, Source + "/a.txt", "", 1)), "version 1");
  EXPECT_EQ(Reporter.Count("Completed"), 0);
}

TEST_F(BackupJob, AMissingDestinationIsReportedAndNeverCreated) {
  std::filesystem::remove_all(Des);
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  AddItem(Item());
  Run();
  EXPECT_EQ(Reporter.Count("DesIsExist 0"), 1);
  EXPECT_FALSE(std::filesystem::exists(Des));
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  // The job still reports its stop, so whoever follows the events sees it end even though nothing
  // was copied.
  EXPECT_EQ(Reporter.Count("SetStopBackup"), 1);
}

TEST_F(BackupJob, AMissingSourceEndsTheJob) {
  // No file is put under Source in this test, so the folder is missing when the job starts.
  AddItem(Item());
  Run();
  EXPECT_EQ(Reporter.Count("SourceIsExist 0"), 1);
  EXPECT_EQ(Reporter.Count("Completed"), 0);
}

TEST_F(BackupJob, StopMarksTheFileEndsTheQueueAndTheNextRunContinuesTheUnfinishedCopy) {
  const std::string other = Temp / "other";
  PutFile(Source + "/big.bin", Bytes(3 * Batch, 'x'), 1600000000);
  PutFile(other + "/o.txt", "other", 1600000000);
  AddItem(Item());
  auto second = Item();
  second.Source = other;
  AddItem(second);

  int pieces = 0;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    // Stops the run from inside the first step, while two of the three batches are still to be
    // copied.
    if (step == "Copy Piece" && ++pieces == 1)
      Handler->SetBackupRun(false);
  };
  auto job1 = std::make_unique<TLocalBackupPathInfo>();
  job1->SetItemInfo(Des, Source);
  auto job2 = std::make_unique<TLocalBackupPathInfo>();
  job2->SetItemInfo(Des, other);
  ASSERT_TRUE(Handler->AddBackupJob(std::move(job1)));
  ASSERT_TRUE(Handler->AddBackupJob(std::move(job2)));
  Handler->WaitIdle();

  const std::string copy = CopyPathOf(Des, Source + "/big.bin", "");
  EXPECT_EQ(Reporter.Count("Mark " + Source + "/big.bin"), 1);
  EXPECT_FALSE(IsFile(copy));
  // Exactly one batch is left under the part name, and the real name does not exist, so an
  // unfinished copy cannot be mistaken for a complete one.
  EXPECT_EQ(std::filesystem::file_size(MyPartCopyUtil::getPartPath(copy)),
            static_cast<uintmax_t>(Batch));
  EXPECT_FALSE(IsFile(CopyPathOf(Des, other + "/o.txt", "")));
  const auto events = Reporter.Events();
  EXPECT_EQ(events.back(), "BackupPause");
  // The second job reports its stop too, although the stop ended the queue before any of its files
  // were copied.
  EXPECT_EQ(Reporter.Count("SetStopBackup"), 2);
  EXPECT_EQ(BackupItemInfoReadUtil::ReadContinuesList(Des, Source).size(), 1u);

  // The next run continues from the whole piece the copy holds.
  pieces = 100;
  int resumedPieces = 0;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    resumedPieces += step == "Copy Piece";
  };
  Reporter.Clear();
  Run();
  // Three batches less the one already in the part file. Starting over would give 3.
  EXPECT_EQ(resumedPieces, 2);
  EXPECT_EQ(Reporter.Count("Unmark " + Source + "/big.bin"), 1);
  EXPECT_EQ(GetFile(copy), GetFile(Source + "/big.bin"));
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadContinuesList(Des, Source).empty());
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  EXPECT_EQ(Reporter.Events().back(), "BackupStop");
}

TEST_F(BackupJob, AMarkWhoseSourceChangedIsDroppedAndTheFileCopiedAnew) {
  PutFile(Source + "/a.txt", "changed since", 1600000010);
  AddItem(Item());
  {
    TBackupContinusAddInfo mark(Des, Source, Source + "/a.txt");
    // "changed since" is 13 bytes long, so the size in the mark matches and only the time, 10 s
    // earlier, shows that the source is a different one.
    mark.SetFileInfo(13, TDateTime::FromUnixSeconds(1600000000));
    mark.Update();
  }
  Run();
  EXPECT_EQ(Reporter.Count("Unmark"), 1);
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/a.txt", "")), "changed since");
}

TEST_F(BackupJob, JobsRunInOrderAndAJobQueuedTwiceIsIgnoredWhileItRuns) {
  const std::string other = Temp / "other";
  PutFile(Source + "/a.txt", "a", 1600000000);
  PutFile(other + "/b.txt", "b", 1600000000);
  AddItem(Item());
  auto second = Item();
  second.Source = other;
  AddItem(second);

  // `started` tells the test that the worker is inside the first job, and `release` keeps it
  // there, so the adds below meet a running job for certain.
  std::promise<void> started, release;
  auto releaseFuture = release.get_future().share();
  bool first = true;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    if (step == "Backup Start" && first) {
      // The second job passes the same step, and setting a promise twice would throw, so the flag
      // limits this to the first time.
      first = false;
      started.set_value();
      releaseFuture.wait();
    }
  };
  auto job = [&](const std::string &source) {
    auto made = std::make_unique<TLocalBackupPathInfo>();
    made->SetItemInfo(Des, source);
    return made;
  };
  ASSERT_TRUE(Handler->AddBackupJob(job(Source)));
  started.get_future().wait();
  EXPECT_FALSE(Handler->AddBackupJob(job(Source))); // running
  EXPECT_TRUE(Handler->AddBackupJob(job(other)));
  EXPECT_FALSE(Handler->AddBackupJob(job(other))); // queued
  release.set_value();
  Handler->WaitIdle();

  std::vector<std::string> stops;
  for (const auto &e : Reporter.Events())
    if (e.rfind("SetStopBackup", 0) == 0)
      stops.push_back(e);
  EXPECT_EQ(stops, (std::vector<std::string>{"SetStopBackup " + Source, "SetStopBackup " + other}));
  // One start for two jobs: the same worker went on to the second one instead of ending in
  // between.
  EXPECT_EQ(Reporter.Count("BackupStart"), 1);

  // A job added after the worker ended starts a new one.
  PutFile(Source + "/c.txt", "c", 1600000000);
  Run();
  EXPECT_EQ(Reporter.Count("BackupStart"), 2);
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/c.txt", "")), "c");
}

TEST_F(BackupJob, ShutDownEndsTheRunningJobAndRefusesNewOnes) {
  // Two batches, so after the first step there is still work left that the shut-down can cut off.
  PutFile(Source + "/big.bin", Bytes(2 * Batch, 'y'), 1600000000);
  AddItem(Item());
  std::promise<void> copying;
  bool once = true;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    if (step == "Copy Piece" && once) {
      once = false;
      copying.set_value();
      // Hold the worker inside its copy until the shut-down has cleared the
      // run flag, so the copy cannot finish first on a busy machine.
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      // Ends when StopScan clears the run flag. The 30 s limit turns a flag that is not cleared
      // into a failed test instead of a hang.
      while (Handler->getIsRun() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    }
  };
  auto job = std::make_unique<TLocalBackupPathInfo>();
  job->SetItemInfo(Des, Source);
  ASSERT_TRUE(Handler->AddBackupJob(std::move(job)));
  // The shut-down must meet a running copy; without this wait it could come before the worker had
  // started the file.
  copying.get_future().wait();
  Handler->StopScan();
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  auto late = std::make_unique<TLocalBackupPathInfo>();
  late->SetItemInfo(Des, Source);
  EXPECT_FALSE(Handler->AddBackupJob(std::move(late)));
}

} // namespace
} // namespace vm
