// The restore job handlers: one worker made on demand runs the queue in
// order, a job queued while the worker ends still runs, the user's stop
// pauses with the rest kept queued, shut-down joins the worker and frees
// what is left, a failing job still ends as a job, the four kinds run
// beside each other, and a job started from two threads is queued once.

#include "restore/RestoreHandler.h"
#include "tests/restore/RestoreWorkTraces.h"
#include "tests/restore/RestoreWorkRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vm {
namespace {

using test::TRecordingWork;
using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

// Returns the concrete job type, not the base, so a caller can still set what only that kind has
// (a preview's password) before the handler takes the job over.
template <class TJob>
std::unique_ptr<TJob> MakeJob(const std::string &Path,
                              const std::string &OwnerID = RestoreMyComputerID,
                              const std::string &RestoreFrom = "/media/usb/Store") {
  auto job = std::make_unique<TJob>();
  job->SetItemInfo(Path, OwnerID, RestoreFrom);
  return job;
}

std::unique_ptr<TRestoreJobInfo> Local(const std::string &Path) {
  return MakeJob<TLocalRestorePathInfo>(Path);
}

// A restore job that counts when it is freed.
class TCountedJob final : public TRestoreDownloadInfo {
public:
  // Inside the parentheses the name means the parameter, outside them the member. The counter is
  // held by reference and must outlive every job that counts on it.
  explicit TCountedJob(std::atomic<int> &Freed) : Freed(Freed) {}
  ~TCountedJob() override { ++Freed; }

private:
  std::atomic<int> &Freed;
};

// The handler is built from the other two members, so it comes last: members are destroyed in
// reverse order, and the handler goes while the model and the recorder still exist.
struct TDownFixture {
  TMyRestoreDownInfo Model;
  TRecordingWork Work{&Model};
  TMyRestoreDownHandler Handler{Model, Work.Jobs, Work.DownApp};
};

TEST(RestoreHandler, ThreeJobsRunInOrderOnOneWorker) {
  TDownFixture f;
  TWakeSignal gate;
  // With "/a" held, all three jobs are queued before the worker can find the queue empty.
  // Otherwise it could end after "/a", and the trace would show a second StartRestore.
  f.Work.Jobs.HoldJob("/a", gate);
  for (const char *path : {"/a", "/b", "/c"})
    ASSERT_TRUE(f.Handler.AddRestoreJob(Local(path)));
  gate.Set();
  ASSERT_TRUE(f.Work.Record.WaitFor("StopRestore"));

  EXPECT_EQ(f.Work.Record.Texts(),
            (Texts{"StartRestore", "restore /a", "RestoreStop /a", "restore /b", "RestoreStop /b",
                   "restore /c", "RestoreStop /c", "StopRestore"}));
  const auto events = f.Work.Record.Read();
  // Each event carries the thread that recorded it. Comparing all with the first shows a single
  // worker, and the check after the loop shows that it is not the test's own thread.
  for (const auto &event : events)
    EXPECT_EQ(event.Thread, events.front().Thread) << event.Text << " came on another thread";
  EXPECT_NE(events.front().Thread, std::this_thread::get_id());
}

TEST(RestoreHandler, JobQueuedWhileTheWorkerEndsStillRuns) {
  TDownFixture f;
  // After each round's first job the worker finds the queue empty and
  // reaches its stop step; the second job comes in then. In even rounds
  // the worker waits there until the job is queued, in odd ones the two
  // race from a barrier.
  struct TMeet {
    // The worker sets AtStop and waits for Go; the test waits for AtStop and sets Go once the
    // second job is queued.
    TWakeSignal AtStop, Go;
  };
  std::atomic<TMeet *> meet = nullptr;
  std::barrier sync(2);
  std::atomic<bool> race = false;
  // Runs on the worker at every stop step. Both exchanges claim the meeting, so one stop step per
  // round takes part and later ones pass straight through. A second arrival at the barrier would
  // have no partner and would block the worker.
  f.Work.DownApp.OnStop = [&] {
    if (TMeet *held = meet.exchange(nullptr)) {
      held->AtStop.Set();
      held->Go.WaitFor(10s);
    } else if (race.exchange(false)) {
      sync.arrive_and_wait();
    }
  };
  for (int round = 0; round < 300; ++round) {
    const std::string id = std::to_string(round);
    TMeet held;
    const bool isHeld = round % 2 == 0;
    // The meeting is set up before the first job is queued, or the worker could pass its stop step
    // unnoticed. The stop step left over from the previous round may claim it instead; that still
    // works, since the test queues both jobs and releases the worker either way.
    if (isHeld)
      meet = &held;
    else
      race = true;
    ASSERT_TRUE(f.Handler.AddRestoreJob(Local("/first" + id)));
    if (isHeld)
      held.AtStop.WaitFor(10s);
    else
      sync.arrive_and_wait();
    ASSERT_TRUE(f.Handler.AddRestoreJob(Local("/second" + id)));
    held.Go.Set();
    // The record is not cleared between rounds, so the round number in the path keeps this wait
    // from matching an earlier job. It also keeps the round's TMeet alive until the worker has
    // left the stop step that uses it.
    ASSERT_TRUE(f.Work.Record.WaitFor("RestoreStop /second" + id)) << "round " << round;
  }
  EXPECT_EQ(f.Work.Record.ReadMaxWorkers("restore"), 1) << "two workers overlapped";
}

TEST(RestoreHandler, UserStopPausesAndTheRestRunsWithTheNextJob) {
  TDownFixture f;
  TWakeSignal gate;
  f.Work.Jobs.HoldJob("/a", gate);
  for (const char *path : {"/a", "/b", "/c"})
    ASSERT_TRUE(f.Handler.AddRestoreJob(Local(path)));
  // The stop has to land while "/a" is running and "/b" and "/c" are still queued, so the test
  // waits for the job to begin before it stops the run.
  ASSERT_TRUE(f.Work.Record.WaitFor("restore /a"));
  f.Handler.SetIsRestoreRun(false); // "Stop Restore"
  EXPECT_FALSE(f.Handler.getIsRun());
  gate.Set();
  ASSERT_TRUE(f.Work.Record.WaitFor("PauseRestore"));
  EXPECT_EQ(f.Work.Record.Texts(),
            (Texts{"StartRestore", "restore /a", "RestoreStop /a", "PauseRestore"}));

  // Drops the first run's events, so that the full trace compared below holds the second run
  // alone.
  f.Work.Record.Clear();
  // Queueing a job turns the run on again after the user's stop. "/d" goes behind the jobs kept
  // from before, so the order is "/b", "/c", "/d".
  ASSERT_TRUE(f.Handler.AddRestoreJob(Local("/d")));
  ASSERT_TRUE(f.Work.Record.WaitFor("StopRestore"));
  EXPECT_EQ(f.Work.Record.Texts(),
            (Texts{"StartRestore", "restore /b", "RestoreStop /b", "restore /c", "RestoreStop /c",
                   "restore /d", "RestoreStop /d", "StopRestore"}));
  EXPECT_TRUE(f.Handler.ReadIsRestoreRun());
  EXPECT_EQ(f.Work.Record.ReadMaxWorkers("restore"), 1);
}

TEST(RestoreHandler, StopRunOnAnIdleHandlerReturnsAndRefusesJobs) {
  TDownFixture f;
  // No job was ever queued here, so the stop must return without a worker to wait for.
  f.Handler.StopRun();
  std::atomic<int> freed = 0;
  EXPECT_FALSE(f.Handler.AddRestoreJob(std::make_unique<TCountedJob>(freed)));
  EXPECT_EQ(freed.load(), 1) << "a job queued on a stopped handler is freed";
  EXPECT_TRUE(f.Work.Record.Texts().empty());
}

TEST(RestoreHandler, StopRunOnABusyHandlerReturnsWhenTheWorkerHasEnded) {
  TDownFixture f;
  // The job ends only once it sees the run flag go down, so StopRun has to clear the flag before
  // it waits for the worker; the other way round, the job would spin until its deadline.
  f.Work.Jobs.OnJob = [&](const TRestoreJobInfo &) {
    // The job's cancel test, until it sees the stop (bounded).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (f.Handler.getIsRun() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    f.Work.Record.Add("noticed");
  };
  std::atomic<int> freed = 0;
  auto first = std::make_unique<TCountedJob>(freed);
  first->SetItemInfo("/a", RestoreMyComputerID, "/media/usb/Store");
  ASSERT_TRUE(f.Handler.AddRestoreJob(std::move(first)));
  // This job needs no item info because it must never run; it is there to be found in the queue by
  // the stop.
  ASSERT_TRUE(f.Handler.AddRestoreJob(std::make_unique<TCountedJob>(freed)));
  ASSERT_TRUE(f.Work.Record.WaitFor("restore /a"));

  f.Handler.StopRun();
  // Read without a WaitFor: StopRun returns after the worker has ended, so the trace is already
  // complete. A shut-down ends with StopRestore, where the user's stop ends with PauseRestore.
  EXPECT_EQ(f.Work.Record.Texts(),
            (Texts{"StartRestore", "restore /a", "noticed", "RestoreStop /a", "StopRestore"}));
  EXPECT_EQ(freed.load(), 2) << "the queued job is freed unrun";
  EXPECT_FALSE(f.Handler.AddRestoreJob(Local("/late")));
}

TEST(RestoreHandler, FreeingAfterStopRunIsClean) {
  // Nothing holds the jobs, so the stop may meet the worker at a different point in each round:
  // before its start, inside a job or after the last one.
  for (int round = 0; round < 50; ++round) {
    TMyRestoreDownInfo model;
    TRecordingWork work(&model);
    auto handler = std::make_unique<TMyRestoreDownHandler>(model, work.Jobs, work.DownApp);
    for (const char *path : {"/a", "/b", "/c"})
      handler->AddRestoreJob(Local(path));
    // Even rounds stop the handler first and then free it; odd rounds leave the stopping to the
    // destructor alone.
    if (round % 2 == 0)
      handler->StopRun();
    handler.reset();
    // Nothing of the worker runs after its handler went.
    const size_t count = work.Record.Read().size();
    // An empty record is accepted, as the handler may go before the worker has recorded anything.
    // Once there is an event, the last one must be the stop step.
    EXPECT_TRUE(count == 0 || work.Record.Texts().back() == "StopRestore") << round;
  }
}

TEST(RestoreHandler, FailingJobStillEndsAsAJob) {
  TDownFixture f;
  // Throws on the worker thread, where an exception that escaped would end the whole process. The
  // trace must still show RestoreStop for "/a" and then the next job.
  f.Work.Jobs.OnJob = [&](const TRestoreJobInfo &job) {
    if (job.RestorePath == "/a")
      throw std::runtime_error("disk gone");
  };
  ASSERT_TRUE(f.Handler.AddRestoreJob(Local("/a")));
  ASSERT_TRUE(f.Handler.AddRestoreJob(Local("/b")));
  ASSERT_TRUE(f.Work.Record.WaitFor("StopRestore"));
  EXPECT_EQ(f.Work.Record.Texts(), (Texts{"StartRestore", "restore /a", "RestoreStop /a",
                                          "restore /b", "RestoreStop /b", "StopRestore"}));
}

TEST(RestoreHandler, EachKindRunsItsJobsAndReports) {
  // Expected is the whole trace of one case, and its last entry is also the text the loop waits
  // for, so it must be the worker's final event.
  struct TCase {
    const char *Name;
    std::function<bool(TRestoreJobHandlers &)> Queue;
    Texts Expected;
  };
  const std::vector<TCase> cases = {
      {"restore job of a network copy",
       [](TRestoreJobHandlers &h) {
         return h.Down().AddRestoreJob(
             MakeJob<TNetworkRestorePathInfo>("/n", "PC000001", "PC000002:/srv"));
       },
       {"StartRestore", "restore /n", "RestoreStop /n", "StopRestore"}},
      {"browse",
       [](TRestoreJobHandlers &h) {
         return h.Explorer().AddRestoreJob(MakeJob<TLocalRestoreExplorerInfo>("/e"));
       },
       {"StartExplorer", "StartDeleteExplorer", "browse /e", "StopExplorer", "StopDeleteExplorer"}},
      {"local search",
       [](TRestoreJobHandlers &h) {
         return h.Search().AddRestoreJob(MakeJob<TLocalRestoreSearchInfo>("/l"));
       },
       {"StartSearch", "local search /l", "StopSearch"}},
      {"network search",
       [](TRestoreJobHandlers &h) {
         return h.Search().AddRestoreJob(MakeJob<TNetworkRestoreSearchInfo>("/w"));
       },
       {"StartSearch", "network search /w", "StopSearch"}},
      {"preview",
       [](TRestoreJobHandlers &h) {
         return h.Preview().AddRestoreJob(MakeJob<TNetworkRestorePreviewInfo>("/p"));
       },
       {"StartPreview", "preview /p", "StopPreview"}},
      {"a record of another kind is freed without effect",
       [](TRestoreJobHandlers &h) {
         // The queue call still returns true and the worker starts, but no job step is recorded
         // between its start and its stop.
         return h.Down().AddRestoreJob(MakeJob<TLocalRestorePreviewInfo>("/x"));
       },
       {"StartRestore", "StopRestore"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TMyRestoreDownInfo model;
    TRecordingWork work(&model);
    TRestoreJobHandlers handlers(model, work.getLinks());
    ASSERT_TRUE(c.Queue(handlers));
    // Wait first, then stop: a stop that came earlier could free the job unrun. Reading after
    // StopRun then also catches any event that came after the expected last one.
    ASSERT_TRUE(work.Record.WaitFor(c.Expected.back()));
    handlers.StopRun();
    EXPECT_EQ(work.Record.Texts(), c.Expected);
  }
}

TEST(RestoreHandler, PreviewRunsBesideARestoreJob) {
  TMyRestoreDownInfo model;
  TRecordingWork work(&model);
  TWakeSignal gate;
  work.Jobs.HoldJob("/a", gate);
  TRestoreJobHandlers handlers(model, work.getLinks());
  ASSERT_TRUE(handlers.Down().AddRestoreJob(Local("/a")));
  ASSERT_TRUE(work.Record.WaitFor("restore /a"));
  ASSERT_TRUE(handlers.Preview().AddRestoreJob(MakeJob<TLocalRestorePreviewInfo>("/p")));
  // EXPECT rather than ASSERT, so that a failure still reaches the gate below and lets the held
  // job go.
  EXPECT_TRUE(work.Record.WaitFor("StopPreview")) << "the preview waited for the restore job";
  // No RestoreStop yet means the restore job was still held when the preview had ended, so the two
  // did overlap.
  EXPECT_EQ(work.Record.Count("RestoreStop /a"), 0u);
  gate.Set();
  ASSERT_TRUE(work.Record.WaitFor("StopRestore"));
}

TEST(RestoreHandler, SearchQueuedJustAfterItsStopRuns) {
  TRecordingWork work;
  TMyRestoreSearchHandler handler(work.Jobs, work.SearchApp);
  TWakeSignal gate;
  work.Jobs.HoldJob("/s1", gate);
  ASSERT_TRUE(handler.AddRestoreJob(MakeJob<TLocalRestoreSearchInfo>("/s1")));
  ASSERT_TRUE(work.Record.WaitFor("local search /s1"));
  handler.SetIsRestoreRun(false); // the search dialog's stop
  // Queued while "/s1" is still held, so the worker meets the stop and the new job together. The
  // old run must end with its own StopSearch, and "/s2" gets a fresh start.
  ASSERT_TRUE(handler.AddRestoreJob(MakeJob<TNetworkRestoreSearchInfo>("/s2")));
  gate.Set();
  // Waits for the second StopSearch; the first one belongs to the stopped search.
  ASSERT_TRUE(work.Record.WaitFor("StopSearch", 2)) << "the new search was not run";
  EXPECT_EQ(work.Record.Texts(), (Texts{"StartSearch", "local search /s1", "StopSearch",
                                        "StartSearch", "network search /s2", "StopSearch"}));
  EXPECT_TRUE(handler.ReadIsRestoreRun());
  EXPECT_EQ(work.Record.ReadMaxWorkers("search"), 1);
}

TEST(RestoreHandler, JobStartedFromTwoThreadsIsQueuedOnce) {
  TDownFixture f;
  const TRestoreKeyItemInfo key{"/home/ann/Documents", RestoreMyComputerID, "/media/usb/Store"};
  // Puts the item into the model under the same key that both starters will try to mark.
  RestoreDownInfoWriteUtil::AddLocalItem(f.Model, key, {});
  // Each run is held until both starters of its round are done, so a
  // second start never comes after the first run ended.
  std::mutex lock;
  std::condition_variable released;
  int runs = 0, releases = 0;
  // Runs and releases are counted instead of using one flag: run 1 waits for releases >= 1, run 2
  // for releases >= 2. A release given before its run starts waiting is not lost, and nothing
  // needs resetting between rounds.
  f.Work.Jobs.OnJob = [&](const TRestoreJobInfo &) {
    std::unique_lock hold(lock);
    const int mine = ++runs;
    released.wait_for(hold, std::chrono::seconds(10), [&] { return releases >= mine; });
  };
  for (int round = 0; round < 500; ++round) {
    std::atomic<int> ready = 0, queued = 0;
    // Ready is raised before the mark is tried, so a count of 2 tells the test that both threads
    // have reached the model's lock or are about to. Only the starter that wins the mark builds
    // and queues a job.
    auto start = [&] {
      ++ready;
      if (RestoreDownInfoWriteUtil::TryMarkRestoring(f.Model, key)) {
        auto job = std::make_unique<TLocalRestorePathInfo>();
        job->SetKey(key);
        f.Handler.AddRestoreJob(std::move(job));
        ++queued;
      }
    };
    // Both starters queue up on the model's lock and go at once.
    auto hold = std::make_unique<TRestoreDownListAccessInfo>(f.Model);
    std::thread first(start), second(start);
    // The spin is bounded, so a thread that is slow to start makes the race less tight but cannot
    // hang the test.
    for (int spin = 0; spin < 1000000 && ready.load() < 2; ++spin)
      std::this_thread::yield();
    hold.reset();
    // Both starters are joined before the release, so the job cannot end and clear its mark while
    // one of them has yet to try.
    first.join();
    second.join();
    {
      // Counted under the lock the run waits with, so the change cannot slip in between its check
      // and its sleep.
      std::lock_guard guard(lock);
      ++releases;
    }
    released.notify_all();
    ASSERT_EQ(queued.load(), 1) << "round " << round;
    // The job's end clears its mark before the next round starts it.
    ASSERT_TRUE(f.Work.Record.WaitFor("RestoreStop " + key.RestorePath, round + 1));
  }
  EXPECT_EQ(f.Work.Record.Count("restore " + key.RestorePath), 500u);
}

TEST(RestoreHandler, StandInsEndEveryKindOfJob) {
  TMyRestoreDownInfo model;
  TRestoreStandIns standIns;
  test::TWorkRecord record;
  test::TRecordingDownApp downApp(record);
  TRestoreJobHandlers handlers(model, standIns.getLinks(standIns.Jobs, downApp));
  EXPECT_TRUE(handlers.Down().AddRestoreJob(Local("/a")));
  EXPECT_TRUE(handlers.Explorer().AddRestoreJob(MakeJob<TNetworkRestoreExplorerInfo>("/e")));
  EXPECT_TRUE(handlers.Search().AddRestoreJob(MakeJob<TLocalRestoreSearchInfo>("/s")));
  auto preview = MakeJob<TLocalRestorePreviewInfo>("/p");
  preview->SetPassword("secret");
  EXPECT_TRUE(handlers.Preview().AddRestoreJob(std::move(preview)));
  handlers.StopRun();
  EXPECT_FALSE(handlers.Down().AddRestoreJob(Local("/late")));
}

} // namespace
} // namespace vm
