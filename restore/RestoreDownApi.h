#pragma once
// The restore-job operations of one computer: the only writers of its
// restore model, of the restore-job list and of the jobs' part of the store.
// The Restore page, the backup-log worker, the automatic checks, the network
// events and the restore workers call them, from any thread; each takes the
// computer's operations context first.
//
// An operation runs its steps in a fixed order: the model (a locked write),
// then the job list (a posted UI change), then the store (a posted XML
// change, followed by a save soon). So a row and its stored element see the
// same values in the same order. A step whose job, row or element is missing
// does nothing.
//
// Starting a job marks it restoring in one locked test-and-set, so a job is
// queued once however often it is started; the restore worker ends every
// job it ran with RestoreStop. A pick of the user's for a job that is
// restoring waits with the job and is added and started at that stop.

#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/RestoreLogActions.h"
#include "foundation/MyDatetime.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/MyRestoreDownFaceInfo.h"
#include "restore/MyRestoreXmlInfo.h"
#include "restore/RestoreChangePost.h"
#include "restore/RestoreJobInfo.h"
#include "restore/RestoreWorkLinks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class TMyRestoreDownHandler;

// The texts of a job's error rows.
namespace RestoreDownErrorStatus {
inline constexpr const char *ReadFile = "Read File Error";
inline constexpr const char *WriteFile = "Write File Error";
inline constexpr const char *ReceiveFile = "Receive File Error";
inline constexpr const char *LostConnectFile = "Lost Connect File Error";
inline constexpr const char *WrongPassword = "The password of this copy is wrong.";
} // namespace RestoreDownErrorStatus

// ---- what lies outside the operations ----------------------------------------

// The restore-job handler's queue, which owns a queued job from then on.
class TRestoreDownJobQueue {
public:
  virtual ~TRestoreDownJobQueue() = default;
  // False when the job cannot be queued (no handler, or it is stopped).
  virtual bool AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo> Job) = 0;
};

// The program's queue: the restore-job handler is made after the
// operations, so it is looked up at each call.
class TRestoreDownHandlerQueue final : public TRestoreDownJobQueue {
public:
  // Answers the handler, or null while there is none.
  using TFindHandler = std::function<TMyRestoreDownHandler *()>;
  explicit TRestoreDownHandlerQueue(TFindHandler FindHandler)
      : FindHandler(std::move(FindHandler)) {}
  bool AddRestoreJob(std::unique_ptr<TRestoreDownloadInfo> Job) override;

private:
  TFindHandler FindHandler;
};

// The pop-up hints of a job's run (the program's hint window). Called on
// any thread. SourceName is the local destination path or the holding
// computer's name.
class TRestoreHints {
public:
  virtual ~TRestoreHints() = default;
  // The job began to compare.
  virtual void ShowRestoring(const std::string &RestorePath, const std::string &SourceName,
                             bool IsFile) = 0;
  // The job restored everything.
  virtual void ShowRestoreCompelted(const std::string &RestorePath, const std::string &SourceName,
                                    bool IsFile) = 0;
};

// Until the hint window exists: each hint goes to the activity trace and
// the day log.
class TRestoreHintsTrace final : public TRestoreHints {
public:
  void ShowRestoring(const std::string &RestorePath, const std::string &SourceName,
                     bool IsFile) override;
  void ShowRestoreCompelted(const std::string &RestorePath, const std::string &SourceName,
                            bool IsFile) override;

private:
  static void Note(const std::string &Hint, const std::string &Text);
};

// The restore-job operations context of one computer.
struct TRestoreDownOps {
  TMyRestoreDownInfo &Model;
  TMyRestoreDownFaceInfo &Views;
  TRestoreChangePost &Post;
  TNetPcInfoReader &NetPcInfo;
  TRestoreDownJobQueue &Jobs;
  TRestoreHints &Hints;
};

// ---- parameter records -----------------------------------------------------------

struct TRestoreDownSetSpaceParams : TRestoreKeyItemInfo {
  int32_t FileCount = 0;
  int64_t FileSize = 0;
  int64_t CompletedSize = 0;
};

// Position travels with a mark but is not kept: a resume starts at the
// length of the partial file found then.
struct TRestoreDownContinusAddParams : TRestoreKeyItemInfo {
  std::string FilePath;
  int64_t FileSize = 0;
  int64_t Position = 0;
  TDateTime FileTime;
};

