/*
 * Gives bodies to some of the reporter's pure virtual methods, so a derived class must still
 * override each one and reaches these only by a qualified call such as TBackupJobReporter::Trace.
 * Apart from the trace, each builds a short-lived operation object from the item's keys, gives it
 * any values, then calls Update, which comes last.
 */
#include "backup/engine/BackupJobReporter.h"

#include "backup/model/MyBackupDataInfo.h"
#include "foundation/DebugLock.h"

namespace vm {

void TBackupJobReporter::Trace(const std::string &Step, const std::string &Path) {
  TDebugLock::Global().DebugFile(Step, Path);
}

void TBackupJobReporter::SetSpaceInfo(const TBackupSetSpaceParams &Params) {
  TBackupItemSetSpaceInfoInfo info(Params.DesItemID, Params.BackupPath);
  info.SetSpaceInfo(Params.FileCount, Params.FileSpace, Params.CompletedSpce);
  info.Update();
}

// Bytes goes on as an amount to add, whereas SetSpaceInfo hands over a completed figure along with
// the count and size.
void TBackupJobReporter::AddBackupCompletedSpace(const std::string &DesItemID,
                                                 const std::string &Path, int64_t Bytes) {
  TBackupItemSetAddCompletedSpaceInfo info(DesItemID, Path);
  info.SetAddCompletedSpace(Bytes);
  info.Update();
}

void TBackupJobReporter::RefreshLastSyncTime(const std::string &DesItemID,
                                             const std::string &Path) {
  TBackupItemSetLastSyncTimeInfo info(DesItemID, Path);
  // The time is taken at this call, from the model's clock rather than from the caller.
  info.SetLastSyncTime(TDateTime::Now(TMyBackupInfo::Current().Clock));
  info.Update();
}

void TBackupJobReporter::SetLocalBackupCompleted(const std::string &DesItemID,
                                                 const std::string &Path) {
  {
    // The block destroys this object before the next is built, so completion is reported before
    // the running state is cleared.
    TBackupItemSetIsCompletedInfo info(DesItemID, Path);
    info.SetIsCompleted(true);
    info.Update();
  }
  TBackupItemSetIsBackupingInfo info(DesItemID, Path);
  info.SetIsBackuping(false);
  info.Update();
}

void TBackupJobReporter::AddContinus(const std::string &DesItemID, const std::string &Path,
                                     const std::string &FilePath, int64_t FileSize,
                                     TDateTime FileTime) {
  TBackupContinusAddInfo info(DesItemID, Path, FilePath);
  info.SetFileInfo(FileSize, FileTime);
  info.Update();
}

// Takes the same three keys as AddContinus; size and time are not needed to remove a mark.
void TBackupJobReporter::RemoveContinus(const std::string &DesItemID, const std::string &Path,
                                        const std::string &FilePath) {
  TBackupContinusRemoveInfo info(DesItemID, Path, FilePath);
  info.Update();
}

} // namespace vm
