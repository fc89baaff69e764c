// A backup killed with SIGKILL at chosen points, then run again: nothing
// that was backed up or kept is lost. The job runs in a child process (this
// test program itself, running its disabled child test); the child counts
// the job's trace records and kills itself at the chosen one.

#include "backup/engine/BackupJob.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// BigVersion is sized from this: two whole batches and 1234 bytes more, so a big file ends in a
// partly filled batch.
constexpr int64_t Batch = TCopyFileHandle::ReadPieceSize * TCopyFileHandle::BatchPieces;
// No path gets more than three versions in these tests, so the job has no reason to drop an old
// one for exceeding this count.
constexpr int KeepCount = 3;
constexpr const char *Password = "kill test";

// An unset variable reads as empty text, because building a std::string from a null pointer is
// undefined. An unset count therefore becomes 0 through atoi, which the child's counter, starting
// at 1, does not match.
std::string EnvText(const char *name) {
  const char *text = std::getenv(name);
  return text ? text : "";
}

// Runs one job to its end with the same settings in the parent and in the child, so that the later
// run continues on the same destination. The model lives on this stack frame and is installed just
// for the duration of the call.
void RunJob(const std::string &des, const std::string &source, TRecordingReporter &reporter) {
  TMyBackupInfo model;
  TMyBackupInfo::Install(&model);
  TBackupItemSetup setup;
  setup.Des = des;
  setup.Source = source;
  setup.IsKeepDeleted = true;
  setup.KeepCount = KeepCount;
  // The password comes from the environment because the child has no other way to learn it. Parent
  // and child must agree on it, or the second run would look for copies under other names.
  setup.Password = EnvText("VM_KILL_PLAIN") == "1" ? "" : Password;
  AddItem(setup);
  {
    // The inner block destroys the handler before the model it works with is uninstalled and goes
    // out of scope.
    TMyBackupHandler handler(reporter);
    auto job = std::make_unique<TLocalBackupPathInfo>();
    job->SetItemInfo(des, source);
    handler.AddBackupJob(std::move(job));
    handler.WaitIdle();
  }
  TMyBackupInfo::Install(nullptr);
}

// The child: one job, killed at the COUNT-th trace record named STEP.
TEST(BackupKillChild, DISABLED_ChildRunsOneJob) {
  const std::string step = EnvText("VM_KILL_STEP");
  const int count = std::atoi(EnvText("VM_KILL_COUNT").c_str());
  TRecordingReporter reporter;
  std::atomic<int> seen{0};
  reporter.StepHook = [&](const std::string &name, const std::string &) {
    // The order of the two conditions matters: a record with another name does not advance the
    // counter. With "Copy Piece" and 2, the first such record sets it to 1 and the second kills
    // the process. SIGKILL cannot be caught, so no destructor or clean-up of the job runs.
    if (name == step && ++seen == count)
      ::kill(::getpid(), SIGKILL);
  };
  RunJob(EnvText("VM_KILL_DES"), EnvText("VM_KILL_SOURCE"), reporter);
  // Reached when the job ended before the chosen record came; the parent then sees an ordinary
  // exit code and fails its check.
  std::fprintf(stderr, "child job done\n");
}

std::string SelfPath() {
  char path[4096];
  // readlink adds no terminating zero, so the string is built from the returned size. A failure
  // returns -1 and gives an empty path.
  const ssize_t size = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  return size > 0 ? std::string(path, static_cast<size_t>(size)) : std::string();
}

// Text that tells file and round apart by its heading, length and fill letter. File 0 in round 1
// gets 100 + 11 = 111 times 'b'; the fill stays below 1000 characters.
std::string Version(int round, int file) {
  std::string text = "file " + std::to_string(file) + " round " + std::to_string(round) + " ";
  text.append(static_cast<size_t>(100 + (file * 37 + round * 11) % 900), static_cast<char>('a' + round));
  return text;
}