struct TRestoreDownErrorAddParams : TRestoreKeyItemInfo {
  std::string FilePath;
  int64_t FileSize = 0;
  int64_t CompletedSize = 0;
  std::string ErrorStatus; // filled by the operation
};

struct TRestoreFileEditionAddParams : TRestoreKeyItemInfo {
  std::string FilePath;
  int32_t EditionNum = 0;
};

// ---- job handles -------------------------------------------------------------------

// A handle of one job, known by its key.
class TRestoreDownWriteHandle {
public:
  TRestoreDownWriteHandle(const TRestoreDownOps &Ops, TRestoreKeyItemInfo Key)
      : Ops(Ops), Key(std::move(Key)) {}
  virtual ~TRestoreDownWriteHandle() = default;

protected:
  template <class TFace, class... TArgs> void PostFace(TArgs &&...Args) {
    Ops.Post.PostFace(std::make_unique<TFace>(Ops.Views, Key, std::forward<TArgs>(Args)...));
  }
  // The change, then a save soon.
  template <class TXml, class... TArgs> void PostXml(TArgs &&...Args) {
    Ops.Post.PostXml(std::make_unique<TXml>(Key, std::forward<TArgs>(Args)...));
    Ops.Post.SaveXmlSoon();
  }

  const TRestoreDownOps &Ops;
  TRestoreKeyItemInfo Key;
};

// A job with its values, as the start-up read and the adds give it.
class TRestoreDownReadHandle : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetIsFile(bool IsFile) { Values.IsFile = IsFile; }
  void SetIsCompleted(bool IsCompleted) { Values.IsCompleted = IsCompleted; }
  void SetOwnerName(std::string Name) { OwnerName = std::move(Name); }
  void SetSpaceInfo(int32_t FileCount, int64_t FileSize, int64_t CompletedSize);
  void SetDeletedInfo(bool IsDeleted, int32_t EditionNum);
  void SetEncryptInfo(bool IsEncrypt, std::string Password);
  // The model and job-list steps; false (nothing done) when an add finds
  // the job restoring.
  virtual bool Update();

protected:
  // An add leaves a job that is restoring as it is; the start-up read
  // never meets one.
  void SetKeepRestoring() { IsKeepRestoring = true; }
  virtual bool AddToInfo() = 0;
  virtual void AddToFace() = 0;
  // Fills the job-list change with the job's values.
  void SetFaceValues(TRestoreDownAddFace &Face) const;

  TRestoreDownValues Values;
  std::string OwnerName;
  bool IsKeepRestoring = false;
};

// A job on a local destination: its row shows the owner's name and the
// destination path.
class TRestoreDownReadLocalHandle : public TRestoreDownReadHandle {
public:
  using TRestoreDownReadHandle::TRestoreDownReadHandle;

protected:
  bool AddToInfo() override;
  void AddToFace() override;
};

class TRestoreDownAddLocalHandle final : public TRestoreDownReadLocalHandle {
public:
  TRestoreDownAddLocalHandle(const TRestoreDownOps &Ops, TRestoreKeyItemInfo Key);
  bool Update() override;
};

// A job on another computer: its row shows the holding computer's name and
// storage path, and whether that computer is online.
class TRestoreDownReadNetworkHandle : public TRestoreDownReadHandle {
public:
  using TRestoreDownReadHandle::TRestoreDownReadHandle;
  void SetIsOnline(bool Online) { IsOnline = Online; }

protected:
  bool AddToInfo() override;
  void AddToFace() override;

private:
  bool IsOnline = true;
};

class TRestoreDownAddNetworkHandle final : public TRestoreDownReadNetworkHandle {
public:
  TRestoreDownAddNetworkHandle(const TRestoreDownOps &Ops, TRestoreKeyItemInfo Key);
  bool Update() override;
};

class TRestoreDownRemoveHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void Update();
};

class TRestoreDownSetIsRestoringHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetIsRestoring(bool Restoring) { IsRestoring = Restoring; }
  void Update();

private:
  bool IsRestoring = false;
};

class TRestoreDownSetIsDesBusyHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetIsDesBusy(bool Busy) { IsDesBusy = Busy; }
  void Update();

private:
  bool IsDesBusy = false;
};

class TRestoreDownSetIsCompletedHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetIsCompleted(bool Completed) { IsCompleted = Completed; }
  void Update();

private:
  bool IsCompleted = false;
};

// Model and store: a job the user cancelled stays left alone by the
// program's own starts after a restart too.
class TRestoreDownSetIsUserCancelledHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetIsUserCancelled(bool Cancelled) { IsUserCancelled = Cancelled; }
  void Update();

