/*
 * Lists local folders into scan records through readdir and fstatat, filling file and folder
 * hashes that the caller owns. Update lists one level with ListOneLevel, then descends through
 * child handles from CreaterChildFindHandle while the entry budget and the depth limit allow. The
 * entry count and the pause count are handed down to each child and read back, so a whole walk
 * shares one of each. Subclasses steer it by overriding getIsSkipFile, getIsSkipFolder and
 * CheckSleep, and must pass their own settings on to the children they create. The last two
 * handles look up one file, and one file with its kept editions.
 */
#include "backup/engine/LocalFolderFind.h"

#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/FolderTreeText.h"
#include "backup/engine/RecycleHandle.h"
#include "foundation/MyFilePath.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vm {

namespace {
// Whole seconds only: the nanoseconds of the modification time are dropped.
TDateTime FileTimeOf(const struct stat &info) {
  return TDateTime::FromUnixSeconds(static_cast<int64_t>(info.st_mtim.tv_sec));
}

// "/a/b.txt" gives "b.txt"; a path without a slash is returned whole, and one that ends in a slash
// gives an empty name.
std::string FileNameOf(const std::string &Path) {
  const auto cut = Path.find_last_of('/');
  return cut == std::string::npos ? Path : Path.substr(cut + 1);
}
} // namespace

void TFolderFindHandle::AddLinkNotFollowed(const std::string &Path) {
  if (!ErrorList)
    return;
  // The error_code form does not throw on a filesystem error, so a link that cannot be read is
  // still reported, with an empty target.
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink(Path, error);
  ErrorList->push_back(TScanErrorInfo::LinkNotFollowed(Path, ScanErrorText::LinkNotFollowed,
                                                       error ? "" : target.string()));
}

// Called once per directory entry: calls 1 to 99 only count, the 100th pauses and starts again
// from 0.
void TLocalFolderFindHandle::CheckSleep() {
  if (++SleepCount >= 100) {
    MyPauseUtil::Pause();
    SleepCount = 0;
  }
}

// Virtual so that a descent keeps the lister's own kind. Overrides copy only what their class
// adds; Update sets the paths, hashes, counts and link rule on the child.
std::unique_ptr<TLocalFolderFindHandle> TLocalFolderFindHandle::CreaterChildFindHandle() {
  return std::make_unique<TLocalFolderFindHandle>();
}

DIR *TLocalFolderFindHandle::OpenFolder(const std::string &Path) {
  return ::opendir(Path.c_str());
}

// Lists FolderPath without descending. Records made before a read error stay in the hashes
// although the answer is false, so a caller must not take them for the full listing.
bool TLocalFolderFindHandle::ListOneLevel() {
  DIR *folder = OpenFolder(FolderPath);
  if (!folder)
    return false;
  // Belongs to the directory stream and goes with closedir. Statting relative to it avoids
  // resolving the whole path again for each entry.
  const int folderFd = ::dirfd(folder);
  const std::string base = MyFilePath::getPath(FolderPath);
  bool ok = true;
  while (true) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // has to be cleared before each call.
    errno = 0;
    const dirent *entry = ::readdir(folder);
    if (!entry) {
      ok = errno == 0;
      break;
    }
    CheckSleep();
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    const std::string fullPath = base + name;
    if (!MyFilePath::getIsCarriedPath(fullPath)) {
      AddError(fullPath, ScanErrorText::NameNotCarried);
      continue;
    }
    // The type readdir gives spares a stat for plain folders; DT_UNKNOWN, which some file systems
    // answer, is settled by the stat below.
    if (entry->d_type == DT_DIR) {
      if (!getIsSkipFolder(fullPath))
        (*ScanFolderHash)[name] = std::make_unique<TScanFolderInfo>(name);
      continue;
    }
    struct stat info {};
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      // Looks at the entry itself first, since a followed stat could not tell a link to a folder
      // from a real folder.
      if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        continue; // gone since it was listed
      if (S_ISDIR(info.st_mode)) {
        if (!getIsSkipFolder(fullPath))
          (*ScanFolderHash)[name] = std::make_unique<TScanFolderInfo>(name);
        continue;
      }
      if (S_ISLNK(info.st_mode)) {
        if (!IsFollowLinks)
          continue;
        // Folder links are not entered.
        if (::fstatat(folderFd, entry->d_name, &info, 0) != 0 || S_ISDIR(info.st_mode)) {
          AddLinkNotFollowed(fullPath);
          continue;
        }
      }
    } else if (::fstatat(folderFd, entry->d_name, &info, 0) != 0) {
      continue;
    }
    // For a followed link, info now holds the target's status, so this test, the filter and the
    // recorded size and time all go by the target.
    if (!S_ISREG(info.st_mode)) {
      AddError(fullPath, ScanErrorText::SpecialFile);
      continue;
    }
    if (getIsSkipFile(fullPath, info))
      continue;
    auto file = std::make_unique<TScanFileInfo>(name);
    file->SetFileInfo(FileTimeOf(info), static_cast<int64_t>(info.st_size));
    (*ScanFileHash)[name] = std::move(file);
  }
  ::closedir(folder);
  return ok;
}

