/*
 * Declares the adapter that lets the job engine report through TBackupJobReporter without knowing
 * the application's operations. All its methods are overrides, so a new kind of report has to be
 * added to the base class first. Methods that take DesItemID and Path speak of one item, and those
 * with DesItemID alone speak of the destination.
 */
#pragma once
// The reports of backup jobs as the backup operations take them: run state,
// sizes and completion into model, views and store, resume marks, error
// rows, the log and the notices. Start-up gives it to the backup handler.

#include "backup/engine/BackupJobReporter.h"

namespace vm {

// Adds no fields, so one object can serve several jobs without mixing their state. Any locking or
// queueing between threads has to come from the operations it calls.
class TBackupApiReporter : public TBackupJobReporter {
public:
  // The activity trace of the worker (the debug window's table).
  void Trace(const std::string &Step, const std::string &Path) override;

  void BackupStart() override;
  void BackupStop() override;
  void BackupPause() override;
  void SetStopBackup(const std::string &DesItemID, const std::string &Path) override;
  // Message also goes into the web report, so the caller must keep the user's paths out of it.
  void JobError(const std::string &DesItemID, const std::string &Path,
                const std::string &Message) override;

  // These are keyed by the destination alone, because its state is shared by the items that are
  // backed up to it.
  void SetDesIsExist(const std::string &DesItemID, bool IsExist) override;
  void SetDesIsWrite(const std::string &DesItemID, bool IsWrite) override;
  void SetDesIsLackSpace(const std::string &DesItemID, bool IsLack) override;
  void SetDesFileSystemID(const std::string &DesItemID, const std::string &ID) override;
  // Path is the source item whose job met the condition; it is needed because the result is an
  // error row and not a destination flag.
  void SetDesOnAnotherFileSystem(const std::string &DesItemID, const std::string &Path) override;
  void SetDesIsConnected(const std::string &DesItemID, bool IsConnected) override;
  void SetSourceIsExist(const std::string &DesItemID, const std::string &Path,
                        bool IsExist) override;
  void SetSourceFileSystemID(const std::string &DesItemID, const std::string &Path,
                             const std::string &ID) override;

  void SetStartBackup(const std::string &DesItemID, const std::string &Path) override;
  void SetAnalyzeBackup(const std::string &DesItemID, const std::string &Path) override;
  void SetScaningCount(const std::string &DesItemID, const std::string &Path,
                       int32_t FileCount) override;
  // Path is the item, and each entry of Errors brings the path that failed below it.
  void SetScanErrors(const std::string &DesItemID, const std::string &Path,
                     const TScanErrorList &Errors) override;
  // Takes the same list type as SetScanErrors but reads LinkTarget where the other reads Text, so
  // the two lists are not interchangeable.
  void SetLinksNotFollowed(const std::string &DesItemID, const std::string &Path,
                           const TScanErrorList &Links) override;
  void SetSpaceInfo(const TBackupSetSpaceParams &Params) override;
  void AddBackupCompletedSpace(const std::string &DesItemID, const std::string &Path,
                               int64_t Bytes) override;
  void SetSpeed(const std::string &DesItemID, const std::string &Path, int64_t Speed) override;
  void RefreshLastSyncTime(const std::string &DesItemID, const std::string &Path) override;
  void SetCopyHeld(const std::string &DesItemID, const std::string &Path) override;
  void SetLocalBackupCompleted(const std::string &DesItemID, const std::string &Path) override;
  void SetNetworkBackupCompleted(const std::string &DesItemID, const std::string &Path) override;
  void SetIsLostConn(const std::string &DesItemID, const std::string &Path,
                     bool IsLostConn) override;

  // FilePath tells apart the resume marks of one item. RemoveContinus must get the same three
  // names that were given here.
  void AddContinus(const std::string &DesItemID, const std::string &Path,
                   const std::string &FilePath, int64_t FileSize, TDateTime FileTime) override;
  void RemoveContinus(const std::string &DesItemID, const std::string &Path,
                      const std::string &FilePath) override;

  // These five share one parameter block and differ in the kind of row they ask for, except that
  // KeepEditionError gives the same kind as WriteFileError.
  void ReadFileError(const TBackupErrorAddParams &Params) override;
  void WriteFileError(const TBackupErrorAddParams &Params) override;
  void KeepEditionError(const TBackupErrorAddParams &Params) override;
  void SendFileError(const TBackupErrorAddParams &Params) override;
  void LostConnectError(const TBackupErrorAddParams &Params) override;

  // Completed files come as a list whose entries each carry their own names, so one call can cover
  // many files. Incomplete ones come singly.
  void AddCompleted(const std::vector<TBackupLogAddParams> &List) override;
  void AddIncompleted(const std::string &DesItemID, const std::string &Path,
                      const std::string &FilePath) override;

  void ShowBackuping(const std::string &SourcePath, const std::string &DesName) override;
  void ShowBackupCompleted(const TCompletedHintParams &Params) override;
  void SetBackupReal(bool IsReal) override;
  void ShowJobFinishHint(const std::string &SourcePath) override;
  // The lists are written as they come, without sorting or cutting, so the caller trims them
  // first, as TAnalyzeResetHandle does.
  void ResetBackupAnalyze(const std::string &Path, const TBackupSpaceList &TopByCount,
                          const TBackupSpaceList &TopBySize) override;
};

} // namespace vm
