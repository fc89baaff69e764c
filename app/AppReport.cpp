/*
 * Gathers what a web request needs on the caller's thread, then lets a TAppReportWorker run the
 * request as a lambda on a thread of its own. The lambdas hold copies instead of the object, since
 * the method that starts them returns before they end. A worker owns at most one thread, guarded
 * by its Lock, and a finished thread stays there until the next Start or Stop joins it. Stopping
 * is final: IsStopped is not set back, so a later Start is refused.
 */
#include "app/AppReport.h"

#include "app/TimerThread.h"
#include "foundation/DayLog.h"
#include "network/MyUrl.h"

#include <atomic>

namespace vm {

THttpFields AppRunMarkUtil::getFields(const TAppRunMarkInfo &Info) {
  return {{"PcID", Info.PcID},
          {"PcName", Info.PcName},
          {"NetworkMode", Info.NetworkMode},
          {"NetworkPc", std::to_string(Info.NetworkPc)},
          {"LocalBackup", std::to_string(Info.LocalBackup)},
          {"NetworkBackup", std::to_string(Info.NetworkBackup)},
          {"BackupAnalyze", Info.BackupAnalyze},
          {"Status", getStatus(Info)}};
}

std::string AppRunMarkUtil::getStatus(const TAppRunMarkInfo &Info) {
  return std::string(Info.IsPortMapOK ? "PortMapOK" : "PortMapError") + "|" +
         (Info.IsBackuped ? "Backuped" : "NoBackup") + "|" + Info.Edition;
}

class TAppReportWorker::TJobThread final : public TDebugThread {
public:
  TJobThread(const std::string &name, TJob job) : TDebugThread(name), Job(std::move(job)) {}
  bool IsDone() const { return Done.load(); }

protected:
  void Execute() override {
    try {
      // The job is handed a question, not interrupted: it has to ask it during long work, or a
      // stop waits until the job ends by itself.
      Job([this] { return Terminated(); });
    } catch (const std::exception &error) {
      MyDayLog::WriteErrorLine(ThreadName() + ": " + error.what());
    } catch (...) {
      MyDayLog::WriteErrorLine(ThreadName() + ": unknown error");
    }
    // Set after the catches, so a job that threw also counts as done and the worker can take the
    // next one.
    Done.store(true);
  }

private:
  TJob Job;
  std::atomic<bool> Done{false};
};

TAppReportWorker::TAppReportWorker(std::string threadName) : ThreadName(std::move(threadName)) {}

TAppReportWorker::~TAppReportWorker() { Stop(); }

bool TAppReportWorker::Start(TJob Job) {
  std::lock_guard guard(Lock);
  if (IsStopped)
    return false;
  if (Thread) {
    if (!Thread->IsDone())
      return false;
    // Ended already: this only joins.
    Thread->Stop();
    Thread.reset();
  }
  Thread = std::make_unique<TJobThread>(ThreadName, std::move(Job));
  Thread->Start();
  return true;
}

void TAppReportWorker::Stop() {
  std::unique_ptr<TJobThread> thread;
  {
    // Lock covers only the hand-over. The wait comes after it is released, so a Start that arrives
    // meanwhile is refused at once instead of blocking.
    std::lock_guard guard(Lock);
    IsStopped = true;
    thread = std::move(Thread);
  }
  if (thread)
    thread->Stop();
}

void TAppReportWorker::WaitIdle() {
  std::lock_guard guard(Lock);
  if (Thread)
    Thread->WaitFor();
}

MyVaultmoorAutoApi::MyVaultmoorAutoApi(TVaultmoorAutoLinks links) : Links(std::move(links)) {}

// Calling StopRun again after an earlier shut-down does no harm: the workers then hold no thread.
MyVaultmoorAutoApi::~MyVaultmoorAutoApi() { StopRun(); }

void MyVaultmoorAutoApi::SetTimerJobs(TMyTimerHandler &Timer) {
  Timer.SetJob(TimerJob::MarkAppRunTime, [this] { MarkAppRunTime(); });
  Timer.SetJob(TimerJob::CheckForUpdate, [this] { CheckForUpdate(); });
  Timer.SetJob(TimerJob::DownloadRarDll, [this] { DownloadRarDllFile(); });
}

void MyVaultmoorAutoApi::DownloadRarDllFile() {
  if (Links.Timer)
    Links.Timer->RemoveTimer(TimerJob::DownloadRarDll);
}

void MyVaultmoorAutoApi::MarkAppRunTime() {
  if (Links.Timer)
    Links.Timer->RemoveTimer(TimerJob::MarkAppRunTime);
  try {
    if (Links.RunMark) {
      TAppRunMarkSource &source = *Links.RunMark;
      TAppRunMarkInfo info = source.ReadRunMark();
      // Read before it is cleared: info carries the old value into this report, and the source
      // starts collecting afresh for the next one.
      info.IsBackuped = source.ReadBackupReal();
      source.ClearBackupReal();
      const bool isSendReport = source.IsSendReport();
      const std::string url = MyUrl(source.getBaseAddress()).getAppRunMark();
      // Asked here, so that a report which is not allowed starts no thread. This is also why Post
      // below gets a plain true.
      if (TWebReportPost::IsAllowed(isSendReport, url)) {
        const auto timings = Links.Timings;
        RunMarkWorker.Start([url, fields = AppRunMarkUtil::getFields(info),
                             timings](const TAppReportWorker::TIsStopped &isStopped) {
          TWebReportPost::Post(true, url, fields, timings.RunMarkConnect, timings.RunMarkRead,
                               isStopped);
        });
      }
    }
  } catch (const std::exception &error) {
    MyDayLog::WriteErrorLine(std::string("usage report: ") + error.what());
  }
  // Placed after the catch, so a failed read of the source still leaves the next report scheduled,
  // 86400 seconds from now.
  if (Links.Timer)
    Links.Timer->AddTimer(TimerJob::MarkAppRunTime, RunMarkSeconds);
}

void MyVaultmoorAutoApi::CheckForUpdate() {
  if (Links.Timer)
    Links.Timer->RemoveTimer(TimerJob::CheckForUpdate);
  StartUpdateCheck(false);
}

bool MyVaultmoorAutoApi::CheckForUpdateByHand() { return StartUpdateCheck(true); }

bool MyVaultmoorAutoApi::StartUpdateCheck(bool IsByHand) {
  const std::string url = Links.getAppUpgradeUrl ? Links.getAppUpgradeUrl() : std::string();
  const auto timings = Links.Timings;
  auto show = Links.ShowUpdate;
  return UpdateWorker.Start(
      [url, timings, show, IsByHand](const TAppReportWorker::TIsStopped &isStopped) {
        const TUpdateCheckResult result =
            UpdateCheckUtil::Check(url, timings.UpdateConnect, timings.UpdateRead, isStopped);
        // The stop is asked about again because the request may have taken a while, and a stopped
        // worker must not announce anything. IsByHand takes part in the text, so the same result
        // can be silent in one kind of check and shown in the other.
        if (isStopped() || !show || UpdateCheckUtil::getNoticeText(result, IsByHand).empty())
          return;
        show(result, IsByHand);
      });
}

void MyVaultmoorAutoApi::StopRun() {
  RunMarkWorker.Stop();
  UpdateWorker.Stop();
}

void MyVaultmoorAutoApi::WaitIdle() {
  RunMarkWorker.WaitIdle();
  UpdateWorker.WaitIdle();
}

} // namespace vm
