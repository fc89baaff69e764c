/*
 * Compares a source listing with its destination listing and turns the differences into add and
 * remove results, leaving the listing itself to subclasses. The folder comparer fills four hashes,
 * takes matched names out of the destination hashes, and treats what remains there as vanished. It
 * then descends through one child comparer per source folder, handing the running totals down and
 * back up. Result order matters: removals of a name come before its add, and a folder's own
 * results come before those of its children.
 */
#include "backup/engine/ScanInfo.h"

#include "backup/engine/CopyFileHandle.h"
#include "foundation/MyFilePath.h"

#include <sys/stat.h>

namespace vm {

// The result subclasses all derive directly from the base, so the order of these tests does not
// matter. A new kind without a test here is reported under the base name.
std::string getScanResultKindName(const TScanResultInfo &Result) {
  if (dynamic_cast<const TScanResultAddFileInfo *>(&Result))
    return "TScanResultAddFileInfo";
  if (dynamic_cast<const TScanResultAddFolderInfo *>(&Result))
    return "TScanResultAddFolderInfo";
  if (dynamic_cast<const TScanResultAddZipInfo *>(&Result))
    return "TScanResultAddZipInfo";
  if (dynamic_cast<const TScanResultGetZipInfo *>(&Result))
    return "TScanResultGetZipInfo";
  if (dynamic_cast<const TScanResultRemoveFileInfo *>(&Result))
    return "TScanResultRemoveFileInfo";
  if (dynamic_cast<const TScanResultRemoveFolderInfo *>(&Result))
    return "TScanResultRemoveFolderInfo";
  return "TScanResultInfo";
}

TFolderCompareHandler::TFolderCompareHandler() : ScanTime(TDateTime::Now()) {}

std::string TFolderCompareHandler::getChildPath(const std::string &Name) const {
  return MyFilePath::getPath(SourceFolderPath) + Name;
}

// Without an error list the message is dropped. Unlike results, errors are still recorded after a
// stop.
void TFolderCompareHandler::AddError(const std::string &Path, const std::string &Text) {
  if (ErrorList)
    ErrorList->push_back({Path, Text});
}

void TFolderCompareHandler::Append(std::unique_ptr<TScanResultInfo> Result) {
  if (ScanResultList && !IsStopped)
    ScanResultList->push_back(std::move(Result));
}

// Pauses on every hundredth call. The count is carried through child comparers, so a tree of many
// small folders pauses as often as one large folder.
bool TFolderCompareHandler::CheckNextScan() {
  if (++SleepCount > 99) {
    MyPauseUtil::Pause();
    SleepCount = 0;
  }
  return true;
}

// Taking the name out of the hash also makes a source file with that destination name look
// missing, so it is added afresh rather than compared with the partial copy.
void TFolderCompareHandler::RemoveUnfinished() {
  for (auto it = DesFileHash.begin(); it != DesFileHash.end();) {
    if (getIsUnfinishedName(it->first)) {
      Append(std::make_unique<TScanResultRemoveFileInfo>(getChildPath(it->first)));
      it = DesFileHash.erase(it);
    } else {
      ++it;
    }
  }
}

// Erasing the folder from the hash keeps the closing loop of Update from removing it a second
// time.
void TFolderCompareHandler::RemoveReplacedFolder(const std::string &DesName) {
  // A copy folder of the file's name, which no source folder keeps, goes
  // before the file: the destination puts no file in a folder's place.
  if (!CanRemove() || SourceFolderHash.count(DesName) > 0)
    return;
  auto folder = DesFolderHash.find(DesName);
  if (folder == DesFolderHash.end())
    return;
  Append(std::make_unique<TScanResultRemoveFolderInfo>(getChildPath(DesName)));
  DesFolderHash.erase(folder);
}

// The file system is tested first, so a changed one that also lists empty is reported as moved.
// Two empty sides pass, since there is nothing to lose.
bool TFolderCompareHandler::CheckRemoveAllowed() {
  if (!getIsOnLastFileSystem()) {
    AddError(SourceFolderPath, ScanErrorText::SourceMoved);
    return false;
  }
  const bool sourceEmpty = SourceFileHash.empty() && SourceFolderHash.empty();
  const bool desEmpty = DesFileHash.empty() && DesFolderHash.empty();
  if (sourceEmpty && !desEmpty) {
    AddError(SourceFolderPath, ScanErrorText::SourceEmpty);
    return false;
  }
  return true;
}

bool TFolderCompareHandler::getIsOnLastFileSystem() {
  if (LastFileSystemID.empty())
    return true;
  switch (MatchFileSystem(LastFileSystemID, ReadSourceFileSystem())) {
  case TFileSystemMatch::Same:
  case TFileSystemMatch::SameKeptOlderForm:
    return true;
  case TFileSystemMatch::Undecided:
    return getHoldsMostOfItsCopy();
  case TFileSystemMatch::Different:
    break;
  }
  return false;
}

// Exactly half is not enough: with 10 copied names, 5 held gives 10 > 10 and fails, while 6 gives
// 12 > 10 and passes. An empty copy passes because no removal can harm it.
bool TFolderCompareHandler::getHoldsMostOfItsCopy() {
  const size_t copied = DesFileHash.size() + DesFolderHash.size();
  size_t held = 0;
  for (const auto &[name, file] : SourceFileHash) {
    const std::string key = getDesFileName(name);
    held += !key.empty() && DesFileHash.count(key) > 0;
  }
  for (const auto &[name, folder] : SourceFolderHash)
    held += DesFolderHash.count(name) > 0;
  return 2 * held > copied || copied == 0;
}

// Runs in a fixed order: list both sides, guard removals at the root, compare files, remove
// vanished files, descend into folders, remove vanished folders. A stop returns at once, which
// also skips the removals still ahead.
void TFolderCompareHandler::Update() {
  if (IsStopped)
    return;
  if (!FindSourceFileInfo()) {
    // Nothing is known of this subtree: every copy below it stays.
    AddError(SourceFolderPath, ScanErrorText::SourceListFailed);
    return;
  }
  if (IsDesEmpty) {
    DesEmptyHandle();
  } else {
    if (!FindDesFileInfo()) {
      AddError(SourceFolderPath, ScanErrorText::DesListFailed);
      return;
    }
    RemoveUnfinished();
    // Judged after the unfinished names are gone, so a destination that held nothing else counts
    // as empty, and the children are told so.
    IsDesEmpty = DesFileHash.empty() && DesFolderHash.empty();
  }
  // Only the root runs this guard; children inherit its verdict through IsRemoveBlocked. It must
  // run before the loops below, which erase matched names from the hashes it counts.
  if (Depth == 0 && IsSupportDeleted && !IsRemoveBlocked && !CheckRemoveAllowed())
    IsRemoveBlocked = true;

  for (const auto &[name, file] : SourceFileHash) {
    if (!CheckNextScan()) {
      IsStopped = true;
      return;
    }
    ++FileCount;
    FileSize += file->FileSize;
    const std::string key = getDesFileName(name);
    // An empty destination name leaves the file out of the comparison, though it is already in
    // FileCount and FileSize.
    if (key.empty())
      continue;
    auto des = DesFileHash.find(key);
    if (des == DesFileHash.end()) {
      RemoveReplacedFolder(key);
      Append(std::make_unique<TScanResultAddFileInfo>(getChildPath(name), file->FileSize,
                                                      file->FileTime));
      continue;
    }
    if (file->getEquals(*des->second)) {
      CompletedSize += file->FileSize;
    } else {
      // The old copy goes first, so that a kept edition can be made of it.
      Append(std::make_unique<TScanResultRemoveFileInfo>(getChildPath(key)));
      Append(std::make_unique<TScanResultAddFileInfo>(getChildPath(name), file->FileSize,
                                                      file->FileTime));
    }
    // A matched name leaves the hash whether or not it was equal, so the loop below sees only
    // copies without a source file.
    DesFileHash.erase(des);
  }

  if (CanRemove())
    for (const auto &[name, file] : DesFileHash)
      Append(std::make_unique<TScanResultRemoveFileInfo>(getChildPath(name)));

  for (const auto &[name, folder] : SourceFolderHash) {
    if (IsStopped)
      return;
    const bool desHas = DesFolderHash.count(name) > 0;
    if (!desHas)
      Append(std::make_unique<TScanResultAddFolderInfo>(getChildPath(name)));
    // Depth 512 is still compared; a folder that would be at 513 is reported instead. Erasing its
    // name keeps the existing copy from being taken for a vanished folder.
    if (Depth + 1 > MaxFolderDepth) {
      AddError(getChildPath(name), ScanErrorText::TooDeep);
      DesFolderHash.erase(name);
      continue;
    }
    auto child = CreaterChildCompareHandler(name);
    child->SetSourceFolderPath(getChildPath(name));
    child->SetResultList(ScanResultList);
    child->SetErrorList(ErrorList);
    child->SetIsSupportDeleted(IsSupportDeleted);
    // A folder missing at the destination is known to be empty there.
    child->SetIsDesEmpty(IsDesEmpty || !desHas);
    child->SetIsRemoveBlocked(IsRemoveBlocked);
    child->Depth = Depth + 1;
    // The totals go down as starting values and come back as the new totals, so they are assigned
    // afterwards, not added.
    child->FileCount = FileCount;
    child->FileSize = FileSize;
    child->CompletedSize = CompletedSize;
    child->SleepCount = SleepCount;
    child->ScanTime = ScanTime;
    child->Update();
    FileCount = child->FileCount;
    FileSize = child->FileSize;
    CompletedSize = child->CompletedSize;
    SleepCount = child->SleepCount;
    ScanTime = child->ScanTime;
    if (child->IsStopped) {
      IsStopped = true;
      return;
    }
    // The source still has this folder, so its copy must not reach the removal loop below.
    DesFolderHash.erase(name);
  }

  if (CanRemove())
    for (const auto &[name, folder] : DesFolderHash)
      Append(std::make_unique<TScanResultRemoveFolderInfo>(getChildPath(name)));
}

// A source that cannot be found yields no result at all, so an existing copy stays. Equal size and
// time count the whole file as completed; otherwise a found copy is removed before the add, and a
// missing one gives the add alone.
void TFileCompareHandler::Update() {
  CompletedSize = 0;
  if (!FindSourceFileInfo())
    return;
  if (FindDesFileInfo()) {
    if (SourceFileSize == DesFileSize && MyDatetime::Equals(SourceFileTime, DesFileTime)) {
      CompletedSize = SourceFileSize;
      return;
    }
    if (ScanResultList)
      ScanResultList->push_back(std::make_unique<TScanResultRemoveFileInfo>(getRemoveFilePath()));
  }
  if (ScanResultList)
    ScanResultList->push_back(
        std::make_unique<TScanResultAddFileInfo>(getAddFilePath(), SourceFileSize, SourceFileTime));
}

} // namespace vm
