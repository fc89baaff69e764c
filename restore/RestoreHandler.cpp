/*
 * Runs queued restore, browse, search and preview jobs, each kind on its own worker thread made on
 * demand. AddRestoreJob queues a job and starts a worker when none exists; the worker's Execute
 * has the operator take jobs from the queue and pass them to a runner. The queue and the worker's
 * flags are shared under ThreadLock, while IsRun and IsRestoreRun are atomics that can be read
 * without it. StopRun joins the worker, so it has to come before anything the worker uses is
 * destroyed.
 */
#include "restore/RestoreHandler.h"

#include "foundation/DayLog.h"

#include <exception>
#include <utility>

namespace vm {

namespace {

// Runs Step; what it throws is logged and goes no further.
template <class TStep> void RunGuarded(const char *What, TStep Step) {
  // An exception that left Execute would skip ReadWorkerGoesOn: IsCreateThread would stay set, no
  // new worker would be made and WaitIdle would not return.
  try {
    Step();
  } catch (const std::exception &error) {
    MyDayLog::WriteErrorLine(std::string("restore: ") + What + " ended by an error: " +
                             error.what());
  } catch (...) {
    MyDayLog::WriteErrorLine(std::string("restore: ") + What + " ended by an unknown error");
  }
}

} // namespace

// ---- operator and worker ------------------------------------------------------

bool TRestoreFileOperator::ReadIsRun() const { return MyRestoreHandler->getIsRun(); }

bool TRestoreFileOperator::ReastoreHandle() {
  std::unique_ptr<TRestoreJobInfo> job = MyRestoreHandler->getRestoreJob();
  if (!job)
    return false;
  // The result is true even when the job threw, so the worker goes on to the next one.
  RunGuarded("a job", [&] { HandleRestoreJob(*job); });
  return true;
}

void TRestoreHandleThread::Execute() {
  do {
    RunGuarded("the start of a worker", [&] { RestoreFileOperator.StartRestoreHandle(); });
    // The run test comes first: after a stop, no further job is taken out of the queue.
    while (RestoreFileOperator.ReadIsRun() && RestoreFileOperator.ReastoreHandle()) {
    }
    RunGuarded("the stop of a worker", [&] { RestoreFileOperator.StopRestoreHandle(); });
  } while (Handler.ReadWorkerGoesOn());
}

// ---- handler ------------------------------------------------------------------

TMyRestoreHandler::~TMyRestoreHandler() { StopRun(); }

// Has to run before the first AddRestoreJob, which hands the operator to the new worker by
// reference.
void TMyRestoreHandler::SetFileOperator(std::unique_ptr<TRestoreFileOperator> Operator) {
  RestoreFileOperator = std::move(Operator);
  RestoreFileOperator->SetMyRestoreHandler(*this);
}

bool TMyRestoreHandler::AddRestoreJob(std::unique_ptr<TRestoreJobInfo> Job) {
  if (!Job)
    return false;
  // Testing IsRun and queueing under one lock means StopRun cannot miss a job: it is either
  // refused here or in the list that StopRun clears.
  std::lock_guard guard(ThreadLock);
  if (!IsRun.load())
    return false;
  RestoreJobList.push_back(std::move(Job));
  if (IsCreateThread) {
    // The stopped worker's loop would leave this job behind, so the flag asks ReadWorkerGoesOn for
    // another round.
    if (!IsRestoreRun.load())
      IsJobAfterStop = true;
    return true;
  }
  // A worker that ended has passed its last locked step and touches
  // nothing of the handler any more: joining it here is immediate.
  RestoreHandleThread.reset();
  // The new worker may start at once, but it needs ThreadLock to take a job, so it waits until
  // this call returns.
  IsCreateThread = true;
  IsJobAfterStop = false;
  RestoreHandleThread = std::make_unique<TRestoreHandleThread>(*this, *RestoreFileOperator);
  RestoreHandleThread->Start();
  return true;
}

std::unique_ptr<TRestoreJobInfo> TMyRestoreHandler::getRestoreJob() {
  // The lock covers only the removal, so jobs can be queued while one runs.
  std::lock_guard guard(ThreadLock);
  if (RestoreJobList.empty())
    return nullptr;
  std::unique_ptr<TRestoreJobInfo> job = std::move(RestoreJobList.front());
  RestoreJobList.pop_front();
  return job;
}

bool TMyRestoreHandler::ReadWorkerGoesOn() {
  std::lock_guard guard(ThreadLock);
  // With A running and B queued, a user's stop ends the loop after A and B stays queued. If C
  // arrives before this test, IsJobAfterStop is set and another round starts with B, then C.
  if (IsRun.load() && !RestoreJobList.empty() && (IsRestoreRun.load() || IsJobAfterStop)) {
    // Used up here, so a further stop ends the worker unless another job arrives after it.
    IsJobAfterStop = false;
    return true;
  }
  IsCreateThread = false;
  WorkerEnded.notify_all();
  return false;
}

void TMyRestoreHandler::WaitIdle() {
  std::unique_lock lock(ThreadLock);
  // Waits for the worker, not for an empty queue: after a user's stop, jobs can still be queued.
  // Called from a job, it would wait for its own worker forever.
  WorkerEnded.wait(lock, [this] { return !IsCreateThread; });
}

void TMyRestoreHandler::StopRun() {
  // Moved out so that the join happens without ThreadLock, which the ending worker still needs in
  // ReadWorkerGoesOn; joining under the lock would deadlock. A later StopRun finds no worker to
  // join.
  std::unique_ptr<TRestoreHandleThread> worker;
  {
    std::lock_guard guard(ThreadLock);
    IsRun.store(false);
    worker = std::move(RestoreHandleThread);
  }
  // No worker can start any more; the last one is joined.
  worker.reset();
  std::lock_guard guard(ThreadLock);
  RestoreJobList.clear();
}

// ---- restore jobs ---------------------------------------------------------------

TMyRestoreDownHandler::TMyRestoreDownHandler(TMyRestoreDownInfo &Model,
                                             TRestoreStartHandleRunner &Runner,
                                             TRestoreDownAppReporter &Reporter)
    : Model(Model) {
  // The operator only stores the references here, so passing the unfinished handler is fine;
  // Runner and Reporter must outlive the worker.
  SetFileOperator(std::make_unique<TRestoreDownFileOperator>(*this, Runner, Reporter));
}

// The worker reaches this handler's own part: it ends before that goes.
TMyRestoreDownHandler::~TMyRestoreDownHandler() { StopRun(); }

void TRestoreDownFileOperator::StartRestoreHandle() {
  Reporter.StartRestore();
  // After a user's stop the flag is still false, and without this the new round would take no job.
  Handler.SetIsRestoreRun(true);
}

void TRestoreDownFileOperator::StopRestoreHandle() {
  // A flag still set means the queue ran out or the handler was shut down; a cleared one means the
  // user stopped the work and jobs may remain.
  if (Handler.ReadIsRestoreRun())
    Reporter.StopRestore();
  else
    Reporter.PauseRestore();
}

void TRestoreDownFileOperator::HandleRestoreJob(const TRestoreJobInfo &Job) {
  const auto *job = dynamic_cast<const TRestoreDownloadInfo *>(&Job);
  if (!job)
    return;
  // Guarded here as well as in ReastoreHandle, so that a throwing job still reaches RestoreStop.
  RunGuarded("a restore job", [&] { Runner.RunRestoreStart(*job, Handler); });
  Reporter.RestoreStop(job->getKey());
}

// ---- browsing -------------------------------------------------------------------

TMyRestoreExplorerHandler::TMyRestoreExplorerHandler(TRestoreExplorerStartHandleRunner &Runner,
                                                     TRestoreExplorerAppReporter &Reporter) {
  SetFileOperator(std::make_unique<TRestoreExplorerFileOperator>(*this, Runner, Reporter));
}

TMyRestoreExplorerHandler::~TMyRestoreExplorerHandler() { StopRun(); }

void TRestoreExplorerFileOperator::StartRestoreHandle() {
  // Unlike the restore and search operators, this leaves IsRestoreRun as it is.
  Reporter.StartExplorer();
  Reporter.StartDeleteExplorer();
}

void TRestoreExplorerFileOperator::StopRestoreHandle() {
  Reporter.StopExplorer();
  Reporter.StopDeleteExplorer();
}

void TRestoreExplorerFileOperator::HandleRestoreJob(const TRestoreJobInfo &Job) {
  // The handler goes along so that the running job can test getIsRun. A record of another kind has
  // already left the queue and is freed unrun.
  if (const auto *job = dynamic_cast<const TRestoreExplorerInfo *>(&Job))
    Runner.RunRestoreExplorerStart(*job, Handler);
}

// ---- searching ------------------------------------------------------------------

TMyRestoreSearchHandler::TMyRestoreSearchHandler(TRestoreSearchHandleRunner &Runner,
                                                 TRestoreSearchAppReporter &Reporter) {
  SetFileOperator(std::make_unique<TRestoreSearchFileOperator>(*this, Runner, Reporter));
}

TMyRestoreSearchHandler::~TMyRestoreSearchHandler() { StopRun(); }

void TRestoreSearchFileOperator::StartRestoreHandle() {
  Reporter.StartExplorer();
  // Lets searches run again after the user stopped an earlier one.
  Handler.SetIsRestoreRun(true);
}

// Reports the same end whether the queue ran out or the user stopped the search.
void TRestoreSearchFileOperator::StopRestoreHandle() { Reporter.StopExplorer(); }

void TRestoreSearchFileOperator::HandleRestoreJob(const TRestoreJobInfo &Job) {
  if (const auto *local = dynamic_cast<const TLocalRestoreSearchInfo *>(&Job))
    Runner.RunLocalRestoreSearch(*local, Handler);
  else if (const auto *network = dynamic_cast<const TNetworkRestoreSearchInfo *>(&Job))
    Runner.RunNetworkRestoreSearch(*network, Handler);
}

// ---- previews -------------------------------------------------------------------

TMyRestorePreviewHandler::TMyRestorePreviewHandler(TRestorePreviewStartHandleRunner &Runner,
                                                   TRestorePreviewAppReporter &Reporter) {
  SetFileOperator(std::make_unique<TRestorePreviewFileOperator>(*this, Runner, Reporter));
}

TMyRestorePreviewHandler::~TMyRestorePreviewHandler() { StopRun(); }

void TRestorePreviewFileOperator::StartRestoreHandle() { Reporter.StartPreview(); }

void TRestorePreviewFileOperator::StopRestoreHandle() { Reporter.StopPreview(); }

void TRestorePreviewFileOperator::HandleRestoreJob(const TRestoreJobInfo &Job) {
  if (const auto *job = dynamic_cast<const TRestorePreviewInfo *>(&Job))
    Runner.RunRestorePreviewStart(*job, Handler);
}

// ---- the four of one computer -----------------------------------------------------

TRestoreJobHandlers::TRestoreJobHandlers(TMyRestoreDownInfo &Model, const TRestoreWorkLinks &Links)
    : DownHandler(std::make_unique<TMyRestoreDownHandler>(Model, Links.RestoreStart,
                                                          Links.RestoreDownApp)),
      ExplorerHandler(
          std::make_unique<TMyRestoreExplorerHandler>(Links.ExplorerStart, Links.ExplorerApp)),
      SearchHandler(std::make_unique<TMyRestoreSearchHandler>(Links.Search, Links.SearchApp)),
      PreviewHandler(
          std::make_unique<TMyRestorePreviewHandler>(Links.PreviewStart, Links.PreviewApp)) {}

TRestoreJobHandlers::~TRestoreJobHandlers() {
  // All four workers end before the first handler is freed, so no job can reach a handler that is
  // gone.
  StopRun();
  // Explicit because members would otherwise be destroyed in reverse order of declaration, with
  // searching before browsing.
  PreviewHandler.reset();
  ExplorerHandler.reset();
  SearchHandler.reset();
  DownHandler.reset();
}

void TRestoreJobHandlers::StopRun() {
  // Each call waits for its worker before the next begins, so the later handlers still take and
  // run jobs until their turn.
  ExplorerHandler->StopRun();
  SearchHandler->StopRun();
  DownHandler->StopRun();
  PreviewHandler->StopRun();
}

} // namespace vm
