#pragma once
// Base of every worker thread. The thread is created suspended and runs
// only when its owner calls Start. Owners stop it (Terminate, wake it, then
// WaitFor) before destroying it; the destructor only joins as a last resort.

#include <atomic>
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

  // Waits until Execute has returned; returns at once for a thread that
  // never started.
  void WaitFor();

  // Terminate, wake and wait: what every owner does before freeing.
  void Stop();

  uint32_t ThreadId() const { return Id; }
  const std::string &ThreadName() const { return Name; }

protected:
  virtual void Execute() = 0;
  // Wakes a thread that sleeps on its own signal; called by Stop.
  virtual void Wake() {}

private:
  void Run();

  const uint32_t Id;
  const std::string Name;
  std::atomic<bool> IsTerminated{false};
  std::atomic<bool> Started{false};
  std::thread Thread;
};

} // namespace vm
