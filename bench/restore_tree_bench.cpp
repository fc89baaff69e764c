// Cost of filling the restore explorer's trees: entries of one folder (one
// in ten a folder) in hash order, as one listing into the Explorer tree and
// as search portions into the Search tree, against std::sort of the same
// names, at 10,000, 100,000 and 1,000,000 entries, each size's three runs
// one after the other. Each tree starts empty, outside the timed part; the
// sort sorts a fresh copy of the names.
//
// Besides the time, each tree run reports the bytes it held at its peak
// while filling (peak_B/entry) and after (kept_B/entry), counted by this
// program's own operator new plus the large arrays' pages in use (the sum
// of both peaks: at most what was held at once).
//
// Each benchmark runs three times, the runs of all of them in a random
// order (ours and the sort interleaved), and each ratio is of the medians.
//
// Sizes: VAULTMOOR_BENCH_TREE_ENTRIES (one size instead of the three),
// VAULTMOOR_BENCH_TREE_PORTION (search results per portion, default 1000).

#include "bench/BenchSupport.h"
#include "restore/RestoreExplorerTrees.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The bytes this program holds from operator new, now and at the highest
// since the last Reset.
struct THeapCount {
  std::atomic<long> Now{0};
  std::atomic<long> Peak{0};
  void Add(long Bytes) {
    const long now = Now.fetch_add(Bytes, std::memory_order_relaxed) + Bytes;
    if (now > Peak.load(std::memory_order_relaxed))
      Peak.store(now, std::memory_order_relaxed);
  }
  void Reset() { Peak.store(Now.load()); }
};
THeapCount Heap;

void *Allocate(size_t Size) {
  void *block = std::malloc(Size ? Size : 1);
  if (!block)
    throw std::bad_alloc();
  Heap.Add(static_cast<long>(malloc_usable_size(block)));
  return block;
}

void *AllocateAligned(size_t Size, std::align_val_t Alignment) {
  void *block = nullptr;
  if (::posix_memalign(&block, std::max(sizeof(void *), static_cast<size_t>(Alignment)),
                       Size ? Size : 1) != 0)
    throw std::bad_alloc();
  Heap.Add(static_cast<long>(malloc_usable_size(block)));
  return block;
}

void Free(void *Block) {
  if (!Block)
    return;
  Heap.Add(-static_cast<long>(malloc_usable_size(Block)));
  std::free(Block);
}

} // namespace

void *operator new(size_t Size) { return Allocate(Size); }
void *operator new[](size_t Size) { return Allocate(Size); }
void operator delete(void *Block) noexcept { Free(Block); }
void operator delete[](void *Block) noexcept { Free(Block); }
void operator delete(void *Block, size_t) noexcept { Free(Block); }
void operator delete[](void *Block, size_t) noexcept { Free(Block); }
void *operator new(size_t Size, std::align_val_t Alignment) { return AllocateAligned(Size, Alignment); }
void *operator new[](size_t Size, std::align_val_t Alignment) {
  return AllocateAligned(Size, Alignment);
}
void operator delete(void *Block, std::align_val_t) noexcept { Free(Block); }
void operator delete[](void *Block, std::align_val_t) noexcept { Free(Block); }
void operator delete(void *Block, size_t, std::align_val_t) noexcept { Free(Block); }
void operator delete[](void *Block, size_t, std::align_val_t) noexcept { Free(Block); }

