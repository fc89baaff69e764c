#pragma once
// A bound on how often something that other computers cause may happen:
// at most Count times in any window of Window (a sliding window), on an
// injectable clock.

#include "foundation/Clock.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>

namespace vm {

class TRateLimit {
public:
  TRateLimit(const TClock &Clock, size_t Count, std::chrono::milliseconds Window)
      : Clock(Clock), Count(Count), Window(Window) {}
  // True, and counted, while fewer than Count were taken in the window.
  bool Take();

private:
  const TClock &Clock;
  const size_t Count;
  const std::chrono::milliseconds Window;
  std::mutex Lock;
  std::deque<TClock::TMonotonic> Taken;
};

} // namespace vm
