// Whole local backup jobs, from the queue to completion, against the shell
// over the same trees: many small files into an empty destination (against
// rsync -a and cp -a), the same tree again unchanged (against rsync -a), and
// a few large files (against cp -a). A job syncs its destination's file
// system when it completes, so every reference ends with sync -f. The
// sources are written and synced before anything is timed, and every fresh
// destination is emptied and synced untimed.
//
// Sizes: VAULTMOOR_BENCH_JOB_FILES (small files, default 100000),
// VAULTMOOR_BENCH_BIG_FILES and VAULTMOOR_BENCH_BIG_MB (large files and
// their size, default 10 of 200 MiB), VAULTMOOR_BENCH_ITERATIONS (default 3).

#include "BenchSupport.h"

#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupJob.h"
#include "backup/model/MyBackupDataInfo.h"

#include <fstream>
#include <functional>

namespace {
using namespace vm;
using namespace vm::bench;

const long JobFiles = EnvNumber("VAULTMOOR_BENCH_JOB_FILES", 100000);
const long BigFiles = EnvNumber("VAULTMOOR_BENCH_BIG_FILES", 10);
const long BigMb = EnvNumber("VAULTMOOR_BENCH_BIG_MB", 200);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);

TScratch &Scratch() {
  static TScratch scratch;
  return scratch;
}

const std::string &Source() {
  static const std::string source = [] {
    const std::string root = Scratch() / "src";
    for (long i = 0; i < JobFiles; ++i) {
      const std::string folder =
          root + "/d" + std::to_string(i / 1000) + "/e" + std::to_string(i / 100);
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/f" + std::to_string(i) + ".txt")
          << "small file " << i << std::string(static_cast<size_t>(i % 4096), 'x');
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
    for (long i = 0; i < BigFiles; ++i)
      WriteRandom(root + "/f" + std::to_string(i) + ".bin", size_t(BigMb) << 20, unsigned(i));
    MyFileSyncUtil::SyncFileSystem(root);
    return root;
  }();
  return source;
}

TMyBackupInfo &Model() {
  static TMyBackupInfo model;
  return model;
}

// One job of the item Source at Des, run through the handler's queue and
// worker.
void RunJob(const std::string &Des, const std::string &Source) {
  TMyBackupInfo::Install(&Model());
  TDesItemAddLocalInfo(Des).Update();
  {
    TBackupItemAddInfo add(Des, Source);
    add.Update();
  }
  TBackupApiReporter reporter;
  TMyBackupHandler handler(reporter);
  auto job = std::make_unique<TLocalBackupPathInfo>();
  job->SetItemInfo(Des, Source);
  handler.AddBackupJob(std::move(job));
  handler.WaitIdle();
}

// An empty destination folder, with the removal of the last one flushed.
std::string FreshFolder(const std::string &name) {
  const std::string path = Scratch() / name;
  RemoveAll(path);
  std::filesystem::create_directories(path);
  MyFileSyncUtil::SyncFileSystem(path);
  return path;
}

std::string RsyncTo(const std::string &source, const std::string &des) {
  return "rsync -a " + Quote(source + "/") + " " + Quote(des + "/") + " && sync -f " + Quote(des);
}

std::string CpTo(const std::string &source, const std::string &des) {
  return "cp -a " + Quote(source + "/.") + " " + Quote(des + "/") + " && sync -f " + Quote(des);
}

// A first run: each iteration starts from an empty destination, and the
// last one must hold all of the source.
void FirstRun(benchmark::State &state, const std::string &source, const std::string &name,
              const std::function<void(const std::string &des)> &run) {
  std::string des;
  for (auto _ : state) {
    state.PauseTiming();
    des = FreshFolder(name);
    state.ResumeTiming();
    run(des);
  }
  if (TreeBytes(des) != TreeBytes(source))
    state.SkipWithError(("incomplete copy in " + des).c_str());
}

void BM_RsyncFirstRun(benchmark::State &state) {
  FirstRun(state, Source(), "rsync-first",
           [&](const auto &des) { Shell(RsyncTo(Source(), des), state); });
  state.SetItemsProcessed(state.iterations() * JobFiles);
}
void BM_CpFirstRun(benchmark::State &state) {
  FirstRun(state, Source(), "cp-first",
           [&](const auto &des) { Shell(CpTo(Source(), des), state); });
  state.SetItemsProcessed(state.iterations() * JobFiles);
}
void BM_JobFirstRun(benchmark::State &state) {
  FirstRun(state, Source(), "job-first", [](const auto &des) { RunJob(des, Source()); });
  state.SetItemsProcessed(state.iterations() * JobFiles);
}

void BM_CpBigFiles(benchmark::State &state) {
  FirstRun(state, BigSource(), "cp-big",
           [&](const auto &des) { Shell(CpTo(BigSource(), des), state); });
  state.SetBytesProcessed(state.iterations() * BigFiles * (int64_t(BigMb) << 20));
}
void BM_JobBigFiles(benchmark::State &state) {
  FirstRun(state, BigSource(), "job-big", [](const auto &des) { RunJob(des, BigSource()); });
  state.SetBytesProcessed(state.iterations() * BigFiles * (int64_t(BigMb) << 20));
}

void BM_RsyncUnchanged(benchmark::State &state) {
  const std::string des = FreshFolder("rsync-again");
  Shell(RsyncTo(Source(), des), state);
  for (auto _ : state)
    Shell(RsyncTo(Source(), des), state);
  state.SetItemsProcessed(state.iterations() * JobFiles);
}

void BM_JobUnchanged(benchmark::State &state) {
  const std::string des = FreshFolder("job-again");
  RunJob(des, Source());
  for (auto _ : state)
    RunJob(des, Source());
  state.SetItemsProcessed(state.iterations() * JobFiles);
}

BENCHMARK(BM_RsyncFirstRun)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpFirstRun)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobFirstRun)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RsyncUnchanged)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobUnchanged)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpBigFiles)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobBigFiles)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv,
                       {{"BM_JobFirstRun", "BM_RsyncFirstRun", 1.2},
                        {"BM_JobFirstRun", "BM_CpFirstRun", 1.5},
                        {"BM_JobUnchanged", "BM_RsyncUnchanged", 1.0},
                        {"BM_JobBigFiles", "BM_CpBigFiles", 1.1}});
}
