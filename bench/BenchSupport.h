#pragma once
// What the engine benchmarks share: sizes from the environment, a scratch
// folder, shell references, and a reporter that prints each measured
// program's time against its reference from the same run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// Collects real times by benchmark name and prints name / reference ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  explicit TRatioReporter(std::vector<std::pair<std::string, std::string>> Pairs)
      : Pairs(std::move(Pairs)) {}
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const auto &run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        Times[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatios() const {
    for (const auto &[ours, reference] : Pairs) {
      auto a = Times.find(ours), b = Times.find(reference);
      if (a == Times.end() || b == Times.end() || b->second <= 0)
        std::printf("ratio %s / %s: not measured\n", ours.c_str(), reference.c_str());
      else
        std::printf("ratio %s / %s: %.3f\n", ours.c_str(), reference.c_str(),
                    a->second / b->second);
    }
  }

private:
  std::vector<std::pair<std::string, std::string>> Pairs;
  std::map<std::string, double> Times;
};

inline int RunWithRatios(int argc, char **argv,
                         std::vector<std::pair<std::string, std::string>> pairs) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter(std::move(pairs));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

} // namespace vm::bench
