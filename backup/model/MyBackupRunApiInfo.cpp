/*
 * Carries a backup item from its start through scan, copy and completion, keeping three places in
 * step: the model, changed directly, and the views and the XML store, changed through posted
 * objects. Every start ends in TBackupSelectedItemHandle, which claims the item's running flag,
 * resets what the last run left and hands the job to the installed local or network queue. The
 * setters further down report progress by item, and the completion handles close a run and tell
 * the restore side. SetStopBackup has to follow a run, because completion does not clear the
 * running flag and a set flag refuses the next start.
 */
#include "backup/model/MyBackupRunApiInfo.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "foundation/MyFilePath.h"

#include <filesystem>

namespace vm {

namespace {

// Short names for the two posts; both take ownership of the change object, so it must be filled in
// before it is moved in.
constexpr auto PostFace = &TBackupChangeSink::PostFace;
constexpr auto PostXml = &TBackupChangeSink::PostXml;

// Stands in while no queue is installed, so callers get a usable reference without testing for
// null; a job handed to it is dropped.
class TDroppingJobQueue final : public TBackupJobQueue {
public:
  void AddLocalBackupJob(const std::string &, const std::string &) override {}
  void AddNetworkBackupJob(const std::string &, const std::string &) override {}
};

class TIdleTimerCheck final : public TBackupTimerCheck {
public:
  void NowCheck(const std::string &) override {}
};

// Atomic, so installing and reading may happen on different threads. The pointers do not own their
// objects: whoever installs one keeps it alive until another, or null, takes its place.
std::atomic<TBackupJobQueue *> InstalledQueue{nullptr};
std::atomic<TBackupTimerCheck *> InstalledTimer{nullptr};

// Tests IsBackuping and turns it on, in one hold of the data lock. A
// missing item reads as not running.
class TBackupItemStartInfo final : public TBackupItemAccessInfo {
public:
  using TBackupItemAccessInfo::TBackupItemAccessInfo;
  // True when the item was running already.
  bool Update() {
    if (!FindBackupItem())
      return false;
    // Of two starts that race for one item, the second finds the flag set and gives up, so the
    // item is queued once. A separate read followed by a set would let both through.
    if (BackupItemInfo->IsBackuping)
      return true;
    BackupItemInfo->IsBackuping = true;
    return false;
  }
};

// Each path goes through the full start, so an item that is already running or lacks its password
// is passed over and the rest still start.
void StartItems(const std::string &desItemID, const std::vector<std::string> &paths) {
  for (const auto &path : paths)
    BackupItemUserApi::BackupSelectItem(desItemID, path);
}

// For lists that mix destinations: each entry brings its own destination ID.
void StartItems(const TBackupKeyItemList &items) {
  for (const auto &item : items)
    BackupItemUserApi::BackupSelectItem(item.DesItem, item.BackupPath);
}

void PostStatus(const std::string &desItemID, const std::string &backupPath,
                const std::string &status) {
  auto face = std::make_unique<TBackupItemSetStatusFace>(desItemID, backupPath);
  face->SetBackupItemStatus(status);
  PostFace(std::move(face));
}

// Takes the record by value, because the status is written into it; the caller's record stays as
// it was.
void PostError(TBackupErrorAddParams params, const std::string &status) {
  params.ErrorStatus = status;
  auto face = std::make_unique<TBackupItemErrorAddFace>(params.SendRootItemID, params.SourcePath);
  face->SetErrorInfo(params.FilePath, params.ErrorStatus, params.FileSize, params.CompletedSize);
  PostFace(std::move(face));
}

// The error_code form does not throw: a missing or unreadable path, or a folder, gives false. A
// link to a regular file gives true.
bool IsExistingFile(const std::string &path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

} // namespace

// ---- outside interfaces ----------------------------------------------------------

void TBackupJobQueue::Install(TBackupJobQueue *Queue) { InstalledQueue.store(Queue); }

// The returned reference should be used at once and not kept, since a later Install changes which
// queue is current.
TBackupJobQueue &TBackupJobQueue::Current() {
  static TDroppingJobQueue standIn;
  TBackupJobQueue *queue = InstalledQueue.load();
  return queue ? *queue : standIn;
}

void TBackupTimerCheck::Install(TBackupTimerCheck *Timer) { InstalledTimer.store(Timer); }

TBackupTimerCheck &TBackupTimerCheck::Current() {
  static TIdleTimerCheck standIn;
  TBackupTimerCheck *timer = InstalledTimer.load();
  return timer ? *timer : standIn;
}

// ---- starts ------------------------------------------------------------------------

bool TBackupSelectedItemHandle::Update() {
  // An encrypted item whose password did not decode would be copied
  // without its cipher: it shows why and stays idle.
  if (BackupItemPasswordUtil::getIsPasswordMissing(DesItemID, BackupPath)) {
    PostStatus(DesItemID, BackupPath, BackupStatusPasswordMissing);
    return false;
  }
  // The flag is claimed before anything is shown or queued, so a refused start leaves the running
  // item's status, error rows and flags alone.
  if (!SetToInfo())
    return false;
  SetToFace();
  // These marks of the last run are reset before the job is queued. A worker that took the job at
  // once could otherwise have its own results overwritten by the resets.
  BackupItemAppApi::SetIsCompleted(DesItemID, BackupPath, false);
  BackupItemAppApi::SetIsDesBusy(DesItemID, BackupPath, false);
  BackupItemAppApi::SetIsLostConn(DesItemID, BackupPath, false);
  AddToJob();
  return true;
}

// The start test answers true for "was running already", so its result is turned round: true here
// means this call claimed the item.
bool TBackupSelectedItemHandle::SetToInfo() {
  return !TBackupItemStartInfo(DesItemID, BackupPath).Update();
}

// Posts UI changes only. The model's running flag was already set by SetToInfo, so SetIsBackuping,
// which would write it a second time, is not used.
void TBackupSelectedItemHandle::SetToFace() {
  BackupErrorAppApi::ClearItem(DesItemID, BackupPath);
  BackupItemAppApi::SetWaitingBackup(DesItemID, BackupPath);
  PostFace(std::make_unique<TBackupItemSetIsBackupingFace>(DesItemID, BackupPath, true));
}

// The destination's kind is looked up at each start and selects the queue; anything not reported
// as local goes to the network queue.
void TBackupSelectedItemHandle::AddToJob() {
  if (DesItemInfoReadUtil::ReadIsLocalDes(DesItemID))
    TBackupJobQueue::Current().AddLocalBackupJob(DesItemID, BackupPath);
  else
    TBackupJobQueue::Current().AddNetworkBackupJob(DesItemID, BackupPath);
}

void TBackupDesSelectItemHandle::Update() {
  StartItems(DesItemID, DesItemInfoReadUtil::ReadBackupList(DesItemID));
}

// Local destinations are started before network ones, and a destination's items are read only when
// its turn comes.
void TBackupAllItemsHandle::Update() {
  for (const auto &des : DesItemInfoReadUtil::ReadLocaDesList())
    StartItems(des, DesItemInfoReadUtil::ReadBackupAllList(des));
  for (const auto &des : DesItemInfoReadUtil::ReadNetworkDesList())
    StartItems(des, DesItemInfoReadUtil::ReadBackupAllList(des));
}

void TBackupItemLocalOnlineBackup::Update() {
  StartItems(BackupItemInfoReadUtil::ReadLocalIncompletedList());
}

void TBackupItemNetworkOnlineBackup::Update() {
  StartItems(BackupItemInfoReadUtil::ReadPcOnline(OnlinePcID));
}

// Local items start without an online check. A network item starts only if its PC is online at
// this moment, tested item by item; for the others PcOnlineBackup offers a start by PC.
void TBackupContinusHandle::Update() {
  TBackupItemLocalOnlineBackup().Update();
  TNetPcInfoReader &pcInfo = TNetPcInfoReader::Current();
  for (const auto &item : BackupItemInfoReadUtil::ReadNetworkIncompletedList())
    if (pcInfo.ReadIsOnline(NetworkDesItemUtil::getPcID(item.DesItem)))
      BackupItemUserApi::BackupSelectItem(item.DesItem, item.BackupPath);
}

// The result of the start is dropped, so callers are not told when an item was refused; a missing
// password shows only as the item's status.
void BackupItemUserApi::BackupSelectItem(const std::string &DesItemID,
                                         const std::string &BackupPath) {
  TBackupSelectedItemHandle(DesItemID, BackupPath).Update();
}

void BackupItemUserApi::BackupAllItem() { TBackupAllItemsHandle().Update(); }

void DesItemUserApi::BackupSelectItem(const std::string &DesItemID) {
  TBackupDesSelectItemHandle(DesItemID).Update();
}

void BackupItemAppApi::LocalOnlineBackup() { TBackupItemLocalOnlineBackup().Update(); }

void BackupItemAppApi::PcOnlineBackup(const std::string &PcID) {
  TBackupItemNetworkOnlineBackup(PcID).Update();
}

void BackupItemAppApi::BackupContinus() { TBackupContinusHandle().Update(); }

void BackupItemAppApi::AutoBackupNowCheck() {
  TBackupTimerCheck::Current().NowCheck(TBackupTimerCheck::AotuBackup);
}

// ---- the worker as a whole ----------------------------------------------------------

void BackupItemAppApi::BackupStart() {
  // The flag changes at once while the view follows when the posted change runs, so the two can
  // differ for a moment. The same holds for a pause.
  IsBackupPaused.store(false);
  PostFace(std::make_unique<TStartBackupFace>());
}

// Posts the view change alone: IsBackupPaused keeps its value, and the items' running flags are
// not touched.
void BackupItemAppApi::BackupStop() { PostFace(std::make_unique<TStopBackupFace>()); }

void BackupItemAppApi::BackupPause() {
  // Items keep their running flags through a pause, so starting one of them again meanwhile is
  // refused as already running.
  IsBackupPaused.store(true);
  PostFace(std::make_unique<TPauseBackupFace>());
}

void BackupItemAppApi::RefresAutoSyncTime() {
  PostFace(std::make_unique<TDesItemRefreshSyncFace>());
}

// ---- one item's run -------------------------------------------------------------------

void BackupItemAppApi::SetWaitingBackup(const std::string &DesItemID,
                                        const std::string &BackupPath) {
  PostStatus(DesItemID, BackupPath, BackupRunStatus::Waiting);
}

void BackupItemAppApi::SetAnalyzeBackup(const std::string &DesItemID,
                                        const std::string &BackupPath) {
  // The count goes back to 0 before the status changes, so a new scan does not open with the
  // number of the last one.
  SetScaningCount(DesItemID, BackupPath, 0);
  PostStatus(DesItemID, BackupPath, BackupRunStatus::Analyzing);
}

// The count is for display: it goes to the view and is written neither to the model nor to the XML
// store.
void BackupItemAppApi::SetScaningCount(const std::string &DesItemID,
                                       const std::string &BackupPath, int32_t FileCount) {
  auto face = std::make_unique<TBackupItemSetAnalyizeCountFace>(DesItemID, BackupPath);
  face->SetAnalyizeCount(FileCount);
  PostFace(std::move(face));
}

void BackupItemAppApi::ShowLinksNotFollowed(const std::string &DesItemID,
                                            const std::string &BackupPath, int32_t Count) {
  PostFace(std::make_unique<TBackupItemSetLinksNotFollowedFace>(DesItemID, BackupPath, Count));
}

void BackupItemAppApi::SetStartBackup(const std::string &DesItemID,
                                      const std::string &BackupPath) {
  // Clears the speed left by an earlier run before the item is shown as copying.
  SetSpeed(DesItemID, BackupPath, 0);
  PostStatus(DesItemID, BackupPath, BackupRunStatus::Backuping);
}

void BackupItemAppApi::SetSpeed(const std::string &DesItemID, const std::string &BackupPath,
                                int64_t Speed) {
  auto face = std::make_unique<TBackupItemSetSpeedFace>(DesItemID, BackupPath);
  face->SetSpeed(Speed);
  PostFace(std::move(face));
}

void BackupItemAppApi::SetBackupItemStatus(const std::string &DesItemID,
                                           const std::string &BackupPath,
                                           const std::string &Status) {
  PostStatus(DesItemID, BackupPath, Status);
}

// Changes the view alone; the model and the store are left as they are.
void BackupItemAppApi::SetIsExist(const std::string &DesItemID, const std::string &BackupPath,
                                  bool IsExist) {
  PostFace(std::make_unique<TBackupItemSetIsExistFace>(DesItemID, BackupPath, IsExist));
}

// The inner block ends the data object before the UI change is posted, so nothing it holds is kept
// during the post; the setters below do the same. No XML change is posted for this flag, as it
// describes the current run.
void BackupItemAppApi::SetIsBackuping(const std::string &DesItemID,
                                      const std::string &BackupPath, bool IsBackuping) {
  {
    TBackupItemSetIsBackupingInfo info(DesItemID, BackupPath);
    info.SetIsBackuping(IsBackuping);
    info.Update();
  }
  PostFace(std::make_unique<TBackupItemSetIsBackupingFace>(DesItemID, BackupPath, IsBackuping));
}

// Written to all three places, unlike the running flag, so the store also learns whether the
// item's copy is complete.
void BackupItemAppApi::SetIsCompleted(const std::string &DesItemID,
                                      const std::string &BackupPath, bool IsCompleted) {
  {
    TBackupItemSetIsCompletedInfo info(DesItemID, BackupPath);
    info.SetIsCompleted(IsCompleted);
    info.Update();
  }
  PostFace(std::make_unique<TBackupItemSetIsCompletedFace>(DesItemID, BackupPath, IsCompleted));
  auto xml = std::make_unique<TBackupItemSetIsCompletedXml>(DesItemID, BackupPath);
  xml->SetIsCompleted(IsCompleted);
  PostXml(std::move(xml));
}

// Goes to the model and the view but not to the store; a start sets it back to false.
void BackupItemAppApi::SetIsDesBusy(const std::string &DesItemID, const std::string &BackupPath,
                                    bool IsDesBusy) {
  {
    TBackupItemSetIsDesBusyInfo info(DesItemID, BackupPath);
    info.SetIsDesBusy(IsDesBusy);
    info.Update();
  }
  PostFace(std::make_unique<TBackupItemSetIsDesBusyFace>(DesItemID, BackupPath, IsDesBusy));
}

// Only the model is changed: no UI or XML change is posted, so a caller that wants the lost
// connection shown must post a status or an error row itself.
void BackupItemAppApi::SetIsLostConn(const std::string &DesItemID,
                                     const std::string &BackupPath, bool IsLostConn) {
  TBackupItemSetIsLostConnInfo info(DesItemID, BackupPath);
  info.SetIsLostConn(IsLostConn);
  info.Update();
}

// Sets the file count, the total size and the completed size together. All three places get the
// same figures from P; none is read back from another.
void BackupItemAppApi::SetSpaceInfo(const TBackupSetSpaceParams &P) {
  {
    TBackupItemSetSpaceInfoInfo info(P.DesItemID, P.BackupPath);
    info.SetSpaceInfo(P.FileCount, P.FileSpace, P.CompletedSpce);
    info.Update();
  }
  auto face = std::make_unique<TBackupItemSetSpaceInfoFace>(P.DesItemID, P.BackupPath);
  face->SetSpaceInfo(P.FileCount, P.FileSpace, P.CompletedSpce);
  PostFace(std::move(face));
  // The storage display is given the item's full size, not the part completed so far.
  BackupItemStorageUtil::ShowCopy(P.DesItemID, P.BackupPath, P.FileSpace);
  auto xml = std::make_unique<TBackupItemSetSpaceInfoXml>(P.DesItemID, P.BackupPath);
  xml->SetSpaceInfo(P.FileCount, P.FileSpace, P.CompletedSpce);
  PostXml(std::move(xml));
}

// The same amount is handed to the model, the view and the store, and each applies it to its own
// figure. A call that reached only one of them would leave the figures apart, so all three steps
// belong together.
void BackupItemAppApi::AddBackupCompletedSpace(const std::string &DesItemID,
                                               const std::string &BackupPath,
                                               int64_t CompletedSpace) {
  {
    TBackupItemSetAddCompletedSpaceInfo info(DesItemID, BackupPath);
    info.SetAddCompletedSpace(CompletedSpace);
    info.Update();
  }
  auto face = std::make_unique<TBackupItemSetAddCompletedSpaceFace>(DesItemID, BackupPath);
  face->SetAddCompletedSpace(CompletedSpace);
  PostFace(std::move(face));
  auto xml = std::make_unique<TBackupItemSetAddCompletedSpaceXml>(DesItemID, BackupPath);
  xml->SetAddCompletedSpace(CompletedSpace);
  PostXml(std::move(xml));
}

void BackupItemAppApi::RefreshLastSyncTime(const std::string &DesItemID,
                                           const std::string &BackupPath) {
  // The clock is read once and the value shared, so the model, the view and the store hold the
  // same time. It is the model's clock, so one passed in at start-up also governs this time.
  TDateTime now = TDateTime::Now(TMyBackupInfo::Current().Clock);
  {
    TBackupItemSetLastSyncTimeInfo info(DesItemID, BackupPath);
    info.SetLastSyncTime(now);
    info.Update();
  }
  auto lastSync = std::make_unique<TBackupItemSetLastSyncTimeFace>(DesItemID, BackupPath);
  lastSync->SetLastSyncTime(now);
  PostFace(std::move(lastSync));
  auto xml = std::make_unique<TBackupItemSetLastSyncTimeXml>(DesItemID, BackupPath);
  xml->SetLastSyncTime(now);
  PostXml(std::move(xml));
}

// Kept in the model and the store; no UI change is posted.
void BackupItemAppApi::SetSourceFileSystemID(const std::string &DesItemID,
                                             const std::string &BackupPath,
                                             const std::string &FileSystemID) {
  {
    TBackupItemSetSourceFileSystemIDInfo info(DesItemID, BackupPath);
    info.SetSourceFileSystemID(FileSystemID);
    info.Update();
  }
  auto xml = std::make_unique<TBackupItemSetSourceFileSystemIDXml>(DesItemID, BackupPath);
  xml->SetSourceFileSystemID(FileSystemID);
  PostXml(std::move(xml));
}

// Clearing the flag is what lets the item be started again, since a start is refused while it is
// set. The empty status then removes the text of the ended run.
void BackupItemAppApi::SetStopBackup(const std::string &DesItemID,
                                     const std::string &BackupPath) {
  SetIsBackuping(DesItemID, BackupPath, false);
  PostStatus(DesItemID, BackupPath, "");
}

void BackupItemAppApi::SetLocalBackupCompleted(const std::string &DesItemID,
                                               const std::string &BackupPath) {
  TBackupItemLocalCompletedHandle(DesItemID, BackupPath).Update();
}

void BackupItemAppApi::SetNetworkBackupCompleted(const std::string &DesItemID,
                                                 const std::string &BackupPath) {
  TBackupItemNetworkCompletedHandle(DesItemID, BackupPath).Update();
}

// ---- completion -------------------------------------------------------------------------

namespace {
// What the restore side lists of an item's copy.
TBackupCompletedEventParams ReadCopyEventParams(const std::string &DesItemID,
                                                const std::string &BackupPath) {
  // Counts, size and encryption settings come from one read of the item. The password travels in
  // the record too, so whoever receives the event holds it.
  TRestoreSourceInfo source = BackupItemInfoReadUtil::ReadRestoreSourceInfo(DesItemID, BackupPath);
  TBackupCompletedEventParams params;
  params.DesItemID = DesItemID;
  params.SourcePath = BackupPath;
  // Asked of the disk now and not of the model: a source that has vanished is reported as not a
  // file.
  params.IsFile = IsExistingFile(BackupPath);
  params.FileCount = source.FileCount;
  params.FileSpce = source.ItemSpace;
  params.IsSaveDeleted = source.IsSaveDeleted;
  params.IsEncrypted = source.IsEncrypted;
  params.Password = source.Password;
  params.PasswordHint = source.PasswordHint;
  return params;
}
} // namespace

void TBackupItemCompletedHandle::Update() {
  // The model is brought up to date first and the event's record is read afterwards. The save
  // request goes last, behind the XML changes it should write. The running flag stays set here;
  // SetStopBackup clears it.
  BackupItemAppApi::SetIsCompleted(DesItemID, BackupPath, true);
  BackupItemAppApi::RefreshLastSyncTime(DesItemID, BackupPath);
  BackupLogApi::ClearIncompleted(DesItemID, BackupPath);
  SendCompletedEvent(ReadCopyEventParams(DesItemID, BackupPath));
  // A finished job is on disk at once, not only at the next periodic save.
  TBackupChangeSink::PostSaveSoon();
}

// The only step in which a local and a network completion differ; the shared Update calls it.
void TBackupItemLocalCompletedHandle::SendCompletedEvent(const TBackupCompletedEventParams &P) {
  TLocalBackupEvent::Current().BackupCompleted(P);
}

void TBackupItemNetworkCompletedHandle::SendCompletedEvent(
    const TBackupCompletedEventParams &P) {
  TNetworkBackupEvent::Current().BackupCompleted(P);
}

// Sends the same record as a completion but changes nothing: the completed flag, the sync time and
// the failed-file log stay as they are.
void BackupItemAppApi::SetCopyHeld(const std::string &DesItemID, const std::string &BackupPath) {
  const TBackupCompletedEventParams params = ReadCopyEventParams(DesItemID, BackupPath);
  if (DesItemInfoReadUtil::ReadIsLocalDes(DesItemID))
    TLocalBackupEvent::Current().CopyHeld(params);
  else
    TNetworkBackupEvent::Current().CopyHeld(params);
}

// ---- a copy deleted ----------------------------------------------------------------------

void TBackupItemCopyDeletedHandle::Update() {
  // The item itself stays in the backup; only the state that describes its copy is taken back.
  BackupItemAppApi::SetIsCompleted(DesItemID, BackupPath, false);
  const TRestoreSourceInfo item =
      BackupItemInfoReadUtil::ReadRestoreSourceInfo(DesItemID, BackupPath);
  // The source's figures are kept and only the completed part is zeroed: an item of 120 files and
  // 5000 bytes is set to 120, 5000 and 0.
  BackupItemAppApi::SetSpaceInfo({DesItemID, BackupPath, item.FileCount, item.ItemSpace, 0});
  // Resume marks refer to partly written files of the deleted copy, so a later run must not
  // continue from them. RemoveItem alters the model's marks during this loop, so the list walked
  // here has to be separate from the model's own.
  for (const TBackupContinusInfo &mark :
       BackupItemInfoReadUtil::ReadContinuesList(DesItemID, BackupPath))
    BackupContinusAppApi::RemoveItem(DesItemID, BackupPath, mark.FilePath);
  TBackupChangeSink::PostSaveSoon();
}

void BackupItemAppApi::SetCopyDeleted(const std::string &DesItemID,
                                      const std::string &BackupPath) {
  TBackupItemCopyDeletedHandle(DesItemID, BackupPath).Update();
}

// ---- error rows -------------------------------------------------------------------------

void BackupErrorAppApi::ClearItem(const std::string &DesItemID, const std::string &BackupPath) {
  // Removes the rows from the view only; the log of failed files is cleared separately, on
  // completion.
  PostFace(std::make_unique<TBackupItemErrorClearFace>(DesItemID, BackupPath));
}

// This and the next three fix the status themselves, so an ErrorStatus the caller filled in is
// replaced.
void BackupErrorAppApi::LostConnectError(const TBackupErrorAddParams &P) {
  PostError(P, BackupErrorStatus::LostConnect);
}

void BackupErrorAppApi::ReadFileError(const TBackupErrorAddParams &P) {
  PostError(P, BackupErrorStatus::ReadFile);
}

void BackupErrorAppApi::SendFileError(const TBackupErrorAddParams &P) {
  PostError(P, BackupErrorStatus::SendFile);
}

void BackupErrorAppApi::WriteFileError(const TBackupErrorAddParams &P) {
  PostError(P, BackupErrorStatus::WriteFile);
}

// Here the caller's own ErrorStatus is used, for errors that none of the fixed ones describes.
void BackupErrorAppApi::ShowError(const TBackupErrorAddParams &P) { PostError(P, P.ErrorStatus); }

// ---- resume marks ----------------------------------------------------------------------

void BackupContinusAppApi::AddItem(const TBackupContinusAddParams &P) {
  {
    TBackupContinusAddInfo info(P.DesItemID, P.SourcePath, P.FilePath);
    info.SetFileInfo(P.FileSize, P.FileTime);
    info.Update();
  }
  auto xml = std::make_unique<TBackupContinusAddXml>(P.DesItemID, P.SourcePath, P.FilePath);
  xml->SetFileInfo(P.FileSize, P.FileTime);
  PostXml(std::move(xml));
}

void BackupContinusAppApi::RemoveItem(const std::string &DesItemID,
                                      const std::string &SourcePath,
                                      const std::string &FilePath) {
  // The temporary is destroyed at the end of this statement, before the XML change is posted, so
  // no inner block is needed here.
  TBackupContinusRemoveInfo(DesItemID, SourcePath, FilePath).Update();
  PostXml(std::make_unique<TBackupContinusRemoveXml>(DesItemID, SourcePath, FilePath));
}

} // namespace vm
