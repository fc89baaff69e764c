/*
 * Checks how queued changes are run, ordered and freed, both by queues with worker threads and by
 * the UI queue, which runs its changes when a dispatcher is drained. Changes are handed over as
 * unique pointers and write a number into a shared journal when they run and raise a counter when
 * they are destroyed, so a test can tell a change that ran from one freed unrun. Gate changes hold
 * the XML worker inside Update while a test lines up more work behind it. Journals are declared
 * before their queue, because a queue may still run or free changes while it is being destroyed.
 */
#include "foundation/ChangeInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vm {
namespace {

using namespace std::chrono_literals;

// What the changes of one test did, in the order they ran.
struct TJournal {
  // Guards Ran, which a worker may be writing while the test thread takes a snapshot.
  std::mutex Lock;
  std::vector<int> Ran;
  // Raised by the destructors of the record changes, on whichever thread frees them, hence atomic.
  // Compared with the size of Ran it shows how many changes were freed without running.
  std::atomic<int> Freed{0};

  void Add(int value) {
    std::lock_guard guard(Lock);
    Ran.push_back(value);
  }
  std::vector<int> Snapshot() {
    std::lock_guard guard(Lock);
    return Ran;
  }
};

// The base decides which queue takes the change, so one recorder serves both the XML and the UI
// tests.
template <class TBase> class TRecordChange : public TBase {
public:
  TRecordChange(TJournal &journal, int value, bool fail = false)
      : Journal(journal), Value(value), Fail(fail) {}
  ~TRecordChange() override { ++Journal.Freed; }
  // The value is recorded before the throw, so a failing change still shows in the journal that it
  // was run.
  void Update() override {
    Journal.Add(Value);
    if (Fail)
      throw std::runtime_error("failed change");
  }

private:
  TJournal &Journal;
  int Value;
  bool Fail;
};

using TXmlRecord = TRecordChange<TXmlChangeInfo>;
using TFaceRecord = TRecordChange<TFaceChangeInfo>;

// Holds the XML worker inside its Update until the test opens it.
class TGateChange final : public TXmlChangeInfo {
public:
  TGateChange(TWakeSignal &entered, TWakeSignal &open) : Entered(entered), Open(open) {}
  // Entered tells the test that the worker has taken this change; until Open is set, whatever is
  // posted next stays queued behind it.
  void Update() override {
    Entered.Set();
    Open.Wait();
  }

private:
  TWakeSignal &Entered;
  TWakeSignal &Open;
};

// Signals when it runs.
class TSignalChange final : public TXmlChangeInfo {
public:
  explicit TSignalChange(TWakeSignal &done) : Done(done) {}
  void Update() override { Done.Set(); }

private:
  TWakeSignal &Done;
};

TEST(XmlChangeQueue, KeepsEachProducersOrderAndRunsEveryChangeOnce) {
  // A value packs producer and position: 2503 is producer 2, position 3, as 2 * 1250 + 3. The
  // order between producers is left open; just the order within one producer is checked.
  constexpr int Producers = 8, PerProducer = 1250;
  TJournal journal;
  {
    TMyXmlChange queue;
    std::vector<std::thread> producers;
    for (int p = 0; p < Producers; ++p)
      producers.emplace_back([&, p] {
        for (int i = 0; i < PerProducer; ++i)
          queue.AddChange(std::make_unique<TXmlRecord>(journal, p * PerProducer + i));
      });
    for (auto &producer : producers)
      producer.join();
  } // the XML worker drains everything before it ends

  auto ran = journal.Snapshot();
  ASSERT_EQ(ran.size(), size_t(Producers * PerProducer));
  // next holds the position expected from a producer. Together with the total of 10000, unbroken
  // runs from 0 prove that no change was lost or run twice.
  std::vector<int> next(Producers, 0);
  for (int value : ran) {
    int producer = value / PerProducer;
    EXPECT_EQ(value % PerProducer, next[producer]) << "producer " << producer;
    // Set from the value seen rather than counted up, so one gap is reported once and not again
    // for the rest of that producer's values.
    next[producer] = value % PerProducer + 1;
  }
  EXPECT_EQ(journal.Freed.load(), Producers * PerProducer);
}

TEST(XmlChangeQueue, InsertChangeGoesFirst) {
  TJournal journal;
  TWakeSignal entered, open;
  {
    TMyXmlChange queue;
    queue.AddChange(std::make_unique<TGateChange>(entered, open));
    ASSERT_TRUE(entered.WaitFor(10s));
    queue.AddChange(std::make_unique<TXmlRecord>(journal, 1));
    queue.AddChange(std::make_unique<TXmlRecord>(journal, 2));
    // The gate is already running and no longer queued, so the front of the queue is just before
    // 1. Without the gate, 1 could have run before 0 was inserted.
    queue.InsertChange(std::make_unique<TXmlRecord>(journal, 0));
    open.Set();
  }
  EXPECT_EQ(journal.Snapshot(), (std::vector<int>{0, 1, 2}));
}

TEST(XmlChangeQueue, AFailedChangeIsFreedAndTheNextRuns) {
  TJournal journal;
  {
    TMyXmlChange queue;
    queue.AddChange(std::make_unique<TXmlRecord>(journal, 1, true));
    queue.AddChange(std::make_unique<TXmlRecord>(journal, 2));
  }
  EXPECT_EQ(journal.Snapshot(), (std::vector<int>{1, 2}));
  EXPECT_EQ(journal.Freed.load(), 2);
}

TEST(XmlChangeQueue, StopRunsEveryQueuedChangeFirst) {
  TJournal journal;
  TWakeSignal entered, open;
  TMyXmlChange queue;
  queue.AddChange(std::make_unique<TGateChange>(entered, open));
  ASSERT_TRUE(entered.WaitFor(10s));
  for (int i = 0; i < 50; ++i)
    queue.AddChange(std::make_unique<TXmlRecord>(journal, i));
  // StopThread returns after the queued changes have run, and those wait behind the gate, so
  // another thread has to open it. Opening it before the stop could let the worker empty the queue
  // first, and the test would show nothing about stopping.
  std::thread opener([&] { open.Set(); });
  queue.StopThread();
  opener.join();
  EXPECT_EQ(journal.Snapshot().size(), 50u);
}

TEST(XmlChangeQueue, ChangesPostedAfterStopAreFreedUnrun) {
  TJournal journal;
  {
    TMyXmlChange queue;
    queue.StopThread();
    queue.AddChange(std::make_unique<TXmlRecord>(journal, 1));
    // A stopped queue still accepts the change and keeps it; it is freed, without running, when
    // the queue itself is destroyed.
    EXPECT_EQ(queue.PendingCount(), 1u);
  }
  EXPECT_TRUE(journal.Snapshot().empty());
  EXPECT_EQ(journal.Freed.load(), 1);
}

// Posts a change to its queue from inside its own Update.
class TPostingChange final : public TXmlChangeInfo {
public:
  TPostingChange(TMyXmlChange &queue, TJournal &journal, TWakeSignal &entered, TWakeSignal &open)
      : Queue(queue), Journal(journal), Entered(entered), Open(open) {}
  // Posts from the worker's own thread, after the gate opens, so the new change arrives when the
  // queue may already be stopping.
  void Update() override {
    Entered.Set();
    Open.Wait();
    Queue.AddChange(std::make_unique<TXmlRecord>(Journal, 2));
  }

private:
  TMyXmlChange &Queue;
  TJournal &Journal;
  TWakeSignal &Entered;
  TWakeSignal &Open;
};

TEST(XmlChangeQueue, AChangeThatPostsWhileTheQueueStopsHasItsChangeRun) {
  TJournal journal;
  TWakeSignal entered, open;
  TMyXmlChange queue;
  queue.AddChange(std::make_unique<TPostingChange>(queue, journal, entered, open));
  ASSERT_TRUE(entered.WaitFor(10s));
  // Queued before the gate opens, so it stands ahead of the 2 that the gate change posts. The
  // worker may not quit on a stop while a change it is running can still add work.
  queue.AddChange(std::make_unique<TXmlRecord>(journal, 1));
  std::thread opener([&] { open.Set(); });
  queue.StopThread();
  opener.join();
  EXPECT_EQ(journal.Snapshot(), (std::vector<int>{1, 2}));
}

class TCountChange final : public TChangeInfo {
public:
  explicit TCountChange(std::atomic<int> &count) : Count(count) {}
  void Update() override { ++Count; }

private:
  std::atomic<int> &Count;
};

// Posters wake the workers of a queue from their own threads while the
// owner adds and stops those workers.
TEST(ChangeQueue, PostingWhileTheWorkersAreAddedAndStoppedIsSafe) {
  std::atomic<int> ran{0};
  // The harmful interleavings depend on timing, so the whole life of a queue is repeated 50 times.
  for (int round = 0; round < 50; ++round) {
    TMyChangeBase queue;
    std::atomic<bool> isDone{false};
    std::atomic<int> posted{0};
    std::vector<std::thread> posters;
    for (int i = 0; i < 4; ++i)
      posters.emplace_back([&] {
        while (!isDone) {
          queue.AddChange(std::make_unique<TCountChange>(ran));
          ++posted;
        }
      });
    for (int i = 0; i < 16; ++i)
      queue.AddThread(1);
    // Waits until posting is well under way before the stop. The bound on spins keeps a stuck
    // queue from hanging the test here.
    for (int spin = 0; posted < 1000 && spin < 100'000'000; ++spin)
      std::this_thread::yield();
    // isDone is set after this call on purpose: the posters must still be waking workers while
    // those are being stopped. They are joined before the queue leaves scope.
    queue.StopThread();
    isDone = true;
    for (auto &poster : posters)
      poster.join();
    EXPECT_EQ(queue.ThreadCount(), 0u);
  }
  // How many changes ran differs from run to run, since those posted after the stop stay queued,
  // so the test asks just for more than none.
  EXPECT_GT(ran.load(), 0);
}

TEST(XmlChangeQueue, RunsUnderTheXmlLock) {
  TMyXmlChange queue;
  TWakeSignal done;
  // The lock is taken before posting; otherwise the worker could run the change before the test
  // holds it.
  queue.EnterXml();
  queue.AddChange(std::make_unique<TSignalChange>(done));
  EXPECT_FALSE(done.WaitFor(50ms)) << "the change must wait for the XML lock";
  queue.LeaveXml();
  EXPECT_TRUE(done.WaitFor(10s));
}

TEST(XmlChangeQueue, NoWakeUpIsLost) {
  // Each change is posted only after the worker has finished the one
  // before, so the worker is always close to falling asleep; a lost wake
  // would leave a change waiting until the time-out.
  TMyXmlChange queue;
  TWakeSignal done;
  for (int round = 0; round < 3000; ++round) {
    queue.AddChange(std::make_unique<TSignalChange>(done));
    // Stops at the first failure, as going on could cost another ten seconds in each later round.
    ASSERT_TRUE(done.WaitFor(10s)) << "round " << round;
  }
}

TEST(XmlChangeQueue, InstalledQueueReceivesPostedChanges) {
  TJournal journal;
  TXmlChangeInfo::AddChange(std::make_unique<TXmlRecord>(journal, 1)); // no queue yet: freed unrun
  EXPECT_EQ(journal.Freed.load(), 1);
  {
    TMyXmlChange queue;
    TMyXmlChange::Install(&queue);
    TXmlChangeInfo::AddChange(std::make_unique<TXmlRecord>(journal, 2));
    TXmlChangeInfo::InsertChange(std::make_unique<TXmlRecord>(journal, 3));
  }
  // The test never uninstalls the queue itself, so its destructor must have cleared the installed
  // pointer.
  EXPECT_EQ(TMyXmlChange::Installed(), nullptr);
  auto ran = journal.Snapshot();
  // The order is not checked: the worker may have taken 2 before 3 was inserted in front. The
  // three freed are these two and the one posted with no queue.
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(journal.Freed.load(), 3);
}

// ---- the UI queue ---------------------------------------------------------

TEST(FaceChangeQueue, RunsOnlyOnTheUiThreadInPostingOrder) {
  TJournal journal;
  // Keeps posted drains until the test runs them, so the test thread plays the UI thread and
  // nothing runs behind its back.
  TManualUiDispatcher ui;
  TMyFaceChange queue(ui);
  queue.AddChange(std::make_unique<TFaceRecord>(journal, 1));
  queue.AddChange(std::make_unique<TFaceRecord>(journal, 2));
  queue.InsertChange(std::make_unique<TFaceRecord>(journal, 0));
  EXPECT_TRUE(journal.Snapshot().empty()) << "posting never runs the change";
  EXPECT_EQ(ui.PendingCount(), 1u) << "one drain is scheduled, not one per change";
  ui.RunAll();
  EXPECT_EQ(journal.Snapshot(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(journal.Freed.load(), 3);
}

TEST(FaceChangeQueue, DrainsInBoundedSlices) {
  TJournal journal;
  TManualUiDispatcher ui;
  TMyFaceChange queue(ui);
  // Three full slices and five more, so at least four drains are needed.
  const int total = int(TMyFaceChange::SliceCount) * 3 + 5;
  for (int i = 0; i < total; ++i)
    queue.AddChange(std::make_unique<TFaceRecord>(journal, i));
  // Runs what is posted now but not the follow-up that this posts, unlike RunAll, which goes on
  // until nothing is pending.
  ui.RunPosted();
  EXPECT_LE(journal.Snapshot().size(), TMyFaceChange::SliceCount);
  EXPECT_EQ(ui.PendingCount(), 1u) << "the slice schedules the next one";
  ui.RunAll();
  EXPECT_EQ(journal.Snapshot().size(), size_t(total));
  EXPECT_EQ(ui.PendingCount(), 0u);
}

TEST(FaceChangeQueue, ManyProducersKeepTheirOrderAndEveryChangeRunsOnce) {
  constexpr int Producers = 8, PerProducer = 1250;
  TJournal journal;
  TManualUiDispatcher ui;
  TMyFaceChange queue(ui);
  std::atomic<int> finished{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < Producers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < PerProducer; ++i)
        queue.AddChange(std::make_unique<TFaceRecord>(journal, p * PerProducer + i));
      ++finished;
    });
  // The UI thread drains while the producers post.
  while (finished.load() < Producers)
    ui.RunPosted();
  for (auto &producer : producers)
    producer.join();
  // finished is raised after a producer's last post, but changes may still be queued when the loop
  // ends. With the producers joined, this drain gets the rest.
  ui.RunAll();

  auto ran = journal.Snapshot();
  ASSERT_EQ(ran.size(), size_t(Producers * PerProducer));
  std::vector<int> next(Producers, 0);
  for (int value : ran) {
    int producer = value / PerProducer;
    ASSERT_EQ(value % PerProducer, next[producer]);
    next[producer]++;
  }
}

TEST(FaceChangeQueue, AFailedChangeDoesNotStopTheQueue) {
  TJournal journal;
  TManualUiDispatcher ui;
  TMyFaceChange queue(ui);
  queue.AddChange(std::make_unique<TFaceRecord>(journal, 1, true));
  queue.AddChange(std::make_unique<TFaceRecord>(journal, 2));
  ui.RunAll();
  EXPECT_EQ(journal.Snapshot(), (std::vector<int>{1, 2}));
  EXPECT_EQ(journal.Freed.load(), 2);
}

TEST(FaceChangeQueue, StopLeavesQueuedChangesToBeFreedUnrun) {
  TJournal journal;
  TManualUiDispatcher ui;
  {
    TMyFaceChange queue(ui);
    for (int i = 0; i < 10; ++i)
      queue.AddChange(std::make_unique<TFaceRecord>(journal, i));
    queue.StopThread();
    // The drain posted before the stop still runs here and must leave the ten changes alone. The
    // change added next must not schedule a new one, and all eleven are freed with the queue.
    ui.RunAll();
    queue.AddChange(std::make_unique<TFaceRecord>(journal, 99));
    EXPECT_EQ(ui.PendingCount(), 0u);
  }
  EXPECT_TRUE(journal.Snapshot().empty());
  EXPECT_EQ(journal.Freed.load(), 11);
  ui.RunAll(); // a drain posted for a queue that is gone does nothing
}

TEST(FaceChangeQueue, ADrainScheduledForAFreedQueueDoesNothing) {
  TJournal journal;
  TManualUiDispatcher ui;
  {
    TMyFaceChange queue(ui);
    queue.AddChange(std::make_unique<TFaceRecord>(journal, 1));
  }
  // The count of 1 shows that the posted drain did run after the queue was gone, so it must find
  // that out without touching the queue.
  EXPECT_EQ(ui.RunAll(), 1u);
  EXPECT_TRUE(journal.Snapshot().empty());
  EXPECT_EQ(journal.Freed.load(), 1);
}

// A face change that posts another face change, as later views do.
class TChainChange final : public TFaceChangeInfo {
public:
  TChainChange(TJournal &journal, int left) : Journal(journal), Left(left) {}
  // Counts down to 0, where the chain ends. AddChange is called from inside the drain, so the
  // queue must let a running change post without blocking.
  void Update() override {
    Journal.Add(Left);
    if (Left > 0)
      TFaceChangeInfo::AddChange(std::make_unique<TChainChange>(Journal, Left - 1));
  }

private:
  TJournal &Journal;
  int Left;
};

TEST(FaceChangeQueue, AChangeMayPostFromInsideItsUpdate) {
  TJournal journal;
  TManualUiDispatcher ui;
  TMyFaceChange queue(ui);
  TMyFaceChange::Install(&queue);
  TFaceChangeInfo::AddChange(std::make_unique<TChainChange>(journal, 3));
  ui.RunAll();
  // Uninstalled before the queue leaves scope, so later tests do not post to it.
  TMyFaceChange::Install(nullptr);
  EXPECT_EQ(journal.Snapshot(), (std::vector<int>{3, 2, 1, 0}));
}

} // namespace
} // namespace vm
