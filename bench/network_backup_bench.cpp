// Whole first runs of network backup jobs from one computer to another's
// storage service over loopback, plain and encrypted, against rsync -a to
// an rsync daemon on 127.0.0.1 over the same data in the same run: many
// small files (printed only), and one large file, whose job should stay
// within 1.2 times rsync's time. Every iteration starts from an empty
// storage folder (and an empty rsync module), and neither side syncs its
// file system at the end, so both stop once the data is written.
//
// Sizes: VAULTMOOR_BENCH_NET_FILES (small files of 4 KiB, default 20000),
// VAULTMOOR_BENCH_NET_BIG_MB (the large file, default 2048),
// VAULTMOOR_BENCH_ITERATIONS (default 3). Files go below
// VAULTMOOR_BENCH_DIR (default /tmp).

#include "NetworkBenchSupport.h"

#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupJob.h"
#include "backup/engine/CopyFileHandle.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupEventInfo.h"

#include <cstring>

namespace {
using namespace vm;
using namespace vm::bench;

const long SmallFiles = EnvNumber("VAULTMOOR_BENCH_NET_FILES", 20000);
const long BigMb = EnvNumber("VAULTMOOR_BENCH_NET_BIG_MB", 2048);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);
constexpr size_t SmallSize = 4096;
const std::string BackupID = "BACKUP01";
const std::string StorageID = "STORAGE1";
const std::string Password = "bench password";

TScratch &Scratch() {
  static TScratch scratch;
  return scratch;
}

const std::string &SmallSource() {
  static const std::string source = [] {
    const std::string root = Scratch() / "small";
    std::mt19937_64 random(7);
    std::string bytes(SmallSize, '\0');
    for (long i = 0; i < SmallFiles; ++i) {
      const std::string folder = root + "/d" + std::to_string(i / 1000);
      if (i % 1000 == 0)
        std::filesystem::create_directories(folder);
      for (size_t at = 0; at < SmallSize; at += sizeof(uint64_t)) {
        const uint64_t word = random();
        std::memcpy(bytes.data() + at, &word, sizeof(word));
      }
      std::ofstream(folder + "/f" + std::to_string(i) + ".bin", std::ios::binary) << bytes;
    }
    MyFileSyncUtil::SyncFileSystem(root);
    return root;
  }();
  return source;
}

const std::string &BigSource() {
  static const std::string source = [] {
    const std::string root = Scratch() / "big";
    std::filesystem::create_directories(root);
    WriteRandom(root + "/large.bin", size_t(BigMb) << 20, 11);
    MyFileSyncUtil::SyncFileSystem(root);
    return root;
  }();
  return source;
}

// The backup model as the backup computer's network reads it.
class TBenchPcReader final : public TNetPcInfoReader {
public:
  std::string ReadName(const std::string &PcID) override { return PcID; }
  bool ReadIsLanPc(const std::string &) override { return true; }
  bool ReadIsIos(const std::string &) override { return false; }
  bool ReadIsMac(const std::string &) override { return false; }
  std::string ReadMyPcID() override { return BackupID; }
  bool ReadIsOnline(const std::string &) override { return true; }
};

// Reports as the program does and counts what went wrong.
class TCountingReporter final : public TBackupApiReporter {
public:
  void JobError(const std::string &DesItemID, const std::string &Path,
                const std::string &Message) override {
    TBackupApiReporter::JobError(DesItemID, Path, Message);
    ++Errors;
  }
  void ReadFileError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::ReadFileError(Params);
    ++Errors;
  }
  void WriteFileError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::WriteFileError(Params);
    ++Errors;
  }
  void SendFileError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::SendFileError(Params);
    ++Errors;
  }
  void LostConnectError(const TBackupErrorAddParams &Params) override {
    TBackupApiReporter::LostConnectError(Params);
    ++Errors;
  }
  void SetNetworkBackupCompleted(const std::string &DesItemID, const std::string &Path) override {
    TBackupApiReporter::SetNetworkBackupCompleted(DesItemID, Path);
    IsCompleted = true;
  }
  std::atomic<int> Errors{0};
  std::atomic<bool> IsCompleted{false};
};

struct TGroup {
  TGroup() { TNetPcInfoReader::Install(&PcReader); }
  ~TGroup() { TNetPcInfoReader::Install(nullptr); }
  std::string Store = Scratch() / "storage";
  TStorageComputer Storage{Store, BackupID};
  TBackupComputer Backup{BackupID, StorageID, Storage.Port()};
  std::string DesItemID = NetworkDesItemUtil::getDesItemID(StorageID, Store);
  TBenchPcReader PcReader;
};

TGroup &Group() {
  static TGroup group;
  return group;
}

TRsyncDaemon &Rsync() {
  static TRsyncDaemon daemon(Scratch().Path, Scratch() / "rsync");
  return daemon;
}

