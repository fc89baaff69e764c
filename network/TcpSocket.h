#pragma once
// One TCP connection between two computers: it owns the socket and the one
// read buffer that the line reads and the raw reads share, so bytes that
// follow a line in the same segment stay for the raw read that wants them.
//
// Blocking sockets with poll() deadlines. Sends go out at once (TCP_NODELAY,
// nothing is held back), so nothing waits unsent while this side reads; a
// send blocked for the write wait fails. A dead connection is seen
// explicitly: end of stream, a socket error, or a line over its bound (the
// connection is then shut down, so it is never used again). Disconnect may
// be called from any thread and wakes a reader blocked in another one.
//
// One thread reads and one thread writes at a time; they may be two
// different threads.

#include "network/EditionNotices.h"
#include "network/LineLog.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

// What every connection of one computer works with.
struct TSocketSetup {
  const TNetworkSettings &Settings;
  const TNetworkTimings &Timings;
  TLineLog &LineLog;
  TEditionNotices &EditionNotices;
};

class TTcpSocket {
public:
  using TDuration = std::chrono::milliseconds;
  enum class TRead { Done, TimedOut, Lost };

  // Not connected yet; lines are bounded by the control line bound.
  explicit TTcpSocket(const TSocketSetup &Setup);
  // An accepted connection (the socket is owned from now on).
  TTcpSocket(const TSocketSetup &Setup, int ConnectedFd);
  ~TTcpSocket();
  TTcpSocket(const TTcpSocket &) = delete;
  TTcpSocket &operator=(const TTcpSocket &) = delete;

  const TSocketSetup &Setup() const { return MySetup; }

  // Connects to a numeric IPv4 or IPv6 address within the connect limit,
  // closing the earlier connection first. From the listeners' bind address
  // when that is one address of the same family. False at once when nothing
  // listens there or the egress guard refuses the address.
  bool Connect(const std::string &Ip, const std::string &Port);
  // The same, but false at once (or as soon as it happens) once Disconnect
  // was called after getDisconnectCount gave `DisconnectCount`: a caller
  // that connects several times in one go sees a Disconnect from another
  // thread that comes between two of its attempts.
  bool Connect(const std::string &Ip, const std::string &Port, uint64_t DisconnectCount);
  // Shuts the connection down; a read, write or connect in another thread
  // returns. The socket is closed when the object goes or reconnects.
  void Disconnect();
  uint64_t getDisconnectCount() const { return Disconnects.load(); }
  // Closes the connection at once; only the thread that works on the
  // socket may call it (others call Disconnect).
  void Close();
  bool IsConnected() const { return !IsLost.load(); }

  // One line without its CR LF, as bytes.
  TRead ReadLine(std::string &Line, TDuration Wait);
  // Up to Size bytes: what is buffered, else what arrives within Wait.
  // -1 on a time-out or a dead connection.
  int64_t ReadSome(void *Buffer, size_t Size, TDuration Wait);
  // All of it, or false (the connection is then lost).
  bool Send(std::string_view Bytes);

  size_t getLineLimit() const { return LineLimit; }
  void SetLineLimit(size_t Limit) { LineLimit = Limit; }
  // The bound of a big string (a start marker, content lines, a stop
  // marker) read now; 0, the default, refuses one.
  size_t getBigStringLimit() const { return BigStringLimit; }
  void SetBigStringLimit(size_t Limit) { BigStringLimit = Limit; }
  // No read waits beyond this point in time while it is set: the deadline
  // of a whole exchange phase, whatever each line's wait.
  void SetPhaseDeadline(std::chrono::steady_clock::time_point Deadline) {
    PhaseDeadline.store(Deadline);
  }
  void ClearPhaseDeadline() { PhaseDeadline.store(TDeadline::max()); }
  // The memory the read buffer holds now.
  size_t getBufferCapacity() const { return Buffer.capacity(); }

  const std::string &getRemoteIp() const { return RemoteIp; }
  const std::string &getRemotePort() const { return RemotePort; }

private:
  using TDeadline = std::chrono::steady_clock::time_point;

