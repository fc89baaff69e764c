// Whole first runs of network backup jobs from one computer to another's
// storage service over loopback, plain and encrypted, each row against two
// references over the same data in the same rounds, taking turns which goes
// first: rsync -a to an rsync daemon on 127.0.0.1 followed by sync -f of
// its module, and a raw socket pipe into files. The storage side syncs
// each file it receives before the file takes its name (a large file by
// itself, the small files of one package with one sync), and the job ends
// only when the last one has; the socket pipe keeps its files by the same
// rule, and rsync ends with its sync, so no reference stops before its
// data is on the disk. Every run starts from an empty copy (and an empty
// rsync module or target folder).
//
// Rows: many small files of 1 to 16 KiB, and a few large files; the plain
// rows should stay within their targets against rsync (and the large files
// against the socket pipe), the encrypted rows are printed without one.
//
// Sizes: VAULTMOOR_BENCH_NET_FILES (small files, default 20000),
// VAULTMOOR_BENCH_NET_BIG_FILES and VAULTMOOR_BENCH_NET_BIG_MB (large
// files and their size, default 10 of 200 MiB), VAULTMOOR_BENCH_ITERATIONS
// (rounds, default 3). Files go below VAULTMOOR_BENCH_DIR (default /tmp).

#include "NetworkBenchSupport.h"

namespace {
using namespace vm;
using namespace vm::bench;

const long SmallFiles = EnvNumber("VAULTMOOR_BENCH_NET_FILES", 20000);
const long BigFiles = EnvNumber("VAULTMOOR_BENCH_NET_BIG_FILES", 10);
const long BigMb = EnvNumber("VAULTMOOR_BENCH_NET_BIG_MB", 200);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);
constexpr size_t SmallMin = 1024;
constexpr size_t SmallMax = 16384;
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
    WriteSmallTree(root, SmallFiles, SmallMin, SmallMax, 7);
    MyFileSyncUtil::SyncFileSystem(root);
    return root;
  }();
  return source;
}

const std::string &BigSource() {
  static const std::string source = [] {
    const std::string root = Scratch() / "big";
    std::filesystem::create_directories(root);
    for (long i = 0; i < BigFiles; ++i)
      WriteRandom(root + "/f" + std::to_string(i) + ".bin", size_t(BigMb) << 20,
                  11 + unsigned(i));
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

// The job against rsync and the socket pipe; Targets are ours over
// rsync's and over the pipe's time (0: printed only).
void BackupRow(benchmark::State &state, const std::string &row, const std::string &source,
               const std::string &password, double RsyncTarget, double SocketTarget) {
  TimeInterleaved(state, row, NetworkFirstRunWork(Group(), source, password),
                  {{RsyncToDaemonWork(Rsync(), Scratch() / "rsync", source), RsyncTarget},
                   {SocketCopyWork(source, Scratch() / "socket", PackageSyncRule()), SocketTarget}});
}

void BM_BackupPeerSmallFiles(benchmark::State &state) {
  BackupRow(state, "BM_BackupPeerSmallFiles", SmallSource(), "", 1.3, 0);
  state.SetBytesProcessed(state.iterations() * int64_t(TreeBytes(SmallSource())));
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}
void BM_BackupPeerSmallFilesEncrypted(benchmark::State &state) {
  BackupRow(state, "BM_BackupPeerSmallFilesEncrypted", SmallSource(), Password, 0, 0);
  state.SetBytesProcessed(state.iterations() * int64_t(TreeBytes(SmallSource())));
  state.SetItemsProcessed(state.iterations() * SmallFiles);
}
void BM_BackupPeerBigFiles(benchmark::State &state) {
  BackupRow(state, "BM_BackupPeerBigFiles", BigSource(), "", 1.2, 1.0);
  state.SetBytesProcessed(state.iterations() * BigFiles * (int64_t(BigMb) << 20));
}
void BM_BackupPeerBigFilesEncrypted(benchmark::State &state) {
  BackupRow(state, "BM_BackupPeerBigFilesEncrypted", BigSource(), Password, 0, 0);
  state.SetBytesProcessed(state.iterations() * BigFiles * (int64_t(BigMb) << 20));
}

#define NETWORK_BENCH(name)                                                                        \
  BENCHMARK(name)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond)
NETWORK_BENCH(BM_BackupPeerSmallFiles);
NETWORK_BENCH(BM_BackupPeerSmallFilesEncrypted);
NETWORK_BENCH(BM_BackupPeerBigFiles);
NETWORK_BENCH(BM_BackupPeerBigFilesEncrypted);

} // namespace

int main(int argc, char **argv) { return RunWithRatios(argc, argv, {}); }
