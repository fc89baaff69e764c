#pragma once
// Whether a notice about something (an address, say) is to be given: once
// per key and window, so that whoever repeats what is refused fills no log.
// The keys remembered are bounded: while MaxKeys notices are fresh, a new
// key gets none until one of them is a window old.

#include "foundation/Clock.h"

#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace vm {

class TNoticeLimit {
public:
  static constexpr size_t MaxKeys = 1024;

  TNoticeLimit(const TClock &Clock, std::chrono::milliseconds Window)
      : Clock(Clock), Window(Window) {}
  // True, and remembered, when no notice about Key was given in the last
  // window.
  bool Take(const std::string &Key);

private:
  const TClock &Clock;
  const std::chrono::milliseconds Window;
  std::mutex Lock;
  std::map<std::string, TClock::TMonotonic> Given;
};

} // namespace vm
