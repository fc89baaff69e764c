#pragma once
// Tells when a file system is mounted or unmounted. The kernel marks a
// process's mount table (/proc/<pid>/mounts) with POLLPRI after every
// change of its mount namespace; a poll that sees the mark also clears it.

#include "platform/RootedFolder.h"

#include <chrono>
#include <string>

namespace vm {

class TMountTableWatch {
public:
  static constexpr const char *ProcessMountTable = "/proc/self/mounts";

  explicit TMountTableWatch(const std::string &MountTable = ProcessMountTable);

  bool IsOpen() const { return Fd.IsValid(); }
  // Readable by poll() for POLLPRI; for an event loop's exception notifier.
  int getFd() const { return Fd.Get(); }
  // True when the table changed since the last call (or since it was
  // opened), waiting at most Timeout for a change.
  bool TakeChange(std::chrono::milliseconds Timeout = std::chrono::milliseconds(0));

private:
  TUniqueFd Fd;
};

} // namespace vm