// Needs both hashes set; the error list may be absent. The answer speaks for this folder only: a
// subfolder that fails shows in its IsReaded.
bool TLocalFolderFindHandle::Update() {
  if (!ScanFileHash || !ScanFolderHash)
    return false;
  if (!ListOneLevel())
    return false;
  // This level is counted in full even when it goes past the budget, which limits only the
  // descent. DeepMax starts at 0, so without SetDeepInfo a single level is listed.
  DeepCount += static_cast<int>(ScanFileHash->size() + ScanFolderHash->size());
  if (Depth >= MaxFolderDepth)
    return true;
  for (auto &[name, folder] : *ScanFolderHash) {
    // Tested between subfolders, so one may overshoot: with DeepMax 5000 and 4900 counted, a child
    // adding 300 ends at 5200 and the next is not entered. The IsReaded of those left over is not
    // touched.
    if (DeepCount >= DeepMax)
      break;
    auto child = CreaterChildFindHandle();
    child->SetFolderPath(MyFilePath::getPath(FolderPath) + name);
    // The child writes straight into the hashes held by this folder's record, which is how the
    // tree gets nested.
    child->SetScanFile(folder->ScanFileHash.get());
    child->SetScanFolder(folder->ScanFolderHash.get());
    child->SetErrorList(ErrorList);
    child->SetDeepInfo(DeepCount, DeepMax);
    child->SetSleepCount(SleepCount);
    child->SetIsFollowLinks(IsFollowLinks);
    child->Depth = Depth + 1;
    // A subfolder that cannot be listed stays unread; its comparer lists
    // it again and reports it.
    folder->IsReaded = child->Update();
    // Taken back even after a failed child, so the next sibling goes on from the shared counts.
    DeepCount = child->DeepCount;
    SleepCount = child->SleepCount;
  }
  return true;
}

// Tests from the cheapest on: unfinished copies go first, then copies without this password's
// suffix, and last, when editions are asked for, each edition but the wanted one.
bool TLocalFolderFilterFindHandle::getIsSkipFile(const std::string &Path, const struct stat &) {
  const std::string name = FileNameOf(Path);
  if (MyPartCopyUtil::getIsPartName(name))
    return true;
  // The edition is taken off before the password test, which looks at the end of the name and
  // would otherwise meet the edition there.
  const std::string withoutEdition =
      IsEdition || IsDeleted ? MyFilePath::getUndeleteName(name) : name;
  if (IsEncrypted && MyFilePath::getDecryptName(withoutEdition, PasswordExt) == withoutEdition)
    return true; // not a copy made with this password
  if (!IsEdition)
    return false;
  const int edition = MyFilePath::getDeletedEdition(name);
  const std::string plainPath =
      MyFilePath::getOrinalName(IsEncrypted, true, Path, PasswordExt);
  if (FileEditionHash) {
    // If the hash asks for edition 3 of a path, editions 1 and 2 are skipped. A path the hash does
    // not hold falls through to edition 1.
    auto wanted = FileEditionHash->find(plainPath);
    if (wanted != FileEditionHash->end())
      return edition != wanted->second.EditionNum;
  }
  return edition != 1;
}

std::unique_ptr<TLocalFolderFindHandle> TLocalFolderFilterFindHandle::CreaterChildFindHandle() {
  auto child = std::make_unique<TLocalFolderFilterFindHandle>();
  child->SetEncryptedInfo(IsEncrypted, PasswordExt);
  child->SetEditionInfo(IsEdition, FileEditionHash);
  child->SetIsDeleted(IsDeleted);
  return child;
}

