#pragma once
// What the engine benchmarks share: sizes from the environment, a scratch
// folder, test files, shell references, and a reporter that prints each
// measured program's time against its reference from the same run, with the
// ratio it should stay within.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vm::bench {

inline long EnvNumber(const char *name, long fallback) {
  const char *text = std::getenv(name);
  if (!text || !*text)
    return fallback;
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return end && *end == '\0' && value > 0 ? value : fallback;
}

inline double MedianOf(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A fresh folder below VAULTMOOR_BENCH_DIR (default: the temporary folder),
// removed at exit.
class TScratch {
public:
  TScratch() {
    const char *base = std::getenv("VAULTMOOR_BENCH_DIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vaultmoor-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    Path = pattern;
  }
  ~TScratch() {
    std::error_code error;
    std::filesystem::remove_all(Path, error);
  }
  std::string operator/(const std::string &name) const { return Path + "/" + name; }
  std::string Path;
};

// Size bytes of a fixed pseudo-random stream (incompressible, like most
// large files).
inline void WriteRandom(const std::string &path, size_t size, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<uint64_t> block(1 << 17);
  std::ofstream out(path, std::ios::binary);
  for (size_t done = 0; done < size;) {
    for (auto &word : block)
      word = random();
    const size_t n = std::min(size - done, block.size() * sizeof(uint64_t));
    out.write(reinterpret_cast<const char *>(block.data()), static_cast<std::streamsize>(n));
    done += n;
  }
}

// Count files of MinSize to MaxSize bytes of a fixed pseudo-random stream
// below root, a thousand to a folder ("d<k>/f<i>.bin").
inline void WriteSmallTree(const std::string &root, long count, size_t MinSize, size_t MaxSize,
                           unsigned seed) {
  std::mt19937_64 random(seed);
  std::string bytes;
  for (long i = 0; i < count; ++i) {
    const std::string folder = root + "/d" + std::to_string(i / 1000);
    if (i % 1000 == 0)
      std::filesystem::create_directories(folder);
    bytes.resize(MinSize + static_cast<size_t>(random() % (MaxSize - MinSize + 1)));
    for (size_t at = 0; at < bytes.size(); at += sizeof(uint64_t)) {
      const uint64_t word = random();
      std::memcpy(bytes.data() + at, &word, std::min(sizeof(word), bytes.size() - at));
    }
    std::ofstream(folder + "/f" + std::to_string(i) + ".bin", std::ios::binary) << bytes;
  }
}

inline std::string Quote(const std::string &text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

inline void Shell(const std::string &command, benchmark::State &state) {
  if (std::system(command.c_str()) != 0)
    state.SkipWithError(("failed: " + command).c_str());
}

inline void RemoveAll(const std::string &path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

// The bytes of the regular files below path.
inline uintmax_t TreeBytes(const std::string &path) {
  uintmax_t bytes = 0;
  std::error_code error;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(path, error))
    if (entry.is_regular_file(error))
      bytes += entry.file_size(error);
  return bytes;
}

// The number of regular files below path.
inline size_t FileCount(const std::string &path) {
  size_t count = 0;
  std::error_code error;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(path, error))
    count += entry.is_regular_file(error) ? 1 : 0;
  return count;
}

// A measured program, its reference, and the ratio it should stay within
// (0: none set).
struct TRatio {
  std::string Ours;
  std::string Reference;
  double Target = 0;
};

// Collects real times by benchmark name and prints name / reference ratios:
// of the median of a benchmark's repetitions where it has several, else of
// its last run.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, so that logs of a run stay readable.
  explicit TRatioReporter(std::vector<TRatio> Pairs)
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
        Pairs(std::move(Pairs)) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &run : runs) {
      if (run.error_occurred)
        continue;
      const std::string &name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        Times[name] = run.GetAdjustedRealTime();
        Medians.insert(name);
      } else if (run.run_type == Run::RT_Iteration && !Medians.count(name)) {
        Times[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const auto &[ours, reference, target] : Pairs) {
      auto a = Times.find(ours), b = Times.find(reference);
      if (a == Times.end() || b == Times.end() || b->second <= 0) {
        std::printf("ratio %s / %s: not measured\n", ours.c_str(), reference.c_str());
        continue;
      }
      const double ratio = a->second / b->second;
      std::printf("ratio %s / %s: %.3f", ours.c_str(), reference.c_str(), ratio);
      if (target > 0)
        std::printf(" (target <= %.2f: %s)", target, ratio <= target ? "met" : "MISSED");
      std::printf("\n");
    }
  }

private:
  std::vector<TRatio> Pairs;
  std::map<std::string, double> Times;
  std::set<std::string> Medians;
};

