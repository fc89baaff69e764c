#include "backup/engine/RecycleHandle.h"

#include "foundation/DebugLock.h"
#include "foundation/MyDatetime.h"
#include "foundation/MyFilePath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vm {

namespace {
bool IsRegularFile(const std::string &Path, struct stat &Info) {
  return ::lstat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

bool PathExists(const std::string &Path) {
  struct stat info {};
  return ::lstat(Path.c_str(), &info) == 0;
}

std::string ParentOf(const std::string &Path) {
  const auto cut = Path.find_last_of('/');
  return cut == std::string::npos ? std::string() : Path.substr(0, cut);
}

void Trace(const std::string &Text, const std::string &Path) {
  TDebugLock::Global().DebugFile(Text, Path);
}
} // namespace

std::string MyPartCopyUtil::getPartPath(const std::string &DesFilePath) {
  return DesFilePath + PartSuffix;
}

bool MyPartCopyUtil::getIsPartName(const std::string &Name) {
  const std::string suffix = PartSuffix;
  return Name.size() > suffix.size() &&
         Name.compare(Name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool MyRenameUtil::RenameNoReplace(const std::string &OldPath, const std::string &NewPath) {
  if (::renameat2(AT_FDCWD, OldPath.c_str(), AT_FDCWD, NewPath.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return false;
  // The file system cannot refuse in the rename itself: a hard link fails
  // on an existing target just as well.
  if (::link(OldPath.c_str(), NewPath.c_str()) == 0) {
    ::unlink(OldPath.c_str());
    return true;
  }
  if (errno == EEXIST)
    return false;
  // No hard links either (some shares): test, then rename. Only this job
  // writes below the destination, so nothing appears in between.
  if (PathExists(NewPath))
    return false;
  return ::rename(OldPath.c_str(), NewPath.c_str()) == 0;
}

// ---------------------------------------------------------------------------

std::string TFileRecycleHandle::getEditionPath(const std::string &RecycledFilePath,
                                               int EditionNum) {
  return MyFilePath::getDeleteName(RecycledFilePath, EditionNum);
}

int TFileRecycleHandle::ReadEditionCount() const {
  int count = 0;
  struct stat info {};
  while (IsRegularFile(getEditionPath(RecycledFilePath, count + 1), info))
    ++count;
  return count;
}

bool TFileRecycleHandle::ReadIsKept(int Count) const {
  struct stat current {};
  if (!IsRegularFile(DesFilePath, current))
    return false;
  const TDateTime currentTime = TDateTime::FromUnixSeconds(current.st_mtim.tv_sec);
  for (int n = 1; n <= Count; ++n) {
    struct stat edition {};
    if (!IsRegularFile(getEditionPath(RecycledFilePath, n), edition))
      continue;
    if (edition.st_size == current.st_size &&
        MyDatetime::Equals(TDateTime::FromUnixSeconds(edition.st_mtim.tv_sec), currentTime))
      return true;
  }
  return false;
}

bool TFileRecycleHandle::Update() {
  struct stat current {};
  if (!IsRegularFile(DesFilePath, current))
    return !PathExists(DesFilePath);
  int count = ReadEditionCount();
  if (ReadIsKept(count)) {
    // That content is already kept.
    if (::unlink(DesFilePath.c_str()) != 0)
      Trace("Recycle Delete Failed", DesFilePath);
    return !PathExists(DesFilePath);
  }
  const int keep = SaveDeletedEdition;
  if (count >= keep) {
    // From the oldest down, so that an interruption leaves the kept ones
    // consecutive.
    for (int n = count; n >= std::max(keep, 1); --n) {
      Step("Recycle Delete", getEditionPath(RecycledFilePath, n));
      if (::unlink(getEditionPath(RecycledFilePath, n).c_str()) != 0)
        Trace("Recycle Delete Failed", getEditionPath(RecycledFilePath, n));
    }
    count = keep - 1;
  }
  for (int n = count; n >= 1; --n) {
    Step("Recycle Rename", getEditionPath(RecycledFilePath, n));
    if (!MyRenameUtil::RenameNoReplace(getEditionPath(RecycledFilePath, n),
                                       getEditionPath(RecycledFilePath, n + 1))) {
      // Lower editions cannot move up either; edition 1 stays taken and
      // the current copy stays in place.
      Trace("Recycle Rename Failed", getEditionPath(RecycledFilePath, n));
      break;
    }
  }
  std::error_code error;
  std::filesystem::create_directories(ParentOf(RecycledFilePath), error);
  Step("Recycle Rename", DesFilePath);
  if (!MyRenameUtil::RenameNoReplace(DesFilePath, getEditionPath(RecycledFilePath, 1))) {
    Trace("Recycle Rename Failed", DesFilePath);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

bool TFolderRecycleHandle::Update() {
  std::error_code error;
  std::filesystem::create_directories(RecycleFolderPath, error);
  DIR *folder = ::opendir(DesFolderPath.c_str());
  if (!folder)
    return !PathExists(DesFolderPath);
  std::vector<std::pair<std::string, bool>> entries; // name, is a folder
  while (const dirent *entry = ::readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..")
      continue;
    struct stat info {};
    if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    entries.emplace_back(name, S_ISDIR(info.st_mode));
  }
  ::closedir(folder);

  const std::string desBase = MyFilePath::getPath(DesFolderPath);
  const std::string recycleBase = MyFilePath::getPath(RecycleFolderPath);
  for (const auto &[name, isFolder] : entries) {
    if (isFolder) {
      TFolderRecycleHandle child;
      child.SetPathInfo(desBase + name, recycleBase + name);
      child.SetKeepEditionCount(KeepEditionCount);
      child.SetStepHook(StepHook);
      child.Update();
    } else if (MyPartCopyUtil::getIsPartName(name)) {
      // An unfinished copy is no version of anything.
      ::unlink((desBase + name).c_str());
    } else {
      TFileRecycleHandle file;
      file.SetPathInfo(desBase + name, recycleBase + name);
      file.SetSaveDeletedEdition(KeepEditionCount);
      file.SetStepHook(StepHook);
      file.Update();
    }
  }
  // Only an emptied folder goes; whatever could not be recycled stays.
  if (::rmdir(DesFolderPath.c_str()) != 0) {
    Trace("Recycle Folder Kept", DesFolderPath);
    return false;
  }
  return true;
}

} // namespace vm
