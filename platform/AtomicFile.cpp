/*
 * Runs the save as a chain in which each step needs the one before; a failure up to the rename
 * removes the temporary.
 */
#include "platform/AtomicFile.h"
#include "platform/FileWrite.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

std::string FolderOf(const std::string &path) {
  auto cut = path.find_last_of('/');
  if (cut == std::string::npos)
    return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

MyAtomicFile::TBeforeRename &BeforeRename() {
  static MyAtomicFile::TBeforeRename hook;
  return hook;
}

} // namespace

void MyAtomicFile::SetBeforeRename(TBeforeRename Hook) { BeforeRename() = std::move(Hook); }

bool MyAtomicFile::Write(const std::string &path, std::string_view content, mode_t mode) {
  // Same folder as the target, since rename can't cross file systems.
  std::string temp = path + ".tmp.XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0)
    return false;
  // mkostemp creates the file as 0600, so the mode is set explicitly.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  // Close comes first in the expression so that it runs even after a failure.
  ok = ::close(fd) == 0 && ok;
  if (ok && BeforeRename())
    BeforeRename()(path, temp);
  if (ok)
    ok = ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Flushes the rename itself; its result isn't reported, as the target is already replaced.
  int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

} // namespace vm
