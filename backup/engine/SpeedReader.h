#pragma once
// The speed meter and limiter of one job, fed by every copy and transfer of
// that job (from several threads).
//
// The meter counts the bytes of the current second and reports the rate of
// the last whole second. The limiter is a token bucket that holds no credit:
// every sent amount is paid for at LimitSpeed bytes per second, and a sender
// that is ahead waits until it has paid. So no window of one second ever
// carries more than LimitSpeed bytes plus the one amount sent last, also
// across the boundary of a meter second, and idle time buys no burst.

#include "foundation/Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vm {

class TSpeedReader {
public:
  // Waits until the given time; tests hand in one that moves a manual clock.
  using TSleeper = std::function<void(TClock::TMonotonic Until)>;
  // Asked while a limited sender waits; true ends the wait early.
  using TStopTest = std::function<bool()>;

  explicit TSpeedReader(const TClock &Clock = TClock::System(), TSleeper Sleeper = {});

  // Counts bytes just sent; waits here when the limit is exceeded. True
  // when a meter second was completed by this call.
  bool AddCompleted(int64_t Bytes);
  int64_t ReadLastSpeed();
  bool ReadIsLimited() const { return IsLimited; }
  // LimitSpeed minus the bytes of the current second; may be negative.
  int64_t ReadAvailableSpeed();
  void SetLimitInfo(bool IsLimited, int64_t LimitSpeed);
  void SetStopTest(TStopTest StopTest);

private:
  void WaitUntil(TClock::TMonotonic Until, const TStopTest &Stop);

  const TClock &Clock;
  TSleeper Sleeper;
  TStopTest StopTest;

  std::mutex SpeedLock;
  TClock::TMonotonic SpeedTime;
  int64_t Speed = 0;
  int64_t LastSpeed = 0;
  std::atomic<bool> IsLimited{false};
  int64_t LimitSpeed = 0;
  // The time at which everything sent so far is paid for at LimitSpeed.
  TClock::TMonotonic PaidUntil;
};

} // namespace vm
