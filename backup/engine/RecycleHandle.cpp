/*
 * Moves a replaced or deleted copy into a numbered row of kept editions, for one file or for a
 * whole folder tree. The file handle counts the editions, drops the current copy when one of them
 * already matches it, and otherwise makes room, shifts the rest up by one and renames the copy to
 * edition 1. The folder handle lists its entries first, then passes each file to a file handle and
 * each subfolder to a child of its own kind, and last removes the emptied folder. Root and paths
 * must be set before Update.
 */
#include "backup/engine/RecycleHandle.h"

#include "foundation/DebugLock.h"
#include "foundation/MyDatetime.h"
#include "foundation/MyFilePath.h"
#include "platform/RootedFolder.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vm {

namespace {
void Trace(const std::string &Text, const std::string &Path) {
  TDebugLock::Global().DebugFile(Text, Path);
}

// The first 40 hex digits of the name's SHA-256.
std::string HashName(const std::string &name) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, name.size(), reinterpret_cast<const uint8_t *>(name.data()));
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof digest, digest);
  std::string text;
  char hex[3];
  for (size_t i = 0; i < 20; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    text += hex;
  }
  return text;
}
} // namespace

// The limit applies to the last path component alone, counted in bytes. The suffix takes 8, so a
// name of 247 bytes still gets it appended, while one of 248 is replaced by 40 hex digits plus the
// suffix, 48 bytes in the same folder.
std::string MyPartCopyUtil::getPartPath(const std::string &DesFilePath) {
  const auto cut = DesFilePath.find_last_of('/');
  const size_t nameLength = cut == std::string::npos ? DesFilePath.size() : DesFilePath.size() - cut - 1;
  if (nameLength + std::char_traits<char>::length(PartSuffix) <= MaxNameLength)
    return DesFilePath + PartSuffix;
  const std::string folder = cut == std::string::npos ? std::string() : DesFilePath.substr(0, cut + 1);
  return folder + HashName(DesFilePath.substr(cut + 1)) + PartSuffix;
}

