/*
 * Puts backed-up files back into a save folder. Each scan result goes from
 * TLocalFileRestoreHandler to a result handler, which maps the stored path to a target and has
 * TLocalRestoreFileCopy write a part file; the part then takes the target's place by rename,
 * either at once or in a batch by the finisher that the whole step shares. Interrupted copies go
 * on through TRestoreContinuesHandler, by resume marks that hold the source's size and time.
 * Failures are both noted in Params and reported for the job. SetParams comes first and
 * LastCompleted last, to finish the copies still waiting.
 */
#include "restore/RestoreResult.h"

#include "backup/engine/LocalFolderFind.h"
#include "backup/engine/RecycleHandle.h"
#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "restore/RestoreDownApi.h"

#include <sys/stat.h>

namespace vm {

// ---- targets -----------------------------------------------------------------

std::optional<std::string> RestoreSavePathUtil::getRelativePath(const std::string &RestorePath,
                                                                const std::string &Path) {
  // The restored item itself gives an empty text, which is not a failure: its target is the save
  // path.
  if (Path == RestorePath)
    return std::string();
  const std::string prefix = MyFilePath::getPath(RestorePath);
  // With the prefix "/a/", "/a/b/c.txt" gives "b/c.txt". An empty prefix would match any path, and
  // a path no longer than the prefix has nothing behind it.
  if (prefix.empty() || Path.size() <= prefix.size() || Path.compare(0, prefix.size(), prefix) != 0)
    return std::nullopt;
  return Path.substr(prefix.size());
}

namespace {

// SavePath + Relative, refusing every part that could lead elsewhere: an
// empty one (a trailing separator included), ".", "..", a NUL and a drive
// or any other name with a colon.
std::optional<std::string> JoinBelowSavePath(const std::string &SavePath,
                                             const std::string &Relative) {
  if (Relative.empty())
    return SavePath;
  if (Relative.back() == '/' || Relative.back() == '\\' ||
      Relative.find(':') != std::string::npos)
    return std::nullopt;
  return MyFilePath::ResolveBelow(SavePath, Relative);
}

std::optional<std::string> SaveFilePathOf(const TRestoreParamsData &Params,
                                          const std::string &Path, bool IsCopyFile) {
  if (Params.SavePath.empty())
    return std::nullopt;
  // For a single file the save path already names the target file, so Path is not looked at.
  if (Params.IsFile)
    return Params.SavePath;
  std::optional<std::string> relative =
      RestoreSavePathUtil::getRelativePath(Params.Key.RestorePath, Path);
  if (!relative)
    return std::nullopt;
  // The suffixes go before the parts are checked: a stored name must not
  // become "..", or nothing, once they are gone.
  if (IsCopyFile && !relative->empty())
    *relative = MyFilePath::getOrinalName(Params.IsEncrypt, Params.IsDeleted, *relative,
                                          Params.ExtPassword);
  return JoinBelowSavePath(Params.SavePath, *relative);
}

} // namespace

std::optional<std::string> RestoreSavePathUtil::getSaveFilePath(const TRestoreParamsData &Params,
                                                                const std::string &Path) {
  return SaveFilePathOf(Params, Path, false);
}

std::optional<std::string>
RestoreSavePathUtil::getSaveFilePathOfCopy(const TRestoreParamsData &Params,
                                           const std::string &Path) {
  return SaveFilePathOf(Params, Path, true);
}

std::string RestoreSavePathUtil::getCopyFilePath(const TRestoreParamsData &Params,
                                                 const std::string &Path) {
  // Path goes in unchanged, suffixes included; they are taken off only for the target, by
  // getSaveFilePathOfCopy.
  return Params.IsDeleted ? MyFilePath::getLocalRecyclePath(Params.Key.RestoreFrom, Path)
                          : MyFilePath::getLocalBackupPath(Params.Key.RestoreFrom, Path);
}

// ---- reports -----------------------------------------------------------------

void RestoreFileErrorUtil::ReadFileError(TRestoreParamsData &Params, const std::string &FilePath,
                                         int64_t FileSize, int64_t CompletedSize) {
  Params.SetFileFailed();
  RestoreDownErrorApi::ReadFileError(Params.Ops,
                                     {Params.Key, FilePath, FileSize, CompletedSize, ""});
}

void RestoreFileErrorUtil::PasswordError(TRestoreParamsData &Params) {
  Params.SetFileFailed();
  RestoreDownInfoWriteUtil::SetIsPasswordWrong(Params.Ops.Model, Params.Key, true);
  // Reported on the restore path with sizes of 0, as the password concerns the whole job rather
  // than one file.
  RestoreDownErrorApi::PasswordError(Params.Ops, {Params.Key, Params.Key.RestorePath, 0, 0, ""});
}

void RestoreFileErrorUtil::WriteFileError(TRestoreParamsData &Params, const std::string &FilePath,
                                          int64_t FileSize, int64_t CompletedSize) {
  Params.SetFileFailed();
  RestoreDownErrorApi::WriteFileError(Params.Ops,
                                      {Params.Key, FilePath, FileSize, CompletedSize, ""});
}

bool TRestoreCopyFileOperator::ReadIsNextCopy() {
  return TCopyFileOperator::ReadIsNextCopy() && RestoreProgressUtil::ReadIsJobRun(Params);
}

void TRestoreCopyFileOperator::AddSpeedSpace(int64_t Bytes) {
  // The speed is reported only when AddCompleted returns true, not for every call.
  if (Params.SpeedReader && Params.SpeedReader->AddCompleted(Bytes))
    RestoreDownAppApi::SetSpeed(Params.Ops, Params.Key, Params.SpeedReader->ReadLastSpeed());
}

void TRestoreCopyFileOperator::RefreshCompletedSpace() {
  RestoreProgressUtil::AddCompletedSpace(Params, ReadLastCompletedSpace());
}

void TRestoreCopyFileOperator::MarkContinusCopy() {
  // Size and time are the source's, which ReadSourceIsChange compares before the copy goes on.
  RestoreProgressUtil::MarkContinus(Params, RestoreFilePath, ReadFileSize(),
                                    TDateTime::FromUtc(ReadFileTime()));
}

// ---- reports of every copy and transfer ------------------------------------------

bool RestoreProgressUtil::ReadIsJobRun(const TRestoreParamsData &Params) {
  return !Params.RestoreCancelReader || Params.RestoreCancelReader->getIsRun();
}

void RestoreProgressUtil::AddCompletedSpace(TRestoreParamsData &Params, int64_t Bytes) {
  if (Bytes != 0)
    RestoreDownAppApi::AddCompletedSpace(Params.Ops, Params.Key, Bytes);
}

void RestoreProgressUtil::MarkContinus(TRestoreParamsData &Params, const std::string &FilePath,
                                       int64_t FileSize, TDateTime FileTime) {
  if (!RestoreDownInfoReadUtil::ReadIsEnable(Params.Ops.Model, Params.Key))
    return;
  TRestoreDownContinusAddParams mark;
  // Assigns just the key part that the mark inherits; the fields below are its own.
  static_cast<TRestoreKeyItemInfo &>(mark) = Params.Key;
  mark.FilePath = FilePath;
  mark.FileSize = FileSize;
  mark.FileTime = FileTime;
  RestoreDownContinusApi::AddItem(Params.Ops, mark);
}

void TRestoreCopyFileOperator::DesWriteSpaceLack() {
  Params.SetFileFailed();
  RestoreDownAppApi::SetIsLackSpace(Params.Ops, Params.Key, true);
}

void TRestoreCopyFileOperator::ReadFileError() {
  RestoreFileErrorUtil::ReadFileError(Params, RestoreFilePath, ReadFileSize(), ReadFilePos());
}

void TRestoreCopyFileOperator::WriteFileError() {
  RestoreFileErrorUtil::WriteFileError(Params, RestoreFilePath, ReadFileSize(), ReadFilePos());
}

// ---- one file ----------------------------------------------------------------

TRestoreCopyFinisher::~TRestoreCopyFinisher() {
  // A last flush for copies still waiting. An exception leaving a destructor would end the
  // program, so it stops here.
  try {
    Flush();
  } catch (...) {
    // What could not be finished stays unfinished; the next run copies it.
  }
}

void TRestoreCopyFinisher::Add(TWaitingCopy Copy) {
  // Flushes before adding, so the new copy belongs to the next batch. With a limit of 100 bytes,
  // 80 waiting and 30 to come, the 80 are finished first; a copy over the limit waits alone.
  if (Waiting.size() >= MaxWaitingCopies || WaitingBytes + Copy.FileSize > MaxWaitingBytes)
    Flush();
  WaitingBytes += Copy.FileSize;
  Waiting.push_back(std::move(Copy));
}

void TRestoreCopyFinisher::Flush() {
  if (Waiting.empty())
    return;
  // The batch is taken out and the sum reset before any work, so if something throws, the
  // destructor's Flush does not meet the same copies again.
  std::vector<TWaitingCopy> copies = std::move(Waiting);
  Waiting.clear();
  WaitingBytes = 0;
  TDebugLock::Global().Debug("Sync", Params.SavePath);
  // One sync serves the whole batch and must come before the renames: a file renamed before its
  // data is on disk could replace the old one and be empty after a power cut. If the sync fails,
  // no rename is tried and the old files stay.
  if (!SyncSaveFolder()) {
    for (const auto &copy : copies)
      Fail(copy);
    return;
  }
  // Still the file written, not something put in its place since.
  for (const auto &copy : copies)
    if (!Params.SaveRoot->RenameWritten(copy.PartPath, copy.Inode, copy.SaveFilePath, false))
      Fail(copy);
}

bool TRestoreCopyFinisher::SyncSaveFolder() { return Params.SaveRoot->Sync(); }

void TRestoreCopyFinisher::Fail(const TWaitingCopy &Copy) {
  // The full size stands as completed, since the copying had ended and only the sync or the rename
  // failed.
  RestoreFileErrorUtil::WriteFileError(Params, Copy.RestoreFilePath, Copy.FileSize, Copy.FileSize);
  Params.SaveRoot->Unlink(Copy.PartPath);
}

bool TLocalRestoreFileCopy::Update() {
  if (!Params.SaveRoot) {
    RestoreFileErrorUtil::WriteFileError(Params, RestoreFilePath, 0, 0);
    return false;
  }
  const TRootedFolder &root = *Params.SaveRoot;
  const std::string part = MyPartCopyUtil::getPartPath(SaveFilePath);
  const std::string copyPath = RestoreSavePathUtil::getCopyFilePath(Params, RestoreFilePath);
  // A continued copy has its mark already.
  const bool isMarkedFirst = Position == 0 && MarkLargeCopy(copyPath);
  TRestoreCopyFileOperator op(Params, RestoreFilePath);
  TCopyFileHandle copy;
  copy.SetPathInfo(copyPath, part);
  copy.SetDesRoot(&root);
  copy.SetPosition(Position);
  copy.SetDecryptInfo(Params.IsEncrypt, Params.CipherKey);
  copy.SetIsFinishLater(Finisher != nullptr);
  copy.SetCopyFileOperator(&op);
  // The part is not removed here, so a marked copy can go on from it in a later run.
  if (!copy.Update())
    return false;
  // True then means handed over, not in place: a later sync or rename failure is reported by the
  // finisher.
  if (Finisher) {
    Finisher->Add({RestoreFilePath, part, SaveFilePath, copy.ReadFileSize(), copy.ReadDesInode()});
    return true;
  }
  // Flushed and timed by the copy; only now does it take the old file's
  // place, in one rename.
  if (!root.RenameWritten(part, copy.ReadDesInode(), SaveFilePath, false)) {
    RestoreFileErrorUtil::WriteFileError(Params, RestoreFilePath, copy.ReadFileSize(),
                                         copy.ReadFileSize());
    root.Unlink(part);
    return false;
  }
  // The mark has no use once the file is in place. One from an earlier run is dropped by
  // TRestoreContinuesHandler instead.
  if (isMarkedFirst)
    RestoreDownContinusApi::RemoveItem(Params.Ops, Params.Key, RestoreFilePath);
  return true;
}

// Takes size and time from the stored copy, the same values that ReadSourceIsChange reads from it
// later. A copy that does not exist gets no mark.
bool TLocalRestoreFileCopy::MarkLargeCopy(const std::string &CopyFilePath) {
  TLocalFileFindHandle find;
  find.SetFilePath(CopyFilePath);
  find.Update();
  return find.getIsExist() && RestoreLargeFileMarkUtil::MarkLargeFile(
                                  Params, RestoreFilePath, find.getFileSize(), find.getFileTime());
}

bool RestoreLargeFileMarkUtil::MarkLargeFile(TRestoreParamsData &Params,
                                             const std::string &RestoreFilePath, int64_t FileSize,
                                             TDateTime FileTime) {
  // A file of exactly MarkFirstSize is marked; smaller ones get no mark in advance.
  if (FileSize < MarkFirstSize ||
      !RestoreDownInfoReadUtil::ReadIsEnable(Params.Ops.Model, Params.Key))
    return false;
  TRestoreDownContinusAddParams mark;
  static_cast<TRestoreKeyItemInfo &>(mark) = Params.Key;
  mark.FilePath = RestoreFilePath;
  mark.FileSize = FileSize;
  mark.FileTime = FileTime;
  // Added before the save and before the copy, so that after a crash midway the mark can be on
  // disk along with the part; without a mark the part would not be continued.
  RestoreDownContinusApi::AddItem(Params.Ops, mark);
  // The copy goes on when the store is slow: the mark is then saved
  // with the next save.
  if (!Params.Ops.Post.SaveXmlNow(MarkSaveWait))
    MyDayLog::WriteDayLog("restore: the resume mark of " + RestoreFilePath +
                          " was not saved before its copy");
  return true;
}

// ---- results -----------------------------------------------------------------

void TRestoreResultHandler::Update() {
  if (!ScanResultInfo || !Params)
    return;
  SourceFilePath = ScanResultInfo->SourceFilePath;
  TDebugLock::Global().Debug(getScanResultKindName(*ScanResultInfo) + ":  " +
                             SourceFilePath);
  try {
    const TScanResultInfo &result = *ScanResultInfo;
    // Removals are not carried out: the old file stays until its
    // replacement is renamed over it, and a restore never deletes
    // folders.
    if (dynamic_cast<const TScanResultAddFileInfo *>(&result))
      AddFileHandle();
    else if (dynamic_cast<const TScanResultAddFolderInfo *>(&result))
      AddFolderHandle();
  } catch (...) {
    // One result's failure does not end the others.
  }
}

void TRestoreResultHandler::AddFolderHandle() {
  const std::optional<std::string> target =
      RestoreSavePathUtil::getSaveFilePath(*Params, SourceFilePath);
  if (!target || !Params->SaveRoot || !Params->SaveRoot->MakeFolders(*target))
    RestoreFileErrorUtil::WriteFileError(*Params, SourceFilePath, 0, 0);
}

void TLocalRestoreResultHandler::AddFileHandle() {
  // This cast is unchecked; it holds because Update calls here only after its dynamic_cast
  // matched.
  const auto &add = static_cast<const TScanResultAddFileInfo &>(*ScanResultInfo);
  const std::optional<std::string> target =
      RestoreSavePathUtil::getSaveFilePathOfCopy(*Params, SourceFilePath);
  if (!target) {
    RestoreFileErrorUtil::WriteFileError(*Params, SourceFilePath, add.FileSize, 0);
    return;
  }
  TLocalRestoreFileCopy copy(*Params, SourceFilePath, *target);
  // One file alone is flushed by itself rather than with its file system.
  if (Finisher && !Params->IsFile && TRestoreCopyFinisher::getIsWaitingSize(add.FileSize))
    copy.SetFinisher(Finisher);
  copy.Update();
}

// ---- resume ------------------------------------------------------------------

void TRestoreContinuesHandler::Update() {
  if (!Params)
    return;
  auto dropMark = [&] { RestoreDownContinusApi::RemoveItem(Params->Ops, Params->Key, FilePath); };
  const std::optional<std::string> target =
      RestoreSavePathUtil::getSaveFilePathOfCopy(*Params, FilePath);
  if (!target || !Params->SaveRoot) {
    dropMark(); // the scan meets the file again and reports it
    return;
  }
  SaveFilePath = *target;
  const std::string part = MyPartCopyUtil::getPartPath(SaveFilePath);
  struct stat info {};
  // Only a regular file counts as a part; anything else under that name is neither continued nor
  // removed.
  const bool hasPart = Params->SaveRoot->Stat(part, info) && S_ISREG(info.st_mode);
  // A part is used only if the source is unchanged and the part is no longer than it. With a
  // FileSize of 1000, a part of 400 goes on at 400, one of 1000 has only its finish left, and one
  // of 1200 is removed. hasPart is tested before st_size, which means nothing without it.
  if (ReadSourceIsChange() || !hasPart || info.st_size > FileSize) {
    if (hasPart)
      Params->SaveRoot->Unlink(part);
    dropMark();
    return;
  }
  Position = info.st_size;
  // After a failed copy the mark stays, for another try in a later run.
  if (FileCopy())
    dropMark();
}

bool TLocalRestoreContinuesHandler::ReadSourceIsChange() {
  TLocalFileFindHandle find;
  find.SetFilePath(RestoreSavePathUtil::getCopyFilePath(*Params, FilePath));
  find.Update();
  // Any difference from the mark counts: going on would join the old beginning to a new rest.
  return !find.getIsExist() || find.getFileSize() != FileSize ||
         !MyDatetime::Equals(find.getFileTime(), FileTime);
}

bool TLocalRestoreContinuesHandler::FileCopy() {
  TLocalRestoreFileCopy copy(*Params, FilePath, SaveFilePath);
  copy.SetPosition(Position);
  // No finisher is set, so true comes only after the rename. With one, the caller would drop the
  // mark while the part was still waiting.
  return copy.Update();
}

// ---- one restore step --------------------------------------------------------

void TLocalFileRestoreHandler::SetParams(TRestoreParamsData &Params) {
  TFileRestoreHandler::SetParams(Params);
  // Handle and LastCompleted use Params and Finisher untested, so this must run before them.
  // Called again, it destroys the former finisher, which flushes its waiting copies.
  Finisher = std::make_unique<TRestoreCopyFinisher>(Params);
}

void TLocalFileRestoreHandler::Handle(TScanResultInfo &Result) {
  // The handler lives for one result, the finisher for the whole step, so small files of many
  // results gather in one batch.
  TLocalRestoreResultHandler handler;
  handler.SetParams(*Params);
  handler.SetFinisher(Finisher.get());
  handler.SetScanResultInfo(Result);
  handler.Update();
}

// Without this call the waiting copies would be left to the destructor, which swallows exceptions.
void TLocalFileRestoreHandler::LastCompleted() { Finisher->Flush(); }

} // namespace vm
