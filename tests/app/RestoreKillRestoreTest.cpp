// A real program restoring a folder from a local copy (plain or
// encrypted, made by the backup engine) is killed with SIGKILL at a chosen
// point: in the middle of a large file, part of the way through many small
// files, or while it asks "Restore Confirm" about files of the save folder
// that it would replace. The same program started again finishes the job
// as it was: every file of the save folder is, at every look after the
// kill, either the file that was there before or the whole restored one;
// the large file goes on from where it was cut instead of starting again;
// no unfinished sibling is left.
//
// The test finds its points by watching the save folder as it changes,
// and the question through the test driver inside the program.

#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/RecycleHandle.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/restore/LocalRestoreSupport.h"
#include "tests/support/FolderWatch.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
using test::TFolderWatch;
using test::TStoreFile;

constexpr int64_t Piece = TCopyFileHandle::ReadPieceSize;
// Large enough that the program is still copying it when the test has seen
// a few pieces in its unfinished sibling, and marked before its copy.
constexpr int64_t BigSize = 100 * 1024 * 1024 + 3;
constexpr int64_t KillAtPartSize = 4 * Piece;
constexpr int SmallFiles = 200;
// Small files take their names together once a batch of them is on disk:
// the kill lands while a batch is being written.
constexpr int KillAtWritten = 40;
constexpr int64_t SourceTime = 1600000000;
constexpr int64_t OlderTime = SourceTime - 86400;
constexpr auto RunTime = 60s;
const std::string Password = "s3cret";

// A large file whose every piece differs from the others: a block of
// pseudo-random bytes, each piece stamped with its number.
std::string LargeContent(int64_t size) {
  std::string block(static_cast<size_t>(Piece), '\0');
  uint64_t state = 0x9e3779b97f4a7c15u;
  for (char &byte : block) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    byte = static_cast<char>(state);
  }
  std::string text;
  text.reserve(static_cast<size_t>(size));
  for (int64_t piece = 0; static_cast<int64_t>(text.size()) < size; ++piece) {
    const std::string stamp = "piece " + std::to_string(piece) + "\n";
    std::copy(stamp.begin(), stamp.end(), block.begin());
    text.append(block, 0, static_cast<size_t>(std::min<int64_t>(Piece, size - text.size())));
  }
  return text;
}

// The whole file; empty when it cannot be read.
std::string ReadWhole(const std::string &path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    if (fd >= 0)
      ::close(fd);
    return bytes;
  }
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                static_cast<off_t>(done));
    if (got <= 0)
      break;
    done += static_cast<size_t>(got);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

// Puts the files of one kind of job below Source: a large file and a note,
// many small files, or files of which the save folder will hold older
// versions.
enum class TKillPoint { MidFile, MidSmallFiles, InConfirm };

void PutSource(TKillPoint point, const std::string &source) {
  switch (point) {
  case TKillPoint::MidFile:
    test::PutFile(source + "/big.bin", LargeContent(BigSize), SourceTime);
    test::PutFile(source + "/note.txt", "the large file's note", SourceTime);
    break;
  case TKillPoint::MidSmallFiles:
    for (int file = 0; file < SmallFiles; ++file) {
      const size_t size = 1024 + static_cast<size_t>(file * 37 % 3000);
      test::PutFile(source + "/f" + std::to_string(file) + ".txt",
                    test::Pattern(size, static_cast<char>(file)), SourceTime + 2 * file);
    }
    break;
  case TKillPoint::InConfirm:
    for (const char *name : {"a.txt", "b.txt", "c.txt", "new.txt"})
      test::PutFile(source + "/" + name, std::string("restored ") + name, SourceTime);
    break;
  }
}

