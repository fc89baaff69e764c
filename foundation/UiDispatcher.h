#pragma once
// Runs work on the UI thread. The program binds it to a queued Qt call;
// tests use TManualUiDispatcher and run what was posted by hand.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace vm {

class TUiDispatcher {
public:
  virtual ~TUiDispatcher() = default;
  // Never blocks and never runs the work inside the call.
  virtual void Post(std::function<void()> work) = 0;
};

class TManualUiDispatcher final : public TUiDispatcher {
public:
  void Post(std::function<void()> work) override {
    {
      std::lock_guard guard(Mutex);
      Pending.push_back(std::move(work));
    }
    Posted.notify_all();
  }

  // Runs what is queued now, not what that work posts; returns how many ran.
  size_t RunPosted() {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard guard(Mutex);
      batch.swap(Pending);
    }
    for (auto &work : batch)
      work();
    return batch.size();
  }

  // Runs until nothing more is posted, at most maxRounds rounds.
  size_t RunAll(size_t maxRounds = 100000) {
    size_t total = 0;
    for (size_t round = 0; round < maxRounds; ++round) {
      size_t ran = RunPosted();
      if (ran == 0)
        break;
      total += ran;
    }
    return total;
  }

  size_t PendingCount() {
    std::lock_guard guard(Mutex);
    return Pending.size();
  }

  // Waits until something is queued (from another thread); false when
  // nothing came within Timeout.
  bool WaitPending(std::chrono::milliseconds Timeout) {
    std::unique_lock lock(Mutex);
    return Posted.wait_for(lock, Timeout, [this] { return !Pending.empty(); });
  }

private:
  std::mutex Mutex;
  std::condition_variable Posted;
  std::deque<std::function<void()>> Pending;
};

} // namespace vm
