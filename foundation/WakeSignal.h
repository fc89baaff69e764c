#pragma once
// An auto-reset wake signal: a Set that comes while nobody waits is kept
// until the next Wait, so a wake-up can never be lost.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vm {

class TWakeSignal {
public:
  void Set() {
    {
      std::lock_guard guard(Mutex);
      IsSet = true;
    }
    Changed.notify_all();
  }

  void Wait() {
    std::unique_lock lock(Mutex);
    Changed.wait(lock, [this] { return IsSet; });
    IsSet = false;
  }

  // False when the time ran out before a Set.
  bool WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Mutex);
    if (!Changed.wait_for(lock, timeout, [this] { return IsSet; }))
      return false;
    IsSet = false;
    return true;
  }

private:
  std::mutex Mutex;
  std::condition_variable Changed;
  bool IsSet = false;
};

} // namespace vm
