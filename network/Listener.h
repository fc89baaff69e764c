#pragma once
// The accepting side: two listening threads (LAN port and Internet port)
// queue the sockets they accept; a small pool of accept handlers answers
// the opening handshake on each, under its own short wait, and hands the
// connection to a thread of its own that runs the handler of its
// connection type (the handler's waits never hold an accept handler).
// Handler threads live only while the queue holds work, at most
// MaxHandlers at once; a burst beyond that waits in the queue (whose
// connectors retry after their "ConnResult" wait), and beyond MaxQueued
// waiting sockets a new one is closed at once, as is one from an address
// that already has MaxOpeningPerAddress sockets waiting or in their
// handshake.

#include "network/ConnThreads.h"
#include "network/TcpSocket.h"
#include "foundation/DebugThread.h"

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

// Connection type → the handler that owns the connection from then on and
// frees it when done. A type without a handler ("TestConn" and anything
// unknown) ends the connection right after the handshake.
class TConnDispatch {
public:
  using THandler = std::function<void(std::unique_ptr<TTcpSocket> Socket, const std::string &RemoteIp)>;

  void Register(const std::string &ConnType, THandler Handler);
  // False, freeing the socket, for a type without a handler.
  bool DispatchConn(const std::string &ConnType, std::unique_ptr<TTcpSocket> Socket);

private:
  std::mutex Lock;
  std::map<std::string, THandler> Handlers;
};

class TMyListener;

class TListenThread final : public TDebugThread {
public:
  explicit TListenThread(TMyListener &Listener);
  ~TListenThread() override;
  bool Open(const std::string &Address, const std::string &Port);
  uint16_t getPort() const { return ListenSocket.getPort(); }
  const std::string &getError() const { return ListenSocket.getError(); }
  // Ends the blocking accept, waits for the thread, closes the socket.
  void StopListen();

protected:
  void Execute() override;

private:
  TMyListener &Listener;
  TListenSocket ListenSocket;
};

class THandleListenThread final : public TDebugThread {
public:
  explicit THandleListenThread(TMyListener &Listener);
  ~THandleListenThread() override;

protected:
  void Execute() override;

private:
  TMyListener &Listener;
};

class TMyListener {
public:
  static constexpr size_t MaxHandlers = 10;
  static constexpr size_t MaxQueued = 64;
  static constexpr size_t MaxOpeningPerAddress = 5;

  TMyListener(const TSocketSetup &Setup, TConnDispatch &Dispatch);
  ~TMyListener();
  TMyListener(const TMyListener &) = delete;
  TMyListener &operator=(const TMyListener &) = delete;

  // Listens on the bind address of the settings; "0" takes any free port.
  // False (with a logged error) when the port cannot be bound.
  bool StartListenLan(const std::string &Port);
  bool StartListenInternet(const std::string &Port);
  // The ports listened on, 0 when not listening.
  uint16_t getLanPort();
  uint16_t getInternetPort();

  // Queues an accepted socket and starts a handler when fewer than
  // MaxHandlers run. Nothing is queued once StopRun was called.
  void AddTcpAccept(std::unique_ptr<TTcpSocket> Socket);
  // Stops serving: queued sockets and handshakes under way are ended, and
  // it returns when every handler has ended.
  void StopRun();
  // Stops both listening threads.
  void StopListen();

  size_t getQueuedCount();
  size_t getHandlerCount();
  // Connections past their handshake whose handler has not returned.
  size_t getConnThreadCount() { return ConnThreads.getCount(); }

  const TSocketSetup &Setup() const { return MySetup; }

private:
  friend class THandleListenThread;
  friend class TListenThread;

  struct THandlerEntry {
    std::unique_ptr<THandleListenThread> Thread;
    bool IsEnded = false;
    // The socket of the handshake it runs, so StopRun can end it.
    TTcpSocket *Current = nullptr;
  };

  bool StartListen(std::unique_ptr<TListenThread> &Thread, const std::string &Port,
                   const char *Name);
  // The first queued socket for that handler, or nothing: the handler then
  // ends (it is counted out under the same lock that queues, so no socket
  // is left without a handler).
  std::unique_ptr<TTcpSocket> getTcpAccept(THandleListenThread &Handler);
  void HandleAccept(THandleListenThread &Handler, std::unique_ptr<TTcpSocket> Socket);
  THandlerEntry *FindEntry(THandleListenThread &Handler);
  void FreeEndedHandlers();
  // Sockets from RemoteIp queued or in their handshake.
  size_t OpeningCount(const std::string &RemoteIp) const;

  const TSocketSetup &MySetup;
  TConnDispatch &Dispatch;

  std::mutex ListenLock;
  std::unique_ptr<TListenThread> ListenLanThread;
  std::unique_ptr<TListenThread> ListenInternetThread;

  std::mutex DataLock;
  bool IsRun = true;
  std::deque<std::unique_ptr<TTcpSocket>> TcpAcceptList;
  std::list<THandlerEntry> HandleListenThreadList;
  size_t RunningCount = 0;

  TConnThreads ConnThreads;
};

} // namespace vm
