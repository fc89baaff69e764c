/*
 * Looks the key up under one lock and judges its age by the monotonic clock; outdated keys are
 * purged only once the map is full.
 */
#include "foundation/NoticeLimit.h"

namespace vm {

bool TNoticeLimit::Take(const std::string &Key) {
  std::lock_guard guard(Lock);
  const auto now = Clock.getMonotonic();
  const auto found = Given.find(Key);
  if (found != Given.end()) {
    if (now - found->second < Window)
      return false;
    found->second = now;
    return true;
  }
  if (Given.size() >= MaxKeys)
    std::erase_if(Given, [&](const auto &given) { return now - given.second >= Window; });
  // Every key left is still fresh, so the new one is refused unremembered.
  if (Given.size() >= MaxKeys)
    return false;
  Given.emplace(Key, now);
  return true;
}

} // namespace vm