private:
  bool IsUserCancelled = false;
};

class TRestoreDownSetSpaceInfoHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetSpaceInfo(int32_t FileCount, int64_t FileSize, int64_t CompletedSize);
  void Update();

private:
  int32_t FileCount = 0;
  int64_t FileSize = 0, CompletedSize = 0;
};

// Model, row and stored element each add the amount to what they hold.
class TRestoreDownSetAddCompletedSpaceHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetAddCompletedSpace(int64_t Space) { AddCompletedSpace = Space; }
  void Update();

private:
  int64_t AddCompletedSpace = 0;
};

class TRestoreDownSetCompletedSizeHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetCompletedSize(int64_t Size) { CompletedSize = Size; }
  void Update();

private:
  int64_t CompletedSize = 0;
};

// The engine began to compare: count 0, "Analyzing", the pop-up hint.
class TRestoreDownAnalyzingHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void Update();
};

// ---- resume marks and chosen editions ------------------------------------------------

class TShareDownContinusWriteHandle : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetFilePath(std::string Path) { FilePath = std::move(Path); }

protected:
  std::string FilePath;
};

// A job that has a mark for the file keeps it.
class TShareDownContinusReadHandle : public TShareDownContinusWriteHandle {
public:
  using TShareDownContinusWriteHandle::TShareDownContinusWriteHandle;
  void SetFileInfo(int64_t Size, TDateTime Time) {
    FileSize = Size;
    FileTime = Time;
  }
  virtual void Update();

protected:
  TRestoreDownContinusInfo getContinusInfo() const { return {FilePath, FileSize, FileTime}; }

private:
  int64_t FileSize = 0;
  TDateTime FileTime;
};

class TShareDownContinusAddHandle final : public TShareDownContinusReadHandle {
public:
  using TShareDownContinusReadHandle::TShareDownContinusReadHandle;
  void Update() override;
};

class TShareDownContinusRemoveHandle final : public TShareDownContinusWriteHandle {
public:
  using TShareDownContinusWriteHandle::TShareDownContinusWriteHandle;
  void Update();
};

// Appended to the job's chosen editions, repeats included.
class TRestoreFileEditionReadHandle : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetFilePath(std::string Path) { Edition.FilePath = std::move(Path); }
  void SetEditionNum(int32_t Num) { Edition.EditionNum = Num; }
  virtual void Update();

protected:
  TFileEditionInfo Edition;
};

class TRestoreFileEditionAddHandle final : public TRestoreFileEditionReadHandle {
public:
  using TRestoreFileEditionReadHandle::TRestoreFileEditionReadHandle;
  void Update() override;
};

class TRestoreFileEditionClearHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void Update();
};

// ---- a job's run ----------------------------------------------------------------------

// Starts a job unless it is restoring: marks it restoring, "Waiting", not
// completed, not busy, not lost, no error rows, then queues it. True when
// it was queued. A start by the user also takes away the marks of a
// confirmation the user cancelled and of a wrong password; the program's
// own starts leave a job with either mark alone.
class TRestoreSelectItemHandle : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void SetIsUserStart(bool UserStart) { IsUserStart = UserStart; }
  bool Update();

protected:
  // The job record of the kind.
  virtual std::unique_ptr<TRestoreDownloadInfo> AddRestoreJobInfo() const = 0;

private:
  bool IsUserStart = false;
};

class TRestoreSelectLocalItemHandle final : public TRestoreSelectItemHandle {
public:
  using TRestoreSelectItemHandle::TRestoreSelectItemHandle;

protected:
  std::unique_ptr<TRestoreDownloadInfo> AddRestoreJobInfo() const override;
};

class TRestoreSelectNetworkItemHandle final : public TRestoreSelectItemHandle {
public:
  using TRestoreSelectItemHandle::TRestoreSelectItemHandle;

protected:
  std::unique_ptr<TRestoreDownloadInfo> AddRestoreJobInfo() const override;
};

// After every job the worker ran: not restoring, and the status word goes,
// so the row shows how the run ended; then the oldest pick the user made
// meanwhile for the job is added and started.
class TRestoreItemStopHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void Update();
};

// Everything was restored: completed, then the pop-up hint.
class TRestoreCompletedHandle final : public TRestoreDownWriteHandle {
public:
  using TRestoreDownWriteHandle::TRestoreDownWriteHandle;
  void Update();
};

