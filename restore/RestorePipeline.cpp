/*
 * Runs one local restore job as a chain of steps that stops at the first one to fail.
 * TRestoreStartHandle reads the job's options into one TRestoreParamsData, which the operator, the
 * compare handlers and the result handlers share by pointer or reference. TRestoreProcessHandle
 * then drives the steps: the compare handlers fill its result list, the confirm handle thins that
 * list, and the restore handler applies what is left in order. The save folder must be opened as
 * SaveRoot before the folder compare, and the options must be complete before the operator makes
 * its parts, because these read the shared data while they run.
 */
#include "restore/RestorePipeline.h"

#include "backup/engine/LocalFolderFind.h"
#include "foundation/DebugLock.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreToChoice.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

using R = RestoreDownInfoReadUtil;
using App = RestoreDownAppApi;

void Trace(const std::string &Step, const std::string &Path = std::string()) {
  TDebugLock::Global().Debug(Step, Path);
}

// A folder of the save folder, listed beneath it without following links:
// a link planted on the way or at the folder itself is not listed through.
class TSaveFolderFindHandle final : public TLocalCopyFolderFindHandle {
public:
  explicit TSaveFolderFindHandle(const TRootedFolder &Root) : Root(Root) {}

protected:
  // On success fdopendir takes over the descriptor, so the owner must release it or it would be
  // closed twice. When fdopendir fails, the owner still holds it and closes it on return.
  DIR *OpenFolder(const std::string &Path) override {
    TUniqueFd folder = Root.OpenFolder(Path, false);
    if (!folder.IsValid())
      return nullptr;
    DIR *listing = ::fdopendir(folder.Get());
    if (listing)
      folder.Release();
    return listing;
  }

private:
  // Held by reference: the root must outlive the listing, which holds here because the job's
  // SaveRoot stays open while the find handle lives on the stack.
  const TRootedFolder &Root;
};

} // namespace

// ---- compare -----------------------------------------------------------------

void TRestoreFolderCompareHandler::SetParams(TRestoreParamsData &Params) { this->Params = &Params; }

// Runs during the compare. The base test comes first, and the job's cancel test is skipped when
// the base already says stop. The running count is still published on a stop, if it is due.
bool TRestoreFolderCompareHandler::CheckNextScan() {
  const bool isNext =
      TFolderCompareHandler::CheckNextScan() && Params->RestoreCancelReader->getIsRun();
  const TDateTime now = TDateTime::Now();
  // The date values count days, so the factor 86400 turns the difference into seconds: 0.00002
  // days is 1.728 seconds and publishes, 0.000005 days is 0.432 seconds and does not.
  if ((now.getValue() - ScanTime.getValue()) * 86400.0 >= 1.0) {
    App::SetScaningCount(Params->Ops, Params->Key, FileCount);
    ScanTime = now;
  }
  return isNext;
}

// Returns true with both hashes empty when the folder does not exist yet, so the whole source
// folder compares as new. A refused path, an unopened save folder or any other stat error returns
// false instead, which keeps an unreadable folder from being mistaken for an empty one.
bool TRestoreFolderCompareHandler::FindDesFileInfo() {
  const std::optional<std::string> folder =
      RestoreSavePathUtil::getSaveFilePath(*Params, SourceFolderPath);
  if (!folder || !Params->SaveRoot)
    return false;
  struct stat info {};
  if (!Params->SaveRoot->Stat(*folder, info))
    return errno == ENOENT; // nothing restored there yet
  TSaveFolderFindHandle find(*Params->SaveRoot);
  find.SetFolderPath(*folder);
  find.SetScanFile(&DesFileHash);
  find.SetScanFolder(&DesFolderHash);
  // The pause counter is passed in and read back, so that the listing and the compare keep one
  // common rhythm instead of restarting the count in each folder.
  find.SetSleepCount(SleepCount);
  const bool ok = find.Update();
  SleepCount = find.ReadSleepCount();
  return ok;
}

// The copy may store a file under a name that carries password and edition parts; matching it
// unchanged against the save folder would make restored files look absent.
std::string TRestoreFolderCompareHandler::getDesFileName(const std::string &Name) {
  return MyFilePath::getOrinalName(Params->IsEncrypt, Params->IsDeleted, Name,
                                   Params->ExtPassword);
}

