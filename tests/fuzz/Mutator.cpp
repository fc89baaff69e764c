/*
 * Makes an endless, repeatable series of inputs from a list of seeds. Next hands out the seeds
 * themselves first, then copies changed by MutateOnce, whose choices all come from the one
 * generator. The order of random draws is therefore part of the result: adding, removing or
 * reordering a draw changes all inputs after it.
 */
#include "tests/fuzz/Mutator.h"

#include <algorithm>
#include <array>

namespace vm::fuzz {

namespace {

// Values that sit on the edges of sizes, counts and offsets.
constexpr std::array<uint32_t, 16> kInteresting = {
    0,          1,          0x7F,       0x80,       0xFF,       0x100,      0x7FFF,     0x8000,
    0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0x00100000, 0x40000000};

} // namespace

TMutator::TMutator(std::vector<std::string> corpus, uint32_t seed, size_t maxSize)
    : Corpus(std::move(corpus)), Random(seed), MaxSize(maxSize) {
  // Next takes the index modulo the corpus size, so there must be at least one seed, if only an
  // empty one.
  if (Corpus.empty()) Corpus.emplace_back();
}

size_t TMutator::Below(size_t bound) {
  // A plain modulo gives the same number everywhere, while the standard distributions may differ
  // between libraries.
  return bound == 0 ? 0 : static_cast<size_t>(Random()) % bound;
}

std::string TMutator::Next() {
  const size_t index = Made++;
  if (index < Corpus.size()) return Corpus[index].substr(0, MaxSize);
  // With two seeds, calls 0 and 1 return them as they are, call 2 changes seed 0 and call 3 seed
  // 1.
  std::string bytes = Corpus[index % Corpus.size()];
  const size_t changes = 1 + Below(4);
  for (size_t i = 0; i < changes; ++i) MutateOnce(bytes);
  // Inserts may pass the bound between changes; only the finished input is cut to it.
  if (bytes.size() > MaxSize) bytes.resize(MaxSize);
  return bytes;
}

void TMutator::MutateOnce(std::string &bytes) {
  const size_t size = bytes.size();
  switch (Below(10)) {
  case 0: // flip a bit
    if (size) bytes[Below(size)] ^= static_cast<char>(1u << Below(8));
    break;
  case 1:
    if (size) bytes[Below(size)] = '\0';
    break;
  case 2:
    if (size) bytes[Below(size)] = '\xFF';
    break;
  case 3:
    if (size) bytes[Below(size)] = static_cast<char>(Random() & 0xFF);
    break;
  case 4: { // insert random bytes
    std::string inserted(1 + Below(16), '\0');
    for (char &c : inserted) c = static_cast<char>(Random() & 0xFF);
    bytes.insert(Below(size + 1), inserted);
    break;
  }
  case 5: // delete a run
    if (size) {
      const size_t at = Below(size);
      // The run stays inside the input: with 10 bytes and at = 7, one to three bytes go.
      bytes.erase(at, 1 + Below(std::min<size_t>(64, size - at)));
    }
    break;
  case 6: // duplicate a chunk somewhere else
    if (size) {
      const size_t from = Below(size);
      const std::string chunk = bytes.substr(from, 1 + Below(std::min<size_t>(256, size - from)));
      bytes.insert(Below(size + 1), chunk);
    }
    break;
  case 7: { // splice: this seed's head, another's tail
    const std::string &other = Corpus[Below(Corpus.size())];
    bytes = bytes.substr(0, Below(size + 1)) + other.substr(Below(other.size() + 1));
    break;
  }
  case 8: // an interesting 32-bit value, either byte order
    if (size >= 4) {
      const uint32_t value = kInteresting[Below(kInteresting.size())];
      // Leaves room for four bytes; at size 4 the only offset is 0.
      const size_t at = Below(size - 3);
      const bool big = Below(2) == 1;
      // 0x00100000 is written as 00 10 00 00 when big, else as 00 00 10 00.
      for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * (big ? 3 - i : i))) & 0xFF);
    }
    break;
  default: // cut
    bytes.resize(Below(size + 1));
    break;
  }
}

} // namespace vm::fuzz
