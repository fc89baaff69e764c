// Packages of small files against zip and unzip over the same tree in the
// same run, each within 1.5 times the reference's time:
// - packing: a walk of the tree whose files go into packages as a folder
//   backup packs them, each full package written to a file, against
//   zip -0 -r -q of the tree into one archive;
// - unpacking: those packages unpacked into an empty local destination as
//   a local job applies them (the copy's folders first, each entry written
//   beside its place and finished after the job's sync), against unzip -q
//   of the archive followed by sync -f.
// And, marked below, a whole first network run of small files against
// rsync -a to an rsync daemon on loopback, within 2 times its time.
//
// Sizes: VAULTMOOR_BENCH_PACK_FILES (files of 1 to 8 KiB, default 100000),
// VAULTMOOR_BENCH_NET_FILES (files of 4 KiB for the network run, default
// 20000), VAULTMOOR_BENCH_ITERATIONS (default 3). Files go below
// VAULTMOOR_BENCH_DIR (default /tmp).

#include "NetworkBenchSupport.h"

#include "backup/engine/BackupPackage.h"
#include "backup/engine/BackupResult.h"
#include "backup/engine/LocalBackupCopy.h"
#include "platform/RootedFolder.h"

namespace {
using namespace vm;
using namespace vm::bench;

const long PackFiles = EnvNumber("VAULTMOOR_BENCH_PACK_FILES", 100000);
const long NetFiles = EnvNumber("VAULTMOOR_BENCH_NET_FILES", 20000);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);
constexpr size_t NetFileSize = 4096;

TScratch &Scratch() {
  static TScratch scratch;
  return scratch;
}

const std::string &PackSource() {
  static const std::string source = [] {
    const std::string root = Scratch() / "src";
    WriteSmallTree(root, PackFiles, 1024, 8192, 5);
    MyFileSyncUtil::SyncFileSystem(root);
    return root;
  }();
  return source;
}

// Reads a whole file; empty when it cannot be read.
std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The packages of a walk of Source written to Folder as p<n>.zip; their
// paths. False in IsFailed when a file was not packed.
std::vector<std::string> PackTree(const std::string &Source, const std::string &Folder,
                                  bool &IsFailed) {
  TBackupParamsData params;
  params.SourcePath = Source;
  TBackupPackageHandler packer;
  packer.SetParams(params);
  std::vector<std::string> packages;
  auto write = [&](std::unique_ptr<TScanResultInfo> result) {
    const auto &package = dynamic_cast<const TScanResultAddZipInfo &>(*result);
    packages.push_back(Folder + "/p" + std::to_string(packages.size()) + ".zip");
    std::ofstream(packages.back(), std::ios::binary) << package.ZipStream;
  };
  std::error_code error;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(Source, error)) {
    if (!entry.is_regular_file(error))
      continue;
    TScanResultAddFileInfo file(entry.path().string(),
                                static_cast<int64_t>(entry.file_size(error)), TDateTime());
    auto package = packer.AddZipFile(&file);
    IsFailed = IsFailed || !packer.ReadIsPacked();
    if (package)
      write(std::move(package));
  }
  if (auto last = packer.getLastSendFile())
    write(std::move(last));
  return packages;
}

// The packages of the tree, made once.
const std::vector<std::string> &Packages() {
  static const std::vector<std::string> packages = [] {
    const std::string folder = Scratch() / "packages";
    std::filesystem::create_directories(folder);
    bool isFailed = false;
    auto paths = PackTree(PackSource(), folder, isFailed);
    if (isFailed) {
      std::fprintf(stderr, "a file was not packed\n");
      std::exit(1);
    }
    MyFileSyncUtil::SyncFileSystem(folder);
    return paths;
  }();
  return packages;
}

// The archive of the tree made by zip, once.
const std::string &Archive() {
  static const std::string archive = [] {
    const std::string path = Scratch() / "tree.zip";
    if (std::system(("cd " + Quote(PackSource()) + " && zip -0 -r -q " + Quote(path) + " .")
                        .c_str()) != 0) {
      std::fprintf(stderr, "zip failed\n");
      std::exit(1);
    }
    MyFileSyncUtil::SyncFileSystem(path);
    return path;
  }();
  return archive;
}

int64_t PackBytes() { return static_cast<int64_t>(TreeBytes(PackSource())); }

void BM_ZipPack(benchmark::State &state) {
  const std::string archive = Scratch() / "zip-pack.zip";
  const std::string command =
      "cd " + Quote(PackSource()) + " && zip -0 -r -q " + Quote(archive) + " .";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveAll(archive);
    MyFileSyncUtil::SyncFileSystem(Scratch().Path);
    state.ResumeTiming();
    Shell(command, state);
  }
  state.SetBytesProcessed(state.iterations() * PackBytes());
  state.SetItemsProcessed(state.iterations() * PackFiles);
}

void BM_PackTree(benchmark::State &state) {
  const std::string folder = Scratch() / "pack";
  bool isFailed = false;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(folder);
    state.ResumeTiming();
    PackTree(PackSource(), folder, isFailed);
  }
  if (isFailed || TreeBytes(folder) < TreeBytes(PackSource()))
    state.SkipWithError("a file was not packed");
  state.SetBytesProcessed(state.iterations() * PackBytes());
  state.SetItemsProcessed(state.iterations() * PackFiles);
}

