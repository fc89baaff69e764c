/*
 * Reads file times and sizes, changes owner permissions and deletes folder trees through direct
 * POSIX calls. A failed call ends in a default value, false or no effect. The two tree jobs,
 * adding owner write access and deleting, open each folder without following a link, look at its
 * entries with fstatat and recurse into real subfolders. They differ on errors: the permission
 * walk stops at the first one, while the delete goes on and lets the final rmdir tell whether
 * anything was left.
 */
#include "foundation/MyFileUtil.h"

#include "foundation/MyFilePath.h"
#include "foundation/WriteProbe.h"
#include "platform/Volumes.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace fs = std::filesystem;

namespace {

std::string WithSlash(const std::string &path) {
  return path.empty() || path.back() == '/' ? path : path + "/";
}

// With a slash at the end, lstat and open would resolve a link to its target, so the tree jobs
// strip it before they test for a link. The size test keeps the root: "/data//" becomes "/data",
// but "/" stays "/".
std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

struct TDirCloser {
  void operator()(DIR *dir) const { ::closedir(dir); }
};
using TDirHandle = std::unique_ptr<DIR, TDirCloser>;

// Opens a folder for listing; fails on a link, so a folder swapped for a
// link after it was looked at is never entered.
TDirHandle OpenFolderNoFollow(const std::string &path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  DIR *dir = ::fdopendir(fd);
  // After a successful fdopendir the descriptor belongs to the DIR and closedir releases it, so it
  // is closed by hand only on failure.
  if (!dir)
    ::close(fd);
  return TDirHandle(dir);
}

bool IsDotName(const char *name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Callers have already ruled out links, because chmod would change the link's target. A file of
// mode 0444 becomes 0644; a folder of mode 0400 becomes 0700, since it must also be listed and
// entered. The mask 07777 drops the file-type bits that st_mode carries.
bool AddOwnerAccess(const std::string &path, const struct stat &info) {
  mode_t wanted = info.st_mode | S_IWUSR | (S_ISDIR(info.st_mode) ? S_IRUSR | S_IXUSR : 0);
  if (wanted == info.st_mode)
    return true;
  return ::chmod(path.c_str(), wanted & 07777) == 0;
}

bool WalkAddOwnerWrite(const std::string &folder, int depth) {
  // Deeper trees than this are not ours to mend.
  if (depth > 256)
    return false;
  TDirHandle dir = OpenFolderNoFollow(folder);
  if (!dir)
    return false;
  int dirFd = ::dirfd(dir.get());
  while (dirent *entry = ::readdir(dir.get())) {
    if (IsDotName(entry->d_name))
      continue;
    struct stat info {};
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
      return false;
    if (S_ISLNK(info.st_mode))
      continue;
    std::string child = WithSlash(folder) + entry->d_name;
    // Access is added before the recursion below, which could not open a subfolder that the owner
    // may not read.
    if (!AddOwnerAccess(child, info))
      return false;
    if (S_ISDIR(info.st_mode) && !WalkAddOwnerWrite(child, depth + 1))
      return false;
  }
  return true;
}

} // namespace

TDateTime MyFileInfo::getFileLastWriteTime(const std::string &FilePath) {
  struct stat info {};
  if (FilePath.empty() || ::stat(FilePath.c_str(), &info) != 0)
    return TDateTime::Now();
  return TDateTime::FromUnixSeconds(static_cast<int64_t>(info.st_mtim.tv_sec));
}

int64_t MyFileInfo::getFileSize(const std::string &FilePath) {
  struct stat info {};
  if (FilePath.empty() || ::stat(FilePath.c_str(), &info) != 0)
    return 0;
  return static_cast<int64_t>(info.st_size);
}

std::string MyFileInfo::getFileName(const std::string &FullPath) {
  auto cut = FullPath.find_last_of('/');
  std::string name = cut == std::string::npos ? FullPath : FullPath.substr(cut + 1);
  // "/a/b.txt" gives "b.txt", while "/a/" has nothing after its slash and comes back whole.
  return name.empty() ? FullPath : name;
}

void MyFileSetTime::SetTime(const std::string &FileName, TDateTime DateTime) {
  // Non-blocking, so that a FIFO put in the file's place cannot hang us.
  int fd = ::open(FileName.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    SetTime(fd, DateTime);
  ::close(fd);
}

bool MyFileSetTime::SetTime(int Fd, TDateTime DateTime) {
  struct timespec times[2];
  // UTIME_OMIT leaves the access time as it is; only the second entry, the last write, is set.
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(DateTime.ToUnixSeconds());
  times[1].tv_nsec = 0;
  return ::futimens(Fd, times) == 0;
}

void MyHideFile::Hide(const std::string &) {}

// ---- the disk members of MyFilePath ------------------------------------------

bool MyFilePath::getHasChild(const std::string &FullPath) {
  std::error_code error;
  if (!fs::is_directory(FullPath, error))
    return false;
  fs::directory_iterator it(FullPath, error);
  // A folder that cannot be listed sets error and so answers false, the same as an empty one.
  return !error && it != fs::directory_iterator();
}

bool MyFilePath::getIsExist(const std::string &FullPath) {
  try {
    return TVolumes::Process().PathExists(FullPath);
  } catch (...) {
    return false;
  }
}

bool MyFilePath::getIsModify(const std::string &FullPath) {
  if (FullPath.empty())
    return false;
  const int folder = ::open(FullPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0)
    return false;
  // A file system without unnamed files still takes a named one.
  const bool writable = WriteProbe::WriteUnnamedFile(folder) || WriteProbe::WriteNamedFile(folder);
  ::close(folder);
  return writable;
}

std::string MyFilePath::getLinkPath(const std::string &LinkFile) {
  std::error_code error;
  fs::path link = LinkFile;
  if (!fs::is_symlink(fs::symlink_status(link, error)))
    return LinkFile;
  fs::path target = fs::read_symlink(link, error);
  if (error || target.empty())
    return LinkFile;
  // A relative target counts from the folder that holds the link: "/home/ann/l" pointing to
  // "../bob/x" gives "/home/bob/x". Only this one link is read, and ".." is resolved as text.
  if (target.is_relative())
    target = link.parent_path() / target;
  return target.lexically_normal().string();
}

bool MyFilePath::ReadIsReadOnly(const std::string &FilePath) {
  struct stat info {};
  if (::lstat(FilePath.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
    return false;
  return (info.st_mode & S_IWUSR) == 0;
}

bool MyFilePath::SetNotReadOnly(const std::string &FilePath) {
  struct stat info {};
  if (::lstat(FilePath.c_str(), &info) != 0 || S_ISLNK(info.st_mode))
    return false;
  return ::chmod(FilePath.c_str(), (info.st_mode | S_IWUSR) & 07777) == 0;
}

void MyFilePath::SetFolderNotReadOnly(const std::string &FolderPath) {
  std::string folder = WithoutSlash(FolderPath);
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return;
  // The top folder comes first, since the walk lists only what lies in it and has to open it to do
  // so.
  if (AddOwnerAccess(folder, info))
    WalkAddOwnerWrite(folder, 0);
}

TFolderDeleteHandle::TFolderDeleteHandle(std::string FolderPath)
    : FolderPath(WithoutSlash(std::move(FolderPath))) {}

void TFolderDeleteHandle::DeleteChildFolder(const std::string &ChildPath) {
  // This handle is of the base class, so its CheckContinue always answers true. A derived class
  // that wants to stop inside subfolders has to override this method as well.
  TFolderDeleteHandle handle(ChildPath);
  handle.Update();
}

bool TFolderDeleteHandle::Update() {
  struct stat info {};
  if (FolderPath.empty() || ::lstat(FolderPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return false;
  {
    TDirHandle dir = OpenFolderNoFollow(FolderPath);
    if (!dir)
      return false;
    int dirFd = ::dirfd(dir.get());
    while (CheckContinue()) {
      errno = 0;
      dirent *entry = ::readdir(dir.get());
      if (!entry)
        break;
      if (IsDotName(entry->d_name))
        continue;
      struct stat child {};
      // An entry that cannot be looked at is passed over, so the rest still gets deleted; if it is
      // still there, the rmdir at the end fails.
      if (::fstatat(dirFd, entry->d_name, &child, AT_SYMLINK_NOFOLLOW) != 0)
        continue;
      if (S_ISDIR(child.st_mode))
        DeleteChildFolder(WithSlash(FolderPath) + entry->d_name);
      else
        // Links, files and everything else go as names: a link's target
        // is never touched.
        ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  // rmdir removes only an empty folder, so its result reports on the whole tree: a failed unlink,
  // a subfolder that stayed or a stop by CheckContinue with entries left all end in false. The
  // block above has closed the listing by now.
  return ::rmdir(FolderPath.c_str()) == 0;
}

bool MyFolderDelete::DeleteDir(const std::string &sDirectory) {
  TFolderDeleteHandle handle(sDirectory);
  return handle.Update();
}

} // namespace vm