std::unique_ptr<TFolderCompareHandler>
TRestoreFolderCompareHandler::CreaterChildCompareHandler(const std::string &FolderName) {
  // The child gets its kind from CreateSameHandler and its shared job data here. A subfolder that
  // the deep listing did not reach keeps IsSourceReaded false, and the child then lists it by
  // itself.
  auto child = CreateSameHandler();
  child->SetParams(*Params);
  auto source = SourceFolderHash.find(FolderName);
  if (source != SourceFolderHash.end() && source->second->IsReaded) {
    // The deep listing read this subtree already.
    TScanFolderInfo &folder = *source->second;
    // The listings are moved, not copied, so a large tree is held once. The parent's entry gets
    // fresh empty hashes, so its pointers stay usable after the move.
    child->SourceFileHash = std::move(*folder.ScanFileHash);
    child->SourceFolderHash = std::move(*folder.ScanFolderHash);
    folder.ScanFileHash = std::make_unique<TScanFileHash>();
    folder.ScanFolderHash = std::make_unique<TScanFolderHash>();
    child->IsSourceReaded = true;
  }
  return child;
}

// Returns at once when the parent handed its listing over; listing again would repeat the disk
// work and add to hashes that are already filled.
bool TLocalRestoreFolderCompareHandler::FindSourceFileInfo() {
  if (IsSourceReaded)
    return true;
  TLocalFolderFilterFindHandle find;
  find.SetFolderPath(RestoreSavePathUtil::getCopyFilePath(*Params, SourceFolderPath));
  find.SetScanFile(&SourceFileHash);
  find.SetScanFolder(&SourceFolderHash);
  find.SetErrorList(ErrorList);
  find.SetEncryptedInfo(Params->IsEncrypt, Params->ExtPassword);
  find.SetEditionInfo(Params->IsDeleted, &Params->FileEditionHash);
  // One call may read several levels ahead. Subfolders read this way are marked as read and reach
  // the children through CreaterChildCompareHandler.
  find.SetDeepInfo(0, TLocalFolderFindHandle::DeepListMax);
  find.SetSleepCount(SleepCount);
  const bool ok = find.Update();
  SleepCount = find.ReadSleepCount();
  return ok;
}

std::unique_ptr<TRestoreFolderCompareHandler>
TLocalRestoreFolderCompareHandler::CreateSameHandler() {
  return std::make_unique<TLocalRestoreFolderCompareHandler>();
}

void TRestoreFileCompareHandler::Update() {
  // The stored name must be built before the base compare starts, since both FindSourceFileInfo
  // and getAddFilePath read RestoreFilePath.
  RestoreFilePath = MyFilePath::getAdvanceName(Params->IsEncrypt, Params->IsDeleted,
                                               SourceFilePath, Params->ExtPassword,
                                               Params->EditionNum);
  TFileCompareHandler::Update();
}

bool TRestoreFileCompareHandler::FindDesFileInfo() {
  TLocalFileFindHandle find;
  // For a single-file job SavePath is the target file itself, not a folder, so no path mapping is
  // needed here.
  find.SetFilePath(Params->SavePath);
  find.Update();
  DesFileSize = find.getFileSize();
  DesFileTime = find.getFileTime();
  return find.getIsExist();
}

bool TLocalRestoreFileCompareHandler::FindSourceFileInfo() {
  TLocalFileFindHandle find;
  // Looks up the stored name built in Update, not the plain path of the job key, so an encrypted
  // file or a kept edition is found under its real name in the copy.
  find.SetFilePath(RestoreSavePathUtil::getCopyFilePath(*Params, RestoreFilePath));
  find.Update();
  SourceFileSize = find.getFileSize();
  SourceFileTime = find.getFileTime();
  return find.getIsExist();
}

// ---- local operator ----------------------------------------------------------

bool TLocalRestoreOpterator::ReadRestoreFromIsAvailable() {
  std::string path = Params->Key.RestorePath;
  if (Params->IsFile)
    path = MyFilePath::getAdvanceName(Params->IsEncrypt, Params->IsDeleted, path,
                                      Params->ExtPassword, Params->EditionNum);
  bool isExist = MyFilePath::getIsExist(RestoreSavePathUtil::getCopyFilePath(*Params, path));
  // The stored name of an encrypted file depends on the password, so a wrong password looks like a
  // missing file. Finding the file under some other code counts as present here, and
  // PasswordHandle then reports the password instead.
  if (!isExist && Params->IsEncrypt && Params->IsFile) {
    TRestorePasswordCodes codes;
    isExist = ReadPasswordCodes(codes) && !codes.IsEmpty();
  }
  App::SetIsExist(Params->Ops, Params->Key, isExist);
  return isExist;
}

