#pragma once
// The comparers of a backup job: the source is listed one level at a time
// through the item's filters, the destination is the item's copy folder
// (listed deeply within the entry budget), and a copy's name is the
// source name followed by the password suffix when the item is encrypted.

#include "backup/engine/BackupParams.h"
#include "backup/engine/ScanInfo.h"

#include <memory>
#include <string>

namespace vm {

class TBackupFolderCompareHandler : public TFolderCompareHandler {
public:
  virtual void SetParams(const TBackupParamsData &Params);

protected:
  bool CheckNextScan() override;
  bool FindSourceFileInfo() override;
  std::string getDesFileName(const std::string &Name) override;
  // The source is on this computer, whatever the destination.
  TFileSystemIdentity ReadSourceFileSystem() override;
  std::unique_ptr<TFolderCompareHandler>
  CreaterChildCompareHandler(const std::string &FolderName) override;
  // A new comparer of the same class.
  virtual std::unique_ptr<TBackupFolderCompareHandler> CreateSameHandler() = 0;
  // The copies are listed back in the folder tree text, so the names it
  // cannot carry are refused at the source.
  virtual bool getIsDesListedAsText() const { return false; }

  const TBackupParamsData *Params = nullptr;
  std::string DesItemID;
  std::string SourcePath;
  bool IsEncrypted = false;
  std::string PasswordExt;
  const TFileFilterList *IncludeFilterList = nullptr;
  const TFileFilterList *ExcludeFilterList = nullptr;
  TBackupCancelReader *BackupCancelReader = nullptr;
};

class TLocalBackupFolderCompareHandler final : public TBackupFolderCompareHandler {
protected:
  bool FindDesFileInfo() override;
  bool getIsUnfinishedName(const std::string &Name) override;
  std::unique_ptr<TBackupFolderCompareHandler> CreateSameHandler() override;
};

class TBackupFileCompareHandler : public TFileCompareHandler {
public:
  virtual void SetParams(const TBackupParamsData &Params);
  void Update() override;
  void SetErrorList(TScanErrorList *List) { ErrorList = List; }

protected:
  bool FindSourceFileInfo() override;
  std::string getAddFilePath() override { return SourceFilePath; }
  std::string getRemoveFilePath() override { return DesFilePath; }
  virtual void FindParentFileInfo() {}
  // As for the folder comparers.
  virtual bool getIsDesListedAsText() const { return false; }
  // Copies of the same file made without or with another password.
  void FindOldCopies();

  const TBackupParamsData *Params = nullptr;
  bool IsEncrypted = false;
  std::string PasswordExt;
  std::unique_ptr<TScanFileHash> ParentFileHash = std::make_unique<TScanFileHash>();
  std::string DesFilePath;
  TScanErrorList *ErrorList = nullptr;
};

class TLocalBackupFileCompareHandler final : public TBackupFileCompareHandler {
public:
  void SetParams(const TBackupParamsData &Params) override;

protected:
  bool FindDesFileInfo() override;
  void FindParentFileInfo() override;

  std::string DesItemID;
};

} // namespace vm
