#pragma once
// The four restore job handlers: restore jobs, browsing, searching and
// previews. Each queues the records of its kind first in, first out and
// runs them on at most one worker thread, made when a job arrives and no
// worker exists; the worker ends when the queue is done, so an idle
// program holds no restore threads. The four kinds run beside each other,
// the jobs of one kind one after the other.
//
// A worker runs rounds: its operator's start step, the jobs while the
// handler runs, the operator's stop step. Then it takes the lock once
// more: when jobs are queued and the handler still runs, it starts another
// round; otherwise it clears "a worker exists" and leaves. So a job queued
// at any moment is run by the worker that is ending or by a new one, and
// two workers of one handler never overlap. A stopped handler (StopRun)
// frees every job queued on it, and StopRun returns only when its worker
// has ended; a handler is stopped before it is freed.
//
// The user's stop of restore jobs or of a search clears IsRestoreRun: the
// running job ends early, the worker leaves with the other jobs still
// queued, and they run when the next job is queued (its worker starts
// with IsRestoreRun set again), also when that job comes while the
// stopped worker is still ending.

#include "foundation/DebugThread.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/RestoreJobInfo.h"
#include "restore/RestoreWorkLinks.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TMyRestoreHandler;

// The kind-specific part of a handler.
class TRestoreFileOperator {
public:
  virtual ~TRestoreFileOperator() = default;
  void SetMyRestoreHandler(TMyRestoreHandler &Handler) { MyRestoreHandler = &Handler; }

  virtual void StartRestoreHandle() = 0;
  virtual void StopRestoreHandle() = 0;
  // Runs one job; a record of a kind the operator does not take is left
  // alone.
  virtual void HandleRestoreJob(const TRestoreJobInfo &Job) = 0;

  // The handler's getIsRun.
  bool ReadIsRun() const;
  // Takes the oldest queued job and runs it; false when none was queued.
  // What the job throws ends that job only.
  bool ReastoreHandle();

protected:
  TMyRestoreHandler *MyRestoreHandler = nullptr;
};

class TRestoreHandleThread final : public TDebugThread {
public:
  TRestoreHandleThread(TMyRestoreHandler &Handler, TRestoreFileOperator &RestoreFileOperator)
      : TDebugThread("TRestoreHandleThread"), Handler(Handler),
        RestoreFileOperator(RestoreFileOperator) {}
  ~TRestoreHandleThread() override { WaitFor(); }

protected:
  void Execute() override;

private:
  TMyRestoreHandler &Handler;
  TRestoreFileOperator &RestoreFileOperator;
};

class TMyRestoreHandler {
public:
  virtual ~TMyRestoreHandler();
  TMyRestoreHandler(const TMyRestoreHandler &) = delete;
  TMyRestoreHandler &operator=(const TMyRestoreHandler &) = delete;

  // Queues the job (any thread) and makes a worker when none exists.
  // False when the handler was stopped: the job is freed unrun.
  bool AddRestoreJob(std::unique_ptr<TRestoreJobInfo> Job);
  // The handler accepts jobs and the user has not stopped this kind of
  // work. Read without the lock by the jobs' cancel tests.
  bool getIsRun() const { return IsRun.load() && IsRestoreRun.load(); }
  // The handler accepts jobs (false from StopRun on).
  bool ReadIsRun() const { return IsRun.load(); }
  bool ReadIsRestoreRun() const { return IsRestoreRun.load(); }
  // The user's stop (false) of this kind of work; a starting worker sets
  // it again.
  void SetIsRestoreRun(bool Value) { IsRestoreRun.store(Value); }
  // Shut-down: no job is accepted from now on, the running one ends at its
  // next cancel test, and the worker is joined.
  void StopRun();
  // Waits until no worker runs: every job queued before has ended.
  void WaitIdle();

protected:
  TMyRestoreHandler() = default;
  // What the handler's constructor creates: its operator, linked back.
  void SetFileOperator(std::unique_ptr<TRestoreFileOperator> Operator);

private:
  friend class TRestoreFileOperator;
  friend class TRestoreHandleThread;
  // The oldest queued job, taken out of the queue; nothing when it is
  // empty (worker only).
  std::unique_ptr<TRestoreJobInfo> getRestoreJob();
  // The worker's last step, after its stop step: true when it starts
  // another round; otherwise "a worker exists" is cleared.
  bool ReadWorkerGoesOn();

  std::atomic<bool> IsRun{true};
  std::atomic<bool> IsRestoreRun{true};
  // Guards everything below but the operator.
  std::mutex ThreadLock;
  std::condition_variable WorkerEnded;
  std::deque<std::unique_ptr<TRestoreJobInfo>> RestoreJobList;
  bool IsCreateThread = false;
  // A job was queued while the worker existed and the user had stopped
  // the work: the ending worker runs the queue once more.
  bool IsJobAfterStop = false;
  std::unique_ptr<TRestoreHandleThread> RestoreHandleThread;
  std::unique_ptr<TRestoreFileOperator> RestoreFileOperator;
};

// ---- restore jobs -------------------------------------------------------------

class TMyRestoreDownHandler final : public TMyRestoreHandler {
public:
  TMyRestoreDownHandler(TMyRestoreDownInfo &Model, TRestoreStartHandleRunner &Runner,
                        TRestoreDownAppReporter &Reporter);
  ~TMyRestoreDownHandler() override;
  // The restore model of this computer, which the jobs read.
  TMyRestoreDownInfo &ReadModel() { return Model; }

private:
  TMyRestoreDownInfo &Model;
};

