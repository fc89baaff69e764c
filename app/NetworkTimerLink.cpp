/*
 * Passes the node's timer jobs to the program's timer under the same handle type, turning each
 * period into whole seconds on the way.
 */
#include "app/NetworkTimerLink.h"

#include <algorithm>

namespace vm {

void TNetworkTimerLink::SetJob(const std::string &HandleType, std::function<void()> Job) {
  Timer.SetJob(HandleType, std::move(Job));
}

void TNetworkTimerLink::AddTimer(const std::string &HandleType, TDuration Interval) {
  Timer.AddTimer(HandleType, getSecondInterval(Interval));
}

void TNetworkTimerLink::RemoveTimer(const std::string &HandleType) {
  Timer.RemoveTimer(HandleType);
}

int TNetworkTimerLink::getSecondInterval(TDuration Interval) {
  // 1.5 seconds becomes 2, and zero or a negative period becomes 1. The upper bound of 365 days,
  // 31,536,000 seconds, keeps the cast to int in range.
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(Interval).count();
  return static_cast<int>(std::clamp<decltype(seconds)>(seconds, 1, 86400 * 365));
}

} // namespace vm
