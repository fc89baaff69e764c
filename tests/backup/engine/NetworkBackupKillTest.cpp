// A network backup whose storage computer is killed with SIGKILL in the
// middle of a large upload, then run again against a new storage process on
// the same storage folder. While the upload is cut, the copy under its own
// name is what it was before (none for a new file, the old version for a
// changed one); the second run sends only what was not stored (from the
// last whole piece of the unfinished copy), the stored copy is then the
// source byte for byte, and the partial copy never became an edition. The
// storage computer runs in a child process (this test program running its
// disabled child test), which reports its port on standard error.

#include "backup/engine/RecycleHandle.h"
#include "backup/engine/TransferBatch.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"

#include "tests/backup/engine/NetworkJobTestSupport.h"
#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <optional>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t FileSize = 50 * MiB;
// The storage process writes each batch (8 MiB, 16 % of this file) piece
// by piece as soon as the whole batch has arrived. The first run is held to
// FirstRunLimit MB/s, so a batch arrives every 0.4 s: killed as soon as the
// copy has passed 40 %, the storage process dies within or just after the
// batch it was writing (40 to 48 % stored) however busy the machine is,
// and the run after it, unlimited, has 52 to 60 % left to send.
constexpr int64_t KillAt = FileSize * 4 / 10;
constexpr int32_t FirstRunLimit = 20;
constexpr int32_t LimitInMB = 1;
constexpr const char *PortLine = "storage port ";

std::string EnvText(const char *name) {
  const char *text = std::getenv(name);
  return text ? text : "";
}

int64_t SizeOf(const std::string &path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<int64_t>(size);
}

// A storage computer in a child process, serving a storage folder with the
// backing-up computer online at 127.0.0.1.
class TStorageProcess {
public:
  explicit TStorageProcess(const std::string &store)
      : Child(SelfPath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=NetworkBackupKillChild.DISABLED_ServesAStorageFolder"},
              {{"VM_STORAGE_FOLDER", store}}) {}

  // The port it listens on; 0 when it never said.
  uint16_t Port() {
    if (!Child.WaitForLine(PortLine, 60s))
      return 0;
    for (const auto &line : Child.Lines()) {
      const auto at = line.find(PortLine);
      if (at == std::string::npos)
        continue;
      const char *first = line.data() + at + std::strlen(PortLine);
      uint16_t port = 0;
      std::from_chars(first, line.data() + line.size(), port);
      return port;
    }
    return 0;
  }
  void Kill() { Child.Signal(SIGKILL); }
  // Asks it to stop; its exit code.
  std::optional<int> Stop() {
    Child.Signal(SIGTERM);
    return Child.WaitExit(30s);
  }
  std::optional<int> WaitExit() { return Child.WaitExit(30s); }

private:
  TChildProcess Child;
};

struct TKillCase {
  const char *Name;
  std::string Password;
  // The file was stored before and changed since; kept editions are off,
  // so nothing but the upload's own rename replaces the old copy.
  bool IsChanged = false;
};
void PrintTo(const TKillCase &c, std::ostream *out) { *out << c.Name; }

class NetworkBackupKill : public TNetworkJobTest,
                          public ::testing::WithParamInterface<TKillCase> {};

