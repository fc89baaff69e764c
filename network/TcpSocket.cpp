/*
 * Carries lines and raw bytes over one TCP connection, and opens and accepts on listening sockets.
 * ReadLine searches the shared buffer and has Fill receive more when no line end is there;
 * ReadSome empties that buffer first and then receives straight into the caller's memory. Both try
 * a receive that never blocks and poll only when nothing has arrived. A failed read or send ends
 * in Lose, which marks the connection dead and wakes other threads but keeps the descriptor open;
 * Close gives it back. A read that merely times out leaves the connection usable.
 */
#include "network/TcpSocket.h"

#include "foundation/ValueText.h"
#include "network/EgressGuard.h"
#include "network/SocketAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm {

namespace {

using TSteady = std::chrono::steady_clock;

// What one receive asks for.
constexpr size_t ReadChunk = 64 * 1024;

// Rounds up, so 0.4 ms left polls for 1 ms instead of spinning on 0. A deadline already past gives
// 0, because poll takes a negative time as no limit.
int MillisecondsLeft(TSteady::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TSteady::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, 1 << 30));
}

} // namespace

// ---- connection -------------------------------------------------------------

TTcpSocket::TTcpSocket(const TSocketSetup &Setup)
    : MySetup(Setup), LineLimit(Setup.Settings.ControlLineLimit) {}

TTcpSocket::TTcpSocket(const TSocketSetup &Setup, int ConnectedFd) : TTcpSocket(Setup) {
  Adopt(ConnectedFd);
}

TTcpSocket::~TTcpSocket() { Close(); }

void TTcpSocket::Adopt(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // A wait of 2500 ms becomes 2 s and 500000 microseconds. A wait of 0 would switch the send
  // time-out off.
  auto wait = MySetup.Timings.WriteWait;
  timeval limit{static_cast<time_t>(wait.count() / 1000),
                static_cast<suseconds_t>(wait.count() % 1000 * 1000)};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0)
    MySocketAddress::getTexts(peer, RemoteIp, RemotePort);
  {
    std::lock_guard guard(FdLock);
    Fd = fd;
  }
  // Comes last: whoever sees IsConnected turn true finds the options, the remote texts and Fd in
  // place.
  IsLost = false;
}

// The lock is held across the close, so a Lose in another thread cannot shut down a number the
// system has already given to another descriptor. Unread bytes are dropped, or the next connection
// would read them as its own.
void TTcpSocket::Close() {
  std::lock_guard guard(FdLock);
  IsLost = true;
  if (Fd >= 0)
    ::close(Fd);
  Fd = -1;
  Begin = End = Searched = 0;
}

// The flag is set before the shutdown, so a thread woken by it finds IsLost true. The descriptor
// is not closed here, since another thread may still be polling or receiving on it.
void TTcpSocket::Lose() {
  IsLost = true;
  std::lock_guard guard(FdLock);
  if (Fd >= 0)
    ::shutdown(Fd, SHUT_RDWR);
}

void TTcpSocket::Disconnect() {
  // Counted as well, because a Connect between two sockets has no descriptor that Lose could shut
  // down; it notices the changed count.
  ++Disconnects;
  Lose();
}

bool TTcpSocket::Connect(const std::string &Ip, const std::string &Port) {
  return Connect(Ip, Port, getDisconnectCount());
}

bool TTcpSocket::Connect(const std::string &Ip, const std::string &Port, uint64_t DisconnectCount) {
  Close();
  const auto isAborted = [&] { return Disconnects.load() != DisconnectCount; };
  if (isAborted())
    return false;
  RemoteIp.clear();
  RemotePort.clear();
  sockaddr_storage address{};
  unsigned length = 0;
  if (!MySocketAddress::Parse(Ip, Port, false, address, length))
    return false;
  // Non-blocking, so the connect returns at once and the limit is kept by the poll loop below.
  int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0)
    return false;
  {
    // Stored before connecting, so Lose can reach the socket. IsLost stays true until Adopt.
    std::lock_guard guard(FdLock);
    Fd = fd;
  }
  if (!BindSource(fd, address.ss_family)) {
    Close();
    return false;
  }
  const auto *target = reinterpret_cast<const sockaddr *>(&address);
  if (MyEgressGuard::Connect(fd, target, length) != 0) {
    if (errno != EINPROGRESS) {
      Close();
      return false;
    }
    // Waits in short steps, so that a Disconnect from another thread ends
    // the wait too.
    const auto deadline = TSteady::now() + MySetup.Timings.ConnectLimit;
    while (true) {
      if (isAborted() || TSteady::now() >= deadline) {
        Close();
        return false;
      }
      pollfd waiting{fd, POLLOUT, 0};
      // With 250 ms left the waits are 100, 100 and 50 ms, with a look at the count and the
      // deadline between them.
      int ready = ::poll(&waiting, 1, std::min(MillisecondsLeft(deadline), 100));
      if (ready < 0 && errno != EINTR) {
        Close();
        return false;
      }
      if (ready > 0)
        break;
    }
    int error = 0;
    socklen_t size = sizeof error;
    // A refused connection wakes the poll too; only SO_ERROR tells whether the connect succeeded.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0 || isAborted()) {
      Close();
      return false;
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The socket is blocking again by now: the send time-out set in Adopt has an effect only on a
  // blocking socket.
  Adopt(fd);
  return true;
}

