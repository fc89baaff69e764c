// The libFuzzer entry of one target (VAULTMOOR_FUZZ_TARGET names it).
// `--write-corpus DIR` writes the target's seed corpus into DIR and ends.

#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

// libFuzzer calls this once before the first input, so writing the corpus can end the process
// before fuzzing begins.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  constexpr std::string_view option = "--write-corpus";
  for (int i = 1; i < *argc; ++i) {
    const std::string_view arg = (*argv)[i];
    std::string dir;
    // Both `--write-corpus DIR` and `--write-corpus=DIR` are taken. As the last argument without a
    // folder, the option matches neither form and is passed over.
    if (arg == option && i + 1 < *argc) {
      dir = (*argv)[i + 1];
    } else if (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=') {
      dir = std::string(arg.substr(option.size() + 1));
    } else {
      continue;
    }
    const bool written = vm::fuzz::WriteCorpus(dir, vm::fuzz::VAULTMOOR_FUZZ_TARGET::SeedCorpus());
    std::fprintf(stderr, written ? "seed corpus written to %s\n" : "cannot write %s\n",
                 dir.c_str());
    // The exit status lets a calling script tell a written corpus from a failed one.
    std::exit(written ? 0 : 1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  return vm::fuzz::VAULTMOOR_FUZZ_TARGET::FuzzOne(Data, Size);
}