TEST_P(NetworkBackupKill, TheRunAfterAKilledStorageProcessSendsOnlyTheRest) {
  const std::string password = GetParam().Password;
  const bool isChanged = GetParam().IsChanged;
  const std::string file = Source + "/big.bin";
  const std::string data = RandomBytes(FileSize, 23);
  SetStore(Temp / "storage");
  std::filesystem::create_directories(Store);
  auto setup = Item(password);
  setup.IsKeepDeleted = !isChanged;
  setup.KeepCount = 3;
  AddItem(setup);
  const std::string stored = StoredPath(file, password);
  const std::string part = MyPartCopyUtil::getPartPath(stored);
  std::string old;
  if (isChanged) {
    // An older version of another size is stored first.
    old = RandomBytes(FileSize - 3 * MiB, 5);
    PutFile(file, old, 1500000000);
    TStorageProcess before(Store);
    const uint16_t port = before.Port();
    ASSERT_NE(port, 0) << "the storage process did not start";
    StorageOnline(port);
    Run();
    ASSERT_TRUE(Stored(file, password) == old);
    ASSERT_EQ(before.Stop(), 0);
    StorageOffline();
    Reporter.Clear();
  }
  PutFile(file, data, 1600000000);
  const std::string storedBefore = isChanged ? GetFile(stored) : std::string();

  // The first storage process dies once the copy has passed KillAt.
  int64_t killedAt = 0;
  {
    TStorageProcess first(Store);
    const uint16_t port = first.Port();
    ASSERT_NE(port, 0) << "the storage process did not start";
    StorageOnline(port);
    BackupSpeedApi::SetLimit(true, LimitInMB, FirstRunLimit);
    auto job = std::async(std::launch::async, [this] { Run(); });
    const bool isPassed = Eventually([&] { return SizeOf(part) >= KillAt; }, 60s);
    first.Kill();
    job.get();
    ASSERT_TRUE(isPassed) << "the copy never passed " << KillAt << " bytes";
    ASSERT_EQ(first.WaitExit(), 128 + SIGKILL);
    killedAt = SizeOf(part);
  }
  ASSERT_GE(killedAt, KillAt);
  ASSERT_LT(killedAt, FileSize);
  // Under its own name the copy is still the one before the upload.
  if (isChanged)
    EXPECT_TRUE(GetFile(stored) == storedBefore) << "the old copy changed while the upload was cut";
  else
    EXPECT_FALSE(IsFile(stored)) << "a copy took its name before it was whole";
  EXPECT_EQ(Reporter.Count("Mark " + file), 1);
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  ASSERT_EQ(BackupItemInfoReadUtil::ReadContinuesList(DesItemID, Source).size(), 1u);

  // The storage computer comes back on another port; the item runs again.
  StorageOffline();
  TStorageProcess second(Store);
  const uint16_t port = second.Port();
  ASSERT_NE(port, 0) << "the second storage process did not start";
  StorageOnline(port);
  BackupSpeedApi::SetLimit(false, LimitInMB, FirstRunLimit);
  Reporter.Clear();
  const int64_t uploadBefore = Handler->ReadSpeedMeter().ReadUpload();
  EXPECT_GE(uploadBefore, killedAt) << "the first run sent what was stored";
  Run();
  const int64_t sent = Handler->ReadSpeedMeter().ReadUpload() - uploadBefore;

  EXPECT_EQ(sent, FileSize - (killedAt - killedAt % TransferSize::PieceSize))
      << "the upload goes on from the last whole piece stored";
  EXPECT_GE(sent, FileSize / 2) << "killed with " << killedAt << " bytes stored";
  EXPECT_LE(sent, FileSize * 7 / 10) << "killed with " << killedAt << " bytes stored";
  EXPECT_EQ(Reporter.Count("Unmark " + file), 1);
  EXPECT_EQ(Reporter.Count("Mark "), 0);
  EXPECT_TRUE(BackupItemInfoReadUtil::ReadContinuesList(DesItemID, Source).empty());
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  EXPECT_TRUE(Stored(file, password) == data) << "the stored copy differs from the source";
  if (!password.empty()) {
    EXPECT_NE(GetFile(stored).substr(0, 4096), data.substr(0, 4096)) << "stored enciphered";
  }
  EXPECT_FALSE(IsFile(EditionPath(file, password, 1))) << "the partial copy is no edition";
  EXPECT_FALSE(IsFile(part));
  EXPECT_EQ(ListFiles(Store + "/" + OwnerID).size(), 1u);
  EXPECT_EQ(second.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cipher, NetworkBackupKill,
                         ::testing::Values(TKillCase{"Plain", ""},
                                           TKillCase{"Enciphered", "kill pass"},
                                           TKillCase{"ChangedWithoutEditions", "", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// The child: a storage service on VM_STORAGE_FOLDER that reports its port
// and serves until SIGTERM (or the end of its parent, or two minutes).
TEST(NetworkBackupKillChild, DISABLED_ServesAStorageFolder) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  // Every thread of the service inherits the mask: SIGTERM waits for the
  // wait below.
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &stop, nullptr), 0);
  TCloudService service(JobTimings(), EnvText("VM_STORAGE_FOLDER"));
  std::fprintf(stderr, "%s%u\n", PortLine, static_cast<unsigned>(service.Listener.getLanPort()));
  std::fflush(stderr);
  const timespec bound{120, 0};
  EXPECT_EQ(::sigtimedwait(&stop, nullptr, &bound), SIGTERM) << "never asked to stop";
}

} // namespace
} // namespace vm
