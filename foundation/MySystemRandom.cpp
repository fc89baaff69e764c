/*
 * Draws whole 64-bit words from the kernel and reduces them to the caller's range without bias.
 */
#include "foundation/MySystemRandom.h"

#include <cerrno>
#include <limits>
#include <stdexcept>
#include <sys/random.h>

namespace vm {

namespace {

uint64_t DrawWord() {
  uint64_t word = 0;
  auto *bytes = reinterpret_cast<unsigned char *>(&word);
  size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from the bytes it has.
  while (got < sizeof word) {
    ssize_t n = ::getrandom(bytes + got, sizeof word - got, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      throw std::runtime_error("the system's random source failed");
    }
    got += static_cast<size_t>(n);
  }
  return word;
}

} // namespace

uint64_t MySystemRandom::getInt(uint64_t Min, uint64_t Max) {
  if (Max <= Min)
    return Min;
  const uint64_t span = Max - Min;
  // Here span + 1 would wrap to 0 and the remainder would divide by zero.
  if (span == std::numeric_limits<uint64_t>::max())
    return DrawWord();
  const uint64_t count = span + 1;
  // 2^64 mod count: words among the last `uneven` are drawn again, so no
  // value is more likely than another.
  const uint64_t uneven = (std::numeric_limits<uint64_t>::max() % count + 1) % count;
  // For count 10, uneven is 6: the last six words are rejected and the accepted ones divide evenly
  // by 10.
  const uint64_t last = std::numeric_limits<uint64_t>::max() - uneven;
  while (true) {
    uint64_t word = DrawWord();
    if (word <= last)
      return Min + word % count;
  }
}

} // namespace vm
