/*
 * Measures the throughput of one job and slows its senders to the limit. Each sender books its
 * bytes under the lock, waits with the lock released, then takes it again to see whether a meter
 * second has passed. Because PaidUntil is shared, simultaneous senders queue behind each other's
 * debt.
 */
#include "backup/engine/SpeedReader.h"

#include <algorithm>
#include <thread>

namespace vm {

namespace {
using namespace std::chrono;
// Bounds how long a waiting sender goes without asking the stop test.
constexpr auto WaitSlice = milliseconds(100);
} // namespace

TSpeedReader::TSpeedReader(const TClock &Clock, TSleeper Sleeper)
    : Clock(Clock), Sleeper(std::move(Sleeper)), SpeedTime(Clock.getMonotonic()),
      PaidUntil(SpeedTime) {}

// At a limit of 1000, 500 bytes move PaidUntil half a second ahead; another 500 sent at once by a
// second thread wait a full second.
bool TSpeedReader::AddCompleted(int64_t Bytes) {
  TClock::TMonotonic waitUntil{};
  bool mustWait = false;
  TStopTest stop;
  {
    std::lock_guard lock(SpeedLock);
    Speed += Bytes;
    const auto now = Clock.getMonotonic();
    if (IsLimited && LimitSpeed > 0 && Bytes > 0) {
      // An empty bucket is refilled only up to now: idle time is no credit.
      PaidUntil = std::max(PaidUntil, now) +
                  duration_cast<TClock::TMonotonic::duration>(
                      duration<double>(static_cast<double>(Bytes) /
                                       static_cast<double>(LimitSpeed)));
      if (PaidUntil > now) {
        mustWait = true;
        waitUntil = PaidUntil;
        stop = StopTest;
      }
    }
  }
  if (mustWait)
    WaitUntil(waitUntil, stop);

  std::lock_guard lock(SpeedLock);
  const auto now = Clock.getMonotonic();
  const auto elapsed = duration_cast<milliseconds>(now - SpeedTime).count();
  if (elapsed < 1000)
    return false;
  // The true elapsed time is the divisor: 3000 bytes over 1500 ms give 2000 per second.
  LastSpeed = Speed * 1000 / elapsed;
  SpeedTime = now;
  Speed = 0;
  return true;
}

void TSpeedReader::WaitUntil(TClock::TMonotonic Until, const TStopTest &Stop) {
  while (Clock.getMonotonic() < Until) {
    if (Stop && Stop())
      return;
    const auto next = std::min(Until, Clock.getMonotonic() + WaitSlice);
    if (Sleeper)
      Sleeper(next);
    else
      std::this_thread::sleep_for(next - Clock.getMonotonic());
  }
}

int64_t TSpeedReader::ReadLastSpeed() {
  std::lock_guard lock(SpeedLock);
  return LastSpeed;
}

int64_t TSpeedReader::ReadAvailableSpeed() {
  std::lock_guard lock(SpeedLock);
  return LimitSpeed - Speed;
}

void TSpeedReader::SetLimitInfo(bool IsLimited, int64_t LimitSpeed) {
  std::lock_guard lock(SpeedLock);
  this->IsLimited = IsLimited;
  this->LimitSpeed = LimitSpeed;
  // Drops the debt booked at the old rate. A sender already waiting keeps the deadline it copied.
  PaidUntil = Clock.getMonotonic();
}

void TSpeedReader::SetStopTest(TStopTest StopTest) {
  std::lock_guard lock(SpeedLock);
  this->StopTest = std::move(StopTest);
}

} // namespace vm