  void Adopt(int fd);
  // A computer bound to one address talks from it too, so the other side
  // sees the address it listens on; false when it cannot be bound.
  bool BindSource(int fd, int Family);
  void Lose();
  // Waits until the socket is readable; Done, or why not.
  TRead WaitReadable(TDeadline deadline);
  // Reads more into the buffer.
  TRead Fill(TDeadline deadline);
  void MakeRoom();
  // Now + Wait, within the phase deadline.
  TDeadline ReadDeadline(TDuration Wait) const;

  const TSocketSetup &MySetup;
  std::mutex FdLock;
  std::atomic<int> Fd{-1};
  std::atomic<bool> IsLost{true};
  std::atomic<uint64_t> Disconnects{0};
  size_t LineLimit;
  size_t BigStringLimit = 0;
  std::atomic<TDeadline> PhaseDeadline{TDeadline::max()};

  std::vector<char> Buffer;
  size_t Begin = 0;
  size_t End = 0;
  // Bytes from Begin already searched for a line end.
  size_t Searched = 0;

  std::string RemoteIp;
  std::string RemotePort;
};

// Another bound for the lines read while it lives (the handshake's, or the
// bulk answer bound for an answer that carries a whole listing); the
// earlier bound comes back when it goes.
class TLineLimitScope {
public:
  TLineLimitScope(TTcpSocket &Socket, size_t Limit)
      : Socket(Socket), SavedLimit(Socket.getLineLimit()) {
    Socket.SetLineLimit(Limit);
  }
  ~TLineLimitScope() { Socket.SetLineLimit(SavedLimit); }
  TLineLimitScope(const TLineLimitScope &) = delete;
  TLineLimitScope &operator=(const TLineLimitScope &) = delete;

private:
  TTcpSocket &Socket;
  size_t SavedLimit;
};

// While it lives, the socket reads an answer this computer asked for that
// may carry a whole listing: its lines, and a big string, may reach the
// bulk answer bound. Every other read keeps the control line bound and
// refuses a big string.
class TBulkAnswerScope {
public:
  explicit TBulkAnswerScope(TTcpSocket &Socket)
      : Socket(Socket), Lines(Socket, Socket.Setup().Settings.BulkAnswerLimit),
        SavedLimit(Socket.getBigStringLimit()) {
    Socket.SetBigStringLimit(Socket.Setup().Settings.BulkAnswerLimit);
  }
  ~TBulkAnswerScope() { Socket.SetBigStringLimit(SavedLimit); }
  TBulkAnswerScope(const TBulkAnswerScope &) = delete;
  TBulkAnswerScope &operator=(const TBulkAnswerScope &) = delete;

private:
  TTcpSocket &Socket;
  TLineLimitScope Lines;
  size_t SavedLimit;
};

// One exchange phase that must end within Limit, however its lines trickle
// in: every read under it gives up at the phase's end.
class TPhaseDeadlineScope {
public:
  TPhaseDeadlineScope(TTcpSocket &Socket, TTcpSocket::TDuration Limit) : Socket(Socket) {
    Socket.SetPhaseDeadline(std::chrono::steady_clock::now() + Limit);
  }
  ~TPhaseDeadlineScope() { Socket.ClearPhaseDeadline(); }
  TPhaseDeadlineScope(const TPhaseDeadlineScope &) = delete;
  TPhaseDeadlineScope &operator=(const TPhaseDeadlineScope &) = delete;

private:
  TTcpSocket &Socket;
};

// A listening socket with SO_REUSEADDR, so a port left with connections in
// TIME_WAIT can be listened on again at once.
class TListenSocket {
public:
  TListenSocket() = default;
  ~TListenSocket();
  TListenSocket(const TListenSocket &) = delete;
  TListenSocket &operator=(const TListenSocket &) = delete;

  // Port "0" takes any free port. False, with the reason in getError.
  bool Open(const std::string &Address, const std::string &Port);
  // The port it listens on.
  uint16_t getPort() const { return Port; }
  const std::string &getError() const { return Error; }
  // A connected socket, or -1 once Shutdown was called (or on an error).
  int Accept();
  // Ends a blocking Accept in another thread.
  void Shutdown();
  void Close();

private:
  std::atomic<int> Fd{-1};
  uint16_t Port = 0;
  std::string Error;
};

} // namespace vm
