#pragma once
// A descriptor a poll loop adds to its set so that another thread can wake
// it (to stop, or to look again at once). Wakes that come before the loop
// polls are kept until Drain.

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vm {

class TPollWake {
public:
  TPollWake() : Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~TPollWake() {
    if (Fd >= 0)
      ::close(Fd);
  }
  TPollWake(const TPollWake &) = delete;
  TPollWake &operator=(const TPollWake &) = delete;

  // -1 when no descriptor could be made.
  int getFd() const { return Fd; }

  void Wake() {
    if (Fd < 0)
      return;
    uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(Fd, &one, sizeof one);
  }

  void Drain() {
    if (Fd < 0)
      return;
    uint64_t value = 0;
    [[maybe_unused]] auto ignored = ::read(Fd, &value, sizeof value);
  }

private:
  int Fd;
};

} // namespace vm
