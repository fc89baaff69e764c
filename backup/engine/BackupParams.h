#pragma once
// What one backup job carries through its steps: its parameters, its
// cancel test, the operator through which its copies report, and the
// resume of files whose copy stopped part-way.

#include "backup/engine/BackupAnalyzer.h"
#include "backup/engine/BackupJobReporter.h"
#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/FileCipher.h"
#include "backup/engine/SpeedReader.h"
#include "backup/model/FileBaseInfo.h"
#include "foundation/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vm {

class TRootedFolder;
class TLocalCopyFinisher;

// The two run flags of the backup handler, read by every cancel test from
// any thread. IsBackupRun is false while the user has stopped backing up,
// IsRun false from shut-down on.
class TBackupRunFlags {
public:
  bool getIsRun() const { return IsBackupRun.load() && IsRun.load(); }
  std::atomic<bool> IsBackupRun{true};
  std::atomic<bool> IsRun{true};
};

class TBackupParamsData;

class TBackupCancelReader {
public:
  TBackupCancelReader(const TBackupRunFlags &RunFlags, const TClock &Clock = TClock::System());
  virtual ~TBackupCancelReader() = default;
  virtual void SetParams(const TBackupParamsData &Params);
  // The handler's flags; at most once a second also whether the item is
  // still enabled and whether a local destination's folder is still there
  // (a deleted one stops the job as missing, and is never made again).
  // The job's extra senders ask too, from their own threads.
  virtual bool getIsRun();
  // After a write failed: a deleted destination folder stops the job now.
  void CheckDestination();

protected:
  bool ReadIsDesLost();

  const TBackupRunFlags &RunFlags;
  const TClock &Clock;
  std::string DesItemID;
  std::string SourcePath;
  const TRootedFolder *DesRoot = nullptr;
  TBackupJobReporter *Reporter = nullptr;
  std::mutex ReadLock;
  TClock::TMonotonic ScanTime;
  bool IsEnabled = true;
};

// The job's progress, handed on in batches: completed bytes and copied
// files go to the reporter at most every 100 ms and when the job ends. It
// also knows whether anything of the source was left out (a file the scan
// refused, one whose copy failed and did not succeed later in the job), in
// which case the item must not be completed.
class TBackupJobProgress {
public:
  static constexpr auto FlushInterval = std::chrono::milliseconds(100);

  TBackupJobProgress(TBackupJobReporter &Reporter, std::string DesItemID, std::string SourcePath,
                     const TClock &Clock = TClock::System());
  void AddCompletedSpace(int64_t Bytes);
  void AddCompletedFile(const std::string &FilePath, TDateTime FileTime);
  // The file's failed-file record; it counts as left out until copied.
  void AddFailedFile(const std::string &FilePath);
  void SetIsLeftOut() { IsLeftOut.store(true); }
  // The copy holds files of the item: told with the next hand-on, once.
  void SetIsCopyHeld();
  bool getIsAllBackuped();
  // Hands on what is waiting.
  void Flush();

private:
  void FlushLocked(std::unique_lock<std::mutex> &Lock);
  void FlushIfDue(std::unique_lock<std::mutex> &Lock);

  TBackupJobReporter &Reporter;
  const std::string DesItemID, SourcePath;
  const TClock &Clock;
  std::atomic<bool> IsLeftOut{false};
  std::mutex Lock;
  bool IsCopyHeld = false;
  bool IsCopyHeldTold = false;
  int64_t PendingSpace = 0;
  std::vector<TBackupLogAddParams> PendingLogs;
  std::set<std::string> FailedFiles;
  TClock::TMonotonic LastFlush;
};

class TBackupParamsData {
public:
  virtual ~TBackupParamsData() = default;

  std::string DesItemID;
  std::string SourcePath;
  bool IsFile = false;
  bool IsEncrypted = false;
  std::string Password;
  std::string ExtPassword;
  bool IsSaveDeleted = false;
  int32_t KeepDeletedCount = 0;
  TFileFilterList IncludeFilterList;
  TFileFilterList ExcludeFilterList;
  // Derived once for the whole job when it is encrypted.
  std::shared_ptr<const TFileCipherKey> CipherKey;
  // A folder below the source that is the destination itself (an item of an
  // older store that holds its own destination): never listed.
  std::string SkipFolderPath;
  // The source's file system at the item's first listing (empty: none yet).
  std::string LastSourceFileSystemID;
  TSpeedReader *SpeedReader = nullptr;
  TBackupCancelReader *BackupCancelReader = nullptr;
  TBackupAnalyzer *BackupAnalyzer = nullptr;
  TBackupJobReporter *Reporter = nullptr;
  TBackupJobProgress *Progress = nullptr;
  // Called while the source is listed, so that a connection waiting on
  // the listing stays alive (network jobs); empty for local jobs.
  std::function<void()> KeepAlive;
  // Local destinations: the opened destination folder, beneath which every
  // write stays, its free space, and the copies waiting for their sync.
  const TRootedFolder *DesRoot = nullptr;
  TFreeSpaceReader *SpaceReader = nullptr;
  TLocalCopyFinisher *CopyFinisher = nullptr;
};

// Reports of the copies of a backup job.
class TBackupCopyFileOperator : public TCopyFileOperator {
public:
  void SetParams(const TBackupParamsData &Params);

  bool ReadIsNextCopy() override;
  void AddSpeedSpace(int64_t Bytes) override;
  void RefreshCompletedSpace() override;
  void MarkContinusCopy() override;
  void DesWriteSpaceLack() override;
  void ReadFileError() override;
  void WriteFileError() override;

private:
  TBackupErrorAddParams ErrorParams() const;

  const TBackupParamsData *Params = nullptr;
  std::string DesItemID;
  std::string SourcePath;
};

// Continues one marked file when nothing changed since the mark.
class TBackupContinuesHandler {
public:
  virtual ~TBackupContinuesHandler() = default;
  void SetFilePath(const std::string &Path) { FilePath = Path; }
  void SetFileInfo(TDateTime FileTime, int64_t FileSize) {
    this->FileTime = FileTime;
    this->FileSize = FileSize;
  }
  virtual void SetParams(const TBackupParamsData &Params);
  virtual void Update();

protected:
  virtual bool ReadDestinationPos() = 0;
  virtual bool FileCopy() = 0;
  // The unfinished copy of a dropped mark goes with it.
  virtual void RemoveUnfinished() = 0;
  bool ReadIsSourceChanged() const;
  void RemoveMark();

  std::string FilePath;
  int64_t FileSize = 0;
  int64_t Position = 0;
  TDateTime FileTime;
  const TBackupParamsData *Params = nullptr;
  std::string DesItemID;
  std::string SourcePath;
  bool IsEncrypted = false;
  std::string Password;
  std::string ExtPassword;
};

// A local copy continues its unfinished file and then takes the copy's
// place.
class TLocalBackupContinuesHandler : public TBackupContinuesHandler {
public:
  void Update() override;

protected:
  bool ReadDestinationPos() override;
  bool FileCopy() override;
  void RemoveUnfinished() override;

  std::string DesFilePath;
};


} // namespace vm
