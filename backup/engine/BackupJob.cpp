/*
 * Runs backup jobs one after the other on a worker thread. TMyBackupHandler queues jobs and makes
 * the worker; TBackupHandleThread takes them and hands them to a TBackupStartHandle, which builds
 * the parameters and a local or network operator. TBackupProcessHandle then checks destination and
 * source, continues interrupted copies, compares, copies the differences, writes out and reports
 * completion. The operator supplies what differs between local and network, and the steps share
 * one parameter object. The queue, the running job's key and the worker pointer are guarded by
 * ThreadLock.
 */
#include "backup/engine/BackupJob.h"

#include "backup/engine/BackupFileConnect.h"
#include "backup/engine/NetworkBackupJob.h"
#include "backup/model/MyBackupEventInfo.h"

#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupPlaceUtil.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyFileUtil.h"
#include "foundation/MyHardDisk.h"

#include <exception>
#include <filesystem>
#include <sys/stat.h>

namespace vm {

namespace {
// The NUL keeps the two parts apart, since a path can't contain one. Without it /a with /b/c and
// /a/b with /c would both give /a/b/c and count as the same job.
std::string JobKey(const TBackupJobInfo &Job) {
  return Job.DesItemID + std::string(1, '\0') + Job.BackupPath;
}

bool IsFolder(const std::string &Path) {
  struct stat info {};
  return ::stat(Path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ParentOf(const std::string &Path) {
  const auto cut = Path.find_last_of('/');
  return cut == std::string::npos ? std::string() : Path.substr(0, cut);
}
} // namespace

// ---------------------------------------------------------------------------

bool TBackupTimerList::ReadIsBackup(const std::string &BackupPath, int64_t BackupSize) {
  // The answer is true for a path not seen before or one whose size differs from the last call,
  // and the new size is remembered. Sizes 100, 100, 120 for one path give true, false, true. A
  // smaller size counts as a change too.
  for (auto &info : List) {
    if (info.BackupPath != BackupPath)
      continue;
    if (info.BackupSize == BackupSize)
      return false;
    info.BackupSize = BackupSize;
    return true;
  }
  List.push_back({BackupPath, BackupSize});
  return true;
}

// ---------------------------------------------------------------------------

void TBackupOperater::SetParams(TBackupParamsData &Params) {
  // Just the pointer is kept, so the parameters must outlive the operator's work. The three fields
  // below are copied at this moment, which is why FillParams calls this after filling them in.
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
  IsFile = Params.IsFile;
}

bool TLocalBackupOperater::getDesItemIsAvailable() {
  TBackupJobReporter &reporter = *Params->Reporter;
  reporter.SetDesIsLackSpace(DesItemID, false);
  bool exists = MyHardDisk::getPathDriverExist(DesItemID) && IsFolder(DesItemID);
  if (exists) {
    // The folder is opened once and its identity is read from that open root, so the check below
    // speaks of the same folder that Params->DesRoot later hands to the copying.
    DesRoot = std::make_unique<TRootedFolder>(DesItemID);
    exists = DesRoot->IsOpen();
  }
  const std::string knownID = DesItemInfoReadUtil::ReadFileSystemID(DesItemID);
  const TFileSystemIdentity current =
      exists ? DesRoot->getFileSystemIdentity() : TFileSystemIdentity();
  if (exists && !getIsOnKnownFileSystem(knownID, current)) {
    // Another file system under the same name: the volume that was there
    // is gone and its mount point is left, or another drive is mounted
    // there. Nothing is written into it.
    reporter.Trace("Destination On Another File System", DesItemID);
    reporter.SetDesOnAnotherFileSystem(DesItemID, SourcePath);
    exists = false;
  }
  reporter.SetDesIsExist(DesItemID, exists);
  if (!exists)
    return false;
  const bool writable = MyFilePath::getIsModify(DesItemID);
  reporter.SetDesIsWrite(DesItemID, writable);
  if (!writable)
    return false;
  // Comes after the identity and write checks, so no identity is recorded for a destination that
  // was refused. An empty result means there is nothing to store.
  if (const std::string kept = getFileSystemIdentityToKeep(knownID, current); !kept.empty())
    reporter.SetDesFileSystemID(DesItemID, kept);

  SpaceReader = std::make_unique<TFreeSpaceReader>(*DesRoot);
  CopyFinisher = std::make_unique<TLocalCopyFinisher>(*Params);
  // The operator owns these three objects and the parameters merely point at them, so the pointers
  // hold as long as the operator lives. The cancel reader got its parameters in FillParams, before
  // these pointers were set, and is given them again here.
  Params->DesRoot = DesRoot.get();
  Params->SpaceReader = SpaceReader.get();
  Params->CopyFinisher = CopyFinisher.get();
  if (Params->BackupCancelReader)
    Params->BackupCancelReader->SetParams(*Params);
  // The item's own copy folder, with the source folder's permission bits.
  const std::string sourceFolder = IsFile ? ParentOf(SourcePath) : SourcePath;
  // The owner bits are added so that the backup can write into its own folder: a source of 0555
  // gives 0755, one of 0750 stays 0750. A source folder that can't be read gives 0755.
  struct stat source {};
  const mode_t mode =
      ::stat(sourceFolder.c_str(), &source) == 0 ? (source.st_mode & 0777) | 0700 : 0755;
  // The mode is set again on the open folder because a folder that already existed keeps its old
  // bits and a new one is cut by the umask. For a file item this is the copy's parent, which other
  // copies may share, so its bits are not forced.
  TUniqueFd folder = DesRoot->OpenFolder(getCopyFolder(), true, mode);
  if (folder.IsValid() && !IsFile)
    ::fchmod(folder.Get(), mode);
  return true;
}

bool TLocalBackupOperater::getIsOnKnownFileSystem(const std::string &KnownID,
                                                  const TFileSystemIdentity &Current) const {
  if (KnownID.empty())
    return true; // no job wrote here yet
  switch (MatchFileSystem(KnownID, Current)) {
  case TFileSystemMatch::Same:
  case TFileSystemMatch::SameKeptOlderForm:
    return true;
  // When the identities don't settle it, the item's copy folder is the evidence: a file system
  // that already has it is accepted, an empty mount point is not.
  case TFileSystemMatch::Undecided: {
    struct stat info {};
    return DesRoot->Stat(getCopyFolder(), info) && S_ISDIR(info.st_mode);
  }
  case TFileSystemMatch::Different:
    break;
  }
  return false;
}

// A file item's copy is itself a file, so its folder is the one the copy lies in.
std::string TLocalBackupOperater::getCopyFolder() const {
  const std::string copy = MyFilePath::getLocalBackupPath(DesItemID, SourcePath);
  return IsFile ? ParentOf(copy) : copy;
}

void TLocalBackupOperater::SetBackupCompleted() {
  Params->Reporter->SetLocalBackupCompleted(DesItemID, SourcePath);
}

bool TLocalBackupOperater::FinishWrites() {
  if (!CopyFinisher)
    return true;
  // The result is kept instead of returned, so that Sync still runs when Flush has failed; both
  // must succeed. Without a finisher no destination was accepted and there is nothing to write
  // out.
  const bool finished = CopyFinisher->Flush();
  // Removals and editions moved since the last sync too.
  return DesRoot->Sync() && finished;
}

std::unique_ptr<TBackupFileCompareHandler> TLocalBackupOperater::CreaterFileCompareHandler() {
  return std::make_unique<TLocalBackupFileCompareHandler>();
}

std::unique_ptr<TBackupFolderCompareHandler> TLocalBackupOperater::CreaterFolderCompareHandler() {
  return std::make_unique<TLocalBackupFolderCompareHandler>();
}

std::unique_ptr<TBackupContinuesHandler> TLocalBackupOperater::CreaterContinuesHandler() {
  return std::make_unique<TLocalBackupContinuesHandler>();
}

std::unique_ptr<TFileBackupHandler> TLocalBackupOperater::CreaterFileBackupHandler() {
  return std::make_unique<TLocalFileBackupHandler>();
}

// ---------------------------------------------------------------------------

TBackupProcessHandle::TBackupProcessHandle(TBackupParamsData &Params, TBackupOperater &Operator)
    : BackupParamsData(Params), BackupOperator(Operator), Reporter(*Params.Reporter),
      DesItemID(Params.DesItemID), SourcePath(Params.SourcePath), IsFile(Params.IsFile) {}

bool TBackupProcessHandle::getIsRun() {
  return !BackupParamsData.BackupCancelReader || BackupParamsData.BackupCancelReader->getIsRun();
}

void TBackupProcessHandle::Update() {
  Reporter.Trace("Backup Start", SourcePath);
  // The source is not looked at when the destination fails. Leaving here skips FinishHandle, as no
  // file has been copied yet.
  if (!getIsRun() || !ReadDesItemIsAvailable() || !ReadSourceIsExist())
    return;
  // A stop in either step makes isDone false, which skips the copying and the completion but not
  // the finishing.
  bool isDone = ContinuesHandle() && ScanHandle();
  if (isDone) {
    SetSpaceInfo();
    isDone = ResultHandle();
  }
  // Files the copy held already count as held.
  if (TotalCompleted > 0)
    BackupParamsData.Progress->SetIsCopyHeld();
  // Also after a stop: what was copied takes its place.
  FinishHandle();
  // Completed only when nothing of the source was left out.
  if (isDone && getIsRun() && BackupParamsData.Progress->getIsAllBackuped() &&
      BackupItemInfoReadUtil::ReadIsCompleted(DesItemID, SourcePath)) {
    // Reached after FinishHandle, because a write-out that failed is entered in Progress there and
    // has to count in the test above.
    Reporter.RefreshLastSyncTime(DesItemID, SourcePath);
    CompletedHandle();
  }
}

bool TBackupProcessHandle::ReadDesItemIsAvailable() {
  return BackupOperator.getDesItemIsAvailable();
}

bool TBackupProcessHandle::ReadSourceIsExist() {
  // A switched-off item ends the job without touching its source-exists flag, which is set just
  // when the path was really looked at.
  if (!BackupItemInfoReadUtil::ReadIsEnable(DesItemID, SourcePath))
    return false;
  const bool exists = MyFilePath::getIsExist(SourcePath);
  Reporter.SetSourceIsExist(DesItemID, SourcePath, exists);
  return exists;
}

bool TBackupProcessHandle::ContinuesHandle() {
  Reporter.Trace("Continues", SourcePath);
  // The list is a copy read once, so marks that change while the handlers run don't disturb the
  // loop.
  const TBackupContinusList marks = BackupItemInfoReadUtil::ReadContinuesList(DesItemID, SourcePath);
  if (!marks.empty())
    Reporter.SetStartBackup(DesItemID, SourcePath);
  for (const auto &mark : marks) {
    if (!getIsRun())
      break;
    auto handler = BackupOperator.CreaterContinuesHandler();
    handler->SetFilePath(mark.FilePath);
    handler->SetFileInfo(mark.FileTime, mark.FileSize);
    handler->SetParams(BackupParamsData);
    handler->Update();
  }
  // The continued copies are in place before the compare looks.
  BackupOperator.FinishWrites();
  return getIsRun();
}

bool TBackupProcessHandle::ScanHandle() {
  Reporter.Trace("Scanning", SourcePath);
  Reporter.SetAnalyzeBackup(DesItemID, SourcePath);
  bool isStopped = false;
  if (IsFile) {
    auto compare = BackupOperator.CreaterFileCompareHandler();
    compare->SetParams(BackupParamsData);
    compare->SetSourceFilePath(SourcePath);
    compare->SetResultList(&ScanResultList);
    compare->SetErrorList(&ScanErrorList);
    compare->Update();
    TotalSize = compare->SourceFileSize;
    TotalCount = 1;
    TotalCompleted = compare->CompletedSize;
  } else {
    auto compare = BackupOperator.CreaterFolderCompareHandler();
    compare->SetParams(BackupParamsData);
    compare->SetSourceFolderPath(SourcePath);
    compare->SetIsDesEmpty(false);
    compare->SetIsDesReaded(false);
    compare->SetResultList(&ScanResultList);
    compare->SetErrorList(&ScanErrorList);
    compare->Update();
    TotalSize = compare->FileSize;
    TotalCount = compare->FileCount;
    TotalCompleted = compare->CompletedSize;
    // The folder comparer is asked whether it stopped; for a file the getIsRun call further down
    // is the test.
    isStopped = compare->ReadIsStopped();
    const std::string kept = getFileSystemIdentityToKeep(
        BackupParamsData.LastSourceFileSystemID, MyFileSystemID::Of(SourcePath));
    if (!kept.empty())
      Reporter.SetSourceFileSystemID(DesItemID, SourcePath, kept);
  }
  // Links not followed leave nothing of the source out: they are told, and
  // the item can still complete.
  TScanErrorList links;
  // Splits the list in one pass: of five errors with two links among them, three stay in
  // ScanErrorList and mark the job as having left something out, and two move to links.
  std::erase_if(ScanErrorList, [&links](TScanErrorInfo &error) {
    if (error.IsLink)
      links.push_back(std::move(error));
    return error.IsLink;
  });
  if (!ScanErrorList.empty()) {
    BackupParamsData.Progress->SetIsLeftOut();
    Reporter.SetScanErrors(DesItemID, SourcePath, ScanErrorList);
  }
  // A stopped compare is incomplete: none of its results is applied.
  const bool isDone = !isStopped && getIsRun();
  // A whole scan's links replace the last ones.
  if (isDone)
    Reporter.SetLinksNotFollowed(DesItemID, SourcePath, links);
  return isDone;
}

void TBackupProcessHandle::SetSpaceInfo() {
  Reporter.SetSpaceInfo({DesItemID, SourcePath, TotalCount, TotalSize, TotalCompleted});
}

bool TBackupProcessHandle::ResultHandle() {
  // Nothing differs, so no handler is made and no new copies are counted; this is a success and
  // the item can still complete.
  if (ScanResultList.empty())
    return true;
  Reporter.Trace("Backuping", SourcePath);
  Reporter.SetStartBackup(DesItemID, SourcePath);
  auto handler = BackupOperator.CreaterFileBackupHandler();
  handler->SetNewBackupFileList(&NewBackupFileList);
  handler->SetParams(BackupParamsData);
  handler->IniHandle();
  bool isAll = true;
  for (const auto &result : ScanResultList) {
    Reporter.Trace("Handle", result->SourceFilePath);
    if (!getIsRun()) {
      isAll = false;
      break;
    }
    handler->Handle(result.get());
  }
  // EndHandle follows IniHandle after a stop as well, while CompletedHandle is for a list gone
  // through to its end. A stop during the last result still gets there, but getIsRun then makes
  // this step return false.
  handler->EndHandle();
  if (isAll)
    handler->CompletedHandle();
  NewBackupCount = handler->ReadNewBackupCount();
  return getIsRun();
}

void TBackupProcessHandle::FinishHandle() {
  // If the write-out fails, some copies may not be in place, so the job must not count as
  // complete. The mark is set before Progress is flushed.
  if (!BackupOperator.FinishWrites())
    BackupParamsData.Progress->SetIsLeftOut();
  BackupParamsData.Progress->Flush();
}

void TBackupProcessHandle::CompletedHandle() {
  BackupOperator.SetBackupCompleted();
  TCompletedHintParams hint;
  hint.DesItemID = DesItemID;
  hint.BackupPath = SourcePath;
  hint.BackupTo = BackupOperator.getDesName();
  hint.TotalBackup = NewBackupCount;
  hint.BackupFileList = NewBackupFileList;
  Reporter.ShowBackupCompleted(hint);
  if (BackupParamsData.BackupAnalyzer) {
    TAnalyzeResetHandle analyze(*BackupParamsData.BackupAnalyzer, Reporter);
    analyze.SetBackupPath(SourcePath);
    analyze.Update();
  }
  Reporter.SetBackupReal(true);
  Reporter.ShowJobFinishHint(SourcePath);
}

// ---------------------------------------------------------------------------

TBackupStartHandle::TBackupStartHandle(TMyBackupHandler &Handler, const TBackupJobInfo &Job)
    : Handler(Handler), Job(Job), DesItemID(Job.DesItemID), SourcePath(Job.BackupPath),
      IsLocalBackup(dynamic_cast<const TLocalBackupPathInfo *>(&Job) != nullptr) {}

bool TBackupStartHandle::IniParamsData() {
  // IsLocalBackup comes from the job's runtime type. A maker that returns true must have set the
  // parameters, the operator, the speed reader and the cancel reader, since FillParams uses them
  // unchecked.
  if (!(IsLocalBackup ? IniLocalBackup() : IniNetworkBackup()))
    return false;
  FillParams(*BackupParamsData);
  return true;
}

bool TBackupStartHandle::IniLocalBackup() {
  // Local copies are never speed-limited.
  TimeReader = std::make_unique<TSpeedReader>(Handler.ReadClock());
  BackupCancelReader =
      std::make_unique<TBackupCancelReader>(Handler.ReadRunFlags(), Handler.ReadClock());
  BackupParamsData = std::make_unique<TBackupParamsData>();
  BackupOperator = std::make_unique<TLocalBackupOperater>();
  return true;
}

bool TBackupStartHandle::IniNetworkBackup() {
  ConnectHandler = Handler.ReadConnectHandler();
  if (!ConnectHandler) {
    Handler.ReadReporter().Trace("No Network", SourcePath);
    return false;
  }
  // Null when no connection was obtained or the header could not be sent; the job then ends
  // without a JobError.
  MainSocket = ConnectHandler->getBackupPcConn(DesItemID, SourcePath, TBackupConnKind::Backup);
  if (!MainSocket)
    return false;
  TimeReader = std::make_unique<TSpeedReader>(Handler.ReadClock());
  TimeReader->SetLimitInfo(BackupSpeedInfoReadUtil::getIsLimit(),
                           BackupSpeedInfoReadUtil::getLimitSpeed());
  BackupCancelReader = std::make_unique<TNetworkBackupCancelReader>(
      Handler.ReadRunFlags(), *MainSocket, Handler.ReadClock());
  // Filled through its own type first, because BackupParamsData points to the base type and no
  // longer shows the network fields.
  auto params = std::make_unique<TNetworkBackupParamsData>(Handler.ReadClock());
  params->TcpSocket = MainSocket.get();
  params->ConnectHandler = ConnectHandler;
  params->SpeedMeter = &Handler.ReadSpeedMeter();
  BackupParamsData = std::move(params);
  BackupOperator = std::make_unique<TNetworkBackupOperater>();
  return true;
}

void TBackupStartHandle::FillParams(TBackupParamsData &p) {
  BackupAnalyzer = std::make_unique<TBackupAnalyzer>();
  p.DesItemID = DesItemID;
  p.SourcePath = SourcePath;
  p.IsFile = BackupItemInfoReadUtil::ReadIsFile(DesItemID, SourcePath);
  p.IsSaveDeleted = BackupItemInfoReadUtil::ReadIsKeepDeleted(DesItemID, SourcePath);
  p.KeepDeletedCount = BackupItemInfoReadUtil::ReadIsKeepEditionCount(DesItemID, SourcePath);
  p.IsEncrypted = BackupItemInfoReadUtil::ReadIsEncrypted(DesItemID, SourcePath);
  p.Password = BackupItemInfoReadUtil::ReadPassword(DesItemID, SourcePath);
  p.ExtPassword = MyEncrypt::getPasswordExt(p.Password);
  p.IncludeFilterList = BackupItemInfoReadUtil::ReadIncludeFilter(DesItemID, SourcePath);
  p.ExcludeFilterList = BackupItemInfoReadUtil::ReadExcludeFilter(DesItemID, SourcePath);
  if (p.IsEncrypted)
    p.CipherKey = TFileCipherKey::Derive(p.Password);
  p.LastSourceFileSystemID = BackupItemInfoReadUtil::ReadSourceFileSystemID(DesItemID, SourcePath);
  // A local destination can lie inside the source. Its path is then passed on as the folder to
  // skip, since a backup that took it in would copy its own copies.
  if (IsLocalBackup)
    p.SkipFolderPath = MyBackupPlaceUtil::getDesBelowSource(DesItemID, SourcePath);
  Progress = std::make_unique<TBackupJobProgress>(Handler.ReadReporter(), DesItemID, SourcePath,
                                                  Handler.ReadClock());
  p.SpeedReader = TimeReader.get();
  p.BackupCancelReader = BackupCancelReader.get();
  p.BackupAnalyzer = BackupAnalyzer.get();
  p.Reporter = &Handler.ReadReporter();
  p.Progress = Progress.get();
  BackupOperator->SetParams(p);
  BackupCancelReader->SetParams(p);
}

void TBackupStartHandle::FreeParamsData() {
  // Gives the network connection back for reuse; a local job or a failed connection has none. An
  // exception in the process bypasses this call, and the socket is then freed with this handle
  // instead of being reused in the middle of an exchange.
  if (ConnectHandler && MainSocket)
    ConnectHandler->AddLastConn(DesItemID, std::move(MainSocket));
}

void TBackupStartHandle::Update() {
  const std::string desName =
      IsLocalBackup
          ? DesItemID
          : TNetPcInfoReader::Current().ReadName(NetworkDesItemUtil::getPcID(DesItemID));
  Handler.ReadReporter().ShowBackuping(SourcePath, desName);
  if (!IniParamsData()) {
    FreeParamsData();
    return;
  }
  TBackupProcessHandle process(*BackupParamsData, *BackupOperator);
  process.Update();
  FreeParamsData();
}

// ---------------------------------------------------------------------------

void TBackupHandleThread::Execute() {
  TBackupJobReporter &reporter = Handler.ReadReporter();
  reporter.BackupStart();
  // Set afresh, so a pause that ended an earlier worker does not carry over. The loop itself looks
  // at IsRun; IsBackupRun is read after it to choose between the stop and the pause report.
  Handler.RunFlags.IsBackupRun.store(true);
  while (Handler.RunFlags.IsRun.load()) {
    auto job = Handler.getBackupJob();
    if (!job)
      break;
    // An exception costs just this job: it is reported and the loop goes on to the next one. If it
    // left Execute, the rest of the queue would go unserved.
    try {
      TBackupStartHandle(Handler, *job).Update();
    } catch (const std::exception &error) {
      reporter.JobError(job->DesItemID, job->BackupPath, error.what());
    } catch (...) {
      reporter.JobError(job->DesItemID, job->BackupPath, "unknown error");
    }
    // The handler lets the item be queued again before the item is shown
    // as stopped: a start that comes in between either still sees it
    // running and does nothing, or queues a job that is accepted.
    const std::string desItemID = job->DesItemID, backupPath = job->BackupPath;
    job.reset();
    Handler.JobDone();
    reporter.SetStopBackup(desItemID, backupPath);
  }
  if (Handler.RunFlags.IsBackupRun.load())
    reporter.BackupStop();
  else
    reporter.BackupPause();
  // With IsRun still set, the loop ended because getBackupJob found the queue empty and cleared
  // IsCreateThread itself. A new worker may exist by now, so the flag must not be cleared again;
  // WorkerDone is for the shutdown.
  if (!Handler.RunFlags.IsRun.load())
    Handler.WorkerDone();
}

// ---------------------------------------------------------------------------

TMyBackupHandler::TMyBackupHandler(TBackupJobReporter &Reporter, const TClock &Clock)
    : Reporter(Reporter), Clock(Clock) {}

TMyBackupHandler::~TMyBackupHandler() { StopScan(); }

bool TMyBackupHandler::AddBackupJob(std::unique_ptr<TBackupJobInfo> Job) {
  if (!Job)
    return false;
  std::unique_ptr<TBackupHandleThread> ended;
  {
    std::lock_guard guard(ThreadLock);
    if (!RunFlags.IsRun.load())
      return false;
    const std::string key = JobKey(*Job);
    // RunningJobKey is empty between jobs and a key has at least its NUL, so the two can't match
    // by accident.
    if (key == RunningJobKey)
      return false;
    for (const auto &queued : BackupJobList)
      if (JobKey(*queued) == key)
        return false;
    BackupJobList.push_back(std::move(Job));
    if (!IsCreateThread) {
      // The previous worker has left the queue; it is joined below.
      ended = std::move(BackupHandleThread);
      IsCreateThread = true;
      BackupHandleThread = std::make_unique<TBackupHandleThread>(*this);
      BackupHandleThread->Start();
    }
  }
  // Joined outside ThreadLock, because the old worker may still need that lock in WorkerDone.
  if (ended)
    ended->WaitFor();
  return true;
}

std::unique_ptr<TBackupJobInfo> TMyBackupHandler::getBackupJob() {
  std::lock_guard guard(ThreadLock);
  // Finding the queue empty and clearing IsCreateThread happen under the lock that AddBackupJob
  // holds while it pushes. A new job is therefore either seen here or starts a new worker.
  if (BackupJobList.empty()) {
    IsCreateThread = false;
    IdleSignal.notify_all();
    return nullptr;
  }
  auto job = std::move(BackupJobList.front());
  BackupJobList.pop_front();
  // Set in the same locked step as the pop, so a repeated request finds the item either queued or
  // running, with no gap between.
  RunningJobKey = JobKey(*job);
  return job;
}

void TMyBackupHandler::JobDone() {
  std::lock_guard guard(ThreadLock);
  RunningJobKey.clear();
}

void TMyBackupHandler::WorkerDone() {
  std::lock_guard guard(ThreadLock);
  IsCreateThread = false;
  IdleSignal.notify_all();
}

void TMyBackupHandler::WaitIdle() {
  // The flag alone is not enough, as the worker still sends its closing report after clearing it;
  // the join covers that. The worker itself must not call this, or it would wait for its own end.
  std::unique_ptr<TBackupHandleThread> worker;
  {
    std::unique_lock lock(ThreadLock);
    IdleSignal.wait(lock, [this] { return !IsCreateThread; });
    worker = std::move(BackupHandleThread);
  }
  if (worker)
    worker->WaitFor();
}

void TMyBackupHandler::StopScan() {
  std::unique_ptr<TBackupHandleThread> worker;
  {
    std::lock_guard guard(ThreadLock);
    // Set under ThreadLock, so AddBackupJob has either queued its job before this or sees the flag
    // and refuses; no worker can appear after the pointer is taken. The join is outside the lock
    // because the worker takes it in JobDone and WorkerDone.
    RunFlags.IsRun.store(false);
    worker = std::move(BackupHandleThread);
  }
  if (worker)
    worker->WaitFor();
}

} // namespace vm
