#pragma once
// Applying the results of a backup compare to the destination: copies,
// new folders, removals and kept editions, with a log record for every
// copied file.
//
// A changed file arrives as the removal of its old copy followed by the
// add of the new one. With kept editions off the removal is not done: the
// new copy replaces the old one in one rename when it is complete. With
// kept editions on the old copy becomes edition 1 first; when that fails
// the add is skipped and reported, so the version meant to be kept stays.

#include "backup/engine/BackupPackage.h"
#include "backup/engine/BackupParams.h"
#include "backup/engine/FileUnpackHandle.h"
#include "backup/engine/ScanInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace vm {

class TLocalCopyPool;

class TBackupResultHandler {
public:
  virtual ~TBackupResultHandler() = default;
  virtual void SetParams(const TBackupParamsData &Params);
  void SetScanResultInfo(TScanResultInfo *Result) {
    ScanResultInfo = Result;
    SourceFilePath = Result ? Result->SourceFilePath : std::string();
  }
  // True when the result was carried out. Nothing is thrown: an error
  // thrown inside counts as a failure of the result, so the item is not
  // completed.
  virtual bool Update();

protected:
  // An error was thrown while the result was applied.
  virtual void Failed(const std::string &Message);
  virtual bool FileAddHandle() = 0;
  virtual bool FolderAddHandle() = 0;
  virtual bool ZipAddHandle() = 0;
  virtual bool FileRemoveHandle() = 0;
  virtual bool FolderRemoveHandle() = 0;
  virtual bool FileRecycleHandle() = 0;
  virtual bool FolderRecycleHandle() = 0;

  TScanResultInfo *ScanResultInfo = nullptr;
  std::string SourceFilePath;
  const TBackupParamsData *Params = nullptr;
  std::string DesItemID;
  std::string SourcePath;
  bool IsSaveDeleted = false;
  bool IsEncrypted = false;
  int32_t KeedEditionCount = 0;
  std::string Password;
  std::string ExtPassword;
};

// Reports of the unpacking of a package into a local destination. Each
// written entry waits for the job's sync like a copied file and is logged
// as completed when it takes its place; each failed entry is logged as
// failed.
class TBackupFileUnpackOperator : public TFileUnpackOperator {
public:
  void SetParams(const TBackupParamsData &Params);

  bool ReadIsNextCopy() override;
  void AddSpeedSpace(int64_t Bytes) override;
  void RefreshCompletedSpace() override;
  void EntryWritten(const TUnpackedEntry &Entry) override;
  void EntryFailed(const TUnpackedEntry &Entry, const std::string &Reason) override;

private:
  const TBackupParamsData *Params = nullptr;
};

// The source file of an entry of an item's package: the entry's name
// without the password suffix, below the item's folder.
std::string getPackageSourcePath(const TBackupParamsData &Params, const std::string &EntryName);

class TLocalBackupResultHandle : public TBackupResultHandler {
public:
  // Where the add of SourceFilePath is copied to.
  static std::string getAddCopyPath(const TBackupParamsData &Params,
                                    const std::string &SourceFilePath);
  bool Update() override;

protected:
  bool FileAddHandle() override;
  bool FolderAddHandle() override;
  bool ZipAddHandle() override;
  bool FileRemoveHandle() override;
  bool FolderRemoveHandle() override;
  bool FileRecycleHandle() override;
  bool FolderRecycleHandle() override;

  std::string DesFilePath;
  std::string RecycleFilePath;
};

class TFileBackupHandler {
public:
  static constexpr size_t MaxNewBackupFiles = 10;

  virtual ~TFileBackupHandler() = default;
  // Also readies the packing of the job's small files, for the handlers
  // that send them to another computer.
  virtual void SetParams(const TBackupParamsData &Params);
  virtual void IniHandle() {}
  virtual void Handle(TScanResultInfo *Result);
  // After the last result handed in, also when the job stopped before it:
  // every result handed in is carried out.
  virtual void EndHandle() = 0;
  virtual void CompletedHandle() {}
  void SetNewBackupFileList(std::vector<std::string> *List) { NewBackupFileList = List; }
  int32_t ReadNewBackupCount() const { return NewBackupCount; }

protected:
  // The copy a result acts on: an add's path carries the password suffix.
  std::string getDesKey(const TScanResultInfo &Result) const;
  // After a result was applied: a copy that could not be made an edition
  // blocks its replacement, the next result.
  void NoteApplied(const TScanResultInfo &Result, bool IsApplied);
  // True, reported and counted failed, when the result is the replacement
  // of a copy that could not be made an edition: the version meant to be
  // kept stays where it is.
  bool SkipBlockedAdd(const TScanResultInfo &Result);
  // With kept editions off a file's removal waits for the next result:
  // when that is the add of the same copy, the removal is dropped, since
  // the new copy replaces the old one in one rename once it is complete
  // (and a copy cut short leaves the old one where it was). True when the
  // result is such a removal, now held; a held removal that the result
  // does not replace is applied first, through ApplyHeld.
  bool HoldRemove(const TScanResultInfo &Result);
  // Applies the removal still held (at the end of the results).
  void ApplyHeldRemove();
  // Applies a held removal now.
  virtual void ApplyHeld(TScanResultInfo *Result) = 0;

  const TBackupParamsData *Params = nullptr;
  std::string DesItemID;
  std::string SourcePath;
  bool IsFile = false;
  int32_t NewBackupCount = 0;
  std::vector<std::string> *NewBackupFileList = nullptr;
  // The copy that could not be made an edition.
  std::string BlockedDesKey;
  std::unique_ptr<TBackupPackageHandler> BackupPackageHandler;

private:
  std::unique_ptr<TScanResultRemoveFileInfo> HeldRemove;
};

class TLocalFileBackupHandler : public TFileBackupHandler {
public:
  // Every file is copied on its own, small ones too: packing them would
  // only add the work of writing and reading a package, which is made for
  // the wire, to a copy on the same machine. Small files of a folder item
  // are copied side by side (TLocalCopyPool); every other result waits
  // until they are done. (Local copies have no speed limit.)
  TLocalFileBackupHandler();
  ~TLocalFileBackupHandler() override;
  void IniHandle() override;
  void Handle(TScanResultInfo *Result) override;
  void EndHandle() override;
  void CompletedHandle() override;

protected:
  void ApplyHeld(TScanResultInfo *Result) override { Apply(Result); }

private:
  // True when the result is a copy handed to the pool.
  bool HandOver(TScanResultInfo &Result);
  // Every copy handed to the pool is back.
  void SettleCopies();
  void Apply(TScanResultInfo *Result);

  std::unique_ptr<TLocalCopyPool> CopyPool;
};

} // namespace vm
