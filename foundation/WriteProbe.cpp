/*
 * Probes whether a folder accepts writes by creating an empty file in it, either without a name or
 * under a fresh name that is then removed. Both ways work relative to the open folder DirFd, which
 * stays open and belongs to the caller.
 */
#include "foundation/WriteProbe.h"

#include "foundation/ProgramFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::WriteProbe {

namespace {

// The process, a count within it and the clock: unique on this computer,
// and a clash with another computer on a shared folder only costs a retry.
std::string NextName() {
  static std::atomic<uint64_t> count{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return std::string(ProgramFiles::WriteTestStem) + "." + std::to_string(::getpid()) + "." +
         std::to_string(count.fetch_add(1)) + "." + std::to_string(ticks) +
         std::string(ProgramFiles::WriteTestExtension);
}

// Inode numbers repeat between file systems, so the device must match too.
bool IsSameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool WriteUnnamedFile(int DirFd) {
  // O_TMPFILE takes a folder instead of a file name, so "." stands for DirFd itself.
  const int fd = ::openat(DirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  ::close(fd);
  return true;
}

bool WriteNamedFile(int DirFd) {
  constexpr int Attempts = 16;
  for (int attempt = 0; attempt < Attempts; ++attempt) {
    const std::string name = NextName();
    const int fd =
        ::openat(DirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a taken name leads to another try, 16 in all; other errors end the test.
      if (errno == EEXIST)
        continue;
      return false;
    }
    struct stat made {};
    struct stat named {};
    const bool ours = ::fstat(fd, &made) == 0 &&
                      ::fstatat(DirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      IsSameFile(made, named);
    // The name is unlinked only while it still leads to the file just made, and a failed removal
    // fails the test.
    const bool removed = ours && ::unlinkat(DirFd, name.c_str(), 0) == 0;
    ::close(fd);
    return removed;
  }
  return false;
}

} // namespace vm::WriteProbe
