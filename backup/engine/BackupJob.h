#pragma once
// Backup jobs, their queue and the worker that runs them one after the
// other: for each job the destination and source checks, the resume of
// marked files, the compare, the sizes, the applying of every result and
// the completion. Everything the job learns goes to the handler's
// reporter.
//
// One worker exists while jobs are queued: AddBackupJob creates it when
// none runs, and it ends when it finds the queue empty. Shut-down
// (StopScan) clears IsRun and joins the worker; it never waits on a flag.

#include "backup/engine/BackupCompare.h"
#include "backup/engine/BackupParams.h"
#include "backup/engine/BackupResult.h"
#include "backup/engine/LocalBackupCopy.h"
#include "backup/engine/TransferSpeedMeter.h"
#include "foundation/DebugThread.h"
#include "platform/RootedFolder.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

class TMyBackupFileConnectHandler;
class TTcpSocket;

class TBackupJobInfo {
public:
  virtual ~TBackupJobInfo() = default;
  void SetItemInfo(const std::string &DesItemID, const std::string &BackupPath) {
    this->DesItemID = DesItemID;
    this->BackupPath = BackupPath;
  }
  std::string DesItemID;
  std::string BackupPath;
};

// A local or shared-folder destination.
class TLocalBackupPathInfo final : public TBackupJobInfo {};
// A storage folder on another computer.
class TNetworkBackupPathInfo final : public TBackupJobInfo {};

using TBackupJobList = std::deque<std::unique_ptr<TBackupJobInfo>>;

// What size an item had at its previous run since the program started.
class TBackupTimerList {
public:
  // True when the path is new or its size changed (the new size is kept).
  bool ReadIsBackup(const std::string &BackupPath, int64_t BackupSize);

private:
  struct TBackupTimerInfo {
    std::string BackupPath;
    int64_t BackupSize = 0;
  };
  std::vector<TBackupTimerInfo> List;
};

// The local-or-network part of a job.
class TBackupOperater {
public:
  virtual ~TBackupOperater() = default;
  // The job's parameters, which the operator completes with what it opens
  // for the job.
  virtual void SetParams(TBackupParamsData &Params);
  virtual bool getDesItemIsAvailable() = 0;
  virtual void SetBackupCompleted() = 0;
  // How the destination is named in notices: the folder, or the storage
  // computer's name.
  virtual std::string getDesName() = 0;
  virtual std::unique_ptr<TBackupFileCompareHandler> CreaterFileCompareHandler() = 0;
  virtual std::unique_ptr<TBackupFolderCompareHandler> CreaterFolderCompareHandler() = 0;
  virtual std::unique_ptr<TBackupContinuesHandler> CreaterContinuesHandler() = 0;
  virtual std::unique_ptr<TFileBackupHandler> CreaterFileBackupHandler() = 0;
  // Everything the job wrote is on the disk (false when that failed).
  virtual bool FinishWrites() = 0;

protected:
  TBackupParamsData *Params = nullptr;
  std::string DesItemID;
  std::string SourcePath;
  bool IsFile = false;
};

class TLocalBackupOperater : public TBackupOperater {
public:
  // The destination folder itself must exist and be on the file system it
  // was on when a job first wrote there: it is never created, so a missing
  // mount (its empty mount point) is shown as missing instead of being
  // filled on the disk below it. The folder is opened once; every write of
  // the job stays beneath it.
  bool getDesItemIsAvailable() override;
  void SetBackupCompleted() override;
  std::string getDesName() override { return DesItemID; }
  std::unique_ptr<TBackupFileCompareHandler> CreaterFileCompareHandler() override;
  std::unique_ptr<TBackupFolderCompareHandler> CreaterFolderCompareHandler() override;
  std::unique_ptr<TBackupContinuesHandler> CreaterContinuesHandler() override;
  std::unique_ptr<TFileBackupHandler> CreaterFileBackupHandler() override;
  bool FinishWrites() override;

private:
  // The opened destination folder is on the file system a job first wrote
  // to (KnownID; empty: none did yet). A file system with no lasting
  // identity (squashfs) that came back on another device is taken for the
  // same while the folder still holds the item's copy folder, which an
  // empty mount point never does.
  bool getIsOnKnownFileSystem(const std::string &KnownID,
                              const TFileSystemIdentity &Current) const;
  // The item's own copy folder; for a file item, the one its copy is in.
  std::string getCopyFolder() const;

  std::unique_ptr<TRootedFolder> DesRoot;
  std::unique_ptr<TFreeSpaceReader> SpaceReader;
  std::unique_ptr<TLocalCopyFinisher> CopyFinisher;
};

class TBackupProcessHandle {
public:
  TBackupProcessHandle(TBackupParamsData &Params, TBackupOperater &Operator);
  void Update();

