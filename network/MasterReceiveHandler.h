#pragma once
// The receiving side of contacts: connections of type "SearchServer". The
// accepting thread confirms who this computer is and hands the connection
// to one of at most MaxThreads receive threads, which runs the exchange
// the other side asks for; when all are busy it answers busy and the
// other side tries again later.
//
//   R: J "PcID_Connect" own PC ID
//   S: J "PcIDConfirm"; false: the connection ends
//   R: J "IsBusy"
//   S: J "SearchServerType" "Ping" | "ConfirmConnect" | "ConnectToPc"

#include "foundation/DebugThread.h"
#include "network/ContactContext.h"
#include "network/ContactSockets.h"
#include "network/Listener.h"

#include <list>
#include <memory>
#include <mutex>

namespace vm {

class TMyMasterReceiveHandler;

class TMasterReceiveThread final : public TDebugThread {
public:
  TMasterReceiveThread(TMyMasterReceiveHandler &Handler, std::unique_ptr<TWatchedSocket> Socket);
  ~TMasterReceiveThread() override;

protected:
  void Execute() override;

private:
  void HandleContact();

  TMyMasterReceiveHandler &Handler;
  std::unique_ptr<TWatchedSocket> TcpSocket;
};

class TMyMasterReceiveHandler {
public:
  static constexpr size_t MaxThreads = 5;

  explicit TMyMasterReceiveHandler(const TContactContext &Context) : Context(Context) {}
  ~TMyMasterReceiveHandler();
  TMyMasterReceiveHandler(const TMyMasterReceiveHandler &) = delete;
  TMyMasterReceiveHandler &operator=(const TMyMasterReceiveHandler &) = delete;

  // The handler of connection type "SearchServer"; it owns the socket.
  void ReceiveConn(std::unique_ptr<TTcpSocket> Socket);
  // Running, with at least one receive thread.
  bool getIsRuning();
  // Refuses new contacts, ends those under way and returns when every
  // receive thread has ended.
  void StopRun();

  size_t getThreadCount();

private:
  friend class TMasterReceiveThread;

  struct TThreadEntry {
    std::unique_ptr<TMasterReceiveThread> Thread;
    bool IsEnded = false;
  };

  void ThreadEnded(TMasterReceiveThread &Thread);
  void FreeEndedThreads();

  const TContactContext Context;
  TContactSockets Sockets;

  std::mutex ThreadLock;
  bool IsRun = true;
  std::list<TThreadEntry> MasterReceiveThreadList;
  size_t RunningCount = 0;
};

// Makes the handler serve connection type "SearchServer" of the dispatch.
void RegisterSearchServerConn(TConnDispatch &Dispatch, TMyMasterReceiveHandler &Handler);

} // namespace vm
