#pragma once
// Random numbers from the kernel's random source (getrandom), for values
// that other computers see and must not be able to guess from the clock.

#include <cstdint>

namespace vm {

class MySystemRandom {
public:
  // A uniformly drawn number in [0, Bound); Bound must be at least 1.
  // Throws std::system_error when the kernel gives no random bytes.
  static uint32_t getBelow(uint32_t Bound);
};

} // namespace vm
