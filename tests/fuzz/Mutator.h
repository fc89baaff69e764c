#pragma once
// Bounded random mutation of a seed corpus, the same sequence for the same
// seed number on every machine (std::mt19937's raw numbers only).

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vm::fuzz {

class TMutator {
public:
  // `maxSize` bounds every input made.
  TMutator(std::vector<std::string> corpus, uint32_t seed, size_t maxSize);

  // The next input: first every seed as it is, then seeds in turn changed
  // by one to four mutations: bit flips, bytes set to 0, 0xff or a random
  // value, inserts, deletes, a chunk duplicated, a splice with another
  // seed, an interesting 32-bit value at an offset, a cut.
  std::string Next();

private:
  size_t Below(size_t bound); // 0 when bound is 0
  void MutateOnce(std::string &bytes);

  std::vector<std::string> Corpus;
  std::mt19937 Random;
  size_t MaxSize;
  size_t Made = 0;
};

} // namespace vm::fuzz
