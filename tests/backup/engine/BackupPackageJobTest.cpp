/*
 * Runs local backups of small files and checks that each file is copied, timed and logged on its
 * own, never as part of a package. Every test prepares the source, adds the item, runs the job and
 * then reads the outcome from the recording reporter and from the destination tree. The reporter's
 * step hook serves both to count package steps and to disturb the destination in the middle of a
 * run. Two tests run the job again to show that an unchanged file is not copied twice.
 */
#include "backup/engine/BackupJob.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vm {
namespace {

using namespace test;

struct TZoneCase {
  const char *Name;
  const char *Zone;
};

class BackupPackageJob : public TBackupJobTest, public ::testing::WithParamInterface<TZoneCase> {
protected:
  void SetUp() override {
    // The zone variable is already set at this point, as members are initialized before SetUp.
    // tzset then makes the C library take it over.
    TBackupJobTest::SetUp();
    ::tzset();
  }
  void TearDown() override {
    TBackupJobTest::TearDown();
    // The variable must be put back before tzset is called again, or the test's zone would stay in
    // force for later tests.
    Zone.reset();
    ::tzset();
  }
  std::unique_ptr<TScopedEnvironment> Zone =
      std::make_unique<TScopedEnvironment>("TZ", GetParam().Zone);
};

// A local destination takes small files one by one, like any other file:
// a package is only for the wire.
TEST_P(BackupPackageJob, AFolderOfManySmallFilesArrivesFileByFileWithItsTimes) {
  // Each file gets its own second, so a time taken from a neighbour would show. File 10 falls into
  // folder d1, as 10 % 9 is 1, and is the one whose times are compared below.
  for (int i = 0; i < 5000; ++i)
    PutFile(Source + "/d" + std::to_string(i % 9) + "/f" + std::to_string(i) + ".txt",
            std::string(1024, static_cast<char>('a' + i % 26)), 1600000001 + i);
  AddItem(Item());
  int packages = 0;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    // The comparison adds 0 or 1. The step name must match exactly, including the colon and the
    // two spaces at its end.
    packages += step == "TScanResultAddZipInfo:  ";
  };
  Run();
  EXPECT_EQ(packages, 0);
  EXPECT_EQ(Reporter.Count("Log "), 5000);
  EXPECT_EQ(Reporter.Count("Incomplete "), 0);
  EXPECT_EQ(CompareCopyTree(Des, Source, ""), "");
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  for (const auto &rel : ListFiles(Des))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
  struct stat source {}, copy {};
  ASSERT_EQ(::stat((Source + "/d1/f10.txt").c_str(), &source), 0);
  ASSERT_EQ(::stat(CopyPathOf(Des, Source + "/d1/f10.txt", "").c_str(), &copy), 0);
  EXPECT_EQ(copy.st_mtim.tv_sec, source.st_mtim.tv_sec);
  // The whole seconds could agree even if the fraction were lost, so the nanoseconds are compared
  // as well.
  EXPECT_EQ(copy.st_mtim.tv_nsec, source.st_mtim.tv_nsec);

  // Nothing changed: nothing is sent again.
  Reporter.Clear();
  // The counter belongs to this test and not to the reporter, so clearing the reporter does not
  // reset it.
  packages = 0;
  Run();
  EXPECT_EQ(packages, 0);
  EXPECT_EQ(Reporter.Count("Log "), 0);
  EXPECT_EQ(Reporter.Count("Handle"), 0);
}

INSTANTIATE_TEST_SUITE_P(Zones, BackupPackageJob,
                         ::testing::Values(TZoneCase{"Berlin", "Europe/Berlin"},
                                           TZoneCase{"Utc", "UTC"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(TBackupJobTest, AFileWithATimeBefore1980IsCopiedAndNotAgain) {
  PutFile(Source + "/old.txt", "from long ago");
  // The first entry leaves the access time alone; the second sets the modification time to zero,
  // the start of Unix time.
  const timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (Source + "/old.txt").c_str(), times, 0), 0);
  PutFile(Source + "/new.txt", "recent", 1600000000);
  AddItem(Item());
  int packages = 0;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    packages += step == "TScanResultAddZipInfo:  ";
  };
  Run();
  EXPECT_EQ(packages, 0);
  EXPECT_EQ(Reporter.Count("Log "), 2);
  EXPECT_EQ(CompareCopyTree(Des, Source, ""), "");
  Reporter.Clear();
  Run();
  // The old time must be kept in a form that compares equal on the next run, or old.txt would be
  // copied each time.
  EXPECT_EQ(Reporter.Count("Log "), 0);
}

TEST_F(TBackupJobTest, EachSmallFileIsLoggedByItsOwnOutcome) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Source + "/b.txt", "bravo", 1600000000);
  PutFile(Source + "/sub/c.txt", "charlie", 1600000000);
  AddItem(Item());
  // Just before c.txt is copied, a file takes the place of the copy's
  // folder "sub": c.txt cannot be written.
  const std::string sub = CopyPathOf(Des, Source + "/sub", "");
  Reporter.StepHook = [&](const std::string &step, const std::string &path) {
    // Waits for the step of this one file, so the change happens during the run. With a plain file
    // named like the folder, the system cannot create anything beneath it.
    if (step == "TScanResultAddFileInfo:  " && path == Source + "/sub/c.txt") {
      std::filesystem::remove_all(sub);
      PutFile(sub, "in the way");
    }
  };
  Run();
  EXPECT_EQ(Reporter.Count("Log " + Source + "/a.txt"), 1);
  EXPECT_EQ(Reporter.Count("Log " + Source + "/b.txt"), 1);
  EXPECT_EQ(Reporter.Count("Log " + Source + "/sub/c.txt"), 0);
  EXPECT_EQ(Reporter.Count("Incomplete " + Source + "/sub/c.txt"), 1);
  // One file that could not be written is enough to withhold the completed report, while the other
  // two are still copied and logged.
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/a.txt", "")), "alpha");
}

} // namespace
} // namespace vm
