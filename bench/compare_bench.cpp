// Compare of an unchanged tree against its copy, against rsync -a -n over
// the same pair. Size: VAULTMOOR_BENCH_COMPARE_FILES (default 5000; the full
// run uses 100000), VAULTMOOR_BENCH_ITERATIONS (default 3).

#include "BenchSupport.h"

#include "backup/engine/LocalFolderFind.h"

#include <fstream>

namespace {
using namespace vm;
using namespace vm::bench;

// Times a recursive compare of a generated tree with its copy, next to an rsync dry run over the
// same pair. Trees builds both sides once, on first use and before the timed loop. TBenchCompare
// lists the source and destination folders for the compare and creates another of itself for each
// child folder.
const long CompareFiles = EnvNumber("VAULTMOOR_BENCH_COMPARE_FILES", 5000);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);

TScratch &Scratch() {
  static TScratch scratch;
  return scratch;
}

const std::string &Trees() {
  static const std::string root = [] {
    const std::string source = Scratch() / "src";
    for (long i = 0; i < CompareFiles; ++i) {
      // A hundred files per lowest folder and ten of those per upper one: file 1234 becomes
      // d1/e12/f1234.txt.
      const std::string folder =
          source + "/d" + std::to_string(i / 1000) + "/e" + std::to_string(i / 100);
      std::filesystem::create_directories(folder);
      std::ofstream(folder + "/f" + std::to_string(i) + ".txt") << "small file " << i;
    }
    // The -a option keeps modification times, which rsync's default check compares along with
    // sizes. The target does not exist yet, so cp makes it the copy itself instead of putting src
    // inside it.
    std::string command = "cp -a " + Quote(source) + " " + Quote(Scratch() / "des");
    if (std::system(command.c_str()) != 0)
      std::exit(1);
    return Scratch().Path;
  }();
  return root;
}

class TBenchCompare : public TFolderCompareHandler {
public:
  TBenchCompare(std::string SourceRoot, std::string DesRoot)
      : SourceRoot(std::move(SourceRoot)), DesRoot(std::move(DesRoot)) {}

protected:
  // Fills the caller's two hashes directly; the finder is only given pointers to them.
  bool List(const std::string &path, TScanFileHash &files, TScanFolderHash &folders) {
    TLocalFolderFindHandle finder;
    finder.SetFolderPath(path);
    finder.SetScanFile(&files);
    finder.SetScanFolder(&folders);
    return finder.Update();
  }
  bool FindSourceFileInfo() override {
    return List(SourceFolderPath, SourceFileHash, SourceFolderHash);
  }
  bool FindDesFileInfo() override {
    // Swaps the root and keeps the rest: with roots /t/src and /t/des, /t/src/d1/e12 becomes
    // /t/des/d1/e12. The source folder must therefore lie under SourceRoot.
    return List(DesRoot + SourceFolderPath.substr(SourceRoot.size()), DesFileHash, DesFolderHash);
  }
  // The child is given just the roots; its own source folder has to be set before it is updated.
  std::unique_ptr<TFolderCompareHandler> CreaterChildCompareHandler(const std::string &) override {
    return std::make_unique<TBenchCompare>(SourceRoot, DesRoot);
  }

private:
  std::string SourceRoot, DesRoot;
};

void BM_CompareUnchanged(benchmark::State &state) {
  const std::string &root = Trees();
  for (auto _ : state) {
    TScanResultList results;
    TBenchCompare compare(root + "/src", root + "/des");
    compare.SetSourceFolderPath(root + "/src");
    compare.SetResultList(&results);
    compare.Update();
    // An empty result list alone would also fit a compare that visited nothing, so the file count
    // must match too.
    if (!results.empty() || compare.FileCount != CompareFiles)
      state.SkipWithError("the unchanged tree did not compare equal");
  }
  state.SetItemsProcessed(state.iterations() * CompareFiles);
}

void BM_RsyncDryRunReference(benchmark::State &state) {
  const std::string &root = Trees();
  // The trailing slashes make rsync compare the contents of the two folders, not look for a src
  // folder inside des.
  for (auto _ : state)
    Shell("rsync -a -n " + Quote(root + "/src/") + " " + Quote(root + "/des/"), state);
  state.SetItemsProcessed(state.iterations() * CompareFiles);
}

BENCHMARK(BM_RsyncDryRunReference)
    ->Iterations(Iterations)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareUnchanged)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv, {{"BM_CompareUnchanged", "BM_RsyncDryRunReference"}});
}