// The "Start Restore" command, a start by the user: the local jobs not
// completed, then the network jobs not completed whose holding computer is
// online.
class TRestoreContinusHandle final {
public:
  explicit TRestoreContinusHandle(const TRestoreDownOps &Ops) : Ops(Ops) {}
  void Update();

private:
  const TRestoreDownOps &Ops;
};

// ---- restore speed limit ------------------------------------------------------------

// The model's record, then the speed button's hint.
class TRestoreSpeedLimitReadHandle {
public:
  TRestoreSpeedLimitReadHandle(const TRestoreDownOps &Ops, bool IsLimit) : Ops(Ops) {
    Speed.IsLimit = IsLimit;
  }
  virtual ~TRestoreSpeedLimitReadHandle() = default;
  void SetLimitInfo(int32_t LimitType, int32_t LimitValue) {
    Speed.LimitType = LimitType;
    Speed.LimitValue = LimitValue;
  }
  virtual void Update();

protected:
  const TRestoreDownOps &Ops;
  TRestoreSpeedInfo Speed;
};

class TRestoreSpeedLimitHandle final : public TRestoreSpeedLimitReadHandle {
public:
  using TRestoreSpeedLimitReadHandle::TRestoreSpeedLimitReadHandle;
  void Update() override;
};

// ---- operations ----------------------------------------------------------------------

