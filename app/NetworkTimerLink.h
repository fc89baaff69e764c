#pragma once
// The network node's timer jobs on the program's timer, whose periods are
// whole seconds: a period is rounded up to the next second, at least one.

#include "app/TimerThread.h"
#include "network/NetworkTimer.h"

namespace vm {

class TNetworkTimerLink final : public TNetworkTimer {
public:
  explicit TNetworkTimerLink(TMyTimerHandler &Timer) : Timer(Timer) {}
  void SetJob(const std::string &HandleType, std::function<void()> Job) override;
  void AddTimer(const std::string &HandleType, TDuration Interval) override;
  void RemoveTimer(const std::string &HandleType) override;

  static int getSecondInterval(TDuration Interval);

private:
  TMyTimerHandler &Timer;
};

} // namespace vm
