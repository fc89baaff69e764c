#pragma once
// A folder opened once, beneath which every file operation stays: paths
// are resolved from the opened folder without following links, so a link
// planted anywhere below it (at a file name or at a folder on the way)
// never redirects a read, a write, a rename or a delete to a place outside.
// The root's own path may contain links; it is opened as the user named it.
//
// Paths are given whole (the root's path, "/", then the part below it);
// a path that is not below the root, or that holds "." or ".." or an empty
// component, is refused. Nothing throws; failures answer false or an
// invalid descriptor with errno set.
//
// The object may be used from several threads.

#include "platform/FileSystemIdentity.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace vm {

// Owns a file descriptor.
class TUniqueFd {
public:
  TUniqueFd() = default;
  explicit TUniqueFd(int Fd) : Fd(Fd) {}
  ~TUniqueFd() { Reset(); }
  TUniqueFd(TUniqueFd &&Other) noexcept : Fd(Other.Release()) {}
  TUniqueFd &operator=(TUniqueFd &&Other) noexcept;
  TUniqueFd(const TUniqueFd &) = delete;
  TUniqueFd &operator=(const TUniqueFd &) = delete;

  int Get() const { return Fd; }
  bool IsValid() const { return Fd >= 0; }
  int Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }
  void Reset();

private:
  int Fd = -1;
};

class TRootedFolder {
public:
  // Opens RootPath, which must be an existing folder.
  explicit TRootedFolder(const std::string &RootPath);
  TRootedFolder(const TRootedFolder &) = delete;
  TRootedFolder &operator=(const TRootedFolder &) = delete;

  bool IsOpen() const { return RootFd.IsValid(); }
  const std::string &getRootPath() const { return RootPath; }
  int getRootFd() const { return RootFd.Get(); }

  // The part of Path below the root ("" for the root itself); nothing when
  // Path is not below it or holds "." or ".." components.
  std::optional<std::string> getRelativePath(const std::string &Path) const;
  bool getIsBelow(const std::string &Path) const { return getRelativePath(Path).has_value(); }

  // The folder at Path, opened for use as the base of *at calls. Missing
  // folders are made with Mode when Create is set.
  TUniqueFd OpenFolder(const std::string &Path, bool Create, mode_t Mode = 0755) const;
  bool MakeFolders(const std::string &Path, mode_t Mode = 0755) const {
    return OpenFolder(Path, true, Mode).IsValid();
  }

  // A new, empty regular file at Path, opened for writing: whatever is at
  // that name (a leftover file, a link, a folder) is removed first, then
  // the file is created exclusively. Missing folders on the way are made.
  TUniqueFd CreateFile(const std::string &Path, mode_t Mode = 0600) const;
  // The same for the file Name (one component) in Folder, a folder of this
  // root opened by OpenFolder: no path is resolved again.
  TUniqueFd CreateFileAt(int Folder, const std::string &Name, mode_t Mode = 0600) const;
  // An existing regular file, opened with Flags (never following a link).
  TUniqueFd OpenFile(const std::string &Path, int Flags) const;

  // lstat of Path. False when it cannot be looked at.
  bool Stat(const std::string &Path, struct stat &Info) const;
  bool Exists(const std::string &Path) const {
    struct stat info {};
    return Stat(Path, info);
  }
  // Sets the last-write time of Path (not following a link).
  bool SetTime(const std::string &Path, const struct timespec &Time) const;

  // Renames within the root; with NoReplace, never over an existing name.
  // The target's folder is made when missing.
  bool Rename(const std::string &From, const std::string &To, bool NoReplace) const;
  // Renames the regular file written earlier at From (its inode Inode) as
  // Rename does, only while From is still that file: whatever was put in
  // its place since is left where it is.
  bool RenameWritten(const std::string &From, ino_t Inode, const std::string &To,
                     bool NoReplace) const;
  // Removes a file or link; true also when nothing was there.
  bool Unlink(const std::string &Path) const;
  // Removes an empty folder.
  bool RemoveFolder(const std::string &Path) const;
  // Removes a folder with everything in it (links are removed, never
  // followed). True when the folder is gone; also when it was missing.
  bool RemoveTree(const std::string &Path) const;

  // The root folder was deleted or replaced since it was opened.
  bool getIsGone() const;
  // Free bytes of the root's file system; -1 when unknown.
  int64_t getFreeSize() const;
  // Writes everything of the root's file system to its disk.
  bool Sync() const;
  // The identity of the opened root's file system.
  TFileSystemIdentity getFileSystemIdentity() const {
    return MyFileSystemID::OfFd(RootFd.Get(), RootPath);
  }

  // Deeper trees are not removed.
  static constexpr int MaxTreeDepth = 600;

private:
  // Opened folders are shared with the cache, so a hit costs no call.
  using TSharedFd = std::shared_ptr<const TUniqueFd>;
  struct TEntry {
    TSharedFd Folder;
    std::string Name;
  };
  // The folder that holds Path (opened) and Path's last name.
  std::optional<TEntry> OpenEntry(const std::string &Path, bool CreateFolders) const;
  // Nothing when it cannot be opened.
  TSharedFd OpenRelativeFolder(const std::string &Relative, bool Create, mode_t Mode) const;
  bool RenameEntry(const TEntry &From, const TEntry &To, bool IsFolder, bool NoReplace) const;
  bool RemoveTreeAt(int ParentFd, const std::string &Name, int Depth) const;
  void ForgetCachedFolders() const;

  std::string RootPath;
  TUniqueFd RootFd;
  dev_t RootDevice = 0;
  ino_t RootInode = 0;

  // The folder opened last: files of one folder come one after another.
  mutable std::mutex CacheLock;
  mutable std::string CachedRelative;
  mutable TSharedFd CachedFolder;
};

} // namespace vm
