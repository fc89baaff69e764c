/*
 * Plays a script of reads and writes on loopback TCP connections, so that a test can talk to a
 * peer with known behaviour. The script is built by chained calls and then handed to Listen or
 * Connect, which start one worker thread. Serve obtains a connection and RunScript plays the steps
 * on it; a listening peer does this again from the first step for each connection, one after the
 * other. Lock guards the transcript, failures, raw bytes and counts that the test reads, and
 * Changed wakes its waits. Destruction shuts the sockets down to free a blocked worker, then joins
 * it.
 */
#include "tests/support/FakePeer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vm::test {

namespace {

using TSteady = std::chrono::steady_clock;

sockaddr_in LoopbackAddress(const std::string &ip, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
      (ntohl(address.sin_addr.s_addr) >> 24) != 127)
    throw std::invalid_argument("the fake peer works on 127.0.0.0/8 only: " + ip);
  return address;
}

// A send may take only part of the bytes, so it goes on from where the last one stopped.
// MSG_NOSIGNAL turns a connection closed by the other side into an error instead of a SIGPIPE that
// would end the test program.
bool SendAll(int fd, const std::string &bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Rounded up, so that a wait does not end early: 0.4 ms left gives 1. After the deadline it gives
// 0, and poll then only looks at what is there.
int MillisecondsLeft(TSteady::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TSteady::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

// ---- script -----------------------------------------------------------------

TPeerScript &TPeerScript::Expect(std::string line) {
  Steps.push_back({TStep::Expect, std::move(line)});
  return *this;
}
TPeerScript &TPeerScript::Read() {
  Steps.push_back({TStep::Read, {}});
  return *this;
}
TPeerScript &TPeerScript::ReadRaw(size_t count) {
  Steps.push_back({TStep::ReadRaw, {}, count});
  return *this;
}
TPeerScript &TPeerScript::Send(std::string line) {
  Steps.push_back({TStep::Send, std::move(line)});
  return *this;
}
TPeerScript &TPeerScript::SendRaw(std::string bytes) {
  Steps.push_back({TStep::SendRaw, std::move(bytes)});
  return *this;
}
// Steps added after this one are not played.
TPeerScript &TPeerScript::Close() {
  Steps.push_back({TStep::Close, {}});
  return *this;
}
TPeerScript &TPeerScript::Silent() {
  Steps.push_back({TStep::Silent, {}});
  return *this;
}
TPeerScript &TPeerScript::Stall() {
  Steps.push_back({TStep::Stall, {}});
  return *this;
}
TPeerScript &TPeerScript::Trickle(std::string line, std::chrono::milliseconds every) {
  Steps.push_back({TStep::Trickle, std::move(line), 0, every});
  return *this;
}
// Holds for the whole script wherever it is called, and the last call wins. Each reading step gets
// the full time anew.
TPeerScript &TPeerScript::Within(std::chrono::milliseconds wait) {
  Wait = wait;
  return *this;
}

// ---- peer ---------------------------------------------------------------------

TFakePeer::TFakePeer(TPeerScript script) : Script(std::move(script)) {}

std::unique_ptr<TFakePeer> TFakePeer::Listen(TPeerScript script, const std::string &address) {
  std::unique_ptr<TFakePeer> peer(new TFakePeer(std::move(script)));
  // Port 0 lets the system choose a free one; getsockname reads it back before the worker starts,
  // so the port is known when Listen returns.
  sockaddr_in bind = LoopbackAddress(address, 0);
  peer->ListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(peer->ListenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (::bind(peer->ListenFd, reinterpret_cast<sockaddr *>(&bind), sizeof bind) != 0 ||
      ::listen(peer->ListenFd, 64) != 0)
    throw std::runtime_error("the fake peer cannot listen");
  socklen_t length = sizeof bind;
  ::getsockname(peer->ListenFd, reinterpret_cast<sockaddr *>(&bind), &length);
  peer->ListenPort = ntohs(bind.sin_port);
  peer->Worker = std::thread([p = peer.get()] { p->Serve(); });
  return peer;
}

std::unique_ptr<TFakePeer> TFakePeer::Connect(const std::string &ip, uint16_t port,
                                              TPeerScript script, const std::string &source) {
  std::unique_ptr<TFakePeer> peer(new TFakePeer(std::move(script)));
  // Called only for its check: a bad address throws here, to the caller, while an exception on the
  // worker thread would end the program.
  LoopbackAddress(ip, port);
  if (!source.empty())
    LoopbackAddress(source, 0);
  peer->ConnectIp = ip;
  peer->ConnectPort = port;
  peer->SourceIp = source;
  peer->Worker = std::thread([p = peer.get()] { p->Serve(); });
  return peer;
}

TFakePeer::~TFakePeer() {
  {
    // IsStopping is set before the shutdowns, so the worker takes its failing accept as the end
    // and not as something to retry. The listening socket is closed only after the join, since the
    // worker uses it until then.
    std::lock_guard guard(Lock);
    IsStopping = true;
    if (CurrentFd >= 0)
      ::shutdown(CurrentFd, SHUT_RDWR);
    if (ListenFd >= 0)
      ::shutdown(ListenFd, SHUT_RDWR);
  }
  if (Worker.joinable())
    Worker.join();
  if (ListenFd >= 0)
    ::close(ListenFd);
}

void TFakePeer::Serve() {
  if (ListenFd < 0) {
    sockaddr_in address = LoopbackAddress(ConnectIp, ConnectPort);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool isBound = true;
    // Binding first fixes the address the other side sees the connection come from.
    if (!SourceIp.empty()) {
      sockaddr_in source = LoopbackAddress(SourceIp, 0);
      isBound = ::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0;
    }
    if (!isBound || ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
      ::close(fd);
      // No script is played and Done stays 0, so WaitDone returns false at once instead of using
      // up its time-out.
      Fail("cannot connect");
      return;
    }
    RunScript(fd);
    return;
  }
  while (true) {
    int fd = ::accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      std::lock_guard guard(Lock);
      if (IsStopping)
        return;
      continue;
    }
    RunScript(fd);
  }
}

void TFakePeer::Record(const std::string &line) {
  std::lock_guard guard(Lock);
  Lines.push_back(line);
  Changed.notify_all();
}

// Only the worker adds lines, so the last one is still the line it has just recorded.
void TFakePeer::ReplaceLast(const std::string &line) {
  std::lock_guard guard(Lock);
  Lines.back() = line;
  Changed.notify_all();
}

void TFakePeer::Fail(const std::string &text) {
  std::lock_guard guard(Lock);
  Problems.push_back(text);
  Changed.notify_all();
}

// Gives one line without its CR LF and keeps what follows in Pending: "a\r\nb" gives "a" and
// leaves "b". The deadline is set once, so bytes that come slowly do not extend it. On false,
// ended tells a closed or broken connection from a time-out.
bool TFakePeer::ReadLine(int fd, std::string &line, bool &ended) {
  ended = false;
  const auto deadline = TSteady::now() + Script.Wait;
  while (true) {
    auto at = Pending.find("\r\n");
    if (at != std::string::npos) {
      line = Pending.substr(0, at);
      Pending.erase(0, at + 2);
      return true;
    }
    pollfd waiting{fd, POLLIN, 0};
    int ready = ::poll(&waiting, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return false;
    char buffer[65536];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      ended = true;
      return false;
    }
    Pending.append(buffer, static_cast<size_t>(got));
  }
}

void TFakePeer::RunScript(int fd) {
  {
    std::lock_guard guard(Lock);
    // The destructor may have run its shutdowns between the accept and this point. Testing the
    // flag and publishing CurrentFd under one lock means that either the script does not start or
    // the destructor can interrupt it.
    if (IsStopping) {
      ::close(fd);
      return;
    }
    CurrentFd = fd;
    ++Connections;
    Pending.clear();
    Changed.notify_all();
  }
  bool isOpen = true;
  for (const auto &step : Script.Steps) {
    std::string line;
    bool ended = false;
    bool isOk = true;
    switch (step.Kind) {
    case TPeerScript::TStep::Expect:
    case TPeerScript::TStep::Read:
      if (ReadLine(fd, line, ended)) {
        Record("< " + line);
        // A wrong line is a failure as well as the end of the script; a line that does not come
        // only shows in the transcript.
        if (step.Kind == TPeerScript::TStep::Expect && line != step.Text) {
          Fail("expected \"" + step.Text + "\", read \"" + line + "\"");
          isOk = false;
        }
      } else {
        Record(ended ? "< closed" : "< nothing");
        isOk = false;
      }
      break;
    case TPeerScript::TStep::ReadRaw: {
      // An earlier line read may have taken some of these bytes already. With a count of 10 and 4
      // bytes in Pending, 6 are left to receive, and asking for no more leaves later bytes to the
      // next step.
      std::string got = Pending.substr(0, step.Count);
      Pending.erase(0, got.size());
      const auto deadline = TSteady::now() + Script.Wait;
      while (got.size() < step.Count) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, MillisecondsLeft(deadline)) <= 0)
          break;
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, std::min(sizeof buffer, step.Count - got.size()), 0);
        if (n <= 0)
          break;
        got.append(buffer, static_cast<size_t>(n));
      }
      Record("< " + std::to_string(got.size()) + " bytes");
      {
        std::lock_guard guard(Lock);
        Raw += got;
      }
      isOk = got.size() == step.Count;
      break;
    }
    // What is sent is in the transcript before the other side can have
    // it, so a test that reads the transcript once the other side got the
    // line finds it there.
    case TPeerScript::TStep::Send:
      Record("> " + step.Text);
      isOk = SendAll(fd, step.Text + "\r\n");
      if (!isOk)
        ReplaceLast("> failed");
      break;
    case TPeerScript::TStep::SendRaw:
      Record("> " + std::to_string(step.Text.size()) + " bytes");
      isOk = SendAll(fd, step.Text);
      if (!isOk)
        ReplaceLast("> failed");
      break;
    case TPeerScript::TStep::Close:
      isOpen = false;
      break;
    case TPeerScript::TStep::Silent: {
      // Until the other side ends the connection or the fake is freed.
      char buffer[4096];
      ssize_t n;
      while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0 || (n < 0 && errno == EINTR)) {
      }
      Record("< closed");
      break;
    }
    // The poll time-out is the clock: a line goes out after each interval in which nothing
    // arrives. Incoming bytes are thrown away and start the interval again; a receive of zero
    // bytes means the other side has closed.
    case TPeerScript::TStep::Trickle: {
      while (true) {
        pollfd waiting{fd, POLLIN | POLLRDHUP, 0};
        int ready = ::poll(&waiting, 1, static_cast<int>(step.Every.count()));
        if (ready < 0 && errno != EINTR)
          break;
        if (ready > 0) {
          char buffer[4096];
          if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
            break;
          continue;
        }
        if (ready == 0 && !SendAll(fd, step.Text + "\r\n"))
          break;
        std::lock_guard guard(Lock);
        if (IsStopping)
          break;
      }
      Record("< closed");
      break;
    }
    // Reads nothing, so the sender's data piles up until its sends block. Only the hang-up is
    // polled for, as waiting data would wake the loop at once, and the 100 ms limit lets it notice
    // IsStopping.
    case TPeerScript::TStep::Stall: {
      Record("< stalled");
      while (true) {
        pollfd waiting{fd, POLLRDHUP, 0};
        int ready = ::poll(&waiting, 1, 100);
        if (ready < 0 && errno != EINTR)
          break;
        if (ready > 0 && (waiting.revents & (POLLRDHUP | POLLHUP | POLLERR)))
          break;
        std::lock_guard guard(Lock);
        if (IsStopping)
          break;
      }
      break;
    }
    }
    if (!isOk || !isOpen)
      break;
  }
  {
    // Closed under the lock together with the reset of CurrentFd, so the destructor cannot shut
    // down a descriptor number that has been reused. Done also counts scripts that ended early.
    std::lock_guard guard(Lock);
    CurrentFd = -1;
    ::close(fd);
    ++Done;
    Changed.notify_all();
  }
}