bool TLocalRestoreOpterator::ReadPasswordCodes(TRestorePasswordCodes &Codes) {
  const std::string &path = Params->Key.RestorePath;
  TScanFileHash files;
  TScanFolderHash folders;
  TLocalFolderFindHandle find;
  // A single file can be stored under a name this job cannot build, so its parent folder is listed
  // and AddListing is given the plain file name to pick out the entries. Only a folder job needs
  // the deep listing.
  find.SetFolderPath(RestoreSavePathUtil::getCopyFilePath(
      *Params, Params->IsFile ? MyFilePath::getParentPath(path) : path));
  find.SetScanFile(&files);
  find.SetScanFolder(&folders);
  if (!Params->IsFile)
    find.SetDeepInfo(0, TLocalFolderFindHandle::DeepListMax);
  if (!find.Update())
    return false;
  Codes.AddListing(files, folders, Params->IsDeleted,
                   Params->IsFile ? std::string(MyFilePath::getLastName(path)) : std::string());
  return true;
}

std::unique_ptr<TRestoreFileCompareHandler> TLocalRestoreOpterator::CreateFileCompareHandler() {
  return std::make_unique<TLocalRestoreFileCompareHandler>();
}

std::unique_ptr<TRestoreFolderCompareHandler> TLocalRestoreOpterator::CreateFolderCompareHandler() {
  // Rebuilds the edition table under new keys and stores it back into the shared parameters. Call
  // this once per job: a second call would map paths that are already mapped.
  TFileEditionHash rekeyed;
  for (const auto &[path, edition] : Params->FileEditionHash) {
    TFileEditionInfo entry = edition;
    entry.FilePath = MyFilePath::getLocalRecyclePath(Params->Key.RestoreFrom, path);
    rekeyed[entry.FilePath] = entry;
  }
  Params->FileEditionHash = std::move(rekeyed);
  return std::make_unique<TLocalRestoreFolderCompareHandler>();
}

std::unique_ptr<TRestoreContinuesHandler> TLocalRestoreOpterator::CreateContinuesHandler() {
  return std::make_unique<TLocalRestoreContinuesHandler>();
}

std::unique_ptr<TFileRestoreHandler> TLocalRestoreOpterator::CreateFileRestoreHandler() {
  return std::make_unique<TLocalFileRestoreHandler>();
}

// ---- the overwrite question --------------------------------------------------

std::vector<TRestoreFileConfirmHandle::TReplacement>
TRestoreFileConfirmHandle::FindReplacements() const {
  std::vector<TReplacement> replacements;
  // Written as i + 1 < size so that an empty list gives 1 < 0 and ends at once; size() - 1 would
  // wrap around on an unsigned zero. For the list remove A, add A, add B, one replacement results,
  // with RemoveIndex 0.
  for (size_t i = 0; i + 1 < ScanResultList.size(); ++i) {
    if (!dynamic_cast<const TScanResultRemoveFileInfo *>(ScanResultList[i].get()))
      continue;
    const auto *add = dynamic_cast<const TScanResultAddFileInfo *>(ScanResultList[i + 1].get());
    if (!add)
      continue;
    // A target that is refused is reported when it is applied.
    const std::optional<std::string> local =
        RestoreSavePathUtil::getSaveFilePath(Params, ScanResultList[i]->SourceFilePath);
    if (!local)
      continue;
    // The local size and time are read again here, because the user is to compare the file on disk
    // with the one from the copy.
    TLocalFileFindHandle find;
    find.SetFilePath(*local);
    find.Update();
    TReplacement replacement;
    replacement.RemoveIndex = i;
    replacement.Row.LocalPath = *local;
    replacement.Row.RestorePath = add->SourceFilePath;
    replacement.Row.LocalSize = find.getFileSize();
    replacement.Row.LocalDate = find.getFileTime();
    replacement.Row.RestoreSize = add->FileSize;
    replacement.Row.RestoreDate = add->FileTime;
    replacements.push_back(std::move(replacement));
  }
  return replacements;
}

