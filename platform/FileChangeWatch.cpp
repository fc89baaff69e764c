#include "platform/FileChangeWatch.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace vm {

namespace {

// A close after writing, a rename to or from the name, a delete; a file
// made and written gives its close. The folder's own end drops the watch.
constexpr uint32_t FolderMask =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

std::string FolderOf(const std::string &Path) {
  const size_t slash = Path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : Path.substr(0, slash);
}

std::string NameOf(const std::string &Path) {
  const size_t slash = Path.rfind('/');
  return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

} // namespace

TFileChangeWatch::TFileChangeWatch(std::string Path)
    : Path(std::move(Path)), Folder(FolderOf(this->Path)), Name(NameOf(this->Path)),
      Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  Rewatch();
}

bool TFileChangeWatch::Rewatch() {
  if (Wd < 0 && Fd.IsValid() && !Name.empty())
    Wd = ::inotify_add_watch(Fd.Get(), Folder.c_str(), FolderMask);
  return Wd >= 0;
}

bool TFileChangeWatch::TakeChange() {
  if (!Fd.IsValid())
    return false;
  bool changed = false;
  alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  while (true) {
    const ssize_t got = ::read(Fd.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    for (ssize_t pos = 0; pos + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer + pos, sizeof event);
      const char *name = buffer + pos + sizeof(inotify_event);
      pos += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if ((event.mask & IN_IGNORED) != 0 && event.wd == Wd)
        Wd = -1;
      if ((event.mask & IN_Q_OVERFLOW) != 0)
        changed = true; // whatever was lost may have been the file
      else if (event.len > 0 && event.wd == Wd && Name == name)
        changed = true;
    }
  }
  return changed;
}

} // namespace vm