class TRestoreDownFileOperator final : public TRestoreFileOperator {
public:
  TRestoreDownFileOperator(TMyRestoreDownHandler &Handler, TRestoreStartHandleRunner &Runner,
                           TRestoreDownAppReporter &Reporter)
      : Handler(Handler), Runner(Runner), Reporter(Reporter) {}
  void StartRestoreHandle() override;
  void StopRestoreHandle() override;
  // A restore job, then RestoreStop in every case.
  void HandleRestoreJob(const TRestoreJobInfo &Job) override;

private:
  TMyRestoreDownHandler &Handler;
  TRestoreStartHandleRunner &Runner;
  TRestoreDownAppReporter &Reporter;
};

// ---- browsing -------------------------------------------------------------------

class TMyRestoreExplorerHandler final : public TMyRestoreHandler {
public:
  TMyRestoreExplorerHandler(TRestoreExplorerStartHandleRunner &Runner,
                            TRestoreExplorerAppReporter &Reporter);
  ~TMyRestoreExplorerHandler() override;
};

class TRestoreExplorerFileOperator final : public TRestoreFileOperator {
public:
  TRestoreExplorerFileOperator(TMyRestoreExplorerHandler &Handler,
                               TRestoreExplorerStartHandleRunner &Runner,
                               TRestoreExplorerAppReporter &Reporter)
      : Handler(Handler), Runner(Runner), Reporter(Reporter) {}
  void StartRestoreHandle() override;
  void StopRestoreHandle() override;
  void HandleRestoreJob(const TRestoreJobInfo &Job) override;

private:
  TMyRestoreExplorerHandler &Handler;
  TRestoreExplorerStartHandleRunner &Runner;
  TRestoreExplorerAppReporter &Reporter;
};

// ---- searching ------------------------------------------------------------------

class TMyRestoreSearchHandler final : public TMyRestoreHandler {
public:
  TMyRestoreSearchHandler(TRestoreSearchHandleRunner &Runner, TRestoreSearchAppReporter &Reporter);
  ~TMyRestoreSearchHandler() override;
};

class TRestoreSearchFileOperator final : public TRestoreFileOperator {
public:
  TRestoreSearchFileOperator(TMyRestoreSearchHandler &Handler, TRestoreSearchHandleRunner &Runner,
                             TRestoreSearchAppReporter &Reporter)
      : Handler(Handler), Runner(Runner), Reporter(Reporter) {}
  void StartRestoreHandle() override;
  void StopRestoreHandle() override;
  // A local search by the local handle, any other by the network one.
  void HandleRestoreJob(const TRestoreJobInfo &Job) override;

private:
  TMyRestoreSearchHandler &Handler;
  TRestoreSearchHandleRunner &Runner;
  TRestoreSearchAppReporter &Reporter;
};

// ---- previews -------------------------------------------------------------------

class TMyRestorePreviewHandler final : public TMyRestoreHandler {
public:
  TMyRestorePreviewHandler(TRestorePreviewStartHandleRunner &Runner,
                           TRestorePreviewAppReporter &Reporter);
  ~TMyRestorePreviewHandler() override;
};

class TRestorePreviewFileOperator final : public TRestoreFileOperator {
public:
  TRestorePreviewFileOperator(TMyRestorePreviewHandler &Handler,
                              TRestorePreviewStartHandleRunner &Runner,
                              TRestorePreviewAppReporter &Reporter)
      : Handler(Handler), Runner(Runner), Reporter(Reporter) {}
  void StartRestoreHandle() override;
  void StopRestoreHandle() override;
  void HandleRestoreJob(const TRestoreJobInfo &Job) override;

private:
  TMyRestorePreviewHandler &Handler;
  TRestorePreviewStartHandleRunner &Runner;
  TRestorePreviewAppReporter &Reporter;
};

// ---- the four of one computer -----------------------------------------------------

// What the restore work of one computer is handed to.
struct TRestoreWorkLinks {
  TRestoreStartHandleRunner &RestoreStart;
  TRestoreDownAppReporter &RestoreDownApp;
  TRestoreExplorerStartHandleRunner &ExplorerStart;
  TRestoreExplorerAppReporter &ExplorerApp;
  TRestoreSearchHandleRunner &Search;
  TRestoreSearchAppReporter &SearchApp;
  TRestorePreviewStartHandleRunner &PreviewStart;
  TRestorePreviewAppReporter &PreviewApp;
};

// The four handlers of one computer, made beside its restore model in the
// start-up order (restore jobs, browsing, searching, previews), stopped in
// the shut-down order (browsing, searching, restore jobs, previews) and
// freed previews first, then browsing, searching and restore jobs.
class TRestoreJobHandlers {
public:
  TRestoreJobHandlers(TMyRestoreDownInfo &Model, const TRestoreWorkLinks &Links);
  ~TRestoreJobHandlers();
  TRestoreJobHandlers(const TRestoreJobHandlers &) = delete;
  TRestoreJobHandlers &operator=(const TRestoreJobHandlers &) = delete;

  void StopRun();

  TMyRestoreDownHandler &Down() { return *DownHandler; }
  TMyRestoreExplorerHandler &Explorer() { return *ExplorerHandler; }
  TMyRestoreSearchHandler &Search() { return *SearchHandler; }
  TMyRestorePreviewHandler &Preview() { return *PreviewHandler; }

private:
  std::unique_ptr<TMyRestoreDownHandler> DownHandler;
  std::unique_ptr<TMyRestoreExplorerHandler> ExplorerHandler;
  std::unique_ptr<TMyRestoreSearchHandler> SearchHandler;
  std::unique_ptr<TMyRestorePreviewHandler> PreviewHandler;
};

} // namespace vm
