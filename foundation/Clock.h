#pragma once
// The clock every time-driven piece reads. Production code uses the system
// clock; tests hand in a TManualClock and move time by hand, so nothing has
// to sleep to see a time-out, a schedule or a tick difference.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vm {

class TClock {
public:
  using TMonotonic = std::chrono::steady_clock::time_point;

  virtual ~TClock() = default;
  // Milliseconds of up-time as a 32-bit counter that wraps, like the system
  // tick count; differences are taken as unsigned 32-bit values.
  virtual uint32_t getTickCount() const = 0;
  // A clock that never goes back, for due times and time-outs.
  virtual TMonotonic getMonotonic() const = 0;
  // The wall-clock time, for what is shown, stored and scheduled.
  virtual std::chrono::system_clock::time_point getSystemNow() const = 0;

  static TClock &System();
};

// A clock that moves only when told to.
class TManualClock : public TClock {
public:
  explicit TManualClock(uint32_t startTick = 0) : Tick(startTick) {}
  TManualClock(uint32_t startTick, std::chrono::system_clock::time_point systemNow)
      : Tick(startTick), SystemNow(systemNow.time_since_epoch().count()) {}

  uint32_t getTickCount() const override { return Tick.load(); }
  TMonotonic getMonotonic() const override {
    return TMonotonic(std::chrono::milliseconds(Elapsed.load()));
  }

  std::chrono::system_clock::time_point getSystemNow() const override {
    return std::chrono::system_clock::time_point(
        std::chrono::system_clock::duration(SystemNow.load()));
  }

  void SetTick(uint32_t tick) { Tick.store(tick); }
  // Only the wall clock jumps (a user setting the time); the others stay.
  void SetSystemNow(std::chrono::system_clock::time_point now) {
    SystemNow.store(now.time_since_epoch().count());
  }
  // Every clock moves on by the step.
  void Advance(std::chrono::milliseconds step) {
    Tick.fetch_add(static_cast<uint32_t>(step.count()));
    Elapsed.fetch_add(step.count());
    SystemNow.fetch_add(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(step).count());
  }

private:
  std::atomic<uint32_t> Tick;
  std::atomic<int64_t> Elapsed{0};
  std::atomic<std::chrono::system_clock::rep> SystemNow{0};
};

} // namespace vm
