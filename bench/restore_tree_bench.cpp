// Cost of filling the restore explorer's trees: 100,000 entries of one
// folder (one in ten a folder) in hash order, as one listing into the
// Explorer tree and as search portions into the Search tree,
// against std::sort of the same names. Each tree starts empty, outside the
// timed part; the sort sorts a fresh copy of the names.
//
// Sizes: VAULTMOOR_BENCH_TREE_ENTRIES (default 100000),
// VAULTMOOR_BENCH_TREE_PORTION (search results per portion, default 1000).

#include "bench/BenchSupport.h"
#include "restore/RestoreExplorerTrees.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace vm;

const long Entries = bench::EnvNumber("VAULTMOOR_BENCH_TREE_ENTRIES", 100000);
const size_t Portion = static_cast<size_t>(bench::EnvNumber("VAULTMOOR_BENCH_TREE_PORTION", 1000));
const std::string Folder = "C:\\bench\\folder";

// The names in the order a hash set gives them.
std::vector<std::string> HashOrderNames() {
  std::unordered_set<std::string> names;
  for (long i = 0; i < Entries; ++i)
    names.insert((i % 10 == 0 ? "Folder " : "report ") + std::to_string(i) +
                 (i % 10 == 0 ? "" : ".txt"));
  return {names.begin(), names.end()};
}

const std::vector<std::string> &Names() {
  static const std::vector<std::string> names = HashOrderNames();
  return names;
}

bool IsFolderName(const std::string &Name) { return Name.rfind("Folder ", 0) == 0; }

void BM_ExplorerTreeListing(benchmark::State &state) {
  std::vector<TExplorerResultParams> listing;
  for (const auto &name : Names())
    listing.push_back({Folder + "\\" + name, !IsFolderName(name), 1024, TDateTime(45000.5), 0});
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TRestoreExplorerTree>();
    tree->AddCopyRoot(Folder, 0);
    state.ResumeTiming();
    tree->AddResults(listing);
    benchmark::DoNotOptimize(tree->TopNode(0)->ChildCount());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_ExplorerTreeListing)->Unit(benchmark::kMillisecond);

void BM_SearchTreePortions(benchmark::State &state) {
  std::vector<std::vector<TSearchResultParams>> portions(1);
  for (const auto &name : Names()) {
    if (portions.back().size() == Portion)
      portions.emplace_back();
    portions.back().push_back(
        {Folder + "\\" + name, !IsFolderName(name), false, 0, 1024, TDateTime(45000.5)});
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TRestoreSearchTree>();
    state.ResumeTiming();
    for (const auto &portion : portions)
      tree->AddResults(portion);
    benchmark::DoNotOptimize(tree->TopCount());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_SearchTreePortions)->Unit(benchmark::kMillisecond);

void BM_SortNames(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> names = Names();
    state.ResumeTiming();
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_SortNames)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return vm::bench::RunWithRatios(argc, argv,
                                  {{"BM_ExplorerTreeListing", "BM_SortNames", 3.0},
                                   {"BM_SearchTreePortions", "BM_SortNames", 3.0}});
}
