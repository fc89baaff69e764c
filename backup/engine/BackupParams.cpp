/*
 * Links a running backup to its controls and its reports. The cancel reader decides whether work
 * may go on, the progress object gathers finished bytes and files and passes them on in batches,
 * the copy operator feeds both from a file copy, and the continue handlers resume a copy that was
 * broken off. Copying asks getIsRun between pieces, and a write error makes the reader check the
 * destination at once. Reader and progress each guard their state with a lock of their own.
 */
#include "backup/engine/BackupParams.h"

#include "backup/engine/LocalBackupCopy.h"
#include "backup/engine/LocalFolderFind.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/model/MyBackupDataInfo.h"
#include "foundation/MyFilePath.h"
#include "platform/RootedFolder.h"

#include <cmath>

namespace vm {

// ---------------------------------------------------------------------------

TBackupCancelReader::TBackupCancelReader(const TBackupRunFlags &RunFlags, const TClock &Clock)
    : RunFlags(RunFlags), Clock(Clock), ScanTime(Clock.getMonotonic()) {}

void TBackupCancelReader::SetParams(const TBackupParamsData &Params) {
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
  DesRoot = Params.DesRoot;
  Reporter = Params.Reporter;
}

// The run flags are read on each call, the item's state and the destination at most once a second.
// With a last check at 0.0 s, a call at 0.4 s returns the kept answer and one at 1.2 s reads
// again. Once IsEnabled is false it stays so, and later calls return without reading.
bool TBackupCancelReader::getIsRun() {
  std::lock_guard guard(ReadLock);
  if (!RunFlags.getIsRun() || !IsEnabled)
    return false;
  const auto now = Clock.getMonotonic();
  if (now - ScanTime >= std::chrono::seconds(1)) {
    IsEnabled = BackupItemInfoReadUtil::ReadIsEnable(DesItemID, SourcePath) && !ReadIsDesLost();
    if (IsEnabled)
      ScanTime = now;
  }
  return IsEnabled;
}

// Does not wait for the one-second interval. The test of IsEnabled keeps a loss from being
// reported again after the reader has stopped.
void TBackupCancelReader::CheckDestination() {
  std::lock_guard guard(ReadLock);
  if (IsEnabled && ReadIsDesLost())
    IsEnabled = false;
}

// Called with ReadLock held, so the reporter must not call back into this reader from
// SetDesIsExist. Without a destination root nothing counts as lost.
bool TBackupCancelReader::ReadIsDesLost() {
  if (!DesRoot || !DesRoot->getIsGone())
    return false;
  if (Reporter)
    Reporter->SetDesIsExist(DesItemID, false);
  return true;
}

// ---------------------------------------------------------------------------

TBackupJobProgress::TBackupJobProgress(TBackupJobReporter &Reporter, std::string DesItemID,
                                       std::string SourcePath, const TClock &Clock)
    : Reporter(Reporter), DesItemID(std::move(DesItemID)), SourcePath(std::move(SourcePath)),
      Clock(Clock), LastFlush(Clock.getMonotonic()) {}

void TBackupJobProgress::AddCompletedSpace(int64_t Bytes) {
  std::unique_lock lock(Lock);
  PendingSpace += Bytes;
  FlushIfDue(lock);
}

void TBackupJobProgress::AddCompletedFile(const std::string &FilePath, TDateTime FileTime) {
  const TDateTime now = TDateTime::Now(Clock);
  TBackupLogAddParams log;
  log.DesItemID = DesItemID;
  log.SourcePath = SourcePath;
  // The same moment as BackupTime with the fraction of its value dropped: 45000.75 becomes 45000.
  log.BackupDate = TDateTime(std::floor(now.getValue()));
  log.FilePath = FilePath;
  log.FileTime = FileTime;
  log.BackupTime = now;
  std::unique_lock lock(Lock);
  // A file that failed earlier and has now succeeded no longer keeps getIsAllBackuped false.
  FailedFiles.erase(FilePath);
  PendingLogs.push_back(std::move(log));
  IsCopyHeld = true;
  FlushIfDue(lock);
}

void TBackupJobProgress::SetIsCopyHeld() {
  std::lock_guard lock(Lock);
  IsCopyHeld = true;
}

void TBackupJobProgress::AddFailedFile(const std::string &FilePath) {
  {
    std::lock_guard lock(Lock);
    // A set, so a file that fails twice is held once, though the reporter is told both times.
    FailedFiles.insert(FilePath);
  }
  Reporter.AddIncompleted(DesItemID, SourcePath, FilePath);
}

bool TBackupJobProgress::getIsAllBackuped() {
  std::lock_guard lock(Lock);
  return !IsLeftOut.load() && FailedFiles.empty();
}

// There is no timer: what was added since the last flush waits for the next add that is due or for
// this call, so a job has to end with it.
void TBackupJobProgress::Flush() {
  std::unique_lock lock(Lock);
  FlushLocked(lock);
}

void TBackupJobProgress::FlushIfDue(std::unique_lock<std::mutex> &Lock) {
  if (Clock.getMonotonic() - LastFlush >= FlushInterval)
    FlushLocked(Lock);
}

// Lock is the caller's guard and hides the member mutex of that name. It must be held on entry and
// is held again on return. Amounts are taken and reset before the unlock, so what other threads
// add during the reports goes into the next flush and nothing is counted twice.
void TBackupJobProgress::FlushLocked(std::unique_lock<std::mutex> &Lock) {
  LastFlush = Clock.getMonotonic();
  const int64_t space = PendingSpace;
  PendingSpace = 0;
  std::vector<TBackupLogAddParams> logs = std::move(PendingLogs);
  PendingLogs.clear();
  // IsCopyHeld is not reset here, so the second flag limits the report to the first flush after it
  // was set.
  const bool isCopyHeldNews = IsCopyHeld && !IsCopyHeldTold;
  IsCopyHeldTold = IsCopyHeld;
  // Reported outside the lock: the reporter may take locks of its own.
  Lock.unlock();
  if (space != 0)
    Reporter.AddBackupCompletedSpace(DesItemID, SourcePath, space);
  if (!logs.empty())
    Reporter.AddCompleted(logs);
  if (isCopyHeldNews)
    Reporter.SetCopyHeld(DesItemID, SourcePath);
  Lock.lock();
}

// ---------------------------------------------------------------------------

void TBackupCopyFileOperator::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
}

