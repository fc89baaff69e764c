/*
 * Admits a call only while fewer than Count admitted times in Taken are younger than Window.
 */
#include "network/RateLimit.h"

namespace vm {

bool TRateLimit::Take() {
  std::lock_guard guard(Lock);
  const auto now = Clock.getMonotonic();
  while (!Taken.empty() && now - Taken.front() >= Window)
    Taken.pop_front();
  // A refused call is not recorded, so repeated refusals do not prolong the wait.
  if (Taken.size() >= Count)
    return false;
  Taken.push_back(now);
  return true;
}

} // namespace vm
