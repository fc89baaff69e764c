#pragma once
// What happens in some folders (inotify), as it happens: the tests that
// kill a real program at a chosen point watch its target folders with it
// instead of looking at them in rounds.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vm::test {

class TFolderWatch {
public:
  struct TEvent {
    uint32_t Mask = 0;
    // The name in the watched folder.
    std::string Name;
  };

  // Watches each folder for the events of Mask (IN_CREATE, IN_MOVED_TO...).
  TFolderWatch(const std::vector<std::string> &folders, uint32_t mask)
      : Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    for (const auto &folder : folders)
      IsWatching = ::inotify_add_watch(Fd, folder.c_str(), mask) >= 0 && IsWatching;
  }
  ~TFolderWatch() { ::close(Fd); }
  TFolderWatch(const TFolderWatch &) = delete;
  TFolderWatch &operator=(const TFolderWatch &) = delete;

  bool getIsWatching() const { return Fd >= 0 && IsWatching; }

  // Waits up to `wait` for something to happen; what did since the last
  // read.
  std::vector<TEvent> Read(std::chrono::milliseconds wait) {
    std::vector<TEvent> events;
    pollfd waiting{Fd, POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(wait.count())) <= 0)
      return events;
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t size = 0;
    while ((size = ::read(Fd, buffer, sizeof(buffer))) > 0) {
      for (ssize_t at = 0; at < size;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        events.push_back({event->mask, event->len > 0 ? std::string(event->name) : std::string()});
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return events;
  }

  // How many of `events` are of `mask`.
  static int Count(const std::vector<TEvent> &events, uint32_t mask) {
    int count = 0;
    for (const auto &event : events)
      count += (event.Mask & mask) != 0 ? 1 : 0;
    return count;
  }

private:
  int Fd;
  bool IsWatching = true;
};

} // namespace vm::test