// One side of an interleaved row: Prepare runs untimed before each timed
// Work, and Finish untimed after it; either of these answers false when
// the work failed.
struct TTimedWork {
  std::string Name;
  std::function<void()> Prepare;
  std::function<bool()> Work;
  std::function<bool()> Finish;
};

// A reference of an interleaved row and the time ratio ours should stay
// within against it (0: none set).
struct TReferenceWork {
  TTimedWork Work;
  double Target = 0;
};

// The lines of every interleaved row measured, printed at the end of the
// program.
inline std::vector<std::string> &RowRatioLines() {
  static std::vector<std::string> lines;
  return lines;
}

// Times our work and its references in the same rounds, one round an
// iteration of the benchmark, with the order turned round every round
// (ours first, then last), so that none of them always finds the page
// cache and the disk's write-back in the state another left. The
// benchmark's time is ours (UseManualTime); each reference's median time
// is the counter "<name>_ms", and the median of the rounds' ratios, ours
// over the reference's, is the counter "ratio_<name>" and a line printed
// at the end against its target. With VAULTMOOR_BENCH_OURS_ONLY=1 the
// references are left out, so that a profile or a system call count of
// the program holds only our work.
inline void TimeInterleaved(benchmark::State &state, const std::string &row, const TTimedWork &ours,
                            std::vector<TReferenceWork> references) {
  if (EnvNumber("VAULTMOOR_BENCH_OURS_ONLY", 0) == 1)
    references.clear();
  auto timeOf = [&state](const TTimedWork &work) {
    if (work.Prepare)
      work.Prepare();
    const auto start = std::chrono::steady_clock::now();
    bool ok = work.Work();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (work.Finish)
      ok = work.Finish() && ok;
    if (!ok)
      state.SkipWithError((work.Name + " failed").c_str());
    return seconds;
  };
  std::vector<double> oursTimes;
  std::vector<std::vector<double>> theirTimes(references.size());
  long round = 0;
  for (auto _ : state) {
    double seconds = 0;
    if (round++ % 2 == 0) {
      seconds = timeOf(ours);
      for (size_t i = 0; i < references.size(); ++i)
        theirTimes[i].push_back(timeOf(references[i].Work));
    } else {
      for (size_t i = references.size(); i-- > 0;)
        theirTimes[i].push_back(timeOf(references[i].Work));
      seconds = timeOf(ours);
    }
    oursTimes.push_back(seconds);
    state.SetIterationTime(seconds);
  }
  if (state.error_occurred())
    return;
  for (size_t i = 0; i < references.size(); ++i) {
    const auto &[work, target] = references[i];
    std::vector<double> ratios;
    for (size_t at = 0; at < oursTimes.size(); ++at)
      if (theirTimes[i][at] > 0)
        ratios.push_back(oursTimes[at] / theirTimes[i][at]);
    const double ratio = MedianOf(ratios);
    state.counters[work.Name + "_ms"] = 1000 * MedianOf(theirTimes[i]);
    state.counters["ratio_" + work.Name] = ratio;
    char line[512];
    int length = std::snprintf(line, sizeof(line), "ratio %s / %s: %.3f (%.0f ms / %.0f ms)",
                               row.c_str(), work.Name.c_str(), ratio, 1000 * MedianOf(oursTimes),
                               1000 * MedianOf(theirTimes[i]));
    if (target > 0 && length > 0 && size_t(length) < sizeof(line))
      std::snprintf(line + length, sizeof(line) - size_t(length), " (target <= %.2f: %s)", target,
                    ratio <= target ? "met" : "MISSED");
    RowRatioLines().push_back(line);
  }
}

inline int RunWithRatios(int argc, char **argv, std::vector<TRatio> pairs) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  for (const auto &line : RowRatioLines())
    std::printf("%s\n", line.c_str());
  benchmark::Shutdown();
  return 0;
}

} // namespace vm::bench
