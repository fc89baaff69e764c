#include "platform/SingleInstance.h"

#include <algorithm>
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

#include <vector>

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

bool IsOwnUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// A peer of the listener that has not sent its whole line yet.
struct TPendingPeer {
  int Fd = -1;
  std::string Line;
  std::chrono::steady_clock::time_point Deadline;
};

// Reads what the peer has sent; true once the line is whole (without its
// "\n"), false while more may come. Sets isDone when the peer is to be
// closed without an answer (it closed, failed or sent too much).
bool ReadPending(TPendingPeer &peer, bool &isDone) {
  char buffer[MaxMessage];
  while (true) {
    ssize_t got = ::recv(peer.Fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return false;
    if (got <= 0) {
      isDone = true;
      return false;
    }
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n')
        return true;
      peer.Line += buffer[i];
    }
    if (peer.Line.size() >= MaxMessage) {
      isDone = true;
      return false;
    }
  }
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
  for (int fd : {StopFd, LockFd})
    if (fd >= 0)
      ::close(fd);
}

bool TSingleInstance::TryLock() {
  if (::flock(LockFd, LOCK_EX | LOCK_NB) != 0)
    return false;
  ListenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  socklen_t length;
  sockaddr_un address = AddressOf(Name, length);
  if (ListenFd < 0 || ::bind(ListenFd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
      ::listen(ListenFd, 16) != 0) {
    // A stale listener of a copy that is ending, or a name somebody else
    // took: run without the socket.
    if (ListenFd >= 0)
      ::close(ListenFd);
    ListenFd = -1;
  }
  return true;
}

TSingleInstance::TStartKind TSingleInstance::Acquire(std::chrono::milliseconds patience,
                                                     std::chrono::milliseconds exitPatience) {
  std::string lockPath = DataFolder + "/vaultmoor.lock";
  LockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (LockFd < 0)
    return TStartKind::Failed;
  // The copy that holds the lock may still be starting, or be exiting: ask
  // again until it answers, it lets the lock go, or patience runs out.
  auto deadline = std::chrono::steady_clock::now() + patience;
  bool isExitSeen = false;
  while (true) {
    if (TryLock())
      return TStartKind::Primary;
    TAnswer answer = SendShow();
    if (answer == TAnswer::Shown) {
      ::close(LockFd);
      LockFd = -1;
      return TStartKind::ShownRunning;
    }
    auto now = std::chrono::steady_clock::now();
    if (answer == TAnswer::Exiting && !isExitSeen) {
      isExitSeen = true;
      deadline = std::max(deadline, now + exitPatience);
    }
    if (now >= deadline) {
      ::close(LockFd);
      LockFd = -1;
      return TStartKind::RunningUnreachable;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TSingleInstance::TAnswer TSingleInstance::SendShow() {
  // Not blocking: a listener whose queue is full is asked again later.
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return TAnswer::None;
  socklen_t length;
  sockaddr_un address = AddressOf(Name, length);
  TAnswer answer = TAnswer::None;
  // Only a listener of this user is told anything.
  if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && IsOwnUser(fd) &&
      WriteText(fd, std::string(ShowMessage) + "\n")) {
    std::string line = ReadLine(fd, AnswerTimeoutMs);
    if (line == ShownAnswer)
      answer = TAnswer::Shown;
    else if (line == ExitingAnswer)
      answer = TAnswer::Exiting;
  }
  ::close(fd);
  return answer;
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

void TSingleInstance::SetExiting(std::function<void()> onAsked) {
  std::lock_guard guard(ExitingLock);
  IsExiting = true;
  OnAskedWhileExiting = std::move(onAsked);
}

void TSingleInstance::StopListening() {
  if (StopFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(StopFd, &one, sizeof one);
  }
  if (Listener.joinable())
    Listener.join();
  // Later starts find nobody listening at once instead of waiting for an
  // answer.
  if (ListenFd >= 0)
    ::close(ListenFd);
  ListenFd = -1;
}

void TSingleInstance::ListenLoop() {
  std::vector<TPendingPeer> peers;
  auto closePeer = [&](size_t i) {
    ::close(peers[i].Fd);
    peers.erase(peers.begin() + static_cast<std::ptrdiff_t>(i));
  };
  while (true) {
    auto now = std::chrono::steady_clock::now();
    for (size_t i = peers.size(); i-- > 0;)
      if (peers[i].Deadline <= now)
        closePeer(i);
    std::vector<pollfd> waiting{{ListenFd, POLLIN, 0}, {StopFd, POLLIN, 0}};
    int timeoutMs = -1;
    for (const auto &peer : peers) {
      waiting.push_back({peer.Fd, POLLIN, 0});
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(peer.Deadline - now);
      int leftMs = static_cast<int>(std::max<int64_t>(1, left.count() + 1));
      timeoutMs = timeoutMs < 0 ? leftMs : std::min(timeoutMs, leftMs);
    }
    int ready = ::poll(waiting.data(), waiting.size(), timeoutMs);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready < 0 || (waiting[1].revents & POLLIN)) {
      for (auto &peer : peers)
        ::close(peer.Fd);
      return;
    }
    // Peers first, from the last, so that positions stay valid.
    for (size_t i = peers.size(); i-- > 0;) {
      if (!waiting[i + 2].revents)
        continue;
      bool isDone = false;
      if (ReadPending(peers[i], isDone))
        Answer(peers[i].Fd, peers[i].Line);
      else if (!isDone)
        continue;
      closePeer(i);
    }
    if (!(waiting[0].revents & POLLIN))
      continue;
    int client = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
      continue;
    // Only the same user may bring this copy forward.
    if (!IsOwnUser(client)) {
      ::close(client);
      continue;
    }
    // Full: the peer that has waited longest makes room.
    if (peers.size() >= MaxPendingPeers)
      closePeer(0);
    peers.push_back({client, {}, std::chrono::steady_clock::now() + PeerDeadline});
  }
}

void TSingleInstance::Answer(int client, const std::string &line) {
  if (line != ShowMessage)
    return;
  bool isExiting = false;
  std::function<void()> onAsked;
  {
    std::lock_guard guard(ExitingLock);
    isExiting = IsExiting;
    onAsked = OnAskedWhileExiting;
  }
  if (isExiting) {
    WriteText(client, std::string(ExitingAnswer) + "\n");
    if (onAsked)
      onAsked();
    return;
  }
  WriteText(client, std::string(ShownAnswer) + "\n");
  if (OnShow)
    OnShow();
}

} // namespace vm
