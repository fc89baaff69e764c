// Cost of handing work to the XML change queue, against the reference of a
// bare mutex-and-condition-variable queue with one consumer thread doing
// the same work.

#include "foundation/ChangeInfo.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <thread>

namespace {

// Measures passing batches of small jobs to TMyXmlChange and to a hand-written queue with one
// consumer thread. Each job adds one to this shared counter, and the benchmark thread waits until
// a whole batch is counted, so the time covers running the jobs as well as adding them. The
// counter is not reset between runs; each iteration works from its current value.
std::atomic<int64_t> Counted{0};

class TCountChange final : public vm::TXmlChangeInfo {
public:
  // Relaxed order is enough, as the waiting thread needs only the number and reads no other data
  // through it.
  void Update() override { Counted.fetch_add(1, std::memory_order_relaxed); }
};

void BM_XmlChangeQueue(benchmark::State &state) {
  const int batch = static_cast<int>(state.range(0));
  vm::TMyXmlChange queue;
  for (auto _ : state) {
    // Must be read before the first add: from 3000 with a batch of 1000 the target is 4000. Read
    // later, it could include jobs of this batch and never be reached.
    int64_t target = Counted.load() + batch;
    for (int i = 0; i < batch; ++i)
      queue.AddChange(std::make_unique<TCountChange>());
    while (Counted.load() < target)
      std::this_thread::yield();
  }
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_XmlChangeQueue)->Arg(1000)->UseRealTime();

// The reference: the same allocations and calls through a plain queue.
void BM_PlainQueueReference(benchmark::State &state) {
  const int batch = static_cast<int>(state.range(0));
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::unique_ptr<vm::TChangeInfo>> items;
  bool stop = false;
  std::thread consumer([&] {
    std::unique_lock guard(lock);
    while (true) {
      // The condition is checked before sleeping, so a notification sent while the consumer was
      // busy is not lost.
      wake.wait(guard, [&] { return stop || !items.empty(); });
      // Stopping waits for an empty queue, so items already added still run.
      if (items.empty() && stop)
        return;
      auto item = std::move(items.front());
      items.pop_front();
      // The job runs and is freed without the lock, so the producer can keep adding meanwhile.
      guard.unlock();
      item->Update();
      item.reset();
      guard.lock();
    }
  });
  for (auto _ : state) {
    int64_t target = Counted.load() + batch;
    for (int i = 0; i < batch; ++i) {
      {
        std::lock_guard guard(lock);
        items.push_back(std::make_unique<TCountChange>());
      }
      wake.notify_one();
    }
    while (Counted.load() < target)
      std::this_thread::yield();
  }
  {
    std::lock_guard guard(lock);
    stop = true;
  }
  wake.notify_one();
  // Joined before the locals it captured by reference go out of scope.
  consumer.join();
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_PlainQueueReference)->Arg(1000)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
