#pragma once
// Random values that other computers see (computer IDs, security
// challenges) come from the system's random source, never from a
// generator seeded by the clock: two computers started in the same second
// must not draw the same values.

#include <cstdint>

namespace vm {

class MySystemRandom {
public:
  // A value in [Min, Max], every one equally likely.
  static uint64_t getInt(uint64_t Min, uint64_t Max);
};

} // namespace vm
