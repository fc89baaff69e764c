/*
 * Keeps a list of named entries with intervals and, apart from it, a map from name to job. Each
 * tick of the thread walks a copy of the list, picks the due entries under DataLock and runs their
 * jobs with that lock released. RunningData and WalkThread tell a removal whether it has to wait
 * for a job. The handler in front passes calls on to the thread until StopRun takes the thread
 * away.
 */
#include "app/TimerThread.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"

#include <algorithm>

namespace vm {

// ---- jobs -----------------------------------------------------------------

void TTimerJobList::SetJob(const std::string &HandleType, std::function<void()> job) {
  std::lock_guard guard(Lock);
  // An empty function unregisters the name instead of storing something that cannot be called.
  if (job)
    Jobs[HandleType] = std::move(job);
  else
    Jobs.erase(HandleType);
}

// Hands out a copy, so the job runs without Lock, and a job that replaces or erases its own
// registration does not destroy the function being run.
std::function<void()> TTimerJobList::getJob(const std::string &HandleType) {
  std::lock_guard guard(Lock);
  auto found = Jobs.find(HandleType);
  return found == Jobs.end() ? std::function<void()>() : found->second;
}

// ---- thread ---------------------------------------------------------------

TTimerHandleThread::TTimerHandleThread(const TClock &clock, std::chrono::milliseconds tickTime)
    : TDebugThread("TTimerHandleThread"), Clock(clock), Tick(tickTime) {
  IniTimerData();
}

TTimerHandleThread::~TTimerHandleThread() { Stop(); }

void TTimerHandleThread::IniTimerData() {
  struct TStanding {
    const char *HandleType;
    int SecondInterval;
  };
  // The walk goes from the back of the list, so when several of these are due in one tick, SaveXml
  // comes first and RefreshSpeed last.
  static constexpr TStanding Standing[] = {
      {TimerJob::RefreshSpeed, 1},         {TimerJob::AotuBackup, 60},
      {TimerJob::BackupBusy, 300},         {TimerJob::BackupIncompleted, 300},
      {TimerJob::RestoreBusy, 300},        {TimerJob::RestoreLostConn, 60},
      {TimerJob::RestoreIncompleted, 300}, {TimerJob::SaveXml, 600},
  };
  for (const auto &entry : Standing)
    AddTimer(entry.HandleType, entry.SecondInterval);
}

void TTimerHandleThread::AddTimer(const std::string &HandleType, int SecondInterval) {
  auto data = std::make_shared<TTimerDataInfo>(HandleType, Clock.getMonotonic());
  data->SetSecondInterval(SecondInterval);
  std::lock_guard guard(DataLock);
  TimerDataList.push_back(std::move(data));
}

// The flag is needed besides the erase because a walk works on its own copy of the list and would
// still reach the entry. The wait compares names, not entries, so a running duplicate of the same
// name is waited for too.
void TTimerHandleThread::RemoveTimer(const std::string &HandleType) {
  std::unique_lock lock(DataLock);
  auto found = std::find_if(TimerDataList.begin(), TimerDataList.end(),
                            [&](const auto &data) { return data->HandleType == HandleType; });
  if (found != TimerDataList.end()) {
    (*found)->IsRemoved = true;
    TimerDataList.erase(found);
  }
  // A job that removes its own entry runs on the walking thread: it must
  // not wait for itself.
  if (IsWalkThread())
    return;
  JobEnded.wait(lock, [&] { return !RunningData || RunningData->HandleType != HandleType; });
}

// The flag is set and DataLock released before the wake, so the woken walk finds it. An unknown
// name wakes nothing.
void TTimerHandleThread::NowCheck(const std::string &HandleType) {
  {
    std::lock_guard guard(DataLock);
    auto found = std::find_if(TimerDataList.begin(), TimerDataList.end(),
                              [&](const auto &data) { return data->HandleType == HandleType; });
    if (found == TimerDataList.end())
      return;
    (*found)->IsNowCheck = true;
  }
  // Run it now, not at the next tick (a wake before the thread runs is
  // kept).
  Wake();
}

void TTimerHandleThread::SetJob(const std::string &HandleType, std::function<void()> job) {
  Jobs.SetJob(HandleType, std::move(job));
}

// Waiting time is cut to whole seconds: with an interval of 1, 999 ms counts as 0 and is not due,
// while 1000 ms is. An interval of 0 is due at every tick. Called with DataLock held.
bool TTimerHandleThread::IsDue(const TTimerDataInfo &data) const {
  if (data.IsNowCheck)
    return true;
  auto waited = std::chrono::duration_cast<std::chrono::seconds>(Clock.getMonotonic() -
                                                                 data.LastTime);
  return waited.count() >= data.SecondInterval;
}

// Between walks WalkThread holds the default id, which equals no running thread's, so the answer
// is false. Callers hold DataLock.
bool TTimerHandleThread::IsWalkThread() const {
  return WalkThread == std::this_thread::get_id();
}

void TTimerHandleThread::CheckTimers() {
  std::lock_guard walk(WalkLock);
  // The copied shared pointers keep an entry alive for this walk even if a job or another thread
  // removes it from the list.
  TTimerDataList visit;
  {
    std::lock_guard guard(DataLock);
    // Entries added while the walk runs are not visited in it.
    visit = TimerDataList;
    WalkThread = std::this_thread::get_id();
  }
  try {
    for (auto data = visit.rbegin(); data != visit.rend(); ++data) {
      if (Terminated())
        break;
      {
        // The removed test and the setting of RunningData share one lock. A removal therefore
        // either comes first and the entry is skipped, or comes later and sees the job as running.
        std::lock_guard guard(DataLock);
        if ((*data)->IsRemoved || !IsDue(**data))
          continue;
        // Cleared before the run, so that a hurry-up that comes while the
        // job runs is kept for the next tick.
        (*data)->IsNowCheck = false;
        RunningData = *data;
      }
      auto job = Jobs.getJob((*data)->HandleType);
      // Ends the run in a destructor, so it also happens when the job throws. Otherwise
      // RunningData would stay set and a RemoveTimer waiting for that name would not return. A
      // failed job also waits a full interval before its next run, unless it is hurried.
      struct TRunEnd {
        TTimerHandleThread &Thread;
        TTimerDataInfo &Data;
        ~TRunEnd() {
          {
            std::lock_guard guard(Thread.DataLock);
            Thread.RunningData.reset();
            // The interval counts from the end of the run.
            if (!Data.IsRemoved)
              Data.LastTime = Thread.Clock.getMonotonic();
          }
          Thread.JobEnded.notify_all();
        }
      } runEnd{*this, **data};
      if (job) {
        TDebugLock::Global().Debug("Timer", (*data)->HandleType);
        job();
      }
    }
  } catch (...) {
    MyDayLog::WriteDayLog("Timer job failed");
  }
  // Reached after a failed job as well, since the exception ends above. With the id left in place,
  // a later RemoveTimer from this thread would skip its wait.
  std::lock_guard guard(DataLock);
  WalkThread = std::thread::id();
}

std::vector<TTimerDataInfo> TTimerHandleThread::getTimerData() {
  std::lock_guard guard(DataLock);
  std::vector<TTimerDataInfo> copies;
  for (const auto &data : TimerDataList)
    copies.push_back(*data);
  return copies;
}

void TTimerHandleThread::Execute() {
  while (!Terminated()) {
    WaitWake(Tick);
    // Tested again because the wait may have ended through a stop, which should not begin another
    // walk.
    if (Terminated())
      return;
    CheckTimers();
  }
}

// ---- handler --------------------------------------------------------------

TMyTimerHandler::TMyTimerHandler(const TClock &clock, std::chrono::milliseconds tickTime)
    : TimerHandleThread(std::make_shared<TTimerHandleThread>(clock, tickTime)) {}

TMyTimerHandler::~TMyTimerHandler() { StopRun(); }

// The returned shared pointer keeps the thread object alive for the length of a forwarded call,
// even if StopRun drops the handler's own pointer meanwhile.
std::shared_ptr<TTimerHandleThread> TMyTimerHandler::getThread() {
  std::lock_guard guard(Lock);
  return Running ? TimerHandleThread : nullptr;
}

void TMyTimerHandler::StartRun() {
  if (auto thread = getThread())
    thread->Start();
}

void TMyTimerHandler::AddTimer(const std::string &HandleType, int SecondInterval) {
  if (auto thread = getThread())
    thread->AddTimer(HandleType, SecondInterval);
}

void TMyTimerHandler::RemoveTimer(const std::string &HandleType) {
  if (auto thread = getThread())
    thread->RemoveTimer(HandleType);
}

void TMyTimerHandler::NowCheck(const std::string &HandleType) {
  if (auto thread = getThread())
    thread->NowCheck(HandleType);
}

void TMyTimerHandler::SetJob(const std::string &HandleType, std::function<void()> job) {
  if (auto thread = getThread())
    thread->SetJob(HandleType, std::move(job));
}

void TMyTimerHandler::CheckTimers() {
  if (auto thread = getThread())
    thread->CheckTimers();
}

std::vector<TTimerDataInfo> TMyTimerHandler::getTimerData() {
  auto thread = getThread();
  return thread ? thread->getTimerData() : std::vector<TTimerDataInfo>();
}

// Stop is called with Lock released, because a running job that calls the handler needs Lock to
// finish. A second call finds a null pointer and does nothing.
void TMyTimerHandler::StopRun() {
  std::shared_ptr<TTimerHandleThread> thread;
  {
    std::lock_guard guard(Lock);
    Running = false;
    thread.swap(TimerHandleThread);
  }
  // A job still running may call in; it finds the handler stopped and the
  // thread ends once that job has returned.
  if (thread)
    thread->Stop();
}

bool TMyTimerHandler::IsRun() {
  std::lock_guard guard(Lock);
  return Running;
}

} // namespace vm