// Backs Source up into Des with the backup engine.
void BackUp(const std::string &source, const std::string &des, const std::string &password) {
  std::filesystem::create_directories(des);
  TMyBackupInfo model;
  TMyBackupInfo::Install(&model);
  test::TBackupItemSetup item;
  item.Des = des;
  item.Source = source;
  item.Password = password;
  test::AddItem(item);
  test::TRecordingReporter reporter;
  {
    TMyBackupHandler handler(reporter);
    auto job = std::make_unique<TLocalBackupPathInfo>();
    job->SetItemInfo(des, source);
    EXPECT_TRUE(handler.AddBackupJob(std::move(job)));
    handler.WaitIdle();
  }
  TMyBackupInfo::Install(nullptr);
  EXPECT_EQ(reporter.Count("Completed"), 1);
}

struct TKillCase {
  const char *Name;
  TKillPoint Point;
  bool IsEncrypted;
};

// What a file of the save folder is allowed to be.
struct TTarget {
  std::string Old; // empty: there was none
  std::string New;
  int64_t NewTime = 0;
};

class RestoreKillRestore : public ::testing::TestWithParam<TKillCase> {
protected:
  RestoreKillRestore() {
    std::filesystem::create_directories(Home);
    std::filesystem::create_directories(Save);
    const TKillCase &kill = GetParam();
    PutSource(kill.Point, RestorePath);
    BackUp(RestorePath, Des, kill.IsEncrypted ? Password : "");
    // A restored file has its source's bytes and its copy's time.
    for (const auto &name : test::ListFiles(RestorePath)) {
      const std::string source = RestorePath + "/" + name;
      const std::string copy =
          test::CopyPathOf(Des, source, kill.IsEncrypted ? Password : std::string());
      struct stat info {};
      EXPECT_EQ(::stat(copy.c_str(), &info), 0) << copy;
      Targets[name] = {"", ReadWhole(source), static_cast<int64_t>(info.st_mtime)};
    }
    if (kill.Point == TKillPoint::InConfirm) {
      // Older versions of three of the files are there already.
      for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        Targets[name].Old = std::string("older ") + name;
        test::PutFile(Save + "/" + name, Targets[name].Old, OlderTime);
      }
    }
    // A restore job of the folder into the save folder, which the program
    // starts as soon as it is up, as it starts every unfinished local job.
    test::WriteFileText(
        Home + "/MyInfo.dat",
        "<vm><mrdi><rdl><lc><rp>" + RestorePath + "</rp><ro>My Computer</ro><rf>" + Des +
            "</rf><if>0</if><ic>0</ic><OwnerName>My Computer</OwnerName><fc>0</fc><fs>0</fs>"
            "<cs>0</cs><id>0</id><en>0</en><ie>" +
            (kill.IsEncrypted ? "-1" : "0") + "</ie><pd>" +
            (kill.IsEncrypted ? MyEncrypt::EncodeStr(Password) : "") + "</pd><sp>" + Save +
            "</sp><rdt>l</rdt></lc></rdl></mrdi></vm>");
  }

  std::unique_ptr<TChildProcess> Start(const std::string &drive = "") {
    TChildProcess::TEnvironment more{{"VAULTMOOR_LISTEN_ADDRESS", "127.0.0.1"},
                                     {"VAULTMOOR_DISCOVERY_PORT", "0"}};
    if (!drive.empty()) {
      // The test driver inside the program answers the question.
      more["QT_PLUGIN_PATH"] = VAULTMOOR_TEST_PLUGINS;
      more["QT_QPA_GENERIC_PLUGINS"] = "vaultmoortestdriver";
      more["VAULTMOOR_TEST_DRIVE"] = drive;
    }
    return test::StartProgram(Root.Path(), Home, {"h"}, more);
  }

  std::string Job() const {
    return "/vm/mrdi/rdl/lc[rp='" + RestorePath + "' and rf='" + Des + "']";
  }
  bool IsCompleted() const { return TStoreFile(Home + "/MyInfo.dat").Text(Job() + "/ic") == "-1"; }
  bool IsMarked() const { return TStoreFile(Home + "/MyInfo.dat").Has(Job() + "/sdcl/lc"); }

  // Looks at `test` whenever the save folder changes, and between whiles,
  // until it holds; false when `wait` passed first or the program ended.
  bool WatchUntil(TChildProcess &program, TFolderWatch &watch, const std::function<bool()> &test,
                  std::chrono::milliseconds wait = RunTime) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!test()) {
      if (std::chrono::steady_clock::now() >= deadline || program.WaitExit(1ms))
        return false;
      Seen(watch.Read(20ms));
    }
    return true;
  }

  // Every file of the save folder is the old one or the whole new one;
  // a file is read again only when it has changed since the last look.
  // The names of the whole new files.
  std::set<std::string> ExpectOnlyWholeFiles(const std::string &when) {
    std::set<std::string> restored;
    for (const auto &[name, target] : Targets) {
      struct stat info {};
      const std::string path = Save + "/" + name;
      if (::lstat(path.c_str(), &info) != 0) {
        EXPECT_TRUE(target.Old.empty()) << name << " is gone " << when;
        continue;
      }
      TLook &look = Looked[name];
      const auto key = std::make_tuple(info.st_ino, info.st_size, info.st_mtim.tv_sec,
                                       info.st_mtim.tv_nsec, info.st_ctim.tv_nsec);
      if (look.Key != key) {
        look.Key = key;
        const std::string bytes = ReadWhole(path);
        look.IsNew = bytes == target.New && info.st_mtime == target.NewTime;
        const bool isOld =
            !target.Old.empty() && bytes == target.Old && info.st_mtime == OlderTime;
        EXPECT_TRUE(look.IsNew || isOld)
            << name << " is neither the old nor the whole new file " << when << " ("
            << bytes.size() << " bytes" << (bytes == target.New ? " as restored" : "")
            << ", time " << info.st_mtime << " for " << target.NewTime << ")";
      }
      if (look.IsNew)
        restored.insert(name);
    }
    return restored;
  }

  std::vector<std::string> Unfinished() const {
    std::vector<std::string> names;
    for (const auto &name : test::ListFiles(Save))
      if (MyPartCopyUtil::getIsPartName(name))
        names.push_back(name);
    return names;
  }

  int64_t SizeOf(const std::string &path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  }

  // What the watch saw, kept for the checks of a case.
  void Seen(const std::vector<TFolderWatch::TEvent> &events) {
    for (const auto &event : events)
      Events.push_back(event);
  }

  test::TTempFolder Root;
  const std::string Home = Root / "data";
  const std::string Save = Root / "restored";
  // The restored folder and the destination of its copy.
  const std::string RestorePath = Root / "docs";
  const std::string Des = Root / "dest";
  std::map<std::string, TTarget> Targets;
  // What the last look at a file found.
  struct TLook {
    std::tuple<ino_t, off_t, time_t, long, long> Key{};
    bool IsNew = false;
  };
  std::map<std::string, TLook> Looked;
  std::vector<TFolderWatch::TEvent> Events;
};

