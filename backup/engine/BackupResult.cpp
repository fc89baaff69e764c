/*
 * Carries out the results of a compare against a local destination, in the order they are handed
 * in. TLocalFileBackupHandler::Handle may hold a result, skip it, pass it to the copy pool, or
 * apply it through a fresh TLocalBackupResultHandle, which picks the action from the result's
 * dynamic type. Before anything is applied directly, the pool is settled, so pooled copies do not
 * overlap with removals, folders or large files. SetParams comes first, then IniHandle, the
 * results, EndHandle and CompletedHandle. Failures are recorded in the job's shared Progress,
 * which decides whether the item may be completed.
 */
#include "backup/engine/BackupResult.h"

#include "backup/engine/LocalBackupCopy.h"
#include "backup/engine/LocalCopyPool.h"
#include "backup/engine/RecycleHandle.h"
#include "foundation/MyFilePath.h"
#include "platform/RootedFolder.h"

#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace vm {

namespace {

// The trace line of a result as it is carried out (or handed over to be).
void TraceResult(const TBackupParamsData &Params, const TScanResultInfo &Result) {
  Params.Reporter->Trace(getScanResultKindName(Result) + ":  ", Result.SourceFilePath);
}

} // namespace

void TBackupResultHandler::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
  IsSaveDeleted = Params.IsSaveDeleted;
  IsEncrypted = Params.IsEncrypted;
  KeedEditionCount = Params.KeepDeletedCount;
  Password = Params.Password;
  ExtPassword = Params.ExtPassword;
}

// Without a result, or with one of no known kind, this returns false and records nothing in
// Progress. A handler that returns false does its own recording; Failed is called just for thrown
// errors.
bool TBackupResultHandler::Update() {
  if (!ScanResultInfo)
    return false;
  try {
    TraceResult(*Params, *ScanResultInfo);
    if (dynamic_cast<TScanResultAddFileInfo *>(ScanResultInfo))
      return FileAddHandle();
    if (dynamic_cast<TScanResultAddFolderInfo *>(ScanResultInfo))
      return FolderAddHandle();
    if (dynamic_cast<TScanResultAddZipInfo *>(ScanResultInfo))
      return ZipAddHandle();
    if (dynamic_cast<TScanResultRemoveFileInfo *>(ScanResultInfo)) {
      // A leftover unfinished copy is no version of anything.
      const bool isUnfinished = MyPartCopyUtil::getIsPartName(SourceFilePath);
      return IsSaveDeleted && !isUnfinished ? FileRecycleHandle() : FileRemoveHandle();
    }
    if (dynamic_cast<TScanResultRemoveFolderInfo *>(ScanResultInfo))
      return IsSaveDeleted ? FolderRecycleHandle() : FolderRemoveHandle();
  } catch (const std::exception &error) {
    // The next result is applied; this one counts as failed.
    Failed(error.what());
  } catch (...) {
    Failed("unknown error");
  }
  return false;
}

void TBackupResultHandler::Failed(const std::string &Message) {
  Params->Reporter->Trace("Result Failed: " + Message, SourceFilePath);
  // A failed add is recorded by path, so a later successful copy of that file can clear it. Other
  // kinds have no such later success and mark the job as incomplete for good.
  if (dynamic_cast<TScanResultAddFileInfo *>(ScanResultInfo))
    Params->Progress->AddFailedFile(SourceFilePath);
  else
    Params->Progress->SetIsLeftOut();
}

// ---------------------------------------------------------------------------

std::string TLocalBackupResultHandle::getAddCopyPath(const TBackupParamsData &Params,
                                                    const std::string &SourceFilePath) {
  const std::string path = MyFilePath::getLocalBackupPath(Params.DesItemID, SourceFilePath);
  return Params.IsEncrypted ? path + Params.ExtPassword : path;
}

// Both paths are set before the base class dispatches, because the handlers read them. A removal's
// path already names the copy as it is stored, suffix included, so only FileAddHandle has to
// replace DesFilePath with a suffixed one.
bool TLocalBackupResultHandle::Update() {
  DesFilePath = MyFilePath::getLocalBackupPath(DesItemID, SourceFilePath);
  RecycleFilePath = MyFilePath::getLocalRecyclePath(DesItemID, SourceFilePath);
  return TBackupResultHandler::Update();
}

