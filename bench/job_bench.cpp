// A whole local backup job, from the queue to completion, against rsync -a
// over the same tree: a first run into an empty destination, and a second
// run over an unchanged tree. Size: VAULTMOOR_BENCH_JOB_FILES (default
// 2000; the full run uses 20000), VAULTMOOR_BENCH_ITERATIONS (default 3).

#include "BenchSupport.h"

#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupJob.h"
#include "backup/model/MyBackupDataInfo.h"

#include <fstream>

namespace {
using namespace vm;
using namespace vm::bench;

const long JobFiles = EnvNumber("VAULTMOOR_BENCH_JOB_FILES", 2000);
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
    return root;
  }();
  return source;
}

TMyBackupInfo &Model() {
  static TMyBackupInfo model;
  return model;
}

// One job of the item at Des, run through the handler's queue and worker.
void RunJob(const std::string &Des) {
  TMyBackupInfo::Install(&Model());
  TDesItemAddLocalInfo(Des).Update();
  {
    TBackupItemAddInfo add(Des, Source());
    add.Update();
  }
  TBackupApiReporter reporter;
  TMyBackupHandler handler(reporter);
  auto job = std::make_unique<TLocalBackupPathInfo>();
  job->SetItemInfo(Des, Source());
  handler.AddBackupJob(std::move(job));
  handler.WaitIdle();
}

std::string FreshFolder(const std::string &name) {
  const std::string path = Scratch() / name;
  RemoveAll(path);
  std::filesystem::create_directories(path);
  return path;
}

void BM_JobFirstRun(benchmark::State &state) {
  Source();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string des = FreshFolder("job-first");
    state.ResumeTiming();
    RunJob(des);
  }
  state.SetItemsProcessed(state.iterations() * JobFiles);
}

void BM_RsyncFirstRun(benchmark::State &state) {
  Source();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string des = FreshFolder("rsync-first");
    state.ResumeTiming();
    Shell("rsync -a " + Quote(Source() + "/") + " " + Quote(des + "/"), state);
  }
  state.SetItemsProcessed(state.iterations() * JobFiles);
}

void BM_JobUnchanged(benchmark::State &state) {
  const std::string des = FreshFolder("job-again");
  RunJob(des);
  for (auto _ : state)
    RunJob(des);
  state.SetItemsProcessed(state.iterations() * JobFiles);
}

void BM_RsyncUnchanged(benchmark::State &state) {
  const std::string des = FreshFolder("rsync-again");
  Shell("rsync -a " + Quote(Source() + "/") + " " + Quote(des + "/"), state);
  for (auto _ : state)
    Shell("rsync -a " + Quote(Source() + "/") + " " + Quote(des + "/"), state);
  state.SetItemsProcessed(state.iterations() * JobFiles);
}

BENCHMARK(BM_RsyncFirstRun)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobFirstRun)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RsyncUnchanged)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobUnchanged)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv,
                       {{"BM_JobFirstRun", "BM_RsyncFirstRun"},
                        {"BM_JobUnchanged", "BM_RsyncUnchanged"}});
}
