#pragma once
// A clock on which each look costs one second of work: code that looks at
// the clock once per step of its work sees that work take one second a
// step, without a test waiting for it.

#include "foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vm::test {

class TWorkClock final : public TClock {
public:
  uint32_t getTickCount() const override { return static_cast<uint32_t>(Seconds * 1000); }
  TMonotonic getMonotonic() const override {
    return TMonotonic(std::chrono::seconds(Seconds.fetch_add(1)));
  }
  std::chrono::system_clock::time_point getSystemNow() const override { return {}; }

private:
  mutable std::atomic<int64_t> Seconds{0};
};

} // namespace vm::test