bool TLocalBackupResultHandle::FileAddHandle() {
  DesFilePath = getAddCopyPath(*Params, SourceFilePath);
  const bool ok = MyLocalBackupCopyUtil::CopyFile(*Params, SourceFilePath, DesFilePath, 0);
  if (!ok)
    Params->Progress->AddFailedFile(SourceFilePath);
  return ok;
}

bool TLocalBackupResultHandle::FolderAddHandle() {
  // The copy's folder keeps the source folder's permission bits, and its
  // owner may always write into it.
  struct stat source {};
  // Only the nine permission bits are taken over, and the owner's three are forced on so that
  // files can be written inside: 0555 becomes 0755 and 0050 becomes 0750. A source that cannot be
  // read any more gives 0755.
  const mode_t mode =
      ::stat(SourceFilePath.c_str(), &source) == 0 ? (source.st_mode & 0777) | 0700 : 0755;
  TUniqueFd folder = Params->DesRoot->OpenFolder(DesFilePath, true, mode);
  // The mode is set again on the open folder because a mode given at creation is subject to the
  // umask, and a folder that was already there would keep its old bits.
  if (folder.IsValid() && ::fchmod(folder.Get(), mode) == 0)
    return true;
  // A folder of the source is missing at the destination.
  Params->Reporter->Trace("Folder Not Made", DesFilePath);
  Params->Progress->SetIsLeftOut();
  return false;
}

bool TLocalBackupResultHandle::ZipAddHandle() {
  // The cast needs no check because Update calls this only after its dynamic_cast matched this
  // type.
  auto &package = static_cast<TScanResultAddZipInfo &>(*ScanResultInfo);
  TBackupFileUnpackOperator op;
  op.SetParams(*Params);
  TFileUnpackHandle unpack(package.ZipStream);
  unpack.SetSavePath(DesFilePath); // the item's copy folder
  unpack.SetDesRoot(Params->DesRoot);
  unpack.SetIsFinishLater(true);
  unpack.SetFileUnpackOperator(&op);
  const bool ok = unpack.Update();
  // Swapping with an empty string gives the package's memory back at once, which clear() need not
  // do. The stream is gone even when unpacking failed, so the same result cannot be unpacked a
  // second time.
  std::string().swap(package.ZipStream);
  return ok;
}

bool TLocalBackupResultHandle::FileRemoveHandle() { return Params->DesRoot->Unlink(DesFilePath); }

bool TLocalBackupResultHandle::FolderRemoveHandle() {
  return Params->DesRoot->RemoveTree(DesFilePath);
}

bool TLocalBackupResultHandle::FileRecycleHandle() {
  TFileRecycleHandle recycle;
  recycle.SetRoot(*Params->DesRoot);
  recycle.SetPathInfo(DesFilePath, RecycleFilePath);
  recycle.SetSaveDeletedEdition(KeedEditionCount);
  TBackupJobReporter *reporter = Params->Reporter;
  // The hook captures the reporter pointer by value, so it depends on neither this handler nor the
  // local variable.
  recycle.SetStepHook([reporter](const std::string &Step, const std::string &Path) {
    reporter->Trace(Step, Path);
  });
  return recycle.Update();
}

bool TLocalBackupResultHandle::FolderRecycleHandle() {
  TFolderRecycleHandle recycle;
  recycle.SetRoot(*Params->DesRoot);
  recycle.SetPathInfo(DesFilePath, RecycleFilePath);
  recycle.SetKeepEditionCount(KeedEditionCount);
  TBackupJobReporter *reporter = Params->Reporter;
  recycle.SetStepHook([reporter](const std::string &Step, const std::string &Path) {
    reporter->Trace(Step, Path);
  });
  return recycle.Update();
}

// ---------------------------------------------------------------------------

void TBackupFileUnpackOperator::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
}

bool TBackupFileUnpackOperator::ReadIsNextCopy() {
  return !Params->BackupCancelReader || Params->BackupCancelReader->getIsRun();
}

