#pragma once
// Everything a backup job tells the rest of the program: run state, sizes,
// speed, resume marks, per-file errors, log records, hints. The job never
// touches the model or the views itself; it reports here.
//
// TBackupModelReporter writes what belongs to the backup model through its
// access objects (resume marks, sizes, completion) and nothing else; the
// program's handler reports through TBackupApiReporter, which hands every
// report to the backup operations (model, views, store, log, notices).

#include "backup/engine/ScanInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "foundation/MyDatetime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vm {

// The records (TBackupErrorAddParams, TBackupSetSpaceParams,
// TBackupLogAddParams, TCompletedHintParams) are the backup operations'.

class TBackupJobReporter {
public:
  virtual ~TBackupJobReporter() = default;

  // A record of the activity trace: the job's steps, each compared
  // folder, each copied batch and each edition moved. Tests watch it.
  virtual void Trace(const std::string &Step, const std::string &Path);

  // Worker.
  virtual void BackupStart() {}
  virtual void BackupStop() {}
  virtual void BackupPause() {}
  virtual void SetStopBackup(const std::string & /*DesItemID*/, const std::string & /*Path*/) {}
  virtual void BackupFileError(const std::string & /*Message*/) {}

  // Destination and source.
  virtual void SetDesIsExist(const std::string & /*DesItemID*/, bool /*IsExist*/) {}
  virtual void SetDesIsWrite(const std::string & /*DesItemID*/, bool /*IsWrite*/) {}
  virtual void SetDesIsLackSpace(const std::string & /*DesItemID*/, bool /*IsLack*/) {}
  virtual void SetSourceIsExist(const std::string & /*DesItemID*/, const std::string & /*Path*/,
                                bool /*IsExist*/) {}

  // Run state and sizes.
  virtual void SetStartBackup(const std::string & /*DesItemID*/, const std::string & /*Path*/) {}
  virtual void SetAnalyzeBackup(const std::string & /*DesItemID*/, const std::string & /*Path*/) {}
  virtual void SetScaningCount(const std::string & /*DesItemID*/, const std::string & /*Path*/,
                               int32_t /*FileCount*/) {}
  virtual void SetScanErrors(const std::string & /*DesItemID*/, const std::string & /*Path*/,
                             const TScanErrorList & /*Errors*/) {}
  virtual void SetSpaceInfo(const TBackupSetSpaceParams &Params);
  virtual void AddBackupCompletedSpace(const std::string &DesItemID, const std::string &Path,
                                       int64_t Bytes);
  virtual void SetSpeed(const std::string & /*DesItemID*/, const std::string & /*Path*/,
                        int64_t /*Speed*/) {}
  virtual void RefreshLastSyncTime(const std::string &DesItemID, const std::string &Path);
  virtual void SetLocalBackupCompleted(const std::string &DesItemID, const std::string &Path);

  // Resume marks.
  virtual void AddContinus(const std::string &DesItemID, const std::string &Path,
                           const std::string &FilePath, int64_t FileSize, TDateTime FileTime);
  virtual void RemoveContinus(const std::string &DesItemID, const std::string &Path,
                              const std::string &FilePath);

  // Per-file errors.
  virtual void ReadFileError(const TBackupErrorAddParams & /*Params*/) {}
  virtual void WriteFileError(const TBackupErrorAddParams & /*Params*/) {}
  // The copy could not be kept as an edition, so its replacement was not
  // written.
  virtual void KeepEditionError(const TBackupErrorAddParams & /*Params*/) {}

  // Backup log.
  virtual void AddCompleted(const TBackupLogAddParams & /*Params*/) {}
  virtual void AddIncompleted(const std::string & /*DesItemID*/, const std::string & /*Path*/,
                              const std::string & /*FilePath*/) {}

  // Hints.
  virtual void ShowBackuping(const std::string & /*SourcePath*/, const std::string & /*DesName*/) {}
  virtual void ShowBackupCompleted(const TCompletedHintParams & /*Params*/) {}
  virtual void SetBackupReal(bool /*IsReal*/) {}
  virtual void ShowJobFinishHint(const std::string & /*SourcePath*/) {}
};

// The default: the model's share of the reports.
class TBackupModelReporter : public TBackupJobReporter {};

} // namespace vm
