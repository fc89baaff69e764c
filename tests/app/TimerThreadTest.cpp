// The timer on a manual clock: each tick is one call of the walk, so
// nothing here waits for real seconds.

#include "app/NetworkTimerLink.h"
#include "app/TimerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <map>
#include <stdexcept>

namespace vm {
namespace {

using namespace std::chrono_literals;

// Clock is declared before Timer because members are built in that order and Timer's constructor
// takes the clock. Each test starts with a new pair, so no entries or times carry over.
class TimerThread : public ::testing::Test {
protected:
  TManualClock Clock;
  TTimerHandleThread Timer{Clock};
  // One name per run, in the order of the runs. Only jobs set through Record appear here.
  std::vector<std::string> Ran;

  // The name goes into Ran before "also" runs, so a job that removes its own entry is still
  // counted.
  void Record(const std::string &name, std::function<void()> also = {}) {
    Timer.SetJob(name, [this, name, also] {
      Ran.push_back(name);
      if (also)
        also();
    });
  }

  // One tick per second of manual time.
  void RunSeconds(int seconds) {
    // The clock moves before the tick, so RunSeconds(5) ticks at 1, 2, 3, 4 and 5 seconds after
    // the start and an entry of 5 seconds is met on the last one.
    for (int i = 0; i < seconds; ++i) {
      Clock.Advance(1s);
      Timer.CheckTimers();
    }
  }

  size_t Count(const std::string &name) const { return std::count(Ran.begin(), Ran.end(), name); }

  // Every entry of that name is collected, so the size tells a duplicate from a single entry, and
  // an empty result means that the entry has gone.
  std::vector<TTimerDataInfo> Entries(const std::string &name) {
    std::vector<TTimerDataInfo> found;
    for (auto &data : Timer.getTimerData())
      if (data.HandleType == name)
        found.push_back(data);
    return found;
  }
};

TEST_F(TimerThread, StandingJobsRunAtTheirIntervals) {
  struct TCase {
    const char *Name;
    size_t RunsIn1200s;
  };
  // 1200 seconds divided by the count gives the interval: 1200 runs are one a second, 20 one a
  // minute, 4 one in 300 seconds and 2 one in 600.
  const TCase cases[] = {
      {TimerJob::RefreshSpeed, 1200},     {TimerJob::AotuBackup, 20},
      {TimerJob::BackupBusy, 4},          {TimerJob::BackupIncompleted, 4},
      {TimerJob::RestoreBusy, 4},         {TimerJob::RestoreLostConn, 20},
      {TimerJob::RestoreIncompleted, 4},  {TimerJob::SaveXml, 2},
  };
  for (const auto &c : cases)
    Record(c.Name);
  // One second short of SaveXml's 600 there must be no run yet; the next tick brings the first.
  RunSeconds(599);
  EXPECT_EQ(Count(TimerJob::SaveXml), 0u);
  RunSeconds(1);
  EXPECT_EQ(Count(TimerJob::SaveXml), 1u);
  RunSeconds(600);
  for (const auto &c : cases)
    EXPECT_EQ(Count(c.Name), c.RunsIn1200s) << c.Name;
}

TEST_F(TimerThread, TheStandingEntriesComeInTheirOrder) {
  std::vector<std::string> names;
  for (auto &data : Timer.getTimerData())
    names.push_back(data.HandleType);
  EXPECT_EQ(names, (std::vector<std::string>{"RefreshSpeed", "AotuBackup", "BackupBusy",
                                             "BackupIncompleted", "RestoreBusy",
                                             "RestoreLostConn", "RestoreIncompleted", "SaveXml"}));
}

// Both entries come due at the same tick, so the order in Ran is the order of the walk: from the
// last added to the first. Other tests here rely on it to choose which job runs first.
TEST_F(TimerThread, ANewEntryWaitsOneWholeIntervalAndTheLastAddedRunsFirst) {
  Record("A");
  Record("B");
  Timer.AddTimer("A", 5);
  Timer.AddTimer("B", 5);
  // A tick at the moment of adding runs nothing, and neither does one at 4999 ms, one millisecond
  // short of the interval.
  Timer.CheckTimers();
  Clock.Advance(4999ms);
  Timer.CheckTimers();
  EXPECT_TRUE(Ran.empty());
  RunSeconds(1);
  EXPECT_EQ(Ran, (std::vector<std::string>{"B", "A"}));
}

TEST_F(TimerThread, AnUnknownNameRunsNothingAndStays) {
  Timer.AddTimer("NoSuchJob", 1);
  RunSeconds(3);
  EXPECT_EQ(Entries("NoSuchJob").size(), 1u);
  Record(TimerJob::SaveXml);
  // The job is set as "SaveXml" while this entry differs in case. The standing SaveXml entry needs
  // 600 seconds and only 6 pass here, so any run counted would have come from a loose comparison
  // of names.
  Timer.AddTimer("savexml", 1);
  RunSeconds(3);
  EXPECT_EQ(Count(TimerJob::SaveXml), 0u) << "names are compared exactly";
}

TEST_F(TimerThread, NowCheckRunsAtTheNextTickAndRestartsTheInterval) {
  Record(TimerJob::AotuBackup);
  RunSeconds(10);
  // The request comes 10 seconds in, and the tick after it runs the job without the clock moving.
  // The next run is due at 70 seconds: the tick at 60, where the old interval would have ended,
  // must add nothing.
  Timer.NowCheck(TimerJob::AotuBackup);
  Timer.CheckTimers();
  EXPECT_EQ(Count(TimerJob::AotuBackup), 1u);
  RunSeconds(59);
  EXPECT_EQ(Count(TimerJob::AotuBackup), 1u);
  RunSeconds(1);
  EXPECT_EQ(Count(TimerJob::AotuBackup), 2u);
}

TEST_F(TimerThread, AJobThatReAddsItselfLeavesOneEntryWithTheNewInterval) {
  // The job changes the list while the walk is running it, on the same thread. RemoveTimer must
  // therefore return here without waiting for the job to end, or the tick would never finish.
  Record(TimerJob::MarkAppRunTime, [this] {
    Timer.RemoveTimer(TimerJob::MarkAppRunTime);
    Timer.AddTimer(TimerJob::MarkAppRunTime, 86400);
  });
  Timer.AddTimer(TimerJob::MarkAppRunTime, 30);
  RunSeconds(30);
  auto after = Clock.getMonotonic();
  auto entries = Entries(TimerJob::MarkAppRunTime);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].SecondInterval, 86400);
  // The new entry counts its interval from the moment of adding, which is the tick that ran the
  // job. The 3600 seconds that follow are far short of 86400.
  EXPECT_EQ(entries[0].LastTime, after);
  RunSeconds(3600);
  EXPECT_EQ(Count(TimerJob::MarkAppRunTime), 1u);
}

