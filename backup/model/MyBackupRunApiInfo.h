#pragma once
// Backup runs: starting items (by hand, per destination, all of them, and
// the restarts of the program and the automatic checks), the run state of
// an item as the backup worker reports it, its error rows, resume marks and
// completion. The starts hand jobs to the backup worker through
// TBackupJobQueue; the worker reports back through BackupItemAppApi,
// BackupErrorAppApi and BackupContinusAppApi. Each operation runs its steps
// in the order model, views, store, announcement, as the other backup
// operations do.
//
// The run status text, speed, analysed count, source-exists state and error
// rows live in the views only; IsBackuping, IsDesBusy and IsLostConn are
// model flags that are not stored; IsCompleted lives in model, view and
// store.

#include "backup/model/MyBackupEventInfo.h"
#include "foundation/MyDatetime.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace vm {

namespace BackupRunStatus {
inline constexpr const char *Waiting = "Waiting";
inline constexpr const char *Analyzing = "Analyzing";
inline constexpr const char *Backuping = "Backuping";
} // namespace BackupRunStatus

namespace BackupErrorStatus {
inline constexpr const char *LostConnect = "Lost Connect Error";
inline constexpr const char *ReadFile = "Read File Error";
inline constexpr const char *SendFile = "Send File Error";
inline constexpr const char *WriteFile = "Write File Error";
} // namespace BackupErrorStatus

// ---- parameter records ------------------------------------------------------

struct TBackupSetSpaceParams {
  std::string DesItemID;
  std::string BackupPath;
  int32_t FileCount = 0;
  int64_t FileSpace = 0;
  int64_t CompletedSpce = 0;
};

struct TBackupErrorAddParams {
  std::string SendRootItemID; // the destination ID
  std::string SourcePath;     // the item's source path
  std::string FilePath;
  int64_t FileSize = 0;
  int64_t CompletedSize = 0;
  std::string ErrorStatus; // filled by the operation
};

struct TBackupContinusAddParams {
  std::string DesItemID;
  std::string SourcePath;
  std::string FilePath;
  int64_t FileSize = 0;
  TDateTime FileTime;
};

// ---- what lies outside the backup model ----------------------------------------

// The backup worker's queue. The job belongs to the queue from then on; a
// queue that cannot run it reports its end with SetStopBackup like any job.
class TBackupJobQueue {
public:
  virtual ~TBackupJobQueue() = default;
  virtual void AddLocalBackupJob(const std::string &DesItemID, const std::string &BackupPath) = 0;
  virtual void AddNetworkBackupJob(const std::string &DesItemID,
                                   const std::string &BackupPath) = 0;

  // Without an installed queue, a stand-in drops every job.
  static void Install(TBackupJobQueue *Queue);
  static TBackupJobQueue &Current();
};

// The timer, asked to run one of its jobs at the next tick.
class TBackupTimerCheck {
public:
  static constexpr const char *AotuBackup = "AotuBackup";

  virtual ~TBackupTimerCheck() = default;
  virtual void NowCheck(const std::string &HandleType) = 0;

  // Without an installed timer, a stand-in that does nothing.
  static void Install(TBackupTimerCheck *Timer);
  static TBackupTimerCheck &Current();
};

// ---- start handles ---------------------------------------------------------------

// Starts one item unless it runs: the running test and the setting of
// IsBackuping are one hold of the data lock, so racing starts queue one
// job. An encrypted item without a usable password never starts.
class TBackupSelectedItemHandle {
public:
  TBackupSelectedItemHandle(std::string desItemID, std::string backupPath)
      : DesItemID(std::move(desItemID)), BackupPath(std::move(backupPath)) {}
  // False when nothing was queued.
  bool Update();

private:
  bool SetToInfo();
  void SetToFace();
  void AddToJob();
  std::string DesItemID, BackupPath;
};

class TBackupDesSelectItemHandle {
public:
  explicit TBackupDesSelectItemHandle(std::string desItemID) : DesItemID(std::move(desItemID)) {}
  void Update();

private:
  std::string DesItemID;
};

class TBackupAllItemsHandle {
public:
  void Update();
};

class TBackupItemLocalOnlineBackup {
public:
  void Update();
};

class TBackupItemNetworkOnlineBackup {
public:
  explicit TBackupItemNetworkOnlineBackup(std::string onlinePcID)
      : OnlinePcID(std::move(onlinePcID)) {}
  void Update();

private:
  std::string OnlinePcID;
};

class TBackupContinusHandle {
public:
  void Update();
};

// ---- completion ------------------------------------------------------------------

class TBackupItemCompletedHandle {
public:
  TBackupItemCompletedHandle(std::string desItemID, std::string backupPath)
      : DesItemID(std::move(desItemID)), BackupPath(std::move(backupPath)) {}
  virtual ~TBackupItemCompletedHandle() = default;
  void Update();

protected:
  virtual void SendCompletedEvent(const TBackupCompletedEventParams &Params) = 0;
  std::string DesItemID, BackupPath;
};

class TBackupItemLocalCompletedHandle final : public TBackupItemCompletedHandle {
public:
  using TBackupItemCompletedHandle::TBackupItemCompletedHandle;

protected:
  void SendCompletedEvent(const TBackupCompletedEventParams &Params) override;
};

