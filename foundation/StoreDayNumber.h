#pragma once
// Day numbers as the stores and file times hold them: days since
// 1899-12-30 with the time of day as the fraction. File times are UTC; the
// "current time" that readers fall back to is local time.

#include "foundation/Clock.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace vm::daynumber {

// 1970-01-01 as a day number.
inline constexpr double UnixEpochDay = 25569.0;
inline constexpr double SecondsPerDay = 86400.0;

inline double FromUnixSeconds(int64_t seconds) {
  return UnixEpochDay + static_cast<double>(seconds) / SecondsPerDay;
}

// Whole seconds, rounded, so that a time read back in whole seconds and
// written again lands on the same second.
inline int64_t ToUnixSeconds(double day) {
  return static_cast<int64_t>(std::llround((day - UnixEpochDay) * SecondsPerDay));
}

// The wall-clock time of the clock in the machine's local time zone.
inline double LocalNow(const TClock &clock = TClock::System()) {
  auto now = clock.getSystemNow();
  auto since = now.time_since_epoch();
  auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  ::localtime_r(&whole, &local);
  double fraction =
      std::chrono::duration<double>(since - seconds).count() / SecondsPerDay;
  return FromUnixSeconds(static_cast<int64_t>(whole) + local.tm_gmtoff) + fraction;
}

} // namespace vm::daynumber