// Without replacements nobody is asked and the job goes on. Otherwise the answer leads to one of
// three ends: confirmed, declined by the user, or stopped while waiting.
bool TRestoreFileConfirmHandle::Update() {
  const std::vector<TReplacement> replacements = FindReplacements();
  if (replacements.empty())
    return true;
  TRestoreConfirmQuestion question;
  question.Job.RestorePath = Params.Key.RestorePath;
  question.Job.SourceName = RestoreDownSourceReadUtil::ReadSourceName(Params.Ops, Params.Key);
  question.Job.IsDeleted = Params.IsDeleted;
  question.Job.EditionNum = Params.EditionNum;
  question.Job.SavePath = Params.SavePath;
  for (const auto &replacement : replacements)
    question.Rows.push_back(replacement.Row);
  TRestoreCancelReader *cancel = Params.RestoreCancelReader;
  TRestoreParamsData &params = Params;
  // The wait can be long, so two callbacks go with the question: one lets a cancelled job end the
  // wait, the other keeps the heartbeat going. A missing cancel reader counts as still running.
  const TRestoreConfirmAnswer answer = Params.UserConfirm.Confirm(
      question, [cancel] { return !cancel || cancel->getIsRun(); },
      [&params] { params.CheckHeartBeat(); });
  if (answer.IsConfirm) {
    RemoveCancelled(replacements, answer.CancelList);
    return true;
  }
  if (!answer.IsStopped)
    // The user's no: the automatic checks leave the job alone until the
    // user starts it.
    RestoreDownAppApi::SetIsUserCancelled(Params.Ops, Params.Key, true);
  else if (Params.ReadIsConnLost())
    // The holding computer went while the question waited: the job is
    // retried as any job whose connection was lost.
    RestoreDownAppApi::SetIsLostConn(Params.Ops, Params.Key, true);
  // A wait that was stopped for another reason than a lost connection sets neither mark; the job
  // just ends here.
  return false;
}

void TRestoreFileConfirmHandle::RemoveCancelled(const std::vector<TReplacement> &Replacements,
                                                const std::vector<std::string> &CancelList) {
  // The answer names files by local path, so a path in the cancel list drops each replacement that
  // carries it.
  const std::set<std::string> cancelled(CancelList.begin(), CancelList.end());
  std::vector<bool> isRemoved(ScanResultList.size(), false);
  for (const auto &replacement : Replacements) {
    if (!cancelled.count(replacement.Row.LocalPath))
      continue;
    // Both halves must go together. A removal left alone would take away the local file with
    // nothing to follow, and an addition left alone would still restore the declined file.
    isRemoved[replacement.RemoveIndex] = true;
    isRemoved[replacement.RemoveIndex + 1] = true;
    // Counts the size in the copy, not the local size, because TotalSize was summed from the copy
    // and this amount is subtracted from it.
    CancelSize += replacement.Row.RestoreSize;
    ++CancelCount;
  }
  // Entries are dropped in a second pass, so the stored indexes stay valid while marking. With
  // five entries and a declined pair at index 3, flags 3 and 4 are set and entries 0 to 2 are kept
  // in order.
  TScanResultList kept;
  for (size_t i = 0; i < ScanResultList.size(); ++i)
    if (!isRemoved[i])
      kept.push_back(std::move(ScanResultList[i]));
  ScanResultList = std::move(kept);
}

// ---- the pipeline ------------------------------------------------------------

bool TRestoreProcessHandle::ReadIsRun() const {
  return Params->RestoreCancelReader->getIsRun();
}

void TRestoreProcessHandle::Update() {
  Trace("Restore Start", Params->Key.RestorePath);
  // The order matters: the password is checked before anything is written, the save folder is
  // opened before files are continued and compared, and the user is asked once the full list of
  // changes is known.
  if (!RestoreOpterator->ReadRestoreFromIsAvailable() || !PasswordHandle() ||
      !ReadSavePathIsAvailable() || !ContinuesHandle() || !ScanHandle() || !ConfirmHandle())
    return;
  // Published after the question, since ConfirmHandle still lowers the totals.
  SetSpaceInfo();
  if (!ResultHandle())
    return;
  // A file that failed keeps the job incompleted, whatever the sizes say.
  if (!Params->ReadIsFileFailed() && R::ReadIsCompleted(Params->Ops.Model, Params->Key))
    App::RestoreCompleted(Params->Ops, Params->Key);
}

bool TRestoreProcessHandle::PasswordHandle() {
  if (!Params->IsEncrypt)
    return true;
  TRestorePasswordCodes codes;
  const bool isListed = RestoreOpterator->ReadPasswordCodes(codes);
  // A copy that could not be listed is no proof against the password;
  // a lost connection ends the job at the run test.
  if (!Params->Password.empty() && (!isListed || !codes.IsWrong(Params->ExtPassword)))
    return ReadIsRun();
  // Reached with an empty password, or when the copy was listed and its codes contradict the
  // job's.
  Trace("Wrong Password", Params->Key.RestorePath);
  RestoreFileErrorUtil::PasswordError(*Params);
  return false;
}

