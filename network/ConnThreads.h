#pragma once
// The threads that take accepted connections on past the opening
// handshake: one a connection, so that an accept handler is free for the
// next handshake as soon as its own is done, whatever the connection's
// handler then waits for. Bounded per remote address and in all: beyond
// either bound a connection is closed at once (its connector tries again),
// so that no one address can hold every thread.

#include "foundation/DebugThread.h"
#include "foundation/NoticeLimit.h"
#include "network/TcpSocket.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TConnThreads {
public:
  static constexpr size_t MaxThreads = 64;
  static constexpr size_t MaxPerAddress = 8;

  using TWork = std::function<void(std::unique_ptr<TTcpSocket> Socket)>;

  TConnThreads() = default;
  ~TConnThreads();
  TConnThreads(const TConnThreads &) = delete;
  TConnThreads &operator=(const TConnThreads &) = delete;

  // Runs Work with the socket on a thread of its own; false, the socket
  // closed, beyond the bounds or once stopped.
  bool Start(std::unique_ptr<TTcpSocket> Socket, TWork Work);
  // Takes no more and waits for the threads that run. Each connection's
  // handler ends its own exchange when its owner stops.
  void StopRun();

  size_t getCount();
  size_t getCount(const std::string &RemoteIp);

private:
  // Runs one connection's handler, then tells the owner it has ended.
  class TConnThread final : public TDebugThread {
  public:
    TConnThread(TConnThreads &Owner, std::unique_ptr<TTcpSocket> Socket, TWork Work)
        : TDebugThread("TConnThread"), Owner(Owner), Socket(std::move(Socket)),
          Work(std::move(Work)) {}
    ~TConnThread() override { Stop(); }

  protected:
    void Execute() override;

  private:
    TConnThreads &Owner;
    std::unique_ptr<TTcpSocket> Socket;
    TWork Work;
  };

  struct TEntry {
    std::unique_ptr<TConnThread> Thread;
    std::string RemoteIp;
  };

  void Ended(TConnThread &Thread);
  void FreeEnded();

  // A refusal is noted once per address and minute.
  TNoticeLimit Refusals{TClock::System(), std::chrono::minutes(1)};
  std::mutex Lock;
  bool IsRun = true;
  std::list<TEntry> Running;
  std::list<std::unique_ptr<TConnThread>> EndedThreads;
};

} // namespace vm
