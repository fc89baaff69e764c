/*
 * Works on files below one root through folder descriptors instead of whole paths, so that links
 * beneath the root are not followed. A path is first made relative to the root as text, then its
 * parent is opened by OpenRelativeFolder, and the last step acts on a bare name in that parent
 * with an *at call. OpenEntry does the first two steps for most operations. The folder opened last
 * is cached under CacheLock; code that renames or removes folders clears it, since the cached path
 * might then lead elsewhere.
 */
#include "platform/RootedFolder.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace vm {

namespace {

// "/data//" becomes "/data", while "/" stays whole.
std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

// The components of a relative path; nothing for "." or "..".
std::optional<std::vector<std::string>> SplitRelative(std::string_view relative) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Empty parts are skipped, so "a//b" gives "a" at 0, nothing at 2 and "b" at 3; then start is 5,
  // past the size of 4, and the loop ends.
  while (start <= relative.size()) {
    const size_t cut = std::min(relative.find('/', start), relative.size());
    const std::string_view part = relative.substr(start, cut - start);
    if (part == "." || part == "..")
      return std::nullopt;
    if (!part.empty())
      parts.emplace_back(part);
    start = cut + 1;
  }
  return parts;
}

std::string JoinRelative(const std::vector<std::string> &parts, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0)
      text += '/';
    text += parts[i];
  }
  return text;
}

// openat2 confined below the folder, no links at all; -1 with ENOSYS where
// the kernel lacks it.
int OpenBeneath(int folderFd, const std::string &relative, uint64_t flags) {
  // Zeroed as a whole: openat2 refuses a mode other than 0 when no file is to be created.
  open_how how{};
  how.flags = flags | O_CLOEXEC | O_NOFOLLOW;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(::syscall(SYS_openat2, folderFd, relative.c_str(), &how, sizeof how));
}

// With both O_DIRECTORY and O_NOFOLLOW the open fails on a symlink, even one that leads to a
// folder.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;

} // namespace

TUniqueFd &TUniqueFd::operator=(TUniqueFd &&Other) noexcept {
  // Assigning an object to itself would otherwise close the descriptor it is meant to keep.
  if (this != &Other) {
    Reset();
    Fd = Other.Release();
  }
  return *this;
}

void TUniqueFd::Reset() {
  if (Fd >= 0) {
    // Kept across the close, so that closing a descriptor on the way out does not hide why an
    // earlier call failed.
    const int saved = errno;
    ::close(Fd);
    errno = saved;
  }
  Fd = -1;
}

// ---------------------------------------------------------------------------