TEST_F(TimerThread, OneShotJobsRunOnceAndLeaveTheList) {
  for (const char *name : {TimerJob::CheckForUpdate, "OneShotLater"})
    Record(name, [this, name] { Timer.RemoveTimer(name); });
  Timer.AddTimer("OneShotLater", 10);
  Timer.AddTimer(TimerJob::CheckForUpdate, 5);
  RunSeconds(5);
  EXPECT_EQ(Ran, std::vector<std::string>{TimerJob::CheckForUpdate});
  // Had the entries stayed, 105 seconds would have given 21 runs at the 5-second interval and 10
  // at the 10-second one.
  RunSeconds(100);
  EXPECT_EQ(Count(TimerJob::CheckForUpdate), 1u);
  EXPECT_EQ(Count("OneShotLater"), 1u);
  EXPECT_TRUE(Entries(TimerJob::CheckForUpdate).empty());
  EXPECT_TRUE(Entries("OneShotLater").empty());
}

TEST_F(TimerThread, AnEntryRemovedOrAddedDuringAWalkIsNotRunInIt) {
  // "Later" is added first so that "Remover", added after it, is visited before it. Both are due
  // at the same tick, yet "Later" is gone before the walk gets to it.
  Timer.AddTimer("Later", 1);
  Timer.AddTimer("Remover", 1);
  Record("Later");
  Record("Added");
  Record("Remover", [this] {
    Timer.RemoveTimer("Later");
    // An interval of 0 is due at once, so only the rule that a walk passes over entries added
    // during it keeps "Added" from running now. The next tick runs it with the clock unmoved.
    Timer.AddTimer("Added", 0);
  });
  RunSeconds(1);
  EXPECT_EQ(Count("Remover"), 1u);
  EXPECT_EQ(Count("Later"), 0u);
  EXPECT_EQ(Count("Added"), 0u);
  Timer.CheckTimers();
  EXPECT_EQ(Count("Added"), 1u);
}

