#pragma once
// The usage report and the update check, the jobs of MyVaultmoorAutoApi
// the timer runs shortly after start. Each job does its quick part on the
// timer thread and hands the web request to a short-lived worker of its
// own, so the timer's one-second jobs keep their times; shut-down stops
// the workers (a transfer under way sees the stop within a second).
//
// The usage report goes out only while the user's "Send usage and error
// reports" switch is on and a base address is set; otherwise no
// connection is opened. Either way the job clears the real-backup flag and
// is scheduled again for the next day.

#include "app/UpdateCheck.h"
#include "foundation/DebugThread.h"
#include "network/HttpClient.h"
#include "network/WebReport.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TMyTimerHandler;

// The values of one usage report.
struct TAppRunMarkInfo {
  std::string PcID;
  std::string PcName;
  // The selected network mode.
  std::string NetworkMode;
  int NetworkPc = 0;
  int LocalBackup = 0;
  int NetworkBackup = 0;
  // The file-type statistics summary read at start-up; empty for none.
  std::string BackupAnalyze;
  bool IsPortMapOK = false;
  // A backup copied files since the last report.
  bool IsBackuped = false;
  // The program's file version.
  std::string Edition;
};

class AppRunMarkUtil {
public:
  // "PcID", "PcName", "NetworkMode", "NetworkPc", "LocalBackup",
  // "NetworkBackup", "BackupAnalyze", "Status", in this order.
  static THttpFields getFields(const TAppRunMarkInfo &Info);
  // "PortMapOK|Backuped|17.7.0.0" and their opposites "PortMapError",
  // "NoBackup".
  static std::string getStatus(const TAppRunMarkInfo &Info);
};

// What the usage report reads of the running program; called on the
// timer thread.
class TAppRunMarkSource {
public:
  virtual ~TAppRunMarkSource() = default;
  virtual bool IsSendReport() = 0;
  virtual std::string getBaseAddress() = 0;
  // Every value but the real-backup flag.
  virtual TAppRunMarkInfo ReadRunMark() = 0;
  virtual bool ReadBackupReal() = 0;
  virtual void ClearBackupReal() = 0;
};

// One job at a time on a thread of its own that ends with the job.
class TAppReportWorker {
public:
  using TIsStopped = std::function<bool()>;
  using TJob = std::function<void(const TIsStopped &IsStopped)>;

  explicit TAppReportWorker(std::string ThreadName);
  ~TAppReportWorker();
  TAppReportWorker(const TAppReportWorker &) = delete;
  TAppReportWorker &operator=(const TAppReportWorker &) = delete;

  // False, starting nothing, while the last job still runs and after Stop.
  bool Start(TJob Job);
  // The running job is told to stop; returns once it has ended.
  void Stop();
  // Returns once the last job has ended.
  void WaitIdle();

private:
  class TJobThread;

  const std::string ThreadName;
  std::mutex Lock;
  bool IsStopped = false;
  std::unique_ptr<TJobThread> Thread;
};

struct TVaultmoorAutoLinks {
  TMyTimerHandler *Timer = nullptr;
  TAppRunMarkSource *RunMark = nullptr;
  // The update description's address (MyProductUrl::AppUpgrade); empty
  // while no base address is set.
  std::function<std::string()> getAppUpgradeUrl;
  // Told, on the check's worker, what to say about an update; only called
  // with something to say. It must post to the UI thread.
  std::function<void(const TUpdateCheckResult &Result, bool IsByHand)> ShowUpdate;
  TWebReportTimings Timings;
};

class MyVaultmoorAutoApi {
public:
  static constexpr int RunMarkSeconds = 86400;

  explicit MyVaultmoorAutoApi(TVaultmoorAutoLinks Links);
  ~MyVaultmoorAutoApi();

  // Registers MarkAppRunTime, CheckForUpdate and DownloadRarDllFile as the
  // timer's jobs of their names.
  void SetTimerJobs(TMyTimerHandler &Timer);

  // Timer job "MarkAppRunTime".
  void MarkAppRunTime();
  // Timer job "CheckForUpdate": the automatic check, silent unless a newer
  // version is published.
  void CheckForUpdate();
  // Timer job "DownloadRarDll": only takes its entry out. Rar listings are
  // read by the archive library the program is built with, so nothing is
  // fetched.
  void DownloadRarDllFile();
  // "Check For Updates": always answers. False when a check is under way
  // already.
  bool CheckForUpdateByHand();

  // Shut-down: the workers stop and nothing starts after this.
  void StopRun();
  // Returns once both workers are idle.
  void WaitIdle();

private:
  bool StartUpdateCheck(bool IsByHand);

  TVaultmoorAutoLinks Links;
  TAppReportWorker RunMarkWorker{"TAppRunMarkThread"};
  TAppReportWorker UpdateWorker{"TUpdateCheckThread"};
};

} // namespace vm