void TBackupFileUnpackOperator::AddSpeedSpace(int64_t Bytes) {
  // Bytes are added on each call, but the speed is reported only when AddCompleted returns true.
  if (Params->SpeedReader && Params->SpeedReader->AddCompleted(Bytes))
    Params->Reporter->SetSpeed(Params->DesItemID, Params->SourcePath,
                               Params->SpeedReader->ReadLastSpeed());
}

void TBackupFileUnpackOperator::RefreshCompletedSpace() {
  const int64_t bytes = ReadLastCompletedSpace();
  if (bytes != 0)
    Params->Progress->AddCompletedSpace(bytes);
}

std::string getPackageSourcePath(const TBackupParamsData &Params, const std::string &EntryName) {
  // EntryWritten and EntryFailed both build their path here. The same entry must give the same
  // string each time, since Progress finds failed files by path. The root and the name are joined
  // without adding a separator.
  std::string name =
      Params.IsEncrypted ? MyFilePath::getDecryptName(EntryName, Params.ExtPassword) : EntryName;
  const std::string root = MyFilePath::getPath(Params.SourcePath);
  if (!root.empty() && root.back() == '/')
    name = MyFilePath::getNativePath(name);
  return root + name;
}

void TBackupFileUnpackOperator::EntryWritten(const TUnpackedEntry &Entry) {
  // The entry still lies at PartPath here, so it is not counted as completed yet; the finisher
  // gets both paths along with the source's time and size.
  Params->CopyFinisher->Add({getPackageSourcePath(*Params, Entry.Name), Entry.PartPath, Entry.DesFilePath,
                             Entry.FileTime, Entry.FileSize, Entry.Inode});
}

void TBackupFileUnpackOperator::EntryFailed(const TUnpackedEntry &Entry,
                                            const std::string &Reason) {
  const std::string source = getPackageSourcePath(*Params, Entry.Name);
  Params->Reporter->Trace("Unpack Failed: " + Reason, source);
  Params->Reporter->WriteFileError(
      {Params->DesItemID, Params->SourcePath, source, Entry.FileSize, 0, ""});
  Params->Progress->AddFailedFile(source);
  // A deleted destination stops the job at the next entry.
  if (Params->BackupCancelReader)
    Params->BackupCancelReader->CheckDestination();
}

// ---------------------------------------------------------------------------

void TFileBackupHandler::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
  IsFile = Params.IsFile;
  BackupPackageHandler = std::make_unique<TBackupPackageHandler>();
  BackupPackageHandler->SetParams(Params);
}

void TFileBackupHandler::Handle(TScanResultInfo *Result) {
  if (!dynamic_cast<TScanResultAddFileInfo *>(Result))
    return;
  // Adds are counted as they arrive, before their outcome is known, so skipped and failed ones
  // count too. The list stops at MaxNewBackupFiles: after 12 adds the count is 12 and the list
  // holds 10 paths.
  ++NewBackupCount;
  if (NewBackupFileList && NewBackupFileList->size() < MaxNewBackupFiles)
    NewBackupFileList->push_back(Result->SourceFilePath);
}

// Makes an add comparable with the removal of its old copy. With the suffix ".e", the add of
// "/d/a.txt" gives "/d/a.txt.e", which is the path the removal carries already.
std::string TFileBackupHandler::getDesKey(const TScanResultInfo &Result) const {
  if (dynamic_cast<const TScanResultAddFileInfo *>(&Result) && Params->IsEncrypted)
    return Result.SourceFilePath + Params->ExtPassword;
  return Result.SourceFilePath;
}

void TFileBackupHandler::NoteApplied(const TScanResultInfo &Result, bool IsApplied) {
  if (!IsApplied && Params->IsSaveDeleted && dynamic_cast<const TScanResultRemoveFileInfo *>(&Result))
    BlockedDesKey = getDesKey(Result);
}