// An empty folder, with the removal of what it held flushed.
void EmptyFolder(const std::string &path) {
  RemoveAll(path);
  std::filesystem::create_directories(path);
  MyFileSyncUtil::SyncFileSystem(path);
}

// A first run of the item Source to the storage computer: a new backup
// model with that one item, a new connection handler and a new backup
// handler, set up untimed; the job from its queueing to its end is
// timed. The last run must have stored every file.
void NetworkFirstRun(benchmark::State &state, const std::string &source, bool isEncrypt) {
  TGroup &group = Group();
  const std::string ownerFolder = group.Store + "/" + BackupID;
  for (auto _ : state) {
    state.PauseTiming();
    RemoveAll(ownerFolder);
    MyFileSyncUtil::SyncFileSystem(group.Store);
    TMyBackupInfo model;
    TMyBackupInfo::Install(&model);
    TDesItemAddNetworkInfo(group.DesItemID).Update();
    {
      TBackupItemAddInfo add(group.DesItemID, source);
      add.SetEncryptInfo(isEncrypt, isEncrypt ? Password : std::string(), "");
      add.Update();
    }
    auto connect = group.Backup.NewConnectHandler();
    TCountingReporter reporter;
    auto handler = std::make_unique<TMyBackupHandler>(reporter);
    handler->SetConnectLookup([&] { return connect.get(); });
    auto job = std::make_unique<TNetworkBackupPathInfo>();
    job->SetItemInfo(group.DesItemID, source);
    state.ResumeTiming();

    handler->AddBackupJob(std::move(job));
    handler->WaitIdle();

    state.PauseTiming();
    handler.reset();
    connect->StopRun();
    connect.reset();
    TMyBackupInfo::Install(nullptr);
    if (reporter.Errors > 0 || !reporter.IsCompleted || group.Backup.IsNotReached ||
        group.Storage.Setup.Outlets.IsBackConnAsked)
      state.SkipWithError("the job reported an error or did not complete");
    state.ResumeTiming();
  }
  // Enciphered copies are at least as large as their sources.
  if (FileCount(ownerFolder) != FileCount(source) || TreeBytes(ownerFolder) < TreeBytes(source))
    state.SkipWithError(("incomplete copy in " + ownerFolder).c_str());
}

void RsyncFirstRun(benchmark::State &state, const std::string &source) {
  const std::string module = Scratch() / "rsync";
  const std::string command = "rsync -a " + Quote(source + "/") + " " + Quote(Rsync().Url());
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(module);
    state.ResumeTiming();
    Shell(command, state);
  }
  if (FileCount(module) != FileCount(source) || TreeBytes(module) != TreeBytes(source))
    state.SkipWithError(("incomplete copy in " + module).c_str());
}

int64_t SmallBytes() { return SmallFiles * int64_t(SmallSize); }
int64_t BigBytes() { return int64_t(BigMb) << 20; }

void BM_RsyncSmallFiles(benchmark::State &state) {
  RsyncFirstRun(state, SmallSource());
  state.SetBytesProcessed(state.iterations() * SmallBytes());
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}
void BM_JobSmallFiles(benchmark::State &state) {
  NetworkFirstRun(state, SmallSource(), false);
  state.SetBytesProcessed(state.iterations() * SmallBytes());
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}
void BM_JobSmallFilesEncrypted(benchmark::State &state) {
  NetworkFirstRun(state, SmallSource(), true);
  state.SetBytesProcessed(state.iterations() * SmallBytes());
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}
void BM_RsyncBigFile(benchmark::State &state) {
  RsyncFirstRun(state, BigSource());
  state.SetBytesProcessed(state.iterations() * BigBytes());
}
void BM_JobBigFile(benchmark::State &state) {
  NetworkFirstRun(state, BigSource(), false);
  state.SetBytesProcessed(state.iterations() * BigBytes());
}
void BM_JobBigFileEncrypted(benchmark::State &state) {
  NetworkFirstRun(state, BigSource(), true);
  state.SetBytesProcessed(state.iterations() * BigBytes());
}

#define NETWORK_BENCH(name)                                                                        \
  BENCHMARK(name)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond)
NETWORK_BENCH(BM_RsyncSmallFiles);
NETWORK_BENCH(BM_JobSmallFiles);
NETWORK_BENCH(BM_JobSmallFilesEncrypted);
NETWORK_BENCH(BM_RsyncBigFile);
NETWORK_BENCH(BM_JobBigFile);
NETWORK_BENCH(BM_JobBigFileEncrypted);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv,
                       {{"BM_JobSmallFiles", "BM_RsyncSmallFiles", 0},
                        {"BM_JobSmallFilesEncrypted", "BM_RsyncSmallFiles", 0},
                        {"BM_JobBigFile", "BM_RsyncBigFile", 1.2},
                        {"BM_JobBigFileEncrypted", "BM_RsyncBigFile", 1.2}});
}