// The size is the same in each round, but the round shifts every byte by 13, so a mixture of two
// rounds matches neither. The i >> 12 term changes the pattern from one 4096-byte block to the
// next, which would expose blocks that changed places.
std::string BigVersion(int round) {
  std::string text(static_cast<size_t>(2 * Batch + 1234), '\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>(i * 7 + round * 13 + (i >> 12));
  return text;
}

// Step is compared with the trace record's name, and Count starts at 1 for the first such record.
struct TKillCase {
  const char *Name;
  const char *Step;
  int Count;
};

class BackupKill : public ::testing::TestWithParam<TKillCase> {};

TEST_P(BackupKill, ASecondRunCompletesAndKeepsEveryVersion) {
  const auto &c = GetParam();
  TTempFolder temp;
  const std::string des = temp / "des";
  const std::string source = temp / "src";
  std::filesystem::create_directories(des);
  // Lies beside source and destination; the job has no business there, and the end of the test
  // checks that it is untouched.
  PutFile(temp / "outside/keep.txt", "outside", 1500000000);
  constexpr int Files = 400;
  auto pathOf = [&](int file) {
    return source + "/f" + std::to_string(file % 10) + "/s" + std::to_string(file % 3) + "/n" +
           std::to_string(file) + ".txt";
  };
  // Every version each file had, for the edition checks.
  std::map<std::string, std::set<std::string>> versions;
  // Files are written through this helper so that each text is also remembered. A path stays in
  // the map after its file is removed, which is how deleted files are checked later.
  auto put = [&](const std::string &path, const std::string &text, int64_t time) {
    PutFile(path, text, time);
    versions[path].insert(text);
  };

  // Round 1 and 2 run here, in full.
  for (int file = 0; file < Files; ++file)
    put(pathOf(file), Version(1, file), 1600000000);
  put(source + "/big.bin", BigVersion(1), 1600000000);
  TRecordingReporter reporter;
  RunJob(des, source, reporter);
  // Even files change here and multiples of 4 again in round 3. File 4 thus has three versions,
  // file 2 has two and file 3 has one.
  for (int file = 0; file < Files; file += 2)
    put(pathOf(file), Version(2, file), 1600000100);
  put(source + "/big.bin", BigVersion(2), 1600000100);
  RunJob(des, source, reporter);
  ASSERT_EQ(CompareCopyTree(des, source, Password), "");

  // Round 3: changed, removed and added files; the child is killed.
  for (int file = 0; file < Files; file += 4)
    put(pathOf(file), Version(3, file), 1600000200);
  // Removes files 1, 11, 21 and so on. They are odd, so they have just their first version, which
  // must survive as a kept edition.
  for (int file = 1; file < Files; file += 10)
    std::filesystem::remove(pathOf(file));
  for (int file = Files; file < Files + 50; ++file)
    put(pathOf(file), Version(3, file), 1600000200);
  put(source + "/big.bin", BigVersion(3), 1600000200);
  // Taken before the child starts, so the later comparison covers both the killed run and the
  // repeated one.
  const auto sourceFiles = ListFiles(source);

  TChildProcess child(SelfPath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=BackupKillChild.DISABLED_ChildRunsOneJob"},
                      {{"VM_KILL_DES", des},
                       {"VM_KILL_SOURCE", source},
                       {"VM_KILL_STEP", c.Step},
                       {"VM_KILL_COUNT", std::to_string(c.Count)}});
  const auto code = child.WaitExit(std::chrono::seconds(240));
  ASSERT_TRUE(code.has_value());
  // A killed child is reported as 128 plus the signal number. Any other code means the job was not
  // interrupted, and the checks below would prove nothing about a kill.
  ASSERT_EQ(*code, 128 + SIGKILL) << "the kill point was not reached";

  RunJob(des, source, reporter);
  EXPECT_EQ(CompareCopyTree(des, source, Password), "");
  EXPECT_EQ(ListFiles(source), sourceFiles);
  EXPECT_EQ(GetFile(temp / "outside/keep.txt"), "outside");
  EXPECT_EQ(ListFiles(temp / "outside").size(), 1u);

  // Every edition holds a whole earlier version, and every earlier version
  // of a file is kept (no file had more than the keep count).
  for (const auto &[path, texts] : versions) {
    // A removed file has no current text. The empty string equals none of its versions, so each of
    // them is then required among the editions.
    const bool isGone = !IsFile(path);
    const std::string current = isGone ? "" : GetFile(path);
    std::set<std::string> kept;
    // Looks one number beyond the keep count, so a surplus edition is also checked for whole
    // content. A missing number is skipped and does not end the search.
    for (int n = 1; n <= KeepCount + 1; ++n) {
      const std::string edition = EditionPathOf(des, path, Password, n);
      if (!IsFile(edition))
        continue;
      const std::string text = ReadCopy(edition, Password);
      EXPECT_TRUE(texts.count(text)) << "edition " << n << " of " << path << " is no version";
      kept.insert(text);
    }
    for (const auto &text : texts) {
      // The current version is exempt because the tree comparison above has already found it as
      // the copy. For file 4 that is round 3, which leaves rounds 1 and 2 to be found in editions.
      if (text != current) {
        EXPECT_TRUE(kept.count(text)) << "a version of " << path << " was lost";
      }
    }
  }
  for (const auto &rel : ListFiles(des))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
}

// Each count must be reached within round 3, or the exit code check fails. The three "Recycle
// Rename" counts stop the job at different depths of the same kind of step.
INSTANTIATE_TEST_SUITE_P(Points, BackupKill,
                         ::testing::Values(TKillCase{"DuringCompare", "Compare", 12},
                                           TKillCase{"MidFile", "Copy Piece", 2},
                                           TKillCase{"FirstRotation", "Recycle Rename", 1},
                                           TKillCase{"InsideRotation", "Recycle Rename", 5},
                                           TKillCase{"LateRotation", "Recycle Rename", 160},
                                           TKillCase{"AfterACopy", "Handle", 200}),
                         [](const auto &info) { return std::string(info.param.Name); });

struct TSyncKillCase {
  const char *Name;
  bool IsPlain;
};

class BackupKillBeforeSync : public ::testing::TestWithParam<TSyncKillCase> {};

// Killed when the small files of a first run are written and about to be
// synced: none of them is under its own name yet, each waits whole under
// its unfinished name, and the next run completes the copy and leaves no
// unfinished file.
TEST_P(BackupKillBeforeSync, NoSmallFileIsUnderItsNameBeforeItsDataIsSynced) {
  const auto &c = GetParam();
  // Must match what RunJob picks in the child, which follows VM_KILL_PLAIN.
  const std::string password = c.IsPlain ? "" : Password;
  TTempFolder temp;
  const std::string des = temp / "des";
  const std::string source = temp / "src";
  std::filesystem::create_directories(des);
  constexpr int Files = 300;
  for (int file = 0; file < Files; ++file)
    PutFile(source + "/f" + std::to_string(file % 7) + "/n" + std::to_string(file) + ".txt",
            Version(1, file), 1600000000);

  std::map<std::string, std::string> env = {{"VM_KILL_DES", des},
                                            {"VM_KILL_SOURCE", source},
                                            {"VM_KILL_STEP", "Sync"},
                                            {"VM_KILL_COUNT", "1"}};
  // Left out for the encrypted case: a missing variable reads as empty and selects the password.
  if (c.IsPlain)
    env["VM_KILL_PLAIN"] = "1";
  TChildProcess child(SelfPath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=BackupKillChild.DISABLED_ChildRunsOneJob"},
                      env);
  const auto code = child.WaitExit(std::chrono::seconds(240));
  ASSERT_TRUE(code.has_value());
  ASSERT_EQ(*code, 128 + SIGKILL) << "the kill point was not reached";

  int unfinished = 0;
  for (const auto &rel : ListFiles(des)) {
    ASSERT_TRUE(MyPartCopyUtil::getIsPartName(rel)) << rel << " is under its name";
    ++unfinished;
  }
  // Together with the loop above, this shows that all the files had been written before the first
  // sync record, not just some of them.
  EXPECT_EQ(unfinished, Files);
  for (const auto &rel : ListFiles(source)) {
    const std::string part = MyPartCopyUtil::getPartPath(CopyPathOf(des, source + "/" + rel, password));
    EXPECT_EQ(ReadCopy(part, password), GetFile(source + "/" + rel)) << rel;
  }

  TRecordingReporter reporter;
  if (c.IsPlain) {
    // RunJob reads the variable in this process too, so it is set here for the length of the call.
    TScopedEnvironment plain("VM_KILL_PLAIN", "1");
    RunJob(des, source, reporter);
  } else {
    RunJob(des, source, reporter);
  }
  EXPECT_EQ(CompareCopyTree(des, source, password), "");
  for (const auto &rel : ListFiles(des))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupKillBeforeSync,
                         ::testing::Values(TSyncKillCase{"Plain", true},
                                           TSyncKillCase{"Encrypted", false}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
} // namespace vm
