#pragma once
// Turning a restore job's scan results and resume marks into files of the
// save folder.
//
// Every target lies beneath the save folder: it is SavePath plus the part
// of the copy path below RestorePath (whole components), and a part that is
// empty, ".", "..", a drive ("C:") or holds a NUL is refused. Files are
// opened beneath the save folder without following links. A refused or
// failed file gets an error row and leaves the job incompleted.
//
// No file is lost on replacement: each file is written to its unfinished
// sibling (".vm_part"), given its time, flushed and only then renamed over
// the target. So the removal of a file about to be replaced does nothing,
// and a cut copy leaves the old file as it was; the resume mark lets the
// next run continue the unfinished sibling. Small files of a restore step
// wait for one sync of the save folder's file system before they take their
// names, so many small files cost one sync, not one each. A restore never
// deletes a folder, nor a file that exists only in the save folder.

#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/ScanInfo.h"
#include "restore/RestoreParams.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vm {

class RestoreSavePathUtil {
public:
  // The part of Path below RestorePath ("" for RestorePath itself), by
  // whole components; nothing when Path is not at or below it.
  static std::optional<std::string> getRelativePath(const std::string &RestorePath,
                                                    const std::string &Path);
  // Where Path of the copy (a result's or a mark's path) goes: SavePath for
  // a file job, else SavePath + the checked part below RestorePath, with
  // "/" separators. Nothing when the path is refused.
  static std::optional<std::string> getSaveFilePath(const TRestoreParamsData &Params,
                                                    const std::string &Path);
  // The same for a file of the copy: its stored suffixes go (the password
  // code, the edition number).
  static std::optional<std::string> getSaveFilePathOfCopy(const TRestoreParamsData &Params,
                                                          const std::string &Path);
  // The stored file of a copy path: in the kept-editions area when the job
  // restores kept editions, else in the backup area.
  static std::string getCopyFilePath(const TRestoreParamsData &Params, const std::string &Path);
};

// Progress, errors and resume marks of one file's copy.
class TRestoreCopyFileOperator final : public TCopyFileOperator {
public:
  // RestoreFilePath: the file's path in the copy.
  TRestoreCopyFileOperator(TRestoreParamsData &Params, std::string RestoreFilePath)
      : Params(Params), RestoreFilePath(std::move(RestoreFilePath)) {}

  bool ReadIsNextCopy() override;
  void AddSpeedSpace(int64_t Bytes) override;
  void RefreshCompletedSpace() override;
  void MarkContinusCopy() override;
  void DesWriteSpaceLack() override;
  void ReadFileError() override;
  void WriteFileError() override;

private:
  TRestoreParamsData &Params;
  std::string RestoreFilePath;
};

// What every copy and transfer of a job reports as it goes.
class RestoreProgressUtil {
public:
  // The job goes on: its cancel test, when it has one.
  static bool ReadIsJobRun(const TRestoreParamsData &Params);
  static void AddCompletedSpace(TRestoreParamsData &Params, int64_t Bytes);
  // The file's resume mark, while the job still exists.
  static void MarkContinus(TRestoreParamsData &Params, const std::string &FilePath,
                           int64_t FileSize, TDateTime FileTime);
};

// Error rows of the job; each also marks the job's run as failed.
class RestoreFileErrorUtil {
public:
  static void ReadFileError(TRestoreParamsData &Params, const std::string &FilePath,
                            int64_t FileSize, int64_t CompletedSize);
  static void WriteFileError(TRestoreParamsData &Params, const std::string &FilePath,
                             int64_t FileSize, int64_t CompletedSize);
  // The job's password is not the copy's: an error row on the job's path,
  // and the job waits for the user to give the password again.
  static void PasswordError(TRestoreParamsData &Params);
};

// Whole copies of a restore step waiting for one sync of the save folder's
// file system; after it each takes its name in one rename, so no name ever
// holds a file whose data is not on disk yet. A failed sync is a failure of
// every copy waiting: none takes its name, each gets an error row and its
// unfinished sibling goes. The old file at a name stays until its
// replacement takes it.
class TRestoreCopyFinisher {
public:
  // Copies this large are flushed on their own as they are copied: they
  // start their write-back while they go.
  static constexpr int64_t MaxWaitingFileSize =
      TCopyFileHandle::ReadPieceSize * TCopyFileHandle::BatchPieces;
  // Beyond these, the copies waiting are finished before the next one.
  static constexpr size_t MaxWaitingCopies = 2000;
  static constexpr int64_t MaxWaitingBytes = int64_t(256) << 20;

  struct TWaitingCopy {
    std::string RestoreFilePath; // the file's path in the copy
    std::string PartPath;
    std::string SaveFilePath;
    int64_t FileSize = 0;
    ino_t Inode = 0;
  };

  explicit TRestoreCopyFinisher(TRestoreParamsData &Params) : Params(Params) {}
  // Finishes what still waits: a step stopped early keeps the files it
  // copied whole, as if each had been finished at once.
  virtual ~TRestoreCopyFinisher();
  TRestoreCopyFinisher(const TRestoreCopyFinisher &) = delete;
  TRestoreCopyFinisher &operator=(const TRestoreCopyFinisher &) = delete;

  static bool getIsWaitingSize(int64_t FileSize) { return FileSize < MaxWaitingFileSize; }
  void Add(TWaitingCopy Copy);
  // Syncs and finishes every copy waiting.
  void Flush();

protected:
  // One sync of the save folder's file system.
  virtual bool SyncSaveFolder();

private:
  void Fail(const TWaitingCopy &Copy);

