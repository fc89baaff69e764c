/*
 * Holds the mount table open and polls it for the kernel's change mark.
 */
#include "platform/MountTableWatch.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>

namespace vm {

TMountTableWatch::TMountTableWatch(const std::string &MountTable)
    : Fd(::open(MountTable.c_str(), O_RDONLY | O_CLOEXEC)) {}

bool TMountTableWatch::TakeChange(std::chrono::milliseconds Timeout) {
  if (!IsOpen())
    return false;
  // POLLIN is not asked for: the table is readable at any time, which would end each wait at once.
  pollfd entry{Fd.Get(), POLLPRI, 0};
  int ready = 0;
  do
    ready = ::poll(&entry, 1, static_cast<int>(Timeout.count()));
  while (ready < 0 && errno == EINTR);
  return ready > 0 && (entry.revents & POLLPRI) != 0;
}

} // namespace vm
