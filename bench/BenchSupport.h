#pragma once
// What the engine benchmarks share: sizes from the environment, a scratch
// folder, test files, shell references, and a reporter that prints each
// measured program's time against its reference from the same run, with the
// ratio it should stay within.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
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

// Collects real times by benchmark name and prints name / reference ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, so that logs of a run stay readable.
  explicit TRatioReporter(std::vector<TRatio> Pairs)
      : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
        Pairs(std::move(Pairs)) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        Times[run.run_name.function_name] = run.GetAdjustedRealTime();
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
};

inline int RunWithRatios(int argc, char **argv, std::vector<TRatio> pairs) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

} // namespace vm::bench