bool TFileBackupHandler::SkipBlockedAdd(const TScanResultInfo &Result) {
  // The key is taken and cleared on each call, whatever the result is, so a block lasts for
  // exactly one result. An unrelated result in between therefore lifts it.
  const std::string blocked = std::move(BlockedDesKey);
  BlockedDesKey.clear();
  const auto *add = dynamic_cast<const TScanResultAddFileInfo *>(&Result);
  if (!add || blocked.empty() || blocked != getDesKey(Result))
    return false;
  // The old copy is still where the new one would go.
  Params->Reporter->KeepEditionError(
      {DesItemID, SourcePath, Result.SourceFilePath, add->FileSize, 0, ""});
  Params->Progress->AddFailedFile(Result.SourceFilePath);
  return true;
}

bool TFileBackupHandler::HoldRemove(const TScanResultInfo &Result) {
  // For the results remove A, remove B, add B: A is held first, then applied when B's removal
  // arrives and is held instead. The add of B drops B's removal and returns false, so the caller
  // goes on to copy B over the old file.
  if (HeldRemove) {
    auto held = std::move(HeldRemove);
    const bool isReplaced = dynamic_cast<const TScanResultAddFileInfo *>(&Result) &&
                            getDesKey(*held) == getDesKey(Result);
    if (!isReplaced)
      ApplyHeld(held.get());
  }
  if (Params->IsSaveDeleted || !dynamic_cast<const TScanResultRemoveFileInfo *>(&Result))
    return false;
  // A new object is built from the path, so the held removal does not depend on how long the
  // caller keeps its result.
  HeldRemove = std::make_unique<TScanResultRemoveFileInfo>(Result.SourceFilePath);
  return true;
}

void TFileBackupHandler::ApplyHeldRemove() {
  if (auto held = std::move(HeldRemove))
    ApplyHeld(held.get());
}

// Both are defined here because the header only declares TLocalCopyPool, and destroying the
// unique_ptr needs the complete type.
TLocalFileBackupHandler::TLocalFileBackupHandler() = default;
TLocalFileBackupHandler::~TLocalFileBackupHandler() = default;

void TLocalFileBackupHandler::IniHandle() {
  // Needs SetParams first, as it reads Params and IsFile. Without a pool, HandOver declines every
  // result and all copies run one by one on the calling thread.
  const int helpers = TLocalCopyPool::getHelperCount();
  if (!IsFile && helpers > 0)
    CopyPool = std::make_unique<TLocalCopyPool>(*Params, helpers);
}

bool TLocalFileBackupHandler::HandOver(TScanResultInfo &Result) {
  const auto *add = dynamic_cast<const TScanResultAddFileInfo *>(&Result);
  // A file of exactly MaxFileSize still goes to the pool; a larger one is copied by Apply after
  // the pool has settled.
  if (!CopyPool || !add || add->FileSize > TLocalCopyPool::MaxFileSize)
    return false;
  // Pooled copies bypass TBackupResultHandler::Update, so their trace line is written here.
  TraceResult(*Params, Result);
  CopyPool->Add(Result.SourceFilePath,
                TLocalBackupResultHandle::getAddCopyPath(*Params, Result.SourceFilePath));
  return true;
}

void TLocalFileBackupHandler::Apply(TScanResultInfo *Result) {
  // Waiting first keeps a removal or a new folder from acting on paths that pool threads are still
  // writing to. The cost is that each result applied here interrupts the side by side copying.
  SettleCopies();
  TLocalBackupResultHandle handle;
  handle.SetParams(*Params);
  handle.SetScanResultInfo(Result);
  NoteApplied(*Result, handle.Update());
}

void TLocalFileBackupHandler::Handle(TScanResultInfo *Result) {
  TFileBackupHandler::Handle(Result);
  // The order matters. HoldRemove must see each result, so that a waiting removal is settled
  // before anything else happens. SkipBlockedAdd must come before HandOver, or the pool would
  // overwrite the old copy that could not be made an edition.
  if (HoldRemove(*Result) || SkipBlockedAdd(*Result) || HandOver(*Result))
    return;
  Apply(Result);
}

void TLocalFileBackupHandler::SettleCopies() {
  if (CopyPool)
    CopyPool->Settle();
}

// Only pooled copies are waited for here. A removal still held stays so until CompletedHandle,
// when no replacing add can follow.
void TLocalFileBackupHandler::EndHandle() { SettleCopies(); }

void TLocalFileBackupHandler::CompletedHandle() { ApplyHeldRemove(); }

} // namespace vm
