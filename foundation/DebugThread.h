#pragma once
// Base of every worker thread. The thread is created suspended and runs
// only when its owner calls Start. A thread that sleeps does so on the
// base's own wake signal (WaitWake), so Stop (terminate, wake, wait) ends
// every thread the same way. Owners stop a started thread before freeing
// it: by then the derived part, which Execute uses, is gone, so freeing a
// thread that was started and not waited for ends the process with a
// message naming it instead of joining a thread that nobody woke.

#include "foundation/WakeSignal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace vm {

class TDebugThread {
public:
  explicit TDebugThread(std::string ThreadName);
  virtual ~TDebugThread();
  TDebugThread(const TDebugThread &) = delete;
  TDebugThread &operator=(const TDebugThread &) = delete;

  // First start of a suspended thread; later calls do nothing.
  void Start();
  bool IsStarted() const { return Started.load(); }

  void Terminate() { IsTerminated.store(true); }
  bool Terminated() const { return IsTerminated.load(); }

  // Ends a WaitWake now or, when the thread is not waiting, the next one.
  void Wake() { WakeUp.Set(); }

  // Waits until Execute has returned; returns at once for a thread that
  // never started.
  void WaitFor();

  // Terminate, wake and wait: what every owner does before freeing.
  void Stop();

  uint32_t ThreadId() const { return Id; }
  const std::string &ThreadName() const { return Name; }

protected:
  virtual void Execute() = 0;
  // Sleeps until Wake.
  void WaitWake() { WakeUp.Wait(); }
  // The same for at most `timeout`; false when the time ran out.
  bool WaitWake(std::chrono::milliseconds timeout) { return WakeUp.WaitFor(timeout); }

private:
  void Run();

  const uint32_t Id;
  const std::string Name;
  std::atomic<bool> IsTerminated{false};
  std::atomic<bool> Started{false};
  TWakeSignal WakeUp;
  std::thread Thread;
};

} // namespace vm
