/*
 * Deletes queued files and folders on a background thread. AddRemovePath decides whether the path
 * is a folder, queues it and wakes the thread; Execute works on the front entry without holding
 * the lock and takes it off the list only after the removal. WaitRemoved relies on that order,
 * since an entry still listed is one that may still occupy its path. DataLock guards the list.
 */
#include "backup/engine/RemoveFolderThread.h"

#include "backup/engine/RecycleHandle.h"

#include "foundation/MyFilePath.h"
#include "platform/RootedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vm {

void TRemoveFolderHandle::Update() {
  if (Info.IsFile)
    RemoveFile();
  else
    TRootedFolder(Info.RootPath).RemoveTree(Info.FilePath);
}

void TRemoveFolderHandle::RemoveFile() {
  const size_t slash = Info.FilePath.rfind('/');
  if (slash == std::string::npos)
    return;
  const std::string folder = Info.FilePath.substr(0, slash);
  const std::string name = Info.FilePath.substr(slash + 1);
  TRootedFolder root(Info.RootPath);
  if (!root.IsOpen() || name.empty())
    return;
  TUniqueFd folderFd = root.OpenFolder(folder, false);
  if (!folderFd.IsValid())
    return;
  // The listing reads its own descriptor; the folder's stays for the
  // removals.
  const int listFd = ::dup(folderFd.Get());
  if (listFd < 0)
    return;
  DIR *dir = ::fdopendir(listFd);
  if (dir == nullptr) {
    ::close(listFd);
    return;
  }
  // The copy in each of its forms, and an upload of any of them that
  // never ended.
  const std::string partName = MyPartCopyUtil::getPartPath(Info.FilePath).substr(slash + 1);
  const size_t suffix = std::string_view(MyPartCopyUtil::PartSuffix).size();
  std::vector<std::string> names;
  // Matching names are only collected here and removed after the listing is closed. The comparison
  // with partName is needed for long names, whose unfinished form is a hash that cannot be matched
  // by cutting off the suffix.
  while (const dirent *entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    const bool isPart = MyPartCopyUtil::getIsPartName(std::string(entryName));
    if (MyFilePath::getIsEquals(name, entryName) || entryName == partName ||
        (isPart && MyFilePath::getIsEquals(name, entryName.substr(0, entryName.size() - suffix))))
      names.emplace_back(entryName);
  }
  ::closedir(dir);
  for (const std::string &entryName : names) {
    struct stat info {};
    // Folders with a matching name are left alone; for a link, the link itself is removed and not
    // its target.
    if (::fstatat(folderFd.Get(), entryName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISDIR(info.st_mode))
      ::unlinkat(folderFd.Get(), entryName.c_str(), 0);
  }
}

TRemoveFolderThread::TRemoveFolderThread() : TDebugThread("Remove Folder") {}

// The stop belongs in this destructor: when the base destructor runs, the list, lock and condition
// that Execute uses are already destroyed.
TRemoveFolderThread::~TRemoveFolderThread() { Stop(); }

void TRemoveFolderThread::AddRemovePath(const std::string &RootPath, const std::string &FilePath) {
  TRemoveFolderInfo info;
  info.RootPath = RootPath;
  info.FilePath = FilePath;
  struct stat status {};
  TRootedFolder root(RootPath);
  // A path that does not exist counts as a file, so RemoveFile still looks for its other forms in
  // the folder.
  info.IsFile = !(root.Stat(FilePath, status) && S_ISDIR(status.st_mode));
  {
    std::lock_guard guard(DataLock);
    RemoveFolderList.push_back(std::move(info));
  }
  Start();
  Wake();
}

namespace {

// Inner is a path below Outer.
bool getIsInside(const std::string &Inner, const std::string &Outer) {
  // The slash test keeps siblings apart: "a/bc" starts with "a/b" but does not lie inside it.
  return Inner.size() > Outer.size() && Inner.compare(0, Outer.size(), Outer) == 0 &&
         Inner[Outer.size()] == '/';
}

} // namespace

bool TRemoveFolderThread::WaitRemoved(const std::string &Path, std::chrono::milliseconds Wait) {
  std::unique_lock lock(DataLock);
  // Overlap counts in both directions: a wait for "a/b" is held up by a queued "a" as well as by
  // "a/b/c".
  return Removed.wait_for(lock, Wait, [&] {
    for (const auto &info : RemoveFolderList)
      if (info.FilePath == Path || getIsInside(info.FilePath, Path) ||
          getIsInside(Path, info.FilePath))
        return false;
    return true;
  });
}

size_t TRemoveFolderThread::getWaitingCount() {
  std::lock_guard guard(DataLock);
  return RemoveFolderList.size();
}

void TRemoveFolderThread::Execute() {
  while (!Terminated()) {
    TRemoveFolderInfo info;
    {
      std::lock_guard guard(DataLock);
      if (!RemoveFolderList.empty())
        info = RemoveFolderList.front();
    }
    if (info.FilePath.empty()) {
      WaitWake();
      continue;
    }
    TRemoveFolderHandle(info).Update();
    {
      std::lock_guard guard(DataLock);
      // The front is still the entry just removed, because additions go to the back and this
      // thread alone pops.
      RemoveFolderList.pop_front();
    }
    Removed.notify_all();
  }
}

} // namespace vm
