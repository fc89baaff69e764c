#pragma once
// One restore job from start to end: its parameters read from the restore
// model, the parts of its kind made by its operator, and the pipeline:
// the copy can be reached, an encrypted copy's password is the job's,
// the save folder can be written, interrupted
// files are continued, the copy is compared with the save folder, the user
// confirms which files may be replaced, the totals are published, the
// results are applied, and the job is reported completed when everything
// arrived and no file failed.
//
// The copy is the "source" of the compare, the save folder its
// "destination". Files that exist only in the save folder are never
// touched.

#include "backup/engine/ScanInfo.h"
#include "restore/RestoreConfirm.h"
#include "restore/RestoreJobInfo.h"
#include "restore/RestoreParams.h"
#include "restore/RestorePasswordCodes.h"
#include "restore/RestoreResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// ---- compare -----------------------------------------------------------------

class TRestoreFolderCompareHandler : public TFolderCompareHandler {
public:
  virtual void SetParams(TRestoreParamsData &Params);

protected:
  // The base pause, the cancel test, and the running count at most once a
  // second.
  bool CheckNextScan() override;
  // The save folder's part of this folder, listed beneath the save folder
  // without following links; a missing one lists empty.
  bool FindDesFileInfo() override;
  // Stored names are compared as the plain names of the save folder.
  std::string getDesFileName(const std::string &Name) override;
  std::unique_ptr<TFolderCompareHandler>
  CreaterChildCompareHandler(const std::string &FolderName) override;
  virtual std::unique_ptr<TRestoreFolderCompareHandler> CreateSameHandler() = 0;

  TRestoreParamsData *Params = nullptr;
  // The deep listing of a parent read this folder of the copy already.
  bool IsSourceReaded = false;
};

// The copy in a local or shared destination folder: listed ahead within
// the entry budget, only names with the job's password code, and in the
// kept-editions area only the chosen (or newest) edition of each file.
class TLocalRestoreFolderCompareHandler final : public TRestoreFolderCompareHandler {
protected:
  bool FindSourceFileInfo() override;
  std::unique_ptr<TRestoreFolderCompareHandler> CreateSameHandler() override;
};

class TRestoreFileCompareHandler : public TFileCompareHandler {
public:
  virtual void SetParams(TRestoreParamsData &Params) { this->Params = &Params; }
  // The stored name of the wanted file or edition, then the compare.
  void Update() override;

protected:
  bool FindDesFileInfo() override;
  std::string getAddFilePath() override { return RestoreFilePath; }
  std::string getRemoveFilePath() override { return Params->SavePath; }

  TRestoreParamsData *Params = nullptr;
  std::string RestoreFilePath;
};

class TLocalRestoreFileCompareHandler final : public TRestoreFileCompareHandler {
protected:
  bool FindSourceFileInfo() override;
};

// ---- the parts of a kind -------------------------------------------------------

class TRestoreOpterator {
public:
  virtual ~TRestoreOpterator() = default;
  virtual void SetParams(TRestoreParamsData &Params) { this->Params = &Params; }
  // The copy can be reached (reported).
  virtual bool ReadRestoreFromIsAvailable() = 0;
  // The password codes of the stored names where the job restores from:
  // the folder deeply within the listing budget, or the one file's names.
  // False when that could not be listed.
  virtual bool ReadPasswordCodes(TRestorePasswordCodes &Codes) = 0;
  virtual std::unique_ptr<TRestoreFileCompareHandler> CreateFileCompareHandler() = 0;
  virtual std::unique_ptr<TRestoreFolderCompareHandler> CreateFolderCompareHandler() = 0;
  virtual std::unique_ptr<TRestoreContinuesHandler> CreateContinuesHandler() = 0;
  virtual std::unique_ptr<TFileRestoreHandler> CreateFileRestoreHandler() = 0;

protected:
  TRestoreParamsData *Params = nullptr;
};

class TLocalRestoreOpterator final : public TRestoreOpterator {
public:
  // An encrypted file counts as there under any password's code: the
  // password step tells a wrong password from a missing file.
  bool ReadRestoreFromIsAvailable() override;
  bool ReadPasswordCodes(TRestorePasswordCodes &Codes) override;
  std::unique_ptr<TRestoreFileCompareHandler> CreateFileCompareHandler() override;
  // The chosen editions are keyed by their files' places in the
  // kept-editions area first, as the listing there finds them.
  std::unique_ptr<TRestoreFolderCompareHandler> CreateFolderCompareHandler() override;
  std::unique_ptr<TRestoreContinuesHandler> CreateContinuesHandler() override;
  std::unique_ptr<TFileRestoreHandler> CreateFileRestoreHandler() override;
};

// ---- the overwrite question --------------------------------------------------

// Every removal of a file directly followed by an addition of a file is a
// replacement; the user is asked which may go ahead. Unticked ones leave
// the result list.
class TRestoreFileConfirmHandle {
public:
  TRestoreFileConfirmHandle(TRestoreParamsData &Params, TScanResultList &ScanResultList)
      : Params(Params), ScanResultList(ScanResultList) {}
  // False when the user did not confirm.
  bool Update();

  int32_t CancelCount = 0;
  int64_t CancelSize = 0;

private:
  struct TReplacement {
    size_t RemoveIndex = 0;
    TRestoreConfirmInfo Row;
  };
  std::vector<TReplacement> FindReplacements() const;
  void RemoveCancelled(const std::vector<TReplacement> &Replacements,
                       const std::vector<std::string> &CancelList);

  TRestoreParamsData &Params;
  TScanResultList &ScanResultList;
};

// ---- the pipeline ------------------------------------------------------------

class TRestoreProcessHandle {
public:
  void SetRestoreParamsData(TRestoreParamsData &Params) { this->Params = &Params; }
  void SetRestoreOperator(TRestoreOpterator &Operator) { RestoreOpterator = &Operator; }
  void Update();

  int32_t TotalCount = 0;
  int64_t TotalSize = 0;
  int64_t TotalCompleted = 0;

private:
  bool ReadIsRun() const;
  // An encrypted job's password against the copy's names: a wrong (or an
  // unreadable, empty) one ends the job before anything is compared or
  // written, with an error row and the job left for the user to give the
  // password again.
  bool PasswordHandle();
  bool ReadSavePathIsAvailable();
  bool ContinuesHandle();
  bool ScanHandle();
  void FileScanHandle();
  void FolderScanHandle();
  bool ConfirmHandle();
  void SetSpaceInfo();
  bool ResultHandle();

  TRestoreParamsData *Params = nullptr;
  TRestoreOpterator *RestoreOpterator = nullptr;
  TScanResultList ScanResultList;
  // The scan ran to its end (a stopped one is never applied).
  bool IsScanComplete = false;
};

// Runs one local restore job. The job's worker gives its run test; the
// clock paces the cancel test's reads of the model.
class TRestoreStartHandle {
public:
  TRestoreStartHandle(const TRestoreDownloadInfo &RestorePathInfo, const TRestoreDownOps &Ops,
                      TRestoreUserConfirm &UserConfirm, std::function<bool()> IsHandlerRun,
                      const TClock &Clock = TClock::System());
  void Update();
  // The job's options from the restore model, its cipher key derived once.
  static void ReadParams(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                         TRestoreParamsData &Params);

private:

  const TRestoreDownOps &Ops;
  TRestoreUserConfirm &UserConfirm;
  std::function<bool()> IsHandlerRun;
  const TClock &Clock;
  TRestoreKeyItemInfo Key;
  bool IsLocalRestore = false;
};

} // namespace vm