  int32_t TotalCount = 0;
  int64_t TotalSize = 0;
  int64_t TotalCompleted = 0;
  int32_t NewBackupCount = 0;
  std::vector<std::string> NewBackupFileList;
  TScanErrorList ScanErrorList;

private:
  bool getIsRun();
  bool ReadDesItemIsAvailable();
  bool ReadSourceIsExist();
  bool ContinuesHandle();
  bool ScanHandle();
  void SetSpaceInfo();
  bool ResultHandle();
  // Every copy of the job takes its place, every report is handed on.
  void FinishHandle();
  void CompletedHandle();

  TBackupParamsData &BackupParamsData;
  TBackupOperater &BackupOperator;
  TBackupJobReporter &Reporter;
  std::string DesItemID;
  std::string SourcePath;
  bool IsFile = false;
  TScanResultList ScanResultList;
};

class TMyBackupHandler;

class TBackupStartHandle {
public:
  TBackupStartHandle(TMyBackupHandler &Handler, const TBackupJobInfo &Job);
  void Update();

private:
  bool IniParamsData();
  bool IniLocalBackup();
  // The main connection first: without one the job ends here.
  bool IniNetworkBackup();
  void FillParams(TBackupParamsData &Params);
  // The main connection goes back to the pool.
  void FreeParamsData();

  TMyBackupHandler &Handler;
  const TBackupJobInfo &Job;
  std::string DesItemID;
  std::string SourcePath;
  bool IsLocalBackup;
  std::unique_ptr<TSpeedReader> TimeReader;
  std::unique_ptr<TBackupCancelReader> BackupCancelReader;
  std::unique_ptr<TBackupAnalyzer> BackupAnalyzer;
  std::unique_ptr<TBackupJobProgress> Progress;
  std::unique_ptr<TBackupParamsData> BackupParamsData;
  std::unique_ptr<TBackupOperater> BackupOperator;
  TMyBackupFileConnectHandler *ConnectHandler = nullptr;
  std::unique_ptr<TTcpSocket> MainSocket;
};

class TBackupHandleThread final : public TDebugThread {
public:
  explicit TBackupHandleThread(TMyBackupHandler &Handler)
      : TDebugThread("TBackupHandleThread"), Handler(Handler) {}
  ~TBackupHandleThread() override { WaitFor(); }

protected:
  void Execute() override;

private:
  TMyBackupHandler &Handler;
};

class TMyBackupHandler {
public:
  explicit TMyBackupHandler(TBackupJobReporter &Reporter, const TClock &Clock = TClock::System());
  ~TMyBackupHandler();
  TMyBackupHandler(const TMyBackupHandler &) = delete;
  TMyBackupHandler &operator=(const TMyBackupHandler &) = delete;

  // Queues the job and starts a worker when none runs. False (the job is
  // dropped) after shut-down began, or while the same item for the same
  // destination is queued or running.
  bool AddBackupJob(std::unique_ptr<TBackupJobInfo> Job);
  // Shut-down: no further job starts, the running one ends at its next
  // cancel test, and the worker is joined.
  void StopScan();
  // The user's Stop: every job ends at its next cancel test; the next
  // worker start runs again.
  void SetBackupRun(bool IsBackupRun) { RunFlags.IsBackupRun.store(IsBackupRun); }
  // Waits until no worker runs (the queue ran empty) and joins it.
  void WaitIdle();

  bool getIsRun() const { return RunFlags.getIsRun(); }
  const TBackupRunFlags &ReadRunFlags() const { return RunFlags; }
  TBackupJobReporter &ReadReporter() { return Reporter; }
  const TClock &ReadClock() const { return Clock; }
  TBackupTimerList &ReadTimerList() { return BackupTimerList; }

  // Where network jobs get their connections: this computer's connection
  // handler, looked up at each job (none: network jobs end at once). Set
  // before the first job.
  using TConnectLookup = std::function<TMyBackupFileConnectHandler *()>;
  void SetConnectLookup(TConnectLookup Lookup) { ConnectLookup = std::move(Lookup); }
  TMyBackupFileConnectHandler *ReadConnectHandler() const {
    return ConnectLookup ? ConnectLookup() : nullptr;
  }
  // The bytes every upload of the jobs moved.
  TTransferSpeedMeter &ReadSpeedMeter() { return SpeedMeter; }

private:
  friend class TBackupHandleThread;
  std::unique_ptr<TBackupJobInfo> getBackupJob();
  void JobDone();
  void WorkerDone();

  TBackupJobReporter &Reporter;
  const TClock &Clock;
  TBackupRunFlags RunFlags;

  std::mutex ThreadLock;
  std::condition_variable IdleSignal;
  TBackupJobList BackupJobList;
  bool IsCreateThread = false;
  std::string RunningJobKey;
  std::unique_ptr<TBackupHandleThread> BackupHandleThread;
  TBackupTimerList BackupTimerList;
  TConnectLookup ConnectLookup;
  TTransferSpeedMeter SpeedMeter;
};

} // namespace vm