class TBackupItemNetworkCompletedHandle final : public TBackupItemCompletedHandle {
public:
  using TBackupItemCompletedHandle::TBackupItemCompletedHandle;

protected:
  void SendCompletedEvent(const TBackupCompletedEventParams &Params) override;
};

// ---- a copy deleted --------------------------------------------------------------

// The user deleted the item's copy at its destination (the Restore page's
// "Delete Backuped Files"): the item no longer claims protection. It is
// not completed, nothing of it is done (0 %), and its resume marks go with
// the partial files they name; model, views and store at once. Its next
// run finds no copy and copies everything. Nothing for a destination that
// holds no such item.
class TBackupItemCopyDeletedHandle {
public:
  TBackupItemCopyDeletedHandle(std::string desItemID, std::string backupPath)
      : DesItemID(std::move(desItemID)), BackupPath(std::move(backupPath)) {}
  void Update();

private:
  std::string DesItemID, BackupPath;
};

// ---- operations --------------------------------------------------------------------

class BackupItemAppApi {
public:
  // Starts.
  static void LocalOnlineBackup();
  static void PcOnlineBackup(const std::string &PcID);
  static void BackupContinus();
  static void AutoBackupNowCheck();

  // The worker as a whole.
  static void BackupStart();
  static void BackupStop();
  static void BackupPause();
  static void RefresAutoSyncTime();
  // Set by BackupPause, cleared by BackupStart; read by the timer thread.
  static bool getIsBackupPaused() { return IsBackupPaused.load(); }

  // One item's run.
  static void SetWaitingBackup(const std::string &DesItemID, const std::string &BackupPath);
  static void SetAnalyzeBackup(const std::string &DesItemID, const std::string &BackupPath);
  static void SetScaningCount(const std::string &DesItemID, const std::string &BackupPath,
                              int32_t FileCount);
  // The item's row counts the links its last whole scan did not follow.
  static void ShowLinksNotFollowed(const std::string &DesItemID, const std::string &BackupPath,
                                   int32_t Count);
  static void SetStartBackup(const std::string &DesItemID, const std::string &BackupPath);
  static void SetSpeed(const std::string &DesItemID, const std::string &BackupPath,
                       int64_t Speed);
  static void SetBackupItemStatus(const std::string &DesItemID, const std::string &BackupPath,
                                  const std::string &Status);
  static void SetIsExist(const std::string &DesItemID, const std::string &BackupPath,
                         bool IsExist);
  static void SetIsBackuping(const std::string &DesItemID, const std::string &BackupPath,
                             bool IsBackuping);
  static void SetIsCompleted(const std::string &DesItemID, const std::string &BackupPath,
                             bool IsCompleted);
  static void SetIsDesBusy(const std::string &DesItemID, const std::string &BackupPath,
                           bool IsDesBusy);
  static void SetIsLostConn(const std::string &DesItemID, const std::string &BackupPath,
                            bool IsLostConn);
  static void SetSpaceInfo(const TBackupSetSpaceParams &Params);
  static void AddBackupCompletedSpace(const std::string &DesItemID,
                                      const std::string &BackupPath, int64_t CompletedSpace);
  static void RefreshLastSyncTime(const std::string &DesItemID, const std::string &BackupPath);
  // The file system the source folder was on at its first listing.
  static void SetSourceFileSystemID(const std::string &DesItemID, const std::string &BackupPath,
                                    const std::string &FileSystemID);
  // The worker is done with the item's job, whatever the outcome.
  static void SetStopBackup(const std::string &DesItemID, const std::string &BackupPath);
  // The item's copy holds files while its job is not completed: it is
  // listed for restore as incomplete.
  static void SetCopyHeld(const std::string &DesItemID, const std::string &BackupPath);
  static void SetLocalBackupCompleted(const std::string &DesItemID,
                                      const std::string &BackupPath);
  static void SetNetworkBackupCompleted(const std::string &DesItemID,
                                        const std::string &BackupPath);
  // The item's copy was deleted by the user.
  static void SetCopyDeleted(const std::string &DesItemID, const std::string &BackupPath);

private:
  static inline std::atomic<bool> IsBackupPaused{false};
};

// Error rows under an item, view only.
class BackupErrorAppApi {
public:
  static void ClearItem(const std::string &DesItemID, const std::string &BackupPath);
  static void LostConnectError(const TBackupErrorAddParams &Params);
  static void ReadFileError(const TBackupErrorAddParams &Params);
  static void SendFileError(const TBackupErrorAddParams &Params);
  static void WriteFileError(const TBackupErrorAddParams &Params);
  // A row whose status text the caller gives (what the scan left out, a
  // job that failed as a whole).
  static void ShowError(const TBackupErrorAddParams &Params);
};

class BackupContinusAppApi {
public:
  // Nothing when the file has a mark already: the old size and time stay.
  static void AddItem(const TBackupContinusAddParams &Params);
  static void RemoveItem(const std::string &DesItemID, const std::string &SourcePath,
                         const std::string &FilePath);
};

} // namespace vm