TRootedFolder::TRootedFolder(const std::string &rootPath)
    : RootPath(WithoutTrailingSlash(rootPath)) {
  if (RootPath.empty())
    return;
  // Opened without O_NOFOLLOW: the root itself may be a symlink. Device and inode are noted so
  // that getIsGone can tell later whether the path still leads to this folder.
  RootFd = TUniqueFd(::open(RootPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat info {};
  if (RootFd.IsValid() && ::fstat(RootFd.Get(), &info) == 0) {
    RootDevice = info.st_dev;
    RootInode = info.st_ino;
  }
}

// Compares text only and does not touch the disk. The root itself gives an empty string, a path
// outside it or one with "." or ".." below it gives nothing.
std::optional<std::string> TRootedFolder::getRelativePath(const std::string &Path) const {
  if (RootPath.empty())
    return std::nullopt;
  std::string_view rest;
  // This root already ends in the slash that the other branch looks for after the prefix.
  if (RootPath == "/") {
    if (Path.empty() || Path[0] != '/')
      return std::nullopt;
    rest = std::string_view(Path).substr(1);
  } else {
    if (Path.compare(0, RootPath.size(), RootPath) != 0)
      return std::nullopt;
    rest = std::string_view(Path).substr(RootPath.size());
    if (!rest.empty() && rest[0] != '/')
      return std::nullopt; // "/data2" is not below "/data"
  }
  const auto parts = SplitRelative(rest);
  if (!parts)
    return std::nullopt;
  // Joined anew so that, below "/data", both "/data//a/" and "/data/a" give "a"; the cache
  // compares this text.
  return JoinRelative(*parts, parts->size());
}

void TRootedFolder::ForgetCachedFolders() const {
  std::lock_guard guard(CacheLock);
  CachedRelative.clear();
  // Drops only the cache's share; callers still holding the folder keep it open.
  CachedFolder.reset();
}

TRootedFolder::TSharedFd TRootedFolder::OpenRelativeFolder(const std::string &Relative,
                                                          bool Create, mode_t Mode) const {
  // Tries the cache, then openat2 for the whole path in one call. If a folder is missing and
  // Create is set, it calls itself for the parent and makes the last one; if openat2 is not
  // available, it walks the path. The branches depend on errno from the failed open, so nothing
  // that changes it may come between.
  if (!RootFd.IsValid()) {
    errno = EBADF;
    return nullptr;
  }
  {
    // Let go before the open, since making a missing parent calls this method again.
    std::lock_guard guard(CacheLock);
    if (CachedFolder && CachedRelative == Relative)
      return CachedFolder;
  }
  auto shared = [](int fd) {
    return fd >= 0 ? std::make_shared<const TUniqueFd>(fd) : TSharedFd();
  };
  TSharedFd folder;
  // openat2 does not take an empty path, so the root's own descriptor is duplicated.
  if (Relative.empty())
    folder = shared(::fcntl(RootFd.Get(), F_DUPFD_CLOEXEC, 0));
  else
    folder = shared(OpenBeneath(RootFd.Get(), Relative, O_RDONLY | O_DIRECTORY));
  if (!folder && Create && errno == ENOENT) {
    // Made from its parent, which is made the same way when missing.
    const auto cut = Relative.find_last_of('/');
    // For "a/b/c" the name is "c" and the parent "a/b"; a name without a slash has the root as its
    // parent.
    const std::string name = cut == std::string::npos ? Relative : Relative.substr(cut + 1);
    const TSharedFd parent = OpenRelativeFolder(
        cut == std::string::npos ? std::string() : Relative.substr(0, cut), true, Mode);
    if (!parent)
      return nullptr;
    // EEXIST is fine, as another process may have made the folder meanwhile; the open that follows
    // fails if it is not a folder.
    if (::mkdirat(parent->Get(), name.c_str(), Mode) != 0 && errno != EEXIST)
      return nullptr;
    folder = shared(::openat(parent->Get(), name.c_str(), FolderFlags));
  } else if (!folder && (errno == ENOSYS || errno == EPERM)) {
    // Without openat2: one component at a time, never through a link.
    const auto parts = SplitRelative(Relative);
    if (!parts) {
      errno = EINVAL;
      return nullptr;
    }
    // EPERM leads here as well as ENOSYS, because system call filters, as in containers, may
    // answer so for openat2.
    TUniqueFd walk(::fcntl(RootFd.Get(), F_DUPFD_CLOEXEC, 0));
    for (const auto &part : *parts) {
      if (!walk.IsValid())
        break;
      int next = ::openat(walk.Get(), part.c_str(), FolderFlags);
      if (next < 0 && errno == ENOENT && Create) {
        if (::mkdirat(walk.Get(), part.c_str(), Mode) != 0 && errno != EEXIST)
          return nullptr;
        next = ::openat(walk.Get(), part.c_str(), FolderFlags);
      }
      // Closes the level above. After a failed open, walk is invalid, the next round ends the loop
      // and the result is null; errno survives because Reset restores it.
      walk = TUniqueFd(next);
    }
    folder = shared(walk.Release());
  }
  if (folder) {
    std::lock_guard guard(CacheLock);
    CachedRelative = Relative;
    CachedFolder = folder;
  }
  return folder;
}

TUniqueFd TRootedFolder::OpenFolder(const std::string &Path, bool Create, mode_t Mode) const {
  const auto relative = getRelativePath(Path);
  if (!relative) {
    errno = EXDEV;
    return TUniqueFd();
  }
  const TSharedFd folder = OpenRelativeFolder(*relative, Create, Mode);
  // The caller gets a duplicate of its own, so closing it leaves the cached folder open.
  return folder ? TUniqueFd(::fcntl(folder->Get(), F_DUPFD_CLOEXEC, 0)) : TUniqueFd();
}

std::optional<TRootedFolder::TEntry> TRootedFolder::OpenEntry(const std::string &Path,
                                                              bool CreateFolders) const {
  const auto relative = getRelativePath(Path);
  // The root is refused, since it has no parent inside the tree to act from.
  if (!relative || relative->empty()) {
    errno = EXDEV;
    return std::nullopt;
  }
  const auto cut = relative->find_last_of('/');
  const std::string folder = cut == std::string::npos ? std::string() : relative->substr(0, cut);
  TEntry entry;
  // "a/b.txt" gives the folder "a" and the name "b.txt"; a plain "b.txt" gives an empty folder,
  // which stands for the root.
  entry.Name = cut == std::string::npos ? *relative : relative->substr(cut + 1);
  entry.Folder = OpenRelativeFolder(folder, CreateFolders, 0755);
  if (!entry.Folder)
    return std::nullopt;
  return entry;
}

TUniqueFd TRootedFolder::CreateFile(const std::string &Path, mode_t Mode) const {
  auto entry = OpenEntry(Path, true);
  return entry ? CreateFileAt(entry->Folder->Get(), entry->Name, Mode) : TUniqueFd();
}

TUniqueFd TRootedFolder::CreateFileAt(int Folder, const std::string &Name, mode_t Mode) const {
  // Only a bare name is taken: ".." or a slash would lead out of the folder given.
  if (Name.empty() || Name == "." || Name == ".." || Name.find('/') != std::string::npos) {
    errno = EINVAL;
    return TUniqueFd();
  }
  const char *name = Name.c_str();
  // O_EXCL makes an existing item an error. It is then removed and a new file made, so other hard
  // links to the old file keep their content.
  constexpr int Flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  TUniqueFd file(::openat(Folder, name, Flags, Mode));
  if (file.IsValid() || errno != EEXIST)
    return file;
  struct stat info {};
  if (::fstatat(Folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    const bool removed = S_ISDIR(info.st_mode) ? RemoveTreeAt(Folder, Name, 0)
                                               : ::unlinkat(Folder, name, 0) == 0;
    if (!removed)
      return TUniqueFd();
  }
  // Tried just once more; if something new has taken the name meanwhile, this fails with EEXIST.
  return TUniqueFd(::openat(Folder, name, Flags, Mode));
}

TUniqueFd TRootedFolder::OpenFile(const std::string &Path, int Flags) const {
  auto entry = OpenEntry(Path, false);
  if (!entry)
    return TUniqueFd();
  // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO, which the check
  // below then turns down. O_CREAT is masked out, as no mode is passed.
  TUniqueFd file(::openat(entry->Folder->Get(), entry->Name.c_str(),
                          (Flags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (file.IsValid() && (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))) {
    errno = EINVAL;
    return TUniqueFd();
  }
  return file;
}

bool TRootedFolder::Stat(const std::string &Path, struct stat &Info) const {
  const auto relative = getRelativePath(Path);
  // OpenEntry refuses the root, so its open descriptor is asked directly.
  if (relative && relative->empty())
    return RootFd.IsValid() && ::fstat(RootFd.Get(), &Info) == 0;
  auto entry = OpenEntry(Path, false);
  return entry && ::fstatat(entry->Folder->Get(), entry->Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TRootedFolder::SetTime(const std::string &Path, const struct timespec &Time) const {
  auto entry = OpenEntry(Path, false);
  // The first entry is the access time, which is left alone; only the modification time is set.
  const struct timespec times[2] = {{0, UTIME_OMIT}, Time};
  return entry &&
         ::utimensat(entry->Folder->Get(), entry->Name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool TRootedFolder::Rename(const std::string &From, const std::string &To, bool NoReplace) const {
  auto from = OpenEntry(From, false);
  if (!from)
    return false;
  // Opened after the source, so a missing source leaves no new folders at the target.
  auto to = OpenEntry(To, true);
  if (!to)
    return false;
  struct stat info {};
  const bool isFolder = ::fstatat(from->Folder->Get(), from->Name.c_str(), &info,
                                  AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(info.st_mode);
  return RenameEntry(*from, *to, isFolder, NoReplace);
}

bool TRootedFolder::RenameWritten(const std::string &From, ino_t Inode, const std::string &To,
                                  bool NoReplace) const {
  auto from = OpenEntry(From, false);
  if (!from)
    return false;
  struct stat info {};
  if (::fstatat(from->Folder->Get(), from->Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  // Compared by inode, so that a file put under the same name since the caller wrote its own is
  // not moved in its place.
  if (!S_ISREG(info.st_mode) || info.st_ino != Inode) {
    errno = ESTALE;
    return false;
  }
  auto to = OpenEntry(To, true);
  return to && RenameEntry(*from, *to, false, NoReplace);
}

bool TRootedFolder::RenameEntry(const TEntry &From, const TEntry &To, bool IsFolder,
                                bool NoReplace) const {
  const int fromFd = From.Folder->Get(), toFd = To.Folder->Get();
  const char *fromName = From.Name.c_str(), *toName = To.Name.c_str();
  // The cached path may lie in the folder being moved and would then name the wrong place.
  if (IsFolder)
    ForgetCachedFolders();
  if (!NoReplace)
    return ::renameat(fromFd, fromName, toFd, toName) == 0;
  if (::renameat2(fromFd, fromName, toFd, toName, RENAME_NOREPLACE) == 0)
    return true;
  // These three say that the flag is not supported; other errors are the rename's real result.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return false;
  // The file system cannot refuse in the rename itself: a hard link fails
  // on an existing target just as well.
  if (!IsFolder && ::linkat(fromFd, fromName, toFd, toName, 0) == 0) {
    ::unlinkat(fromFd, fromName, 0);
    return true;
  }
  // errno comes from linkat for a file. For a folder no link was tried, so it is still that of
  // renameat2 and the test below is reached.
  if (errno == EEXIST)
    return false;
  // No hard links either (some shares): test, then rename.
  struct stat info {};
  if (::fstatat(toFd, toName, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::renameat(fromFd, fromName, toFd, toName) == 0;
}

// The aim is that the name is gone, so a missing file or parent counts as success.
bool TRootedFolder::Unlink(const std::string &Path) const {
  auto entry = OpenEntry(Path, false);
  if (!entry)
    return errno == ENOENT;
  return ::unlinkat(entry->Folder->Get(), entry->Name.c_str(), 0) == 0 || errno == ENOENT;
}

// Removes an empty folder only; unlike Unlink, it reports a missing one as a failure.
bool TRootedFolder::RemoveFolder(const std::string &Path) const {
  auto entry = OpenEntry(Path, false);
  if (!entry)
    return false;
  ForgetCachedFolders();
  return ::unlinkat(entry->Folder->Get(), entry->Name.c_str(), AT_REMOVEDIR) == 0;
}

bool TRootedFolder::RemoveTree(const std::string &Path) const {
  auto entry = OpenEntry(Path, false);
  if (!entry)
    return errno == ENOENT;
  return RemoveTreeAt(entry->Folder->Get(), entry->Name, 0);
}

// Goes depth first: a folder's children are removed through its own descriptor, then the folder by
// name from its parent. A link is removed itself, not what it leads to.
bool TRootedFolder::RemoveTreeAt(int ParentFd, const std::string &Name, int Depth) const {
  ForgetCachedFolders();
  struct stat info {};
  if (::fstatat(ParentFd, Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  if (!S_ISDIR(info.st_mode))
    return ::unlinkat(ParentFd, Name.c_str(), 0) == 0 || errno == ENOENT;
  // Each level keeps a descriptor and a stack frame, so the depth is limited.
  if (Depth >= MaxTreeDepth)
    return false;
  TUniqueFd fd(::openat(ParentFd, Name.c_str(), FolderFlags));
  if (!fd.IsValid())
    return false;
  // The names are read first and the listing closed, so that a deep tree
  // holds one descriptor per level and no listing buffers.
  std::vector<std::string> names;
  {
    // The listing gets a duplicate, since closedir closes its descriptor while fd is still needed
    // for the children.
    DIR *folder = ::fdopendir(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!folder)
      return false;
    while (const dirent *child = ::readdir(folder)) {
      if (std::strcmp(child->d_name, ".") != 0 && std::strcmp(child->d_name, "..") != 0)
        names.emplace_back(child->d_name);
    }
    ::closedir(folder);
  }
  bool ok = true;
  // The call stands left of the &&, so the remaining children are removed even after one has
  // failed.
  for (const auto &child : names)
    ok = RemoveTreeAt(fd.Get(), child, Depth + 1) && ok;
  // Skipped after a failure, as the folder cannot be empty then.
  return ok && (::unlinkat(ParentFd, Name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

bool TRootedFolder::getIsGone() const {
  struct stat opened {};
  // A link count of 0 means the folder was deleted while held open.
  if (!RootFd.IsValid() || ::fstat(RootFd.Get(), &opened) != 0 || opened.st_nlink == 0)
    return true;
  struct stat named {};
  // Follows links as the constructor's open did. After a drive is unmounted the path leads to the
  // bare mount point, whose device differs from the one noted.
  return ::stat(RootPath.c_str(), &named) != 0 || named.st_dev != RootDevice ||
         named.st_ino != RootInode;
}

int64_t TRootedFolder::getFreeSize() const {
  struct statvfs info {};
  if (!RootFd.IsValid() || ::fstatvfs(RootFd.Get(), &info) != 0)
    return -1;
  // Counts the blocks open to ordinary users: 1000 blocks of 4096 bytes give 4096000. A failure
  // gives -1, so that 0 still means full.
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

// syncfs writes out the whole file system that holds the root, not just what lies below it.
bool TRootedFolder::Sync() const { return RootFd.IsValid() && ::syncfs(RootFd.Get()) == 0; }

} // namespace vm
