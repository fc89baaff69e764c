#pragma once
// The peak memory of one piece of work, measured in a child process: its
// resident peak is reset just before the work and read just after, so what
// the test program already holds does not count.

#include <functional>
#include <string>

namespace vm::fuzz {

// What one preview may add to a storage computer's memory at its peak.
inline constexpr long kOnePreviewPeakKiB = 64 * 1024;

struct TPeakResult {
  bool Ended = false;  // the child ran the work and ended normally
  long GrowthKiB = 0;  // its resident peak during the work over its start
  std::string Errors;  // why it did not end, when it did not
};

TPeakResult MeasurePeakInChild(const std::function<void()> &Work);

} // namespace vm::fuzz