bool TTcpSocket::BindSource(int fd, int Family) {
  const std::string &source = MySetup.Settings.ListenAddress;
  sockaddr_storage address{};
  unsigned length = 0;
  // Port 0 leaves the source port to the system. A listen address that does not parse or is of the
  // other family is no failure: the socket stays unbound and the system picks the source.
  if (!MySocketAddress::Parse(source, "0", true, address, length) || address.ss_family != Family)
    return true;
  const bool isAny =
      Family == AF_INET
          ? reinterpret_cast<const sockaddr_in &>(address).sin_addr.s_addr == htonl(INADDR_ANY)
          : IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6 &>(address).sin6_addr);
  if (isAny)
    return true;
  return ::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0;
}

// Done may also mean a hang-up or a socket error, which the following recv reports. After a signal
// the time left is worked out anew, so signals do not lengthen the wait.
TTcpSocket::TRead TTcpSocket::WaitReadable(TDeadline deadline) {
  while (true) {
    if (IsLost)
      return TRead::Lost;
    pollfd waiting{Fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, MillisecondsLeft(deadline));
    if (ready > 0)
      return TRead::Done;
    if (ready == 0)
      return TRead::TimedOut;
    if (errno != EINTR) {
      Lose();
      return TRead::Lost;
    }
  }
}

// Moves pending bytes to the front before it grows the buffer. With 65536 bytes, Begin 10000 and
// End 60000, 5536 are free: the 50000 pending bytes move down, and as the 15536 then free are
// under half a chunk, the buffer grows. Searched counts from Begin, so the move leaves it valid.
void TTcpSocket::MakeRoom() {
  if (Begin == End) {
    Begin = End = Searched = 0;
  } else if (Begin > 0 && Buffer.size() - End < ReadChunk) {
    std::memmove(Buffer.data(), Buffer.data() + Begin, End - Begin);
    End -= Begin;
    Begin = 0;
  }
  if (Buffer.size() - End < ReadChunk / 2) {
    // A pending line never holds more than its bound, so the buffer stays
    // within the bound and one chunk.
    size_t wanted = std::max(Buffer.size() * 2, ReadChunk);
    wanted = std::min(wanted, std::max(LineLimit, End) + ReadChunk);
    // A resize alone may raise the capacity beyond the size asked for.
    Buffer.reserve(wanted);
    Buffer.resize(wanted);
  }
}

TTcpSocket::TRead TTcpSocket::Fill(TDeadline deadline) {
  MakeRoom();
  bool isWaited = false;
  while (true) {
    if (IsLost)
      return TRead::Lost;
    // MakeRoom has left free space, which matters: a receive of 0 bytes would return 0 and pass
    // for the end of the stream.
    ssize_t got = ::recv(Fd, Buffer.data() + End, Buffer.size() - End, MSG_DONTWAIT);
    if (got > 0) {
      End += static_cast<size_t>(got);
      return TRead::Done;
    }
    if (got == 0) {
      Lose();
      return TRead::Lost;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Lose();
      return TRead::Lost;
    }
    // Checked only after a wait, so even a deadline already past gets one look at what has
    // arrived.
    if (isWaited && TSteady::now() >= deadline)
      return TRead::TimedOut;
    if (TRead waited = WaitReadable(deadline); waited != TRead::Done)
      return waited;
    isWaited = true;
  }
}

// Taken once per read, so trickling bytes do not extend it. A wait of 30 s in a phase with 5 s
// left ends after 5 s.
TTcpSocket::TDeadline TTcpSocket::ReadDeadline(TDuration Wait) const {
  return std::min(TSteady::now() + Wait, PhaseDeadline.load());
}