bool TLocalCopyFolderFindHandle::getIsSkipFile(const std::string &Path, const struct stat &) {
  return !IsListUnfinished && MyPartCopyUtil::getIsPartName(FileNameOf(Path));
}

std::unique_ptr<TLocalFolderFindHandle> TLocalCopyFolderFindHandle::CreaterChildFindHandle() {
  auto child = std::make_unique<TLocalCopyFolderFindHandle>();
  child->SetIsListUnfinished(IsListUnfinished);
  return child;
}

// The base class pauses at every 100th entry, but KeepAlive is called at each one and so has to be
// cheap.
void TBackupFolderFindHandle::CheckSleep() {
  TLocalFolderFindHandle::CheckSleep();
  if (KeepAlive)
    KeepAlive();
}

// The reserved name is tested before the filters, so it is reported even for a file they would
// leave out. The name refusal comes last and reports only files the filters keep.
bool TBackupFolderFindHandle::getIsSkipFile(const std::string &Path, const struct stat &Info) {
  const std::string name = FileNameOf(Path);
  if (MyPartCopyUtil::getIsPartName(name)) {
    AddError(Path, ScanErrorText::NameReserved);
    return true;
  }
  // Stands in for a filter list that was not set.
  static const TFileFilterList empty;
  const TFilterFileEntry entry = TFilterFileEntry::Of(name, static_cast<int64_t>(Info.st_size));
  if (!FileFilterUtil::IsFileInclude(Path, entry, IncludeFilterList ? *IncludeFilterList : empty) ||
      FileFilterUtil::IsFileExclude(Path, entry, ExcludeFilterList ? *ExcludeFilterList : empty))
    return true;
  return getIsNameRefused(Path);
}

bool TBackupFolderFindHandle::getIsSkipFolder(const std::string &Path) {
  // An exact text match: listed paths end in the folder's name, so a SkipFolderPath with a
  // trailing slash would match nothing.
  if (!SkipFolderPath.empty() && Path == SkipFolderPath)
    return true;
  static const TFileFilterList empty;
  if (!FileFilterUtil::IsFolderInclude(Path, IncludeFilterList ? *IncludeFilterList : empty) ||
      FileFilterUtil::IsFolderExclude(Path, ExcludeFilterList ? *ExcludeFilterList : empty))
    return true;
  return getIsNameRefused(Path);
}

bool TBackupFolderFindHandle::getIsNameRefused(const std::string &Path) {
  if (!IsTreeTextNames || FolderTreeText::getIsCarriedName(FileNameOf(Path)))
    return false;
  AddError(Path, ScanErrorText::NameNotSent);
  return true;
}

// Anything but a regular file counts as missing. Size and time are then left as they were, so ask
// getIsExist first.
void TLocalFileFindHandle::Update() {
  struct stat info {};
  const int looked =
      IsFollowLink ? ::stat(FilePath.c_str(), &info) : ::lstat(FilePath.c_str(), &info);
  IsExist = looked == 0 && S_ISREG(info.st_mode);
  if (IsExist) {
    FileSize = static_cast<int64_t>(info.st_size);
    FileTime = FileTimeOf(info);
  }
}

// Scans the file's folder for names that getIsEquals matches to the file name, and keys each by
// its stored name. Finding none is still true, with the hash unchanged.
bool TLocalFileDeletedListFindHandle::Update() {
  if (!ScanFileHash)
    return false;
  const auto cut = FilePath.find_last_of('/');
  const std::string folderPath = cut == std::string::npos ? "." : FilePath.substr(0, cut + 1);
  const std::string fileName = FileNameOf(FilePath);
  DIR *folder = ::opendir(folderPath.c_str());
  if (!folder)
    return false;
  while (const dirent *entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (!MyFilePath::getIsEquals(fileName, name))
      continue;
    struct stat info {};
    if (::fstatat(::dirfd(folder), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
      continue;
    auto file = std::make_unique<TScanFileInfo>(name);
    file->SetFileInfo(FileTimeOf(info), static_cast<int64_t>(info.st_size));
    (*ScanFileHash)[name] = std::move(file);
  }
  ::closedir(folder);
  return true;
}

} // namespace vm
