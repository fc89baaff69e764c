/*
 * Compares a source folder or a single source file with its copy at a destination. The folder
 * handlers list both sides into hashes and hand each child the parameters and whatever part of the
 * destination was listed ahead. The file handlers look up the one file on both sides, then search
 * the copy's folder for copies left under another password state. SetParams must come first, and
 * the parameters must outlive the handler and its children, which keep a pointer to them.
 */
#include "backup/engine/BackupCompare.h"

#include "backup/engine/FolderTreeText.h"
#include "backup/engine/LocalFolderFind.h"
#include "backup/engine/RecycleHandle.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "platform/RootedFolder.h"

#include <cerrno>
#include <sys/stat.h>

namespace vm {

namespace {
// A path without a slash is the name itself, while FolderOf gives an empty folder for it.
std::string FileNameOf(const std::string &Path) {
  const auto cut = Path.find_last_of('/');
  return cut == std::string::npos ? Path : Path.substr(cut + 1);
}

std::string FolderOf(const std::string &Path) {
  const auto cut = Path.find_last_of('/');
  return cut == std::string::npos ? std::string() : Path.substr(0, cut);
}

// lstat looks at the entry itself, so a dangling link counts as present. Only ENOENT means
// missing: on another error, such as denied access, the caller goes on to the listing, which can
// then fail openly.
bool IsMissing(const std::string &Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) != 0 && errno == ENOENT;
}
} // namespace

void TBackupFolderCompareHandler::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  DesItemID = Params.DesItemID;
  SourcePath = Params.SourcePath;
  IsEncrypted = Params.IsEncrypted;
  PasswordExt = Params.ExtPassword;
  // The filter lists are pointed to, not copied, which is one more reason why Params must stay
  // alive.
  IncludeFilterList = &Params.IncludeFilterList;
  ExcludeFilterList = &Params.ExcludeFilterList;
  BackupCancelReader = Params.BackupCancelReader;
  SetLastFileSystemID(Params.LastSourceFileSystemID);
}

bool TBackupFolderCompareHandler::CheckNextScan() {
  bool isNext = TFolderCompareHandler::CheckNextScan();
  // Without a cancel reader the job counts as running.
  isNext = isNext && (!BackupCancelReader || BackupCancelReader->getIsRun());
  if (isNext && Params->KeepAlive)
    Params->KeepAlive();
  const TDateTime now = TDateTime::Now();
  // Times are in days, so the factor 86400 turns the gap into seconds: 0.00002 days is 1.728 s and
  // reports, 0.00001 days is 0.864 s and does not. The report does not depend on isNext.
  if ((now.getValue() - ScanTime.getValue()) * 86400.0 >= 1.0) {
    Params->Reporter->SetScaningCount(DesItemID, SourcePath, FileCount);
    ScanTime = now;
  }
  return isNext;
}

bool TBackupFolderCompareHandler::FindSourceFileInfo() {
  Params->Reporter->Trace("Compare", SourceFolderPath);
  TBackupFolderFindHandle find;
  find.SetFolderPath(SourceFolderPath);
  find.SetScanFile(&SourceFileHash);
  find.SetScanFolder(&SourceFolderHash);
  find.SetErrorList(ErrorList);
  find.SetFilterInfo(IncludeFilterList, ExcludeFilterList);
  find.SetSkipFolderPath(Params->SkipFolderPath);
  find.SetKeepAlive(Params->KeepAlive);
  // A destination that is listed as text cannot carry every name, so the source search has to know
  // of it.
  find.SetIsTreeTextNames(getIsDesListedAsText());
  find.SetSleepCount(SleepCount);
  const bool ok = find.Update();
  // The count is given to the search and read back, so that it runs on from one listing to the
  // next instead of starting over.
  SleepCount = find.ReadSleepCount();
  // Only a complete listing is counted, so a folder that failed adds nothing to the statistics.
  if (ok) {
    TAnalyzeReadHandle analyze(SourceFileHash);
    analyze.SetAnalyzer(Params->BackupAnalyzer);
    analyze.Update();
  }
  return ok;
}

// With the extension ".e_abc", the copy of "a.txt" is looked for as "a.txt.e_abc".
std::string TBackupFolderCompareHandler::getDesFileName(const std::string &Name) {
  return IsEncrypted ? Name + PasswordExt : Name;
}

std::unique_ptr<TFolderCompareHandler>
TBackupFolderCompareHandler::CreaterChildCompareHandler(const std::string &FolderName) {
  auto child = CreateSameHandler();
  child->SetParams(*Params);
  auto des = DesFolderHash.find(FolderName);
  // A folder not found at the destination leaves the child's lists empty and its IsDesReaded
  // untouched.
  if (des != DesFolderHash.end()) {
    TScanFolderInfo &folder = *des->second;
    child->SetIsDesReaded(folder.IsReaded);
    if (folder.IsReaded) {
      // The deep listing read this subtree already.
      child->DesFileHash = std::move(*folder.ScanFileHash);
      child->DesFolderHash = std::move(*folder.ScanFolderHash);
      // The child now owns the subtree and the parent keeps fresh empty hashes. Ask for each child
      // only once: a second one would be told that its destination was read and would find it
      // empty.
      folder.ScanFileHash = std::make_unique<TScanFileHash>();
      folder.ScanFolderHash = std::make_unique<TScanFolderHash>();
    }
  }
  return child;
}

