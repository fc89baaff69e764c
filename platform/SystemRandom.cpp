#include "platform/SystemRandom.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>
#include <system_error>

namespace vm {

namespace {

uint32_t ReadRandomWord() {
  uint32_t word = 0;
  auto *bytes = reinterpret_cast<unsigned char *>(&word);
  size_t filled = 0;
  while (filled < sizeof(word)) {
    ssize_t got = ::getrandom(bytes + filled, sizeof(word) - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<size_t>(got);
  }
  return word;
}

} // namespace

uint32_t MySystemRandom::getBelow(uint32_t Bound) {
  if (Bound == 0)
    throw std::invalid_argument("MySystemRandom::getBelow: the bound is 0");
  // Words at or above the largest multiple of Bound are drawn again, so
  // every result is equally likely.
  const uint32_t limit = UINT32_MAX - UINT32_MAX % Bound;
  while (true) {
    uint32_t word = ReadRandomWord();
    if (word < limit)
      return word % Bound;
  }
}

} // namespace vm