namespace {

using namespace vm;

const size_t Portion = static_cast<size_t>(bench::EnvNumber("VAULTMOOR_BENCH_TREE_PORTION", 1000));
const std::string Folder = "C:\\bench\\folder";

// The names in the order a hash set gives them.
std::vector<std::string> HashOrderNames(long Entries) {
  std::unordered_set<std::string> names;
  for (long i = 0; i < Entries; ++i)
    names.insert((i % 10 == 0 ? "Folder " : "report ") + std::to_string(i) +
                 (i % 10 == 0 ? "" : ".txt"));
  return {names.begin(), names.end()};
}

const std::vector<std::string> &Names(long Entries) {
  static std::map<long, std::vector<std::string>> known;
  auto found = known.find(Entries);
  if (found == known.end())
    found = known.emplace(Entries, HashOrderNames(Entries)).first;
  return found->second;
}

bool IsFolderName(const std::string &Name) { return Name.rfind("Folder ", 0) == 0; }

// The peak and kept bytes of one fill, per entry.
struct TMemory {
  long Peak = 0;
  long Kept = 0;
  template <class TFill> void Measure(const TFill &Fill) {
    const long before = Heap.Now.load();
    const auto largeBefore = static_cast<long>(LargeMemory::BytesInUse());
    Heap.Reset();
    LargeMemory::ResetPeak();
    Fill();
    Peak = std::max(Peak, Heap.Peak.load() - before +
                              static_cast<long>(LargeMemory::PeakBytesInUse()) - largeBefore);
    Kept = std::max(Kept, Heap.Now.load() - before +
                              static_cast<long>(LargeMemory::BytesInUse()) - largeBefore);
  }
  void Report(benchmark::State &state, long Entries) const {
    state.counters["peak_B/entry"] = static_cast<double>(Peak) / static_cast<double>(Entries);
    state.counters["kept_B/entry"] = static_cast<double>(Kept) / static_cast<double>(Entries);
  }
};

void ExplorerTreeListing(benchmark::State &state, long Entries) {
  std::vector<TExplorerResultParams> listing;
  for (const auto &name : Names(Entries))
    listing.push_back({Folder + "\\" + name, !IsFolderName(name), 1024, TDateTime(45000.5), 0});
  TMemory memory;
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TRestoreExplorerTree>();
    tree->AddCopyRoot(Folder, 0);
    state.ResumeTiming();
    memory.Measure([&] { tree->AddResults(listing); });
    benchmark::DoNotOptimize(tree->TopNode(0)->ChildCount());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Entries);
  memory.Report(state, Entries);
}

void SearchTreePortions(benchmark::State &state, long Entries) {
  std::vector<std::vector<TSearchResultParams>> portions(1);
  for (const auto &name : Names(Entries)) {
    if (portions.back().size() == Portion)
      portions.emplace_back();
    portions.back().push_back(
        {Folder + "\\" + name, !IsFolderName(name), false, 0, 1024, TDateTime(45000.5)});
  }
  TMemory memory;
  for (auto _ : state) {
    state.PauseTiming();
    auto tree = std::make_unique<TRestoreSearchTree>();
    state.ResumeTiming();
    memory.Measure([&] {
      for (const auto &portion : portions)
        tree->AddResults(portion);
    });
    benchmark::DoNotOptimize(tree->TopCount());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Entries);
  memory.Report(state, Entries);
}

void SortNames(benchmark::State &state, long Entries) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> names = Names(Entries);
    state.ResumeTiming();
    std::sort(names.begin(), names.end());
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * Entries);
}

} // namespace

int main(int argc, char **argv) {
  std::vector<long> sizes = {10000, 100000, 1000000};
  if (const long one = bench::EnvNumber("VAULTMOOR_BENCH_TREE_ENTRIES", 0); one > 0)
    sizes = {one};
  std::vector<bench::TRatio> ratios;
  for (long size : sizes) {
    const std::string suffix = "/" + std::to_string(size);
    const std::string listing = "BM_ExplorerTreeListing" + suffix;
    const std::string search = "BM_SearchTreePortions" + suffix;
    const std::string sort = "BM_SortNames" + suffix;
    benchmark::RegisterBenchmark(listing.c_str(), ExplorerTreeListing, size)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    benchmark::RegisterBenchmark(search.c_str(), SearchTreePortions, size)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    benchmark::RegisterBenchmark(sort.c_str(), SortNames, size)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    ratios.push_back({listing, sort, 2.0});
    ratios.push_back({search, sort, 2.0});
  }
  // The repetitions interleaved unless the caller says otherwise.
  std::vector<char *> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (std::none_of(args.begin(), args.end(), [](const char *arg) {
        return std::string_view(arg).rfind("--benchmark_enable_random_interleaving", 0) == 0;
      }))
    args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  return vm::bench::RunWithRatios(count, args.data(), std::move(ratios));
}