// A recorded problem ends the wait early, and the result then depends on whether enough scripts
// have ended by that moment. Problems are never cleared, so later calls do not wait either.
bool TFakePeer::WaitDone(std::chrono::milliseconds timeout, int count) {
  std::unique_lock lock(Lock);
  return Changed.wait_for(lock, timeout, [&] { return Done >= count || !Problems.empty(); }) &&
         Done >= count;
}

// Counts the lines of both directions over all connections so far.
bool TFakePeer::WaitLines(size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(Lock);
  return Changed.wait_for(lock, timeout, [&] { return Lines.size() >= count; });
}

int TFakePeer::DoneCount() {
  std::lock_guard guard(Lock);
  return Done;
}

// A connection counts from the moment its script starts, so one still queued behind a running
// script is not included.
bool TFakePeer::WaitConnections(int count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(Lock);
  return Changed.wait_for(lock, timeout, [&] { return Connections >= count; });
}

int TFakePeer::ConnectionCount() {
  std::lock_guard guard(Lock);
  return Connections;
}

// Returns a copy, which the caller can read while the worker goes on adding lines.
std::vector<std::string> TFakePeer::Transcript() {
  std::lock_guard guard(Lock);
  return Lines;
}

std::vector<std::string> TFakePeer::Failures() {
  std::lock_guard guard(Lock);
  return Problems;
}

// The bytes of the ReadRaw steps of all connections, joined in the order they were read.
std::string TFakePeer::RawRead() {
  std::lock_guard guard(Lock);
  return Raw;
}

} // namespace vm::test
