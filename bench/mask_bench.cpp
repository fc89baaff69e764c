// Name masks against long names: the matcher reads a name once, whatever
// the mask, so checking a name of a million characters against a mask of
// thousands costs a small multiple of searching the name for the mask's
// literal part (the reference, std::string_view::find on the same data).

#include "foundation/MyString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string &Name() {
  static const std::string name(1000000, 'a');
  return name;
}

const std::string Literal = std::string(4000, 'a') + "b";
const std::string Mask = "*" + Literal;

void BM_MaskCheck(benchmark::State &State) {
  for (auto _ : State)
    benchmark::DoNotOptimize(vm::MyMatchMask::Check(Name(), Mask));
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Name().size()));
}
BENCHMARK(BM_MaskCheck)->Unit(benchmark::kMillisecond);

void BM_ReferenceFind(benchmark::State &State) {
  for (auto _ : State)
    benchmark::DoNotOptimize(std::string_view(Name()).find(Literal));
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Name().size()));
}
BENCHMARK(BM_ReferenceFind)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
