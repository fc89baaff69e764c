/*
 * Repeats write() on the unwritten rest until none is left.
 */
#include "platform/FileWrite.h"

#include <cerrno>
#include <unistd.h>

namespace vm {

bool WriteAll(int Fd, std::string_view Data) {
  while (!Data.empty()) {
    const ssize_t written = ::write(Fd, Data.data(), Data.size());
    if (written < 0 && errno == EINTR)
      continue;
    // Zero counts as failure too, else the loop might never end.
    if (written <= 0)
      return false;
    Data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

} // namespace vm