TEST_P(RestoreKillRestore, TheRestartedProgramFinishesTheJobWithOnlyWholeFiles) {
  const TKillCase &kill = GetParam();
  const std::string bigPart = MyPartCopyUtil::getPartPath(Save + "/big.bin");
  int64_t partSizeAtKill = -1;
  {
    TFolderWatch watch({Save}, IN_CREATE | IN_MOVED_TO | IN_MODIFY);
    ASSERT_TRUE(watch.getIsWatching());
    auto program = Start(kill.Point == TKillPoint::InConfirm ? "confirm" : "");
    bool isAtPoint = false;
    switch (kill.Point) {
    case TKillPoint::MidFile:
      // A few pieces of the large file are in its unfinished sibling.
      isAtPoint = WatchUntil(*program, watch, [&] { return SizeOf(bigPart) >= KillAtPartSize; });
      break;
    case TKillPoint::MidSmallFiles:
      isAtPoint = WatchUntil(*program, watch, [&] {
        int written = 0;
        for (const auto &event : Events)
          written += (event.Mask & IN_CREATE) != 0 && MyPartCopyUtil::getIsPartName(event.Name);
        return written >= KillAtWritten;
      });
      break;
    case TKillPoint::InConfirm:
      isAtPoint = program->WaitForLine("driver: confirm shown: 3", RunTime);
      break;
    }
    program->Signal(SIGKILL);
    ASSERT_TRUE(isAtPoint) << "the point was not reached\n" << test::LinesText(*program);
    ASSERT_EQ(program->WaitExit(RunTime), 128 + SIGKILL);
    partSizeAtKill = SizeOf(bigPart);
  }

  const int finishedAtKill = static_cast<int>(ExpectOnlyWholeFiles("after the kill").size());
  EXPECT_FALSE(IsCompleted());
  switch (kill.Point) {
  case TKillPoint::MidFile:
    EXPECT_GE(partSizeAtKill, KillAtPartSize);
    EXPECT_LT(partSizeAtKill, BigSize) << "killed after the large file was copied";
    EXPECT_FALSE(test::IsFile(Save + "/big.bin"));
    // What lets the next run go on was stored before the copy began.
    EXPECT_TRUE(IsMarked());
    break;
  case TKillPoint::MidSmallFiles:
    EXPECT_LT(finishedAtKill, SmallFiles) << "killed after the last file";
    break;
  case TKillPoint::InConfirm:
    // Nothing is written before the answer: the older files are there
    // as they were.
    EXPECT_EQ(finishedAtKill, 0);
    EXPECT_EQ(test::ListFiles(Save).size(), 3u);
    EXPECT_TRUE(Unfinished().empty());
    break;
  }

  Events.clear();
  {
    TFolderWatch watch({Save}, IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MODIFY);
    ASSERT_TRUE(watch.getIsWatching());
    auto again = Start(kill.Point == TKillPoint::InConfirm ? "confirm:ok" : "");
    // The part kept at the kill is only ever continued from its last whole
    // piece.
    int64_t smallestPart = partSizeAtKill;
    EXPECT_TRUE(WatchUntil(*again, watch, [&] {
      ExpectOnlyWholeFiles("while the job goes on");
      const int64_t part = SizeOf(bigPart);
      if (part >= 0 && part < smallestPart)
        smallestPart = part;
      return IsCompleted();
    })) << "the job was not completed\n"
        << test::LinesText(*again);
    if (kill.Point == TKillPoint::InConfirm) {
      EXPECT_TRUE(again->WaitForLine("driver: confirm answered", RunTime));
    }
    test::StopAndExpectCleanExit(*again);
    if (kill.Point == TKillPoint::MidFile) {
      EXPECT_GE(smallestPart, partSizeAtKill - partSizeAtKill % Piece);
      int startedAgain = 0;
      for (const auto &event : Events)
        startedAgain += (event.Mask & (IN_CREATE | IN_DELETE)) != 0 &&
                        Save + "/" + event.Name == bigPart;
      EXPECT_EQ(startedAgain, 0) << "the large file was copied again from its start";
    }
  }

  const std::set<std::string> restored = ExpectOnlyWholeFiles("at the end");
  for (const auto &[name, target] : Targets)
    EXPECT_TRUE(restored.count(name)) << name << " is not restored";
  EXPECT_EQ(Unfinished(), std::vector<std::string>{});
  EXPECT_FALSE(IsMarked());
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, RestoreKillRestore,
    ::testing::Values(TKillCase{"MidFilePlain", TKillPoint::MidFile, false},
                      TKillCase{"MidFileEncrypted", TKillPoint::MidFile, true},
                      TKillCase{"MidSmallFilesPlain", TKillPoint::MidSmallFiles, false},
                      TKillCase{"MidSmallFilesEncrypted", TKillPoint::MidSmallFiles, true},
                      TKillCase{"InConfirmPlain", TKillPoint::InConfirm, false},
                      TKillCase{"InConfirmEncrypted", TKillPoint::InConfirm, true}),
    [](const ::testing::TestParamInfo<TKillCase> &info) { return std::string(info.param.Name); });

} // namespace
} // namespace vm