TEST_F(TimerThread, AFailingJobEndsOnlyThisTicksWalk) {
  Timer.AddTimer("First", 1);
  // "Failing" is visited before "First" because it was added later, and NowCheck makes it due at
  // the first tick despite its 2 seconds. At the second tick its restarted interval has not ended,
  // so the walk reaches "First". The exception must not leave CheckTimers, or it would end the
  // test.
  Timer.AddTimer("Failing", 2);
  Timer.NowCheck("Failing");
  Record("First");
  Timer.SetJob("Failing", [] { throw std::runtime_error("job failed"); });
  RunSeconds(1);
  EXPECT_EQ(Count("First"), 0u);
  RunSeconds(1);
  EXPECT_EQ(Count("First"), 1u) << "the entries not visited run at the next tick";
}

TEST_F(TimerThread, AWallClockJumpNeitherFiresNorStarvesJobs) {
  Record(TimerJob::SaveXml);
  // Intervals follow the monotonic clock. The wall clock goes 48 hours ahead and then 96 back,
  // ending 48 hours behind its start, and SaveXml still runs once, after 600 seconds of monotonic
  // time.
  Clock.SetSystemNow(Clock.getSystemNow() + std::chrono::hours(48));
  Timer.CheckTimers();
  EXPECT_EQ(Count(TimerJob::SaveXml), 0u);
  Clock.SetSystemNow(Clock.getSystemNow() - std::chrono::hours(96));
  RunSeconds(600);
  EXPECT_EQ(Count(TimerJob::SaveXml), 1u);
}

// A job that holds the walk until the test lets it go.
struct TGate {
  std::promise<void> Entered;
  std::promise<void> Open;
  // Taken from Open, which must therefore be declared above it.
  std::shared_future<void> OpenFuture = Open.get_future().share();
  std::atomic<int> Runs{0};

  std::function<void()> Job() {
    return [this] {
      // Only the first run signals and waits. A second set_value on the same promise would throw,
      // so later runs just count themselves.
      if (Runs++ == 0) {
        Entered.set_value();
        OpenFuture.wait();
      }
    };
  }
};