bool TLocalBackupFolderCompareHandler::FindDesFileInfo() {
  if (IsDesReaded)
    return true;
  // The copy's folder is derived from the destination and the full source path.
  const std::string desFolder = MyFilePath::getLocalBackupPath(DesItemID, SourceFolderPath);
  if (IsMissing(desFolder))
    return true; // nothing copied yet
  TLocalCopyFolderFindHandle find;
  // Unfinished part copies are listed too; getIsUnfinishedName tells them from finished files.
  find.SetIsListUnfinished(true);
  find.SetIsFollowLinks(false);
  find.SetFolderPath(desFolder);
  find.SetScanFile(&DesFileHash);
  find.SetScanFolder(&DesFolderHash);
  // Lists several levels at once. Subfolders read this way are passed on by
  // CreaterChildCompareHandler, whose children then return at the IsDesReaded test.
  find.SetDeepInfo(0, TLocalFolderFindHandle::DeepListMax);
  find.SetSleepCount(SleepCount);
  const bool ok = find.Update();
  SleepCount = find.ReadSleepCount();
  return ok;
}

TFileSystemIdentity TBackupFolderCompareHandler::ReadSourceFileSystem() {
  return MyFileSystemID::Of(SourceFolderPath);
}

bool TLocalBackupFolderCompareHandler::getIsUnfinishedName(const std::string &Name) {
  return MyPartCopyUtil::getIsPartName(Name);
}

// Children are of the same class, so the whole subtree is looked up in the local way.
std::unique_ptr<TBackupFolderCompareHandler> TLocalBackupFolderCompareHandler::CreateSameHandler() {
  return std::make_unique<TLocalBackupFolderCompareHandler>();
}

// ---------------------------------------------------------------------------

void TBackupFileCompareHandler::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  IsEncrypted = Params.IsEncrypted;
  PasswordExt = Params.ExtPassword;
}

bool TBackupFileCompareHandler::FindSourceFileInfo() {
  const std::string name = FileNameOf(SourceFilePath);
  const char *refusal = nullptr;
  // A source file with such a name could not be told from an unfinished copy at the destination.
  if (MyPartCopyUtil::getIsPartName(name))
    refusal = ScanErrorText::NameReserved;
  else if (getIsDesListedAsText() && !FolderTreeText::getIsCarriedName(name))
    refusal = ScanErrorText::NameNotSent;
  if (refusal) {
    if (ErrorList)
      ErrorList->push_back({SourceFilePath, refusal});
    // To the caller a refused name looks like a missing file; only the entry in ErrorList tells
    // the difference.
    return false;
  }
  TLocalFileFindHandle find;
  find.SetFilePath(SourceFilePath);
  find.Update();
  SourceFileSize = find.getFileSize();
  SourceFileTime = find.getFileTime();
  if (!find.getIsExist())
    return false;
  // A file item's statistics are its one file.
  if (Params->BackupAnalyzer)
    Params->BackupAnalyzer->AddSpace(TBackupAnalyzer::getTypeName(FileNameOf(SourceFilePath)),
                                     SourceFileSize);
  return true;
}

void TBackupFileCompareHandler::Update() {
  // Set before the rest because both destination lookups read it. FindParentFileInfo must likewise
  // fill ParentFileHash before FindOldCopies goes through it.
  DesFilePath = IsEncrypted ? SourceFilePath + PasswordExt : SourceFilePath;
  TFileCompareHandler::Update();
  FindParentFileInfo();
  FindOldCopies();
}

void TBackupFileCompareHandler::FindOldCopies() {
  if (!ScanResultList)
    return;
  const std::string name0 = FileNameOf(SourceFilePath);
  const std::string folder0 = FolderOf(SourceFilePath);
  const std::string current = IsEncrypted ? name0 + PasswordExt : name0;
  // If "a.txt" is now copied with the extension ".e_abc", then "a.txt" and "a.txt.e_xyz" are
  // marked for removal and "a.txt.e_abc" stays. Without a password "a.txt" stays and both others
  // go. "a.txt.e_abcd" is one character too long and is left alone.
  for (const auto &[name, file] : *ParentFileHash) {
    // A copy made with a password is the name, ".e_" and three characters;
    // a longer name that begins so is another file.
    const bool isCopy =
        name == name0 || (name.size() == name0.size() + MyEncrypt::PasswordExtSize &&
                          name.rfind(name0 + std::string(MyEncrypt::PasswordExtStart), 0) == 0);
    if (!isCopy || name == current)
      continue;
    // The result names the old copy by its source-side folder, not by its place at the
    // destination.
    ScanResultList->push_back(
        std::make_unique<TScanResultRemoveFileInfo>(MyFilePath::getPath(folder0) + name));
  }
}

void TLocalBackupFileCompareHandler::SetParams(const TBackupParamsData &Params) {
  TBackupFileCompareHandler::SetParams(Params);
  DesItemID = Params.DesItemID;
}

bool TLocalBackupFileCompareHandler::FindDesFileInfo() {
  TLocalFileFindHandle find;
  // A link in the copy's place is judged as itself and not as the file it points to.
  find.SetIsFollowLink(false);
  find.SetFilePath(MyFilePath::getLocalBackupPath(DesItemID, DesFilePath));
  find.Update();
  DesFileSize = find.getFileSize();
  DesFileTime = find.getFileTime();
  return find.getIsExist();
}

void TLocalBackupFileCompareHandler::FindParentFileInfo() {
  const std::string folder = FolderOf(MyFilePath::getLocalBackupPath(DesItemID, DesFilePath));
  TLocalCopyFolderFindHandle find;
  find.SetIsFollowLinks(false);
  find.SetFolderPath(folder);
  find.SetScanFile(ParentFileHash.get());
  // The search is given a place for folders, but only files can be old copies, so this list is
  // dropped.
  TScanFolderHash folders;
  find.SetScanFolder(&folders);
  find.Update();
}

} // namespace vm
