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
    WriteSmallTree(root, SmallFiles, SmallSize, SmallSize, 7);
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

TBenchGroup &Group() {
  static TBenchGroup group(Scratch() / "storage", BackupID, StorageID);
  return group;
}

TRsyncDaemon &Rsync() {
  static TRsyncDaemon daemon(Scratch().Path, Scratch() / "rsync");
  return daemon;
}

void NetworkFirstRun(benchmark::State &state, const std::string &source, bool isEncrypt) {
  vm::bench::NetworkFirstRun(state, Group(), source, isEncrypt ? Password : "");
}

void RsyncFirstRun(benchmark::State &state, const std::string &source) {
  vm::bench::RsyncFirstRun(state, Rsync(), Scratch() / "rsync", source);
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
