/*
 * Passes the reports of a backup job on to the application's static operations for items,
 * destinations, errors, resume marks, log, notices and statistics. Most methods hand their
 * arguments over unchanged, with no check, filter or throttle, so the caller decides how often and
 * in which order things are reported. The others build an error row, write one event to two
 * places, or split a list into single calls. Nothing is kept here between calls.
 */
#include "backup/engine/BackupApiReporter.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/UserApiInfo.h"
#include "foundation/DebugLock.h"
#include "foundation/MyWebDebug.h"

namespace vm {

// Goes to the process-wide debug object instead of the backup operations. The path is passed
// whole, unlike in the web report of JobError.
void TBackupApiReporter::Trace(const std::string &Step, const std::string &Path) {
  TDebugLock::Global().DebugFile(Step, Path);
}

// These three carry no item, so they speak of the run as a whole. SetStopBackup is the counterpart
// for one item.
void TBackupApiReporter::BackupStart() { BackupItemAppApi::BackupStart(); }
void TBackupApiReporter::BackupStop() { BackupItemAppApi::BackupStop(); }
void TBackupApiReporter::BackupPause() { BackupItemAppApi::BackupPause(); }

void TBackupApiReporter::SetStopBackup(const std::string &DesItemID, const std::string &Path) {
  BackupItemAppApi::SetStopBackup(DesItemID, Path);
}

// One failure goes to two places: a web report and an error row for the user. Only the row names
// the destination and the path.
void TBackupApiReporter::JobError(const std::string &DesItemID, const std::string &Path,
                                  const std::string &Message) {
  // The report carries the error's text only: no path of the user's.
  MyWebDebug::AddItem(MyWebDebug::BackupFileError, Message);
  // The item's path also fills the place where SetScanErrors puts the failing file, because this
  // error belongs to the job and not to one file. The row's text is the same key as the web
  // report's, then a colon and the message.
  BackupErrorAppApi::ShowError({DesItemID, Path, Path, 0, 0,
                                std::string(MyWebDebug::BackupFileError) + ": " + Message});
}

// The value is passed on as given, true or false. Whether it differs from the last report is not
// tested here, and the same holds for the other destination flags.
void TBackupApiReporter::SetDesIsExist(const std::string &DesItemID, bool IsExist) {
  DesItemAppApi::SetIsExist(DesItemID, IsExist);
}

void TBackupApiReporter::SetDesIsWrite(const std::string &DesItemID, bool IsWrite) {
  DesItemAppApi::SetIsWrite(DesItemID, IsWrite);
}

void TBackupApiReporter::SetDesIsLackSpace(const std::string &DesItemID, bool IsLack) {
  DesItemAppApi::SetIsLackSpace(DesItemID, IsLack);
}

void TBackupApiReporter::SetDesFileSystemID(const std::string &DesItemID,
                                            const std::string &ID) {
  DesItemAppApi::SetFileSystemID(DesItemID, ID);
}

// Adds an error row and sets no flag on the destination. The destination itself stands in the
// failing-file place, since the trouble lies with that folder and not with a source file.
void TBackupApiReporter::SetDesOnAnotherFileSystem(const std::string &DesItemID,
                                                   const std::string &Path) {
  BackupErrorAppApi::ShowError(
      {DesItemID, Path, DesItemID, 0, 0, DesErrorText::OnAnotherFileSystem});
}

void TBackupApiReporter::SetDesIsConnected(const std::string &DesItemID, bool IsConnected) {
  DesItemAppApi::SetIsConnected(DesItemID, IsConnected);
}

// Needs the source path besides the destination, because this ID belongs to one item, while
// SetDesFileSystemID stores one for the destination.
void TBackupApiReporter::SetSourceFileSystemID(const std::string &DesItemID,
                                               const std::string &Path, const std::string &ID) {
  BackupItemAppApi::SetSourceFileSystemID(DesItemID, Path, ID);
}

void TBackupApiReporter::SetSourceIsExist(const std::string &DesItemID, const std::string &Path,
                                          bool IsExist) {
  BackupItemAppApi::SetIsExist(DesItemID, Path, IsExist);
}

void TBackupApiReporter::SetStartBackup(const std::string &DesItemID, const std::string &Path) {
  BackupItemAppApi::SetStartBackup(DesItemID, Path);
}

void TBackupApiReporter::SetAnalyzeBackup(const std::string &DesItemID,
                                          const std::string &Path) {
  BackupItemAppApi::SetAnalyzeBackup(DesItemID, Path);
}

// There is no throttle here: TBackupFolderCompareHandler::CheckNextScan spaces its calls by means
// of its ScanTime.
void TBackupApiReporter::SetScaningCount(const std::string &DesItemID, const std::string &Path,
                                         int32_t FileCount) {
  BackupItemAppApi::SetScaningCount(DesItemID, Path, FileCount);
}

void TBackupApiReporter::SetScanErrors(const std::string &DesItemID, const std::string &Path,
                                       const TScanErrorList &Errors) {
  // Each error is recorded twice, as a row with its text and as an incomplete file in the log,
  // which gets the path only. An empty list does nothing.
  for (const auto &error : Errors) {
    BackupErrorAppApi::ShowError({DesItemID, Path, error.Path, 0, 0, error.Text});
    BackupLogApi::AddIncompleted(DesItemID, Path, error.Path);
  }
}

// An empty list is passed on too, unlike in SetScanErrors: the log then gets an empty list and the
// view a count of 0.
void TBackupApiReporter::SetLinksNotFollowed(const std::string &DesItemID,
                                             const std::string &Path,
                                             const TScanErrorList &Links) {
  std::vector<TBackupLinkLogInfo> logged;
  logged.reserve(Links.size());
  for (const auto &link : Links)
    logged.push_back({link.Path, link.LinkTarget});
  BackupLogApi::SetLinksNotFollowed(DesItemID, Path, std::move(logged));
  // The count comes from Links because logged was moved away in the call before.
  BackupItemAppApi::ShowLinksNotFollowed(DesItemID, Path, static_cast<int32_t>(Links.size()));
}

void TBackupApiReporter::SetSpaceInfo(const TBackupSetSpaceParams &Params) {
  BackupItemAppApi::SetSpaceInfo(Params);
}

void TBackupApiReporter::AddBackupCompletedSpace(const std::string &DesItemID,
                                                 const std::string &Path, int64_t Bytes) {
  BackupItemAppApi::AddBackupCompletedSpace(DesItemID, Path, Bytes);
}

void TBackupApiReporter::SetSpeed(const std::string &DesItemID, const std::string &Path,
                                  int64_t Speed) {
  BackupItemAppApi::SetSpeed(DesItemID, Path, Speed);
}

void TBackupApiReporter::RefreshLastSyncTime(const std::string &DesItemID,
                                             const std::string &Path) {
  BackupItemAppApi::RefreshLastSyncTime(DesItemID, Path);
}

void TBackupApiReporter::SetCopyHeld(const std::string &DesItemID, const std::string &Path) {
  BackupItemAppApi::SetCopyHeld(DesItemID, Path);
}

// Local and network completion are separate operations, and nothing here tells them apart, so the
// caller must pick the one that fits the destination.
void TBackupApiReporter::SetLocalBackupCompleted(const std::string &DesItemID,
                                                 const std::string &Path) {
  BackupItemAppApi::SetLocalBackupCompleted(DesItemID, Path);
}

void TBackupApiReporter::SetNetworkBackupCompleted(const std::string &DesItemID,
                                                   const std::string &Path) {
  BackupItemAppApi::SetNetworkBackupCompleted(DesItemID, Path);
}

void TBackupApiReporter::SetIsLostConn(const std::string &DesItemID, const std::string &Path,
                                       bool IsLostConn) {
  BackupItemAppApi::SetIsLostConn(DesItemID, Path, IsLostConn);
}

// The mark holds the file's size and time as well, while RemoveContinus passes only the three
// names. A mark can thus be taken away without knowing the values it was made with.
void TBackupApiReporter::AddContinus(const std::string &DesItemID, const std::string &Path,
                                     const std::string &FilePath, int64_t FileSize,
                                     TDateTime FileTime) {
  BackupContinusAppApi::AddItem({DesItemID, Path, FilePath, FileSize, FileTime});
}

void TBackupApiReporter::RemoveContinus(const std::string &DesItemID, const std::string &Path,
                                        const std::string &FilePath) {
  BackupContinusAppApi::RemoveItem(DesItemID, Path, FilePath);
}

void TBackupApiReporter::ReadFileError(const TBackupErrorAddParams &Params) {
  BackupErrorAppApi::ReadFileError(Params);
}

void TBackupApiReporter::WriteFileError(const TBackupErrorAddParams &Params) {
  BackupErrorAppApi::WriteFileError(Params);
}

// Uses the same operation as WriteFileError, so from here on the two kinds cannot be told apart. A
// separate kind of row would need an operation of its own.
void TBackupApiReporter::KeepEditionError(const TBackupErrorAddParams &Params) {
  BackupErrorAppApi::WriteFileError(Params);
}

void TBackupApiReporter::SendFileError(const TBackupErrorAddParams &Params) {
  BackupErrorAppApi::SendFileError(Params);
}

// Adds the error row only. The item's lost-connection state is set through SetIsLostConn.
void TBackupApiReporter::LostConnectError(const TBackupErrorAddParams &Params) {
  BackupErrorAppApi::LostConnectError(Params);
}

void TBackupApiReporter::AddCompleted(const std::vector<TBackupLogAddParams> &List) {
  BackupLogApi::AddCompletedList(List);
}

// Makes the same log entry as SetScanErrors but shows no error row, so a caller that wants the
// user to see a reason must report the error as well.
void TBackupApiReporter::AddIncompleted(const std::string &DesItemID, const std::string &Path,
                                        const std::string &FilePath) {
  BackupLogApi::AddIncompleted(DesItemID, Path, FilePath);
}

void TBackupApiReporter::ShowBackuping(const std::string &SourcePath,
                                       const std::string &DesName) {
  BackupHintAppApi::ShowBackuping(SourcePath, DesName);
}

void TBackupApiReporter::ShowBackupCompleted(const TCompletedHintParams &Params) {
  BackupHintAppApi::ShowBackupCompleted(Params);
}

void TBackupApiReporter::SetBackupReal(bool IsReal) { BackupHintAppApi::SetBackupReal(IsReal); }

void TBackupApiReporter::ShowJobFinishHint(const std::string &SourcePath) {
  BackupHintAppApi::ShowJobFinishHint(SourcePath);
}

void TBackupApiReporter::ResetBackupAnalyze(const std::string &Path,
                                            const TBackupSpaceList &TopByCount,
                                            const TBackupSpaceList &TopBySize) {
  // Queued in this order, the path's entry is rebuilt from empty.
  MaxBackupPathApi::RemovePath(Path);
  // Runs even when both lists are empty, so the path then has an entry without types.
  MaxBackupPathApi::AddPath(Path);
  // The lists are added independently. A type that leads in both, say ".jpg", gets one AddCount
  // and one AddSize, while a type in one list gets just that amount.
  for (const auto &space : TopByCount)
    MaxBackupPathApi::AddCount(Path, space.TypeName, space.FileCount);
  for (const auto &space : TopBySize)
    MaxBackupPathApi::AddSize(Path, space.TypeName, space.FileSize);
}

} // namespace vm