TTcpSocket::TRead TTcpSocket::ReadLine(std::string &Line, TDuration Wait) {
  const auto deadline = ReadDeadline(Wait);
  while (true) {
    // Built anew each round, since Fill may move or reallocate the buffer.
    const std::string_view pending(Buffer.data() + Begin, End - Begin);
    // A CR at the end of what was searched may start the line end.
    const size_t at = pending.find("\r\n", Searched > 0 ? Searched - 1 : 0);
    if (at != std::string_view::npos) {
      // A single receive can bring an overlong line complete with its end, so the bound is checked
      // here too.
      if (at > LineLimit) {
        Lose();
        return TRead::Lost;
      }
      Line.assign(pending.data(), at);
      Begin += at + 2;
      Searched = 0;
      if (Begin == End && Buffer.size() > 4 * ReadChunk) {
        // A long line's memory goes with it.
        std::vector<char>().swap(Buffer);
        Begin = End = 0;
      }
      return TRead::Done;
    }
    // If "AB" and a CR are pending, this becomes 3. When LF and "CD" follow, the search resumes at
    // 2 and finds the end there; "CD" stays buffered.
    Searched = pending.size();
    // Its CR LF would make it longer than the bound.
    if (pending.size() > LineLimit + 1) {
      Lose();
      return TRead::Lost;
    }
    // After a time-out the partial line stays buffered, and the next ReadLine goes on with it.
    if (TRead filled = Fill(deadline); filled != TRead::Done)
      return filled;
  }
}

int64_t TTcpSocket::ReadSome(void *Target, size_t Size, TDuration Wait) {
  if (Size == 0)
    return 0;
  if (End > Begin) {
    const size_t count = std::min(Size, End - Begin);
    std::memcpy(Target, Buffer.data() + Begin, count);
    Begin += count;
    // Kept relative to the new Begin: 10 searched and 4 taken leaves 6, while 15 taken leaves 0.
    Searched = Searched > count ? Searched - count : 0;
    return static_cast<int64_t>(count);
  }
  const auto deadline = ReadDeadline(Wait);
  bool isWaited = false;
  while (true) {
    if (IsLost)
      return -1;
    ssize_t got = ::recv(Fd, Target, Size, MSG_DONTWAIT);
    if (got > 0)
      return got;
    if (got == 0) {
      Lose();
      return -1;
    }
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Lose();
      return -1;
    }
    if (isWaited && TSteady::now() >= deadline)
      return -1;
    if (WaitReadable(deadline) != TRead::Done)
      return -1;
    isWaited = true;
  }
}

bool TTcpSocket::Send(std::string_view Bytes) {
  while (!Bytes.empty()) {
    if (IsLost)
      return false;
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // could end the process.
    ssize_t sent = ::send(Fd, Bytes.data(), Bytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR)
        continue;
      // Also EAGAIN: the send was blocked for the whole write wait.
      Lose();
      return false;
    }
    Bytes.remove_prefix(static_cast<size_t>(sent));
  }
  // False if the connection was lost during the last send, even though the system took all the
  // bytes.
  return !IsLost;
}

// ---- listening ----------------------------------------------------------------

TListenSocket::~TListenSocket() { Close(); }

bool TListenSocket::Open(const std::string &Address, const std::string &PortText) {
  Close();
  sockaddr_storage address{};
  unsigned length = 0;
  if (!MySocketAddress::Parse(Address, PortText, true, address, length)) {
    Error = "not an address and port: " + Address + ":" + PortText;
    return false;
  }
  int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    Error = std::strerror(errno);
    return false;
  }
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
      ::listen(fd, SOMAXCONN) != 0) {
    // Read before the close, which may overwrite errno.
    Error = std::strerror(errno);
    ::close(fd);
    return false;
  }
  Port = MySocketAddress::getBoundPort(fd);
  Fd = fd;
  Error.clear();
  return true;
}

// The caller owns the returned descriptor. Fd is read again after a signal, so a Close in between
// ends the loop.
int TListenSocket::Accept() {
  while (true) {
    int fd = Fd;
    if (fd < 0)
      return -1;
    int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted >= 0 || errno != EINTR)
      return accepted;
  }
}

void TListenSocket::Shutdown() {
  int fd = Fd;
  if (fd >= 0)
    ::shutdown(fd, SHUT_RDWR);
}

void TListenSocket::Close() {
  // The exchange lets just one of several callers get the number, so it is closed once.
  int fd = Fd.exchange(-1);
  if (fd >= 0)
    ::close(fd);
}

} // namespace vm