  TRestoreParamsData &Params;
  std::vector<TWaitingCopy> Waiting;
  int64_t WaitingBytes = 0;
};

// The resume mark of a large file, added before its copy or transfer
// begins and saved then rather than at the store's next save, so that a
// crash or a kill of the program part of the way through the file loses
// only what was not written yet: the next run continues the unfinished
// sibling. Whoever marked the file takes the mark away once the file is in
// place.
class RestoreLargeFileMarkUtil {
public:
  static constexpr int64_t MarkFirstSize = int64_t(64) << 20;
  // How long a copy waits for its mark to be saved.
  static constexpr std::chrono::milliseconds MarkSaveWait{5000};

  // Marks a new copy of the file RestoreFilePath of the copy (FileSize
  // bytes, last written at FileTime) when it is large and its job is on;
  // true when it did.
  static bool MarkLargeFile(TRestoreParamsData &Params, const std::string &RestoreFilePath,
                            int64_t FileSize, TDateTime FileTime);
};

// Copies a stored file to its target through the unfinished sibling.
//
// A large file gets its resume mark before its copy starts, and loses it
// when it is in place.
class TLocalRestoreFileCopy {
public:
  TLocalRestoreFileCopy(TRestoreParamsData &Params, std::string RestoreFilePath,
                        std::string SaveFilePath)
      : Params(Params), RestoreFilePath(std::move(RestoreFilePath)),
        SaveFilePath(std::move(SaveFilePath)) {}
  // Continue the unfinished sibling from Position (0: a new copy).
  void SetPosition(int64_t Position) { this->Position = Position; }
  // The whole copy waits there for its sync and rename (not owned); without
  // one, it is flushed and renamed at once.
  void SetFinisher(TRestoreCopyFinisher *Finisher) { this->Finisher = Finisher; }
  // True when the file was copied whole: it is at its target, or waits in
  // the finisher. Failures end in one error row; a stop leaves the sibling
  // and a resume mark.
  bool Update();

private:
  // Marks a new copy of a large file; true when it did.
  bool MarkLargeCopy(const std::string &CopyFilePath);

  TRestoreParamsData &Params;
  std::string RestoreFilePath;
  std::string SaveFilePath;
  int64_t Position = 0;
  TRestoreCopyFinisher *Finisher = nullptr;
};

// ---- results -----------------------------------------------------------------

class TRestoreResultHandler {
public:
  virtual ~TRestoreResultHandler() = default;
  void SetScanResultInfo(TScanResultInfo &Result) { ScanResultInfo = &Result; }
  virtual void SetParams(TRestoreParamsData &Params) { this->Params = &Params; }
  void Update();

protected:
  virtual void AddFileHandle() = 0;
  // Folders on the way are made by the file copies; an empty folder is
  // made here.
  void AddFolderHandle();

  TScanResultInfo *ScanResultInfo = nullptr;
  TRestoreParamsData *Params = nullptr;
  std::string SourceFilePath;
};

class TLocalRestoreResultHandler final : public TRestoreResultHandler {
public:
  // Where small files wait for their sync (not owned); without one, each
  // file is finished at once.
  void SetFinisher(TRestoreCopyFinisher *Finisher) { this->Finisher = Finisher; }

protected:
  void AddFileHandle() override;

private:
  TRestoreCopyFinisher *Finisher = nullptr;
};

// ---- resume ------------------------------------------------------------------

class TRestoreContinuesHandler {
public:
  virtual ~TRestoreContinuesHandler() = default;
  void SetSourceFilePath(const std::string &Path) { FilePath = Path; }
  void SetFileInfo(TDateTime FileTime, int64_t FileSize) {
    this->FileTime = FileTime;
    this->FileSize = FileSize;
  }
  virtual void SetParams(TRestoreParamsData &Params) { this->Params = &Params; }
  // Continues the file, or drops a mark that cannot be continued. A
  // failed or stopped copy keeps the mark.
  void Update();

protected:
  // The copy is missing or not the one of the mark.
  virtual bool ReadSourceIsChange() = 0;
  virtual bool FileCopy() = 0;

  TRestoreParamsData *Params = nullptr;
  std::string FilePath;
  int64_t FileSize = 0;
  TDateTime FileTime;
  int64_t Position = 0;
  std::string SaveFilePath;
};

class TLocalRestoreContinuesHandler final : public TRestoreContinuesHandler {
protected:
  bool ReadSourceIsChange() override;
  bool FileCopy() override;
};

// ---- one restore step --------------------------------------------------------

class TFileRestoreHandler {
public:
  virtual ~TFileRestoreHandler() = default;
  virtual void SetParams(TRestoreParamsData &Params) { this->Params = &Params; }
  // Before the first result: what the step opens (extra connections).
  virtual void IniHandle() = 0;
  virtual void Handle(TScanResultInfo &Result) = 0;
  // After the last result of a step that was not stopped: what is still
  // pending (a batch).
  virtual void LastCompleted() = 0;

protected:
  TRestoreParamsData *Params = nullptr;
};

// A local copy is read in place: every file, small ones too, is copied
// directly; small ones wait in the step's finisher for a shared sync.
class TLocalFileRestoreHandler final : public TFileRestoreHandler {
public:
  void SetParams(TRestoreParamsData &Params) override;
  // Nothing to open.
  void IniHandle() override {}
  void Handle(TScanResultInfo &Result) override;
  // The copies still waiting are finished.
  void LastCompleted() override;

private:
  std::unique_ptr<TRestoreCopyFinisher> Finisher;
};

} // namespace vm