bool TRestoreProcessHandle::ReadSavePathIsAvailable() {
  if (!R::ReadIsEnable(Params->Ops.Model, Params->Key) || Params->SavePath.empty())
    return false;
  // A file job needs the folder around its target: /data/out/a.txt creates and opens /data/out,
  // while a folder job uses its path as it is.
  const std::string folder =
      Params->IsFile ? std::filesystem::path(Params->SavePath).parent_path().string()
                     : Params->SavePath;
  std::error_code error;
  // The error_code form keeps a failure from throwing; the write test that follows decides whether
  // the folder can be used.
  std::filesystem::create_directories(folder, error);
  bool isWrite = MyFilePath::getIsModify(folder);
  if (isWrite) {
    // Opened only after the write test passed. TRestoreFolderCompareHandler::FindDesFileInfo fails
    // as long as SaveRoot is not set.
    Params->SaveRoot = std::make_unique<TRootedFolder>(folder);
    isWrite = Params->SaveRoot->IsOpen();
  }
  // Clears the lack-of-space mark of the job before this run goes on, whatever the write test
  // found.
  App::SetIsLackSpace(Params->Ops, Params->Key, false);
  App::SetIsWrite(Params->Ops, Params->Key, isWrite);
  return isWrite;
}

// Interrupted files are continued before the scan, so the compare sees them in the state this step
// leaves. The run test between two files lets a cancel take effect without going through the
// remaining marks.
bool TRestoreProcessHandle::ContinuesHandle() {
  Trace("Continues", Params->Key.RestorePath);
  const TRestoreDownContinusList marks = R::ReadContinuesList(Params->Ops.Model, Params->Key);
  if (!marks.empty())
    App::SetStartRestore(Params->Ops, Params->Key);
  for (const TRestoreDownContinusInfo &mark : marks) {
    if (!ReadIsRun())
      break;
    auto handler = RestoreOpterator->CreateContinuesHandler();
    handler->SetSourceFilePath(mark.FilePath);
    handler->SetFileInfo(mark.FileTime, mark.FileSize);
    handler->SetParams(*Params);
    handler->Update();
  }
  return ReadIsRun();
}

bool TRestoreProcessHandle::ScanHandle() {
  Trace("Scanning", Params->Key.RestorePath);
  App::SetAnalyzeRestore(Params->Ops, Params->Key);
  if (Params->IsFile)
    FileScanHandle();
  else
    FolderScanHandle();
  // Both tests are needed: a compare that stopped early has an incomplete list, and a job
  // cancelled just after a full compare must not go on either.
  return IsScanComplete && ReadIsRun();
}

void TRestoreProcessHandle::FileScanHandle() {
  auto compare = RestoreOpterator->CreateFileCompareHandler();
  compare->SetSourceFilePath(Params->Key.RestorePath);
  compare->SetParams(*Params);
  // The handler appends to the pipeline's own list, which ConfirmHandle and ResultHandle use
  // later; the totals are valid only after Update.
  compare->SetResultList(&ScanResultList);
  compare->Update();
  TotalCount = 1;
  TotalSize = compare->SourceFileSize;
  TotalCompleted = compare->CompletedSize;
  IsScanComplete = true;
}

void TRestoreProcessHandle::FolderScanHandle() {
  auto compare = RestoreOpterator->CreateFolderCompareHandler();
  TScanErrorList errors;
  compare->SetSourceFolderPath(Params->Key.RestorePath);
  // Files that exist only in the save folder stay.
  compare->SetIsSupportDeleted(false);
  compare->SetParams(*Params);
  compare->SetResultList(&ScanResultList);
  compare->SetErrorList(&errors);
  compare->Update();
  TotalCount = compare->FileCount;
  TotalSize = compare->FileSize;
  TotalCompleted = compare->CompletedSize;
  IsScanComplete = !compare->ReadIsStopped();
  // A folder that could not be listed is not restored: the job stays
  // incompleted, with the folder in its error rows.
  // A link in a copy is no copy of a file.
  for (const TScanErrorInfo &scanError : errors)
    if (!scanError.IsLink)
      RestoreFileErrorUtil::ReadFileError(*Params, scanError.Path, 0, 0);
}