void BM_Unzip(benchmark::State &state) {
  const std::string des = Scratch() / "unzip";
  const std::string command =
      "unzip -q " + Quote(Archive()) + " -d " + Quote(des) + " && sync -f " + Quote(des);
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(des);
    state.ResumeTiming();
    Shell(command, state);
  }
  if (FileCount(des) != static_cast<size_t>(PackFiles) || TreeBytes(des) != TreeBytes(PackSource()))
    state.SkipWithError(("incomplete copy in " + des).c_str());
  state.SetBytesProcessed(state.iterations() * PackBytes());
  state.SetItemsProcessed(state.iterations() * PackFiles);
}

// The packages applied to the local destination Des as a job of the item
// does: the copy's folders, each package, then the last sync.
void UnpackTree(const std::string &Des, TCountingReporter &Reporter) {
  const std::string source = PackSource();
  TBackupParamsData params;
  params.DesItemID = Des;
  params.SourcePath = source;
  params.Reporter = &Reporter;
  TBackupJobProgress progress(Reporter, Des, source);
  params.Progress = &progress;
  TRootedFolder root(Des);
  params.DesRoot = &root;
  TLocalCopyFinisher finisher(params);
  params.CopyFinisher = &finisher;
  auto apply = [&](TScanResultInfo &result) {
    TLocalBackupResultHandle handle;
    handle.SetParams(params);
    handle.SetScanResultInfo(&result);
    if (!handle.Update())
      ++Reporter.Errors;
  };
  for (long folder = 0; folder * 1000 < PackFiles; ++folder) {
    TScanResultAddFolderInfo add(source + "/d" + std::to_string(folder));
    apply(add);
  }
  for (const auto &path : Packages()) {
    TScanResultAddZipInfo package(source);
    package.SetZipStream(ReadWhole(path));
    apply(package);
  }
  if (!finisher.Flush())
    ++Reporter.Errors;
  progress.Flush();
}

void BM_UnpackTree(benchmark::State &state) {
  const std::string des = Scratch() / "unpack";
  const std::string copy = MyFilePath::getLocalBackupPath(des, PackSource());
  Packages();
  TMyBackupInfo model;
  TMyBackupInfo::Install(&model);
  TDesItemAddLocalInfo(des).Update();
  TBackupItemAddInfo(des, PackSource()).Update();
  TCountingReporter reporter;
  for (auto _ : state) {
    state.PauseTiming();
    EmptyFolder(des);
    // The job makes the item's copy folder before it applies anything.
    std::filesystem::create_directories(copy);
    state.ResumeTiming();
    UnpackTree(des, reporter);
  }
  TMyBackupInfo::Install(nullptr);
  if (reporter.Errors > 0 || FileCount(copy) != static_cast<size_t>(PackFiles) ||
      TreeBytes(copy) != TreeBytes(PackSource()))
    state.SkipWithError(("errors or an incomplete copy in " + copy).c_str());
  state.SetBytesProcessed(state.iterations() * PackBytes());
  state.SetItemsProcessed(state.iterations() * PackFiles);
}

// ---- The whole first network run ------------------------------------------
// A first run of an item of small files to a storage computer over
// loopback, which sends them in packages, against rsync -a to an rsync
// daemon on loopback. Until storage computers take packages, the job sends
// each file on its own.

const std::string &NetSource() {
  static const std::string source = [] {
    const std::string root = Scratch() / "net";
    WriteSmallTree(root, NetFiles, NetFileSize, NetFileSize, 9);
    MyFileSyncUtil::SyncFileSystem(root);
    return root;
  }();
  return source;
}

void BM_RsyncNetworkFirstRun(benchmark::State &state) {
  static TRsyncDaemon daemon(Scratch().Path, Scratch() / "rsync");
  RsyncFirstRun(state, daemon, Scratch() / "rsync", NetSource());
  state.SetItemsProcessed(state.iterations() * NetFiles);
}

void BM_NetworkFirstRun(benchmark::State &state) {
  static TBenchGroup group(Scratch() / "storage", "BACKUP01", "STORAGE1");
  NetworkFirstRun(state, group, NetSource(), "");
  state.SetItemsProcessed(state.iterations() * NetFiles);
}

#define PACKAGE_BENCH(name)                                                                        \
  BENCHMARK(name)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond)
PACKAGE_BENCH(BM_ZipPack);
PACKAGE_BENCH(BM_PackTree);
PACKAGE_BENCH(BM_Unzip);
PACKAGE_BENCH(BM_UnpackTree);
PACKAGE_BENCH(BM_RsyncNetworkFirstRun);
PACKAGE_BENCH(BM_NetworkFirstRun);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv,
                       {{"BM_PackTree", "BM_ZipPack", 1.5},
                        {"BM_UnpackTree", "BM_Unzip", 1.5},
                        {"BM_NetworkFirstRun", "BM_RsyncNetworkFirstRun", 2.0}});
}