// Where a job's copy lies, as the hints and the overwrite question name
// it: the local destination path, or the name of the computer that holds
// the copy.
class RestoreDownSourceReadUtil {
public:
  static std::string ReadSourceName(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
};

class RestoreDownUserApi {
public:
  // Adds the job, or refreshes the one of that key, as not completed with
  // nothing done, and starts it. A job that is restoring is left as it is:
  // the pick waits with it and runs once that run has ended. True when the
  // pick was added or is waiting.
  static bool AddLocalItem(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params);
  // Likewise for a copy on another computer, shown online.
  static bool AddNetworkItem(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params);
  // The same for a folder of kept editions: the job's chosen editions are
  // replaced by Editions before it starts, so its run restores exactly
  // those.
  static bool AddLocalItem(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params,
                           const TFileEditionList &Editions);
  static bool AddNetworkItem(const TRestoreDownOps &Ops, const TRestoreDownAddParams &Params,
                             const TFileEditionList &Editions);
  static void RemoveItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  // The password the user gave again for a job whose password was wrong:
  // model and store; the job is no longer left alone for it.
  static void SetPassword(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                          const std::string &Password);
  // True when the job was queued. A start by the user: a job whose
  // confirmation the user cancelled is no longer left alone by the
  // automatic checks.
  static bool RestoreSelectLocalItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  static bool RestoreSelectNetworkItem(const TRestoreDownOps &Ops,
                                       const TRestoreKeyItemInfo &Key);
};

// What the restore engine reports, and the starts of the program's events.
class RestoreDownAppApi {
public:
  static void WaitingRestore(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  static void SetAnalyzeRestore(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  static void SetScaningCount(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                              int32_t FileCount);
  static void SetSpaceInfo(const TRestoreDownOps &Ops, const TRestoreDownSetSpaceParams &Params);
  // Speed 0 and "Restoreing".
  static void SetStartRestore(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  // Bytes per second.
  static void SetSpeed(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key, int64_t Speed);
  static void AddCompletedSpace(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                int64_t CompletedSpace);
  static void SetCompletedSpace(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                int64_t CompletedSpace);
  static void SetStatus(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                        const std::string &NodeStatus);

  // Row flags only.
  static void SetIsExist(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key, bool IsExist);
  static void SetIsWrite(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key, bool IsWrite);
  static void SetIsLackSpace(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                             bool IsLackSpace);
  static void SetIsConnected(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                             bool IsConnected);
  // Model and row.
  static void SetIsDesBusy(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                           bool IsDesBusy);
  static void SetIsRestoring(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                             bool IsRestoring);
  // Model only.
  static void SetIsLostConn(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                            bool IsLostConn);
  // Model and store.
  static void SetIsUserCancelled(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                 bool IsUserCancelled);
  // Model, row and store.
  static void SetIsCompleted(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                             bool IsCompleted);

  // The online flag of every network row that DesPcID holds.
  static void SetPcOnline(const TRestoreDownOps &Ops, const std::string &DesPcID, bool IsOnline);

  static void RestoreCompleted(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  static void RestoreStop(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);

  // The Restore page's run buttons as the restore worker starts and ends.
  static void StartRestore(const TRestoreDownOps &Ops);
  static void StopRestore(const TRestoreDownOps &Ops);
  static void PauseRestore(const TRestoreDownOps &Ops);

  // The program's own starts (the automatic checks, the program's start,
  // computers coming online): as the user's, but a job whose confirmation
  // the user cancelled, or whose password is wrong, is not started. True
  // when the job was queued.
  static bool AutoRestoreLocalItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  static bool AutoRestoreNetworkItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
  // Starts every local job that is not completed.
  static void CheckLocalRestoreOnline(const TRestoreDownOps &Ops);
  // Starts every network job not completed that DesPcID holds.
  static void CheckPcOnlineRestore(const TRestoreDownOps &Ops, const std::string &DesPcID);
  // The user's "Start Restore".
  static void ContinusRestore(const TRestoreDownOps &Ops);
};

class RestoreDownContinusApi {
public:
  static void AddItem(const TRestoreDownOps &Ops, const TRestoreDownContinusAddParams &Params);
  static void RemoveItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                         const std::string &FilePath);
};

// Error rows under a job's row.
class RestoreDownErrorApi {
public:
  static void ReadFileError(const TRestoreDownOps &Ops, const TRestoreDownErrorAddParams &Params);
  static void WriteFileError(const TRestoreDownOps &Ops, const TRestoreDownErrorAddParams &Params);
  static void ReceiveFileError(const TRestoreDownOps &Ops,
                               const TRestoreDownErrorAddParams &Params);
  static void LostConnectFileError(const TRestoreDownOps &Ops,
                                   const TRestoreDownErrorAddParams &Params);
  // The job's password is not the one of its copy.
  static void PasswordError(const TRestoreDownOps &Ops, const TRestoreDownErrorAddParams &Params);
  static void ClearItem(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
};

class RestoreFileEditionApi {
public:
  static void AddItem(const TRestoreDownOps &Ops, const TRestoreFileEditionAddParams &Params);
  static void ClearItems(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key);
};

class RestoreSpeedApi {
public:
  // LimitType 1 counts LimitValue in MB/s, any other in KB/s.
  static void SetLimit(const TRestoreDownOps &Ops, bool IsLimit, int32_t LimitType,
                       int32_t LimitValue);
};

class RestoreSpeedInfoReadUtil {
public:
  static bool getIsLimit(TMyRestoreDownInfo &Model);
  static int32_t getLimitType(TMyRestoreDownInfo &Model);
  static int32_t getLimitValue(TMyRestoreDownInfo &Model);
  // The limit in bytes per second.
  static int64_t getLimitSpeed(TMyRestoreDownInfo &Model);
  static int64_t getLimitSpeed(int32_t LimitType, int32_t LimitValue);
};

// ---- the operations behind the program's other parts ----------------------------------
// Each keeps a copy of the context; the parts it refers to outlive it.

// The start-up read of the jobs through the read handles: model and job
// list, never the store; network jobs show offline until their holding
// computer is announced.
class TRestoreDownReadHandles final : public TRestoreDownReadSink {
public:
  explicit TRestoreDownReadHandles(const TRestoreDownOps &Ops) : Ops(Ops) {}
  void ReadRestoreDown(const TRestoreDownStoreInfo &Stored) override;
  void ReadRestoreSpeed(const TRestoreSpeedInfo &Speed) override;

private:
  TRestoreDownOps Ops;
};

// What the restore-job handler's worker reports.
class TRestoreDownAppOps final : public TRestoreDownAppReporter {
public:
  explicit TRestoreDownAppOps(const TRestoreDownOps &Ops) : Ops(Ops) {}
  void StartRestore() override;
  void StopRestore() override;
  void PauseRestore() override;
  void RestoreStop(const TRestoreKeyItemInfo &Key) override;

private:
  TRestoreDownOps Ops;
};

// The restore jobs the backup-log worker asks for, as the user's picks: one
// for a job that is restoring runs once that run has ended.
class TRestoreDownLogRequests final : public TRestoreDownRequests {
public:
  explicit TRestoreDownLogRequests(const TRestoreDownOps &Ops) : Ops(Ops) {}
  void AddLocalItem(const TRestoreDownAddParams &Params) override;
  void AddNetworkItem(const TRestoreDownAddParams &Params) override;

private:
  TRestoreDownOps Ops;
};

} // namespace vm