bool TBackupCopyFileOperator::ReadIsNextCopy() {
  // The base class is asked first; with no cancel reader its answer alone decides.
  return TCopyFileOperator::ReadIsNextCopy() &&
         (!Params->BackupCancelReader || Params->BackupCancelReader->getIsRun());
}

void TBackupCopyFileOperator::AddSpeedSpace(int64_t Bytes) {
  Params->Reporter->Trace("Copy Piece", ReadFilePath());
  // The speed is reported only when the reader accepts the bytes as completing a measurement, not
  // for each piece.
  if (Params->SpeedReader && Params->SpeedReader->AddCompleted(Bytes))
    Params->Reporter->SetSpeed(DesItemID, SourcePath, Params->SpeedReader->ReadLastSpeed());
}

void TBackupCopyFileOperator::RefreshCompletedSpace() {
  const int64_t bytes = ReadLastCompletedSpace();
  if (bytes != 0 && Params->Progress)
    Params->Progress->AddCompletedSpace(bytes);
}

void TBackupCopyFileOperator::MarkContinusCopy() {
  // A disabled item gets no mark, so its broken-off copy is not recorded for continuing.
  if (!BackupItemInfoReadUtil::ReadIsEnable(DesItemID, SourcePath))
    return;
  Params->Reporter->AddContinus(DesItemID, SourcePath, ReadFilePath(), ReadFileSize(),
                                TDateTime::FromUnixSeconds(std::chrono::duration_cast<std::chrono::seconds>(
                                                               ReadFileTime().time_since_epoch())
                                                               .count()));
}

void TBackupCopyFileOperator::DesWriteSpaceLack() {
  Params->Reporter->SetDesIsLackSpace(DesItemID, true);
}

TBackupErrorAddParams TBackupCopyFileOperator::ErrorParams() const {
  return {DesItemID, SourcePath, ReadFilePath(), ReadFileSize(), ReadFilePos(), ""};
}

void TBackupCopyFileOperator::ReadFileError() { Params->Reporter->ReadFileError(ErrorParams()); }

void TBackupCopyFileOperator::WriteFileError() {
  Params->Reporter->WriteFileError(ErrorParams());
  // A write error may mean that the destination has gone. Checking now lets the next
  // ReadIsNextCopy stop the copy without waiting for the interval.
  if (Params->BackupCancelReader)
    Params->BackupCancelReader->CheckDestination();
}

// ---------------------------------------------------------------------------

void TBackupContinuesHandler::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
  IsEncrypted = Params.IsEncrypted;
  Password = Params.Password;
  ExtPassword = Params.ExtPassword;
}

// A vanished file counts as changed. Size and time must both match, or old and new content would
// be joined in one copy.
bool TBackupContinuesHandler::ReadIsSourceChanged() const {
  TLocalFileFindHandle find;
  find.SetFilePath(FilePath);
  find.Update();
  return !find.getIsExist() || find.getFileSize() != FileSize ||
         !MyDatetime::Equals(find.getFileTime(), FileTime);
}

void TBackupContinuesHandler::RemoveMark() {
  Params->Reporter->RemoveContinus(DesItemID, SourcePath, FilePath);
}

void TBackupContinuesHandler::Update() {
  // The destination is asked only when the source is unchanged. If either test fails, the mark and
  // the partial copy both go, and nothing is copied here.
  if (ReadIsSourceChanged() || !ReadDestinationPos()) {
    RemoveMark();
    RemoveUnfinished();
    return;
  }
  // After a failed copy the mark stays, so the file can be continued another time.
  if (FileCopy())
    RemoveMark();
}

void TLocalBackupContinuesHandler::Update() {
  // Set before the base Update, whose calls to ReadDestinationPos, FileCopy and RemoveUnfinished
  // all use this path.
  DesFilePath = MyFilePath::getLocalBackupPath(DesItemID, FilePath);
  if (IsEncrypted)
    DesFilePath += ExtPassword;
  TBackupContinuesHandler::Update();
}

bool TLocalBackupContinuesHandler::ReadDestinationPos() {
  // The unfinished copy is what continues.
  struct stat info {};
  const std::string part = MyPartCopyUtil::getPartPath(DesFilePath);
  if (!Params->DesRoot || !Params->DesRoot->Stat(part, info) || !S_ISREG(info.st_mode))
    return false;
  // The length of the partial copy is the offset to go on from: with 4096 of 10000 bytes there,
  // copying starts at 4096. A part longer than the source, such as 12000, cannot belong to it and
  // is refused; equal length is accepted.
  Position = static_cast<int64_t>(info.st_size);
  return Position <= FileSize;
}

void TLocalBackupContinuesHandler::RemoveUnfinished() {
  if (Params->DesRoot)
    Params->DesRoot->Unlink(MyPartCopyUtil::getPartPath(DesFilePath));
}

bool TLocalBackupContinuesHandler::FileCopy() {
  return MyLocalBackupCopyUtil::CopyFile(*Params, FilePath, DesFilePath, Position);
}

} // namespace vm