bool MyPartCopyUtil::getIsPartName(const std::string &Name) {
  const std::string suffix = PartSuffix;
  // The strict comparison means that a name consisting of the suffix alone does not count as an
  // unfinished copy.
  return Name.size() > suffix.size() &&
         Name.compare(Name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// ---------------------------------------------------------------------------

std::string TFileRecycleHandle::getEditionPath(const std::string &RecycledFilePath,
                                               int EditionNum) {
  return MyFilePath::getDeleteName(RecycledFilePath, EditionNum);
}

bool TFileRecycleHandle::IsRegularFile(const std::string &Path, struct stat &Info) const {
  return Root->Stat(Path, Info) && S_ISREG(Info.st_mode);
}

// Counts up from 1 until a number has no regular file. With editions 1, 2 and 4 it answers 2, so
// edition 4 is neither compared nor moved.
int TFileRecycleHandle::ReadEditionCount() const {
  int count = 0;
  struct stat info {};
  while (IsRegularFile(getEditionPath(RecycledFilePath, count + 1), info))
    ++count;
  return count;
}

// Equal size and equal modification time, taken in whole seconds, stand for equal content; the
// bytes are not read.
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
  if (!Root)
    return false;
  struct stat current {};
  // Without a regular file at the path, success depends on nothing being there: a missing copy
  // gives true, a folder in its place gives false.
  if (!IsRegularFile(DesFilePath, current))
    return !Root->Exists(DesFilePath);
  int count = ReadEditionCount();
  if (ReadIsKept(count)) {
    // That content is already kept.
    if (!Root->Unlink(DesFilePath))
      Trace("Recycle Delete Failed", DesFilePath);
    // The answer comes from the path itself, not from the result of the unlink, so a copy that
    // vanished in the meantime counts as gone.
    return !Root->Exists(DesFilePath);
  }
  // One place must be free for the current copy. With keep 3 and 5 editions, numbers 5, 4 and 3
  // are deleted and count becomes 2; then 2 moves to 3 and 1 to 2. With keep 0 every counted
  // edition is deleted, the shift loop does not run, and the copy still becomes edition 1.
  const int keep = SaveDeletedEdition;
  if (count >= keep) {
    // From the oldest down, so that an interruption leaves the kept ones
    // consecutive.
    for (int n = count; n >= std::max(keep, 1); --n) {
      Step("Recycle Delete", getEditionPath(RecycledFilePath, n));
      if (!Root->Unlink(getEditionPath(RecycledFilePath, n)))
        Trace("Recycle Delete Failed", getEditionPath(RecycledFilePath, n));
    }
    count = keep - 1;
  }
  // Runs from the highest number down, so each target has just been vacated; going upwards, the
  // first rename would meet the next edition and be refused.
  for (int n = count; n >= 1; --n) {
    Step("Recycle Rename", getEditionPath(RecycledFilePath, n));
    if (!Root->Rename(getEditionPath(RecycledFilePath, n), getEditionPath(RecycledFilePath, n + 1),
                      true)) {
      // Lower editions cannot move up either; edition 1 stays taken and
      // the current copy stays in place.
      Trace("Recycle Rename Failed", getEditionPath(RecycledFilePath, n));
      break;
    }
  }
  Step("Recycle Rename", DesFilePath);
  if (!Root->Rename(DesFilePath, getEditionPath(RecycledFilePath, 1), true)) {
    Trace("Recycle Rename Failed", DesFilePath);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------

bool TFolderRecycleHandle::Update() {
  if (!Root)
    return false;
  TUniqueFd folderFd = Root->OpenFolder(DesFolderPath, false);
  if (!folderFd.IsValid())
    return !Root->Exists(DesFolderPath);
  // The names are collected before anything is changed, because renaming or deleting entries
  // during readdir leaves it open which ones are still reported.
  std::vector<std::pair<std::string, bool>> entries; // name, is a folder
  // closedir closes the descriptor it was given, so the stream gets a duplicate and folderFd keeps
  // its own.
  if (DIR *folder = ::fdopendir(::fcntl(folderFd.Get(), F_DUPFD_CLOEXEC, 0))) {
    while (const dirent *entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      struct stat info {};
      // Links are not followed, so a link to a folder is not entered as a folder.
      if (::fstatat(::dirfd(folder), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      entries.emplace_back(name, S_ISDIR(info.st_mode));
    }
    ::closedir(folder);
  }
  // Released before the recursion, so a deep tree does not hold one open descriptor per level.
  folderFd.Reset();
  // The folder itself is kept too, so an empty one can be found and
  // restored like the others.
  Root->MakeFolders(RecycleFolderPath);

  const std::string desBase = MyFilePath::getPath(DesFolderPath);
  const std::string recycleBase = MyFilePath::getPath(RecycleFolderPath);
  for (const auto &[name, isFolder] : entries) {
    if (isFolder) {
      TFolderRecycleHandle child;
      child.SetRoot(*Root);
      child.SetPathInfo(desBase + name, recycleBase + name);
      child.SetKeepEditionCount(KeepEditionCount);
      child.SetStepHook(StepHook);
      // The result is not needed here: whatever the child leaves behind keeps this folder from
      // being removed, which turns the answer below to false.
      child.Update();
    } else if (MyPartCopyUtil::getIsPartName(name)) {
      // An unfinished copy is no version of anything.
      Root->Unlink(desBase + name);
    } else {
      TFileRecycleHandle file;
      file.SetRoot(*Root);
      file.SetPathInfo(desBase + name, recycleBase + name);
      file.SetSaveDeletedEdition(KeepEditionCount);
      file.SetStepHook(StepHook);
      file.Update();
    }
  }
  // Only an emptied folder goes; whatever could not be recycled stays.
  if (!Root->RemoveFolder(DesFolderPath)) {
    Trace("Recycle Folder Kept", DesFolderPath);
    return false;
  }
  return true;
}

} // namespace vm
