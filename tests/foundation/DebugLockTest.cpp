/*
 * Checks a table that holds the last two texts and the last tick of each registered thread, and
 * the thread class that enters itself in the global table. A report finds its entry by the id
 * bound to the calling thread, and TrackDebug prints the entries in the order they were added.
 * Tests of exact ticks use a clock set by hand. The thread tests cover the order that users must
 * keep: make, start, stop, then free.
 */
#include "foundation/DebugLock.h"
#include "foundation/DebugThread.h"
#include "foundation/WakeSignal.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vm {
namespace {

// Runs `work` on a fresh thread bound to `id`, as a worker thread is.
template <class TWork> void OnThread(uint32_t id, TWork work) {
  // A new thread for each call keeps the bound id off the test thread, and the join makes the
  // report complete before the caller reads the table.
  std::thread thread([&] {
    MyThreadDebugUtil::BindCurrentThread(id);
    work();
  });
  thread.join();
}

TEST(DebugLock, ReportsInRegistrationOrderByteForByte) {
  TManualClock clock(1000);
  TDebugLock table(clock);
  table.AddDebug(7, "TBackupHandleThread");
  table.AddDebug(3, "TXmlChangeHandleThread");
  clock.SetTick(1500);
  OnThread(3, [&] { table.Debug("Save", "MyInfo.dat"); });
  clock.SetTick(1750);

  // Ids are not sorted: 7 was added first. Its tick still dates from registration, 1750 - 1000 =
  // 750, while thread 3 reported at 1500 and shows 250.
  EXPECT_EQ(table.TrackDebug(), "--TDebugLock.TrackDebug--\r\n\r\n"
                                "ThreadId: 7\r\nThreadName: TBackupHandleThread\r\n"
                                "Msg: \r\nLastMsg: \r\nLastTick: 750\r\n\r\n"
                                "ThreadId: 3\r\nThreadName: TXmlChangeHandleThread\r\n"
                                "Msg: \r\nLastMsg: Save: MyInfo.dat\r\nLastTick: 250\r\n\r\n");
}

TEST(DebugLock, TickDifferenceIsUnsignedAcrossTheWrap) {
  TManualClock clock(0xFFFFFF00u);
  TDebugLock table(clock);
  table.AddDebug(1, "TTimerHandleThread");
  // In 32-bit unsigned arithmetic 0x100 - 0xFFFFFF00 is 0x200, or 512; a signed or wider
  // difference would give a wrong age.
  clock.SetTick(0x100u); // the counter wrapped 512 ms later
  EXPECT_NE(table.TrackDebug().find("LastTick: 512\r\n"), std::string::npos);
}

TEST(DebugLock, EmptyTableGivesTheHeadingOnly) {
  TDebugLock table;
  EXPECT_EQ(table.TrackDebug(), "--TDebugLock.TrackDebug--\r\n\r\n");
}

TEST(DebugLock, NewestTextMovesTheOlderIntoMsg) {
  TManualClock clock;
  TDebugLock table(clock);
  table.AddDebug(5, "T");
  OnThread(5, [&] {
    table.Debug("first");
    table.Debug("second");
  });
  auto text = table.TrackDebug();
  EXPECT_NE(text.find("Msg: first\r\nLastMsg: second\r\n"), std::string::npos);
  // This is a different thread with the same id, and it carries on the same entry: "second" moves
  // up and "first" is gone.
  OnThread(5, [&] { table.Debug("third"); });
  text = table.TrackDebug();
  EXPECT_NE(text.find("Msg: second\r\nLastMsg: third\r\n"), std::string::npos);
}

TEST(DebugLock, UnregisteredThreadsReportIntoNothing) {
  TManualClock clock(10);
  TDebugLock table(clock);
  table.AddDebug(9, "T");
  clock.SetTick(20);
  OnThread(0, [&] { table.Debug("nobody"); });
  OnThread(10, [&] { table.Debug("unknown id"); });
  table.Debug("main thread"); // never bound
  // LastTick is still 20 - 10 = 10; a report that had reached the entry would have reset it to 0.
  EXPECT_EQ(table.TrackDebug(), "--TDebugLock.TrackDebug--\r\n\r\n"
                                "ThreadId: 9\r\nThreadName: T\r\nMsg: \r\nLastMsg: \r\n"
                                "LastTick: 10\r\n\r\n");
}

TEST(DebugLock, DuplicateIdsReportIntoTheFirstAndRemoveTakesTheFirst) {
  TDebugLock table;
  table.AddDebug(4, "first");
  table.AddDebug(4, "second");
  OnThread(4, [&] { table.Debug("x"); });
  auto text = table.TrackDebug();
  // Had the text gone to the second entry, it would stand after that entry's name.
  EXPECT_LT(text.find("LastMsg: x"), text.find("ThreadName: second"));
  table.RemoveDebug(4);
  EXPECT_EQ(table.Count(), 1u);
  EXPECT_NE(table.TrackDebug().find("ThreadName: second"), std::string::npos);
  table.RemoveDebug(99); // not there: ignored
  EXPECT_EQ(table.Count(), 1u);
}

TEST(DebugLock, DebugFileReportsTheFileName) {
  struct TCase {
    std::string Path, Shown;
  };
  // The name is what follows the last slash or backslash. A path that ends in one has no such name
  // and is shown whole.
  const TCase cases[] = {
      {"C:\\data\\a.txt", "a.txt"},
      {"C:\\data\\", "C:\\data\\"},
      {"/home/ann/b.doc", "b.doc"},
      {"/home/ann/", "/home/ann/"},
      {"plain", "plain"},
  };
  for (const auto &c : cases) {
    TDebugLock table;
    table.AddDebug(2, "T");
    OnThread(2, [&] { table.DebugFile("Copy", c.Path); });
    EXPECT_NE(table.TrackDebug().find("LastMsg: Copy: " + c.Shown + "\r\n"), std::string::npos)
        << c.Path;
  }
}

class TProbeThread final : public TDebugThread {
public:
  TProbeThread() : TDebugThread("TProbeThread") {}
  // Stopped here and not left to the base, because Execute uses SeenId and Ran, which are gone by
  // the time the base destructor runs.
  ~TProbeThread() override { Stop(); }
  uint32_t SeenId = 0;
  TWakeSignal Ran;

protected:
  void Execute() override {
    SeenId = MyThreadDebugUtil::CurrentThreadId();
    TDebugLock::Global().Debug("running");
    Ran.Set();
  }
};

TEST(DebugThread, RegistersWhenMadeRunsOnlyWhenStartedAndLeavesWhenFreed) {
  // The global table is shared by the whole process, so the test compares with the count found
  // here instead of a fixed number.
  size_t before = TDebugLock::Global().Count();
  uint32_t id;
  {
    TProbeThread thread;
    id = thread.ThreadId();
    EXPECT_EQ(TDebugLock::Global().Count(), before + 1);
    EXPECT_FALSE(thread.Ran.WaitFor(std::chrono::milliseconds(20)));
    thread.Start();
    ASSERT_TRUE(thread.Ran.WaitFor(std::chrono::seconds(10)));
    // The thread has ended after this, yet its entry must still be listed; it leaves the table
    // when the object is freed.
    thread.WaitFor();
    EXPECT_EQ(thread.SeenId, id);
    auto text = TDebugLock::Global().TrackDebug();
    EXPECT_NE(text.find("ThreadId: " + std::to_string(id) + "\r\nThreadName: TProbeThread\r\n"
                        "Msg: \r\nLastMsg: running\r\n"),
              std::string::npos);
  }
  EXPECT_EQ(TDebugLock::Global().Count(), before);
  // Made after the first thread was freed, when a reused id would be most likely to show.
  TProbeThread other;
  EXPECT_NE(other.ThreadId(), id) << "ids are never reused";
}

TEST(DebugThread, ANeverStartedThreadIsFreedAtOnce) {
  TProbeThread thread;
  thread.Stop();
  EXPECT_FALSE(thread.IsStarted());
}

// Sleeps on the base's signal until stopped; has no wake of its own.
class TSleeperThread final : public TDebugThread {
public:
  TSleeperThread() : TDebugThread("TSleeperThread") {}
  // Waits without stopping, so the destructor cannot hide a Stop that fails to wake the thread.
  // The thread must already have been told to end.
  ~TSleeperThread() override { WaitFor(); }
  TWakeSignal Sleeping;

protected:
  void Execute() override {
    Sleeping.Set();
    // Checked again after each wake, so a wake without a stop sends the thread back to sleep.
    while (!Terminated())
      WaitWake();
  }
};

TEST(DebugThread, StopWakesAThreadSleepingOnTheBaseSignal) {
  TSleeperThread thread;
  thread.Start();
  ASSERT_TRUE(thread.Sleeping.WaitFor(std::chrono::seconds(10)));
  // Run on another thread so that a Stop that never returns shows up as a time-out.
  auto stopped = std::async(std::launch::async, [&] { thread.Stop(); });
  bool isStopped = stopped.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  EXPECT_TRUE(isStopped) << "Stop must wake the thread";
  // The future from std::async waits for Stop in its destructor, so without this wake a failed
  // test would hang instead of reporting.
  if (!isStopped)
    thread.Wake();
}

TEST(DebugThreadDeathTest, FreeingAStartedThreadThatWasNotStoppedEndsTheProcessWithItsName) {
  // This style starts the test program afresh for the child process, which suits a test that
  // creates threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        // It would end on its own soon after a terminate: freeing it must
        // still not wait for it.
        class TUnstopped final : public TDebugThread {
        public:
          // Has no destructor that calls Stop, so the reset below reaches the base destructor with
          // the thread still started.
          TUnstopped() : TDebugThread("TUnstoppedThread") {}
          TWakeSignal Sleeping;

        protected:
          void Execute() override {
            Sleeping.Set();
            while (!Terminated())
              WaitWake(std::chrono::milliseconds(5));
          }
        };
        auto thread = std::make_unique<TUnstopped>();
        thread->Start();
        thread->Sleeping.Wait();
        thread.reset();
      },
      "TUnstoppedThread.*freed while it may still run");
}

} // namespace
} // namespace vm