TEST_F(TimerThread, ASlowJobNeitherFreezesOtherCallersNorEndsBeforeARemovalReturns) {
  TGate gate;
  Timer.SetJob("Slow", gate.Job());
  Timer.AddTimer("Slow", 1);
  Clock.Advance(1s);
  // The walk needs its own thread, since the gate holds it inside the job. Waiting for Entered
  // makes sure that the job is running before the other calls are tried.
  auto walk = std::async(std::launch::async, [this] { Timer.CheckTimers(); });
  ASSERT_EQ(gate.Entered.get_future().wait_for(10s), std::future_status::ready);

  // Adding, hurrying and removing other entries do not wait for the job.
  auto others = std::async(std::launch::async, [this] {
    Timer.AddTimer("Other", 5);
    Timer.NowCheck("Other");
    Timer.RemoveTimer("Other");
  });
  EXPECT_EQ(others.wait_for(10s), std::future_status::ready);

  // Removing the running job waits for it to return.
  auto removal = std::async(std::launch::async, [this] { Timer.RemoveTimer("Slow"); });
  // A timeout is the wanted result: the removal is still waiting after 200 ms. It may finish only
  // once the gate opens.
  EXPECT_EQ(removal.wait_for(200ms), std::future_status::timeout);
  gate.Open.set_value();
  EXPECT_EQ(removal.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(walk.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(Entries("Slow").empty());
  EXPECT_EQ(gate.Runs.load(), 1);
}

TEST(TimerHandler, StoppingWhileAJobRunsWaitsForItAndStartsNothingMore) {
  TManualClock clock;
  TMyTimerHandler handler(clock, 5ms);
  TGate gate;
  std::atomic<int> afterRuns{0};
  handler.SetJob("Slow", gate.Job());
  handler.SetJob("After", [&] { ++afterRuns; });
  handler.AddTimer("After", 0);
  // "Slow" is added last and so visited first, which leaves "After" due but not yet visited in the
  // same walk when the stop arrives.
  handler.AddTimer("Slow", 0);
  handler.StartRun();
  ASSERT_EQ(gate.Entered.get_future().wait_for(10s), std::future_status::ready);

  auto stop = std::async(std::launch::async, [&] { handler.StopRun(); });
  EXPECT_EQ(stop.wait_for(200ms), std::future_status::timeout);
  gate.Open.set_value();
  EXPECT_EQ(stop.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(afterRuns.load(), 0) << "the walk ends at the stop";
  EXPECT_EQ(gate.Runs.load(), 1);

  EXPECT_FALSE(handler.IsRun());
  // After the stop the list stays empty: AddTimer adds nothing, and neither NowCheck nor a tick by
  // hand runs a job.
  handler.AddTimer("After", 0);
  handler.NowCheck("After");
  handler.CheckTimers();
  EXPECT_TRUE(handler.getTimerData().empty());
  EXPECT_EQ(afterRuns.load(), 0);
}

TEST(TimerHandler, TheThreadTicksOnItsOwn) {
  TManualClock clock;
  TMyTimerHandler handler(clock, 5ms);
  std::promise<void> ran;
  // The once_flag sits behind a shared pointer because std::function needs a copyable callable and
  // a flag cannot be copied. It keeps a repeated run from setting the promise twice.
  handler.SetJob(TimerJob::SaveXml, [&, once = std::make_shared<std::once_flag>()] {
    std::call_once(*once, [&] { ran.set_value(); });
  });
  handler.StartRun();
  clock.Advance(600s);
  EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
  // The thread has to end before the locals go: "ran" is declared after the handler, so it is
  // destroyed first, while the job still refers to it.
  handler.StopRun();
}

TEST(TimerHandler, AJobAskedForNowRunsAtOnceNotAtTheNextTick) {
  TManualClock clock;
  // With a tick of an hour, a run within the 10 seconds waited for can only come from the request
  // itself. The manual clock never moves here.
  TMyTimerHandler handler(clock, std::chrono::hours(1));
  std::promise<void> ran;
  handler.SetJob(TimerJob::AotuBackup, [&, once = std::make_shared<std::once_flag>()] {
    std::call_once(*once, [&] { ran.set_value(); });
  });
  handler.NowCheck(TimerJob::AotuBackup); // asked before the thread runs
  handler.StartRun();
  EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready)
      << "it waited for the hour-long tick";
  handler.StopRun();
}

TEST(NetworkTimerLink, TheNodesJobsRunOnTheTimerAtPeriodsRoundedUpToWholeSeconds) {
  struct TCase {
    std::chrono::milliseconds Interval;
    int Seconds;
  };
  // A part of a second counts as a whole one, so 1500 ms gives 2, and 0 ms is raised to the
  // smallest period, 1.
  for (const TCase &c : {TCase{20000ms, 20}, TCase{1500ms, 2}, TCase{1ms, 1}, TCase{0ms, 1}})
    EXPECT_EQ(TNetworkTimerLink::getSecondInterval(c.Interval), c.Seconds) << c.Interval.count();

  TManualClock clock;
  // The thread is never started; the ticks are the CheckTimers calls below.
  TMyTimerHandler timer(clock, std::chrono::hours(1));
  TNetworkTimerLink link(timer);
  int beats = 0;
  link.SetJob("ClientHeartBeat", [&] { ++beats; });
  link.AddTimer("ClientHeartBeat", 20000ms);
  auto entries = timer.getTimerData();
  auto entry = std::find_if(entries.begin(), entries.end(),
                            [](const auto &e) { return e.HandleType == "ClientHeartBeat"; });
  ASSERT_NE(entry, entries.end());
  EXPECT_EQ(entry->SecondInterval, 20);
  clock.Advance(20s);
  timer.CheckTimers();
  EXPECT_EQ(beats, 1);
  link.RemoveTimer("ClientHeartBeat");
  clock.Advance(20s);
  timer.CheckTimers();
  EXPECT_EQ(beats, 1);
  timer.StopRun();
}

} // namespace
} // namespace vm
