#include "platform/SingleInstance.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vm {

namespace {

constexpr size_t MaxMessage = 64;
constexpr int AnswerTimeoutMs = 2000;

uint64_t Fnv1a(const std::string &text) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string CanonicalFolder(const std::string &folder) {
  char *real = ::realpath(folder.c_str(), nullptr);
  if (!real)
    return folder;
  std::string result(real);
  std::free(real);
  return result;
}

// An abstract socket name: nothing on disk, no path length limit to meet.
sockaddr_un AddressOf(const std::string &name, socklen_t &length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  address.sun_path[0] = '\0';
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

// Reads one line of at most MaxMessage bytes; empty on time-out or error.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (line.size() < MaxMessage) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return {};
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return {};
    char c;
    ssize_t got = ::read(fd, &c, 1);
    if (got <= 0)
      return {};
    if (c == '\n')
      return line;
    line += c;
  }
  return {};
}

bool WriteText(int fd, const std::string &text) {
  return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

} // namespace

TSingleInstance::TSingleInstance(std::string dataFolder) : DataFolder(std::move(dataFolder)) {
  while (DataFolder.size() > 1 && DataFolder.back() == '/')
    DataFolder.pop_back();
  std::string scope = std::to_string(::getuid()) + ":" + CanonicalFolder(DataFolder);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(scope)));
  Name = std::string("Tarnwhisk.") + hash;
}

TSingleInstance::~TSingleInstance() {
  StopListening();
  for (int fd : {ListenFd, StopFd, LockFd})
    if (fd >= 0)
      ::close(fd);
}

TSingleInstance::TStartKind TSingleInstance::Acquire(std::chrono::milliseconds patience) {
  std::string lockPath = DataFolder + "/vaultmoor.lock";
  LockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (LockFd < 0)
    return TStartKind::Failed;
  if (::flock(LockFd, LOCK_EX | LOCK_NB) == 0) {
    ListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length;
    sockaddr_un address = AddressOf(Name, length);
    if (ListenFd < 0 || ::bind(ListenFd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
        ::listen(ListenFd, 16) != 0) {
      // A stale listener of a copy that is ending: run without the socket.
      if (ListenFd >= 0)
        ::close(ListenFd);
      ListenFd = -1;
    }
    return TStartKind::Primary;
  }
  ::close(LockFd);
  LockFd = -1;

  // The copy that holds the lock may still be starting: ask again until
  // it answers or patience runs out.
  auto deadline = std::chrono::steady_clock::now() + patience;
  while (true) {
    if (SendShow())
      return TStartKind::ShownRunning;
    if (std::chrono::steady_clock::now() >= deadline)
      return TStartKind::RunningUnreachable;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool TSingleInstance::SendShow() {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  socklen_t length;
  sockaddr_un address = AddressOf(Name, length);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            WriteText(fd, std::string(ShowMessage) + "\n") &&
            ReadLine(fd, AnswerTimeoutMs) == "ok";
  ::close(fd);
  return ok;
}

void TSingleInstance::Listen(std::function<void()> onShow) {
  if (ListenFd < 0 || Listener.joinable())
    return;
  OnShow = std::move(onShow);
  StopFd = ::eventfd(0, EFD_CLOEXEC);
  if (StopFd < 0)
    return;
  Listener = std::thread([this] { ListenLoop(); });
}

void TSingleInstance::StopListening() {
  if (StopFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(StopFd, &one, sizeof one);
  }
  if (Listener.joinable())
    Listener.join();
}

void TSingleInstance::ListenLoop() {
  while (true) {
    pollfd waiting[2] = {{ListenFd, POLLIN, 0}, {StopFd, POLLIN, 0}};
    int ready = ::poll(waiting, 2, -1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0 || (waiting[1].revents & POLLIN))
      return;
    if (!(waiting[0].revents & POLLIN))
      continue;
    int client = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    Answer(client);
    ::close(client);
  }
}

void TSingleInstance::Answer(int client) {
  // Only the same user may bring this copy forward.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid())
    return;
  if (ReadLine(client, AnswerTimeoutMs) != ShowMessage)
    return;
  WriteText(client, "ok\n");
  if (OnShow)
    OnShow();
}

} // namespace vm
