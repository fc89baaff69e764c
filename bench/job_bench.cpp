// Whole local backup jobs, from the queue to completion, against the shell
// over the same trees: many small files of 1 to 16 KiB into an empty
// destination (against rsync -a and cp -a), the same tree again unchanged
// (against rsync -a), and a few large files (against cp -a). A job syncs its
// destination's file system when it completes, so every reference ends with
// sync -f. The sources are written and synced before anything is timed, and
// every fresh destination is emptied and synced untimed.
//
// BM_SmallFilesAgainstCp runs the job and cp -a + sync by turns, round after
// round in the one benchmark, so both meet the same state of the machine;
// it reports the medians of both, in seconds of wall time and of processor
// time (ours: this process; cp's: its shell, cp and sync), and their ratios.
//
// Sizes: VAULTMOOR_BENCH_JOB_FILES (small files, default 100000),
// VAULTMOOR_BENCH_BIG_FILES and VAULTMOOR_BENCH_BIG_MB (large files and
// their size, default 10 of 200 MiB), VAULTMOOR_BENCH_ITERATIONS (default 3).

#include "BenchSupport.h"

#include "backup/engine/BackupApiReporter.h"
#include "backup/engine/BackupJob.h"
#include "backup/model/MyBackupDataInfo.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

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
    std::mt19937_64 random(7);
    std::string bytes;
    for (long i = 0; i < JobFiles; ++i) {
      const std::string folder =
          root + "/d" + std::to_string(i / 1000) + "/e" + std::to_string(i / 100);
      if (i % 100 == 0)
        std::filesystem::create_directories(folder);
      bytes.resize(1024 + static_cast<size_t>(random() % (16384 - 1024 + 1)));
      for (size_t at = 0; at < bytes.size(); at += sizeof(uint64_t)) {
        const uint64_t word = random();
        std::memcpy(bytes.data() + at, &word, std::min(sizeof(word), bytes.size() - at));
      }
      std::ofstream(folder + "/f" + std::to_string(i) + ".txt", std::ios::binary) << bytes;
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

// Seconds of wall time and of processor time of one run.
struct TRunCost {
  double Wall = 0;
  double Cpu = 0;
};

double Seconds(const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; }

// Processor time so far of this process (Who = RUSAGE_SELF) or of its
// finished children (RUSAGE_CHILDREN).
double CpuSeconds(int Who) {
  rusage usage {};
  ::getrusage(Who, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

TRunCost Measure(int Who, const std::function<void()> &run) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds(Who);
  run();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          CpuSeconds(Who) - cpu};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_SmallFilesAgainstCp(benchmark::State &state) {
  const std::string &source = Source();
  std::vector<double> oursWall, oursCpu, cpWall, cpCpu;
  std::string oursDes, cpDes;
  for (auto _ : state) {
    state.PauseTiming();
    cpDes = FreshFolder("cp-rounds");
    const TRunCost cp =
        Measure(RUSAGE_CHILDREN, [&] { Shell(CpTo(source, cpDes), state); });
    oursDes = FreshFolder("job-rounds");
    state.ResumeTiming();
    const TRunCost ours = Measure(RUSAGE_SELF, [&] { RunJob(oursDes, source); });
    cpWall.push_back(cp.Wall);
    cpCpu.push_back(cp.Cpu);
    oursWall.push_back(ours.Wall);
    oursCpu.push_back(ours.Cpu);
  }
  if (TreeBytes(oursDes) != TreeBytes(source) || TreeBytes(cpDes) != TreeBytes(source))
    state.SkipWithError("incomplete copy");
  state.counters["ours_s"] = Median(oursWall);
  state.counters["cp_s"] = Median(cpWall);
  state.counters["ours_cpu_s"] = Median(oursCpu);
  state.counters["cp_cpu_s"] = Median(cpCpu);
  std::printf("small files, medians of %zu rounds: ours %.2f s (%.2f s cpu), "
              "cp -a + sync %.2f s (%.2f s cpu): ratio %.3f (target <= 1.20), "
              "cpu ratio %.3f (target <= 2.00)\n",
              oursWall.size(), Median(oursWall), Median(oursCpu), Median(cpWall), Median(cpCpu),
              Median(oursWall) / std::max(Median(cpWall), 1e-9),
              Median(oursCpu) / std::max(Median(cpCpu), 1e-9));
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

BENCHMARK(BM_SmallFilesAgainstCp)
    ->Iterations(Iterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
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
