#pragma once
// Everything a backup job tells the rest of the program: run state, sizes,
// speed, resume marks, per-file errors, log records, hints. The job never
// touches the model or the views itself; it reports here.
//
// Every report is pure: a reporter must take each one. The program's
// reporter, TBackupApiReporter, hands them to the backup operations
// (model, views, store, log, notices).

#include "backup/engine/BackupAnalyzer.h"
#include "backup/engine/ScanInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/MyDatetime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

namespace DesErrorText {
inline constexpr const char *OnAnotherFileSystem =
    "Destination folder is not on the drive it was on: plug that drive in, or add the "
    "destination again to back up to the drive there now";
} // namespace DesErrorText

// The records (TBackupErrorAddParams, TBackupSetSpaceParams,
// TBackupLogAddParams, TCompletedHintParams) are the backup operations'.

class TBackupJobReporter {
public:
  virtual ~TBackupJobReporter() = default;

  // A record of the activity trace: the job's steps, each compared
  // folder, each copied batch and each edition moved. Tests watch it.
  virtual void Trace(const std::string &Step, const std::string &Path) = 0;

  // Worker.
  virtual void BackupStart() = 0;
  virtual void BackupStop() = 0;
  virtual void BackupPause() = 0;
  virtual void SetStopBackup(const std::string &DesItemID, const std::string &Path) = 0;
  // The job ended with an unexpected error; the item stays incomplete.
  virtual void JobError(const std::string &DesItemID, const std::string &Path,
                        const std::string &Message) = 0;

  // Destination and source.
  virtual void SetDesIsExist(const std::string &DesItemID, bool IsExist) = 0;
  virtual void SetDesIsWrite(const std::string &DesItemID, bool IsWrite) = 0;
  virtual void SetDesIsLackSpace(const std::string &DesItemID, bool IsLack) = 0;
  virtual void SetDesFileSystemID(const std::string &DesItemID, const std::string &ID) = 0;
  // The destination folder is on another file system than the one a job
  // first wrote to: an error row for the item says what to do.
  virtual void SetDesOnAnotherFileSystem(const std::string &DesItemID,
                                         const std::string &Path) = 0;
  // A storage computer answered the job's connection.
  virtual void SetDesIsConnected(const std::string &DesItemID, bool IsConnected) = 0;
  virtual void SetSourceIsExist(const std::string &DesItemID, const std::string &Path,
                                bool IsExist) = 0;
  virtual void SetSourceFileSystemID(const std::string &DesItemID, const std::string &Path,
                                     const std::string &ID) = 0;

  // Run state and sizes.
  virtual void SetStartBackup(const std::string &DesItemID, const std::string &Path) = 0;
  virtual void SetAnalyzeBackup(const std::string &DesItemID, const std::string &Path) = 0;
  virtual void SetScaningCount(const std::string &DesItemID, const std::string &Path,
                               int32_t FileCount) = 0;
  // What the scan left out: one error row and one failed-file record each.
  virtual void SetScanErrors(const std::string &DesItemID, const std::string &Path,
                             const TScanErrorList &Errors) = 0;
  // The links a whole scan of the item did not follow (maybe none), with
  // their targets: the item's log lists them and its row counts them, in
  // place of the last scan's.
  virtual void SetLinksNotFollowed(const std::string &DesItemID, const std::string &Path,
                                   const TScanErrorList &Links) = 0;
  virtual void SetSpaceInfo(const TBackupSetSpaceParams &Params) = 0;
  virtual void AddBackupCompletedSpace(const std::string &DesItemID, const std::string &Path,
                                       int64_t Bytes) = 0;
  virtual void SetSpeed(const std::string &DesItemID, const std::string &Path,
                        int64_t Speed) = 0;
  virtual void RefreshLastSyncTime(const std::string &DesItemID, const std::string &Path) = 0;
  // The item's copy holds files while the item is not completed (told
  // once a job, at its first stored file, and when a job that did not
  // complete ends with files in the copy).
  virtual void SetCopyHeld(const std::string &DesItemID, const std::string &Path) = 0;
  virtual void SetLocalBackupCompleted(const std::string &DesItemID, const std::string &Path) = 0;
  virtual void SetNetworkBackupCompleted(const std::string &DesItemID,
                                         const std::string &Path) = 0;
  // The connection to the storage computer broke during a transfer.
  virtual void SetIsLostConn(const std::string &DesItemID, const std::string &Path,
                             bool IsLostConn) = 0;

  // Resume marks.
  virtual void AddContinus(const std::string &DesItemID, const std::string &Path,
                           const std::string &FilePath, int64_t FileSize, TDateTime FileTime) = 0;
  virtual void RemoveContinus(const std::string &DesItemID, const std::string &Path,
                              const std::string &FilePath) = 0;

  // Per-file errors.
  virtual void ReadFileError(const TBackupErrorAddParams &Params) = 0;
  virtual void WriteFileError(const TBackupErrorAddParams &Params) = 0;
  // The copy could not be kept as an edition, so its replacement was not
  // written.
  virtual void KeepEditionError(const TBackupErrorAddParams &Params) = 0;
  // A transfer to a storage computer failed, or its connection was lost.
  virtual void SendFileError(const TBackupErrorAddParams &Params) = 0;
  virtual void LostConnectError(const TBackupErrorAddParams &Params) = 0;

  // Backup log: the copied files, many at a time, and a failed one.
  virtual void AddCompleted(const std::vector<TBackupLogAddParams> &List) = 0;
  virtual void AddIncompleted(const std::string &DesItemID, const std::string &Path,
                              const std::string &FilePath) = 0;

  // Hints.
  virtual void ShowBackuping(const std::string &SourcePath, const std::string &DesName) = 0;
  virtual void ShowBackupCompleted(const TCompletedHintParams &Params) = 0;
  virtual void SetBackupReal(bool IsReal) = 0;
  virtual void ShowJobFinishHint(const std::string &SourcePath) = 0;

  // File-type statistics: the item's stored ones are replaced by its top
  // types by file count and by bytes, largest first.
  virtual void ResetBackupAnalyze(const std::string &Path, const TBackupSpaceList &TopByCount,
                                  const TBackupSpaceList &TopBySize) = 0;
};

} // namespace vm