// Takes declined files out of the totals, so they match the thinned list: 10 files of 500 bytes
// with 2 declined of 120 bytes together leave 8 files of 380 bytes.
bool TRestoreProcessHandle::ConfirmHandle() {
  TRestoreFileConfirmHandle confirm(*Params, ScanResultList);
  if (!confirm.Update())
    return false;
  TotalCount -= confirm.CancelCount;
  TotalSize -= confirm.CancelSize;
  return true;
}

void TRestoreProcessHandle::SetSpaceInfo() {
  TRestoreDownSetSpaceParams space;
  // Copies the job key into the base part of the parameters, which tells the model whose totals
  // these are.
  static_cast<TRestoreKeyItemInfo &>(space) = Params->Key;
  space.FileCount = TotalCount;
  space.FileSize = TotalSize;
  space.CompletedSize = TotalCompleted;
  App::SetSpaceInfo(Params->Ops, space);
}

// An empty list counts as success, so a job whose files are already in place can still be reported
// completed.
bool TRestoreProcessHandle::ResultHandle() {
  if (ScanResultList.empty())
    return true;
  Trace("Restoring", Params->Key.RestorePath);
  App::SetStartRestore(Params->Ops, Params->Key);
  auto handler = RestoreOpterator->CreateFileRestoreHandler();
  handler->SetParams(*Params);
  handler->IniHandle();
  bool isAllHandled = true;
  // Applied strictly in list order, because a replacement is a removal directly followed by its
  // addition.
  for (const auto &result : ScanResultList) {
    if (!ReadIsRun()) {
      isAllHandled = false;
      break;
    }
    handler->Handle(*result);
  }
  // The closing step is left out after a stop, since results are still open then. The run test on
  // return also catches a cancel that came during the last item.
  if (isAllHandled)
    handler->LastCompleted();
  return ReadIsRun();
}

// ---- start -------------------------------------------------------------------

TRestoreStartHandle::TRestoreStartHandle(const TRestoreDownloadInfo &RestorePathInfo,
                                         const TRestoreDownOps &Ops,
                                         TRestoreUserConfirm &UserConfirm,
                                         std::function<bool()> IsHandlerRun, const TClock &Clock)
    : Ops(Ops), UserConfirm(UserConfirm),
      IsHandlerRun(std::move(IsHandlerRun)), Clock(Clock), Key(RestorePathInfo.getKey()),
      IsLocalRestore(dynamic_cast<const TLocalRestorePathInfo *>(&RestorePathInfo) != nullptr) {}

void TRestoreStartHandle::ReadParams(const TRestoreDownOps &Ops, const TRestoreKeyItemInfo &Key,
                                     TRestoreParamsData &Params) {
  Params.Key = Key;
  Params.IsFile = R::ReadIsFile(Ops.Model, Key);
  Params.SavePath = RestoreToChoiceUtil::getTargetPath(R::ReadSavePath(Ops.Model, Key));
  Params.IsEncrypt = R::ReadIsEncrypt(Ops.Model, Key);
  Params.Password = R::ReadPassword(Ops.Model, Key);
  // Name code and cipher key are both made from the password, and only for an encrypted job;
  // otherwise they keep their defaults.
  if (Params.IsEncrypt) {
    Params.ExtPassword = MyEncrypt::getPasswordExt(Params.Password);
    Params.CipherKey = TFileCipherKey::Derive(Params.Password);
  }
  Params.IsDeleted = R::ReadIsDeleted(Ops.Model, Key);
  Params.EditionNum = R::ReadIsEditionNum(Ops.Model, Key);
  Params.FileEditionHash = R::ReadFileEditionHash(Ops.Model, Key);
}

void TRestoreStartHandle::Update() {
  // Only local jobs are run here.
  if (!IsLocalRestore || !R::ReadIsEnable(Ops.Model, Key))
    return;
  // The parameters hold plain pointers to these readers. All of them live on this stack frame, and
  // Update runs the whole pipeline before it returns, so the pointers stay valid for the job.
  TSpeedReader speedReader(Clock);
  TRestoreCancelReader cancelReader(Ops.Model, IsHandlerRun, Clock);
  TRestoreParamsData params(Ops, UserConfirm);
  ReadParams(Ops, Key, params);
  params.SpeedReader = &speedReader;
  params.RestoreCancelReader = &cancelReader;
  // The cancel reader must know the job key before the pipeline makes its first run test.
  cancelReader.SetParams(Key);
  TLocalRestoreOpterator restoreOperator;
  restoreOperator.SetParams(params);

  TRestoreProcessHandle process;
  process.SetRestoreParamsData(params);
  process.SetRestoreOperator(restoreOperator);
  process.Update();
}

} // namespace vm
