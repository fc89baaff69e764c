#include "backup/engine/BackupParams.h"

#include "backup/engine/LocalFolderFind.h"
#include "backup/engine/LocalBackupCopy.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/model/MyBackupDataInfo.h"
#include "foundation/MyFilePath.h"

#include <cmath>
#include <sys/stat.h>

namespace vm {

namespace {
TDateTime ToDateTime(std::chrono::system_clock::time_point Time) {
  return TDateTime::FromUnixSeconds(
      std::chrono::duration_cast<std::chrono::seconds>(Time.time_since_epoch()).count());
}
} // namespace

// ---------------------------------------------------------------------------

TBackupCancelReader::TBackupCancelReader(const TBackupRunFlags &RunFlags, const TClock &Clock)
    : RunFlags(RunFlags), Clock(Clock), ScanTime(Clock.getMonotonic()) {}

void TBackupCancelReader::SetParams(const TBackupParamsData &Params) {
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
}

bool TBackupCancelReader::getIsRun() {
  if (!RunFlags.getIsRun() || !IsEnabled)
    return false;
  const auto now = Clock.getMonotonic();
  if (now - ScanTime >= std::chrono::seconds(1)) {
    IsEnabled = BackupItemInfoReadUtil::ReadIsEnable(DesItemID, SourcePath);
    if (IsEnabled)
      ScanTime = now;
  }
  return IsEnabled;
}

// ---------------------------------------------------------------------------

void TBackupCopyFileOperator::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
}

bool TBackupCopyFileOperator::ReadIsNextCopy() {
  return TCopyFileOperator::ReadIsNextCopy() &&
         (!Params->BackupCancelReader || Params->BackupCancelReader->getIsRun());
}

void TBackupCopyFileOperator::AddSpeedSpace(int64_t Bytes) {
  Params->Reporter->Trace("Copy Piece", ReadFilePath());
  if (Params->SpeedReader && Params->SpeedReader->AddCompleted(Bytes))
    Params->Reporter->SetSpeed(DesItemID, SourcePath, Params->SpeedReader->ReadLastSpeed());
}

void TBackupCopyFileOperator::RefreshCompletedSpace() {
  const int64_t bytes = ReadLastCompletedSpace();
  if (bytes != 0)
    Params->Reporter->AddBackupCompletedSpace(DesItemID, SourcePath, bytes);
}

void TBackupCopyFileOperator::MarkContinusCopy() {
  if (!BackupItemInfoReadUtil::ReadIsEnable(DesItemID, SourcePath))
    return;
  Params->Reporter->AddContinus(DesItemID, SourcePath, ReadFilePath(), ReadFileSize(),
                                ToDateTime(ReadFileTime()));
}

void TBackupCopyFileOperator::DesWriteSpaceLack() {
  Params->Reporter->SetDesIsLackSpace(DesItemID, true);
}

TBackupErrorAddParams TBackupCopyFileOperator::ErrorParams() const {
  return {DesItemID, SourcePath, ReadFilePath(), ReadFileSize(), ReadFilePos(), ""};
}

void TBackupCopyFileOperator::ReadFileError() { Params->Reporter->ReadFileError(ErrorParams()); }

void TBackupCopyFileOperator::WriteFileError() { Params->Reporter->WriteFileError(ErrorParams()); }

// ---------------------------------------------------------------------------

void AddCompletedLog(const TBackupParamsData &Params, const std::string &FilePath) {
  TLocalFileFindHandle find;
  find.SetFilePath(FilePath);
  find.Update();
  const TDateTime now = TDateTime::Now();
  TBackupLogAddParams log;
  log.DesItemID = Params.DesItemID;
  log.SourcePath = Params.SourcePath;
  log.BackupDate = TDateTime(std::floor(now.getValue()));
  log.FilePath = FilePath;
  log.FileTime = find.getIsExist() ? find.getFileTime() : now;
  log.BackupTime = now;
  Params.Reporter->AddCompleted(log);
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
  if (ReadIsSourceChanged() || !ReadDestinationPos()) {
    RemoveMark();
    return;
  }
  if (FileCopy()) {
    RemoveMark();
    AddCompletedLog(*Params, FilePath);
  }
}

void TLocalBackupContinuesHandler::Update() {
  DesFilePath = MyFilePath::getLocalBackupPath(DesItemID, FilePath);
  if (IsEncrypted)
    DesFilePath += ExtPassword;
  TBackupContinuesHandler::Update();
}

bool TLocalBackupContinuesHandler::ReadDestinationPos() {
  // The unfinished copy is what continues.
  struct stat info {};
  const std::string part = MyPartCopyUtil::getPartPath(DesFilePath);
  if (::stat(part.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return false;
  Position = static_cast<int64_t>(info.st_size);
  return Position <= FileSize;
}

bool TLocalBackupContinuesHandler::FileCopy() {
  return MyLocalBackupCopyUtil::CopyFile(*Params, FilePath, DesFilePath, Position);
}

} // namespace vm
