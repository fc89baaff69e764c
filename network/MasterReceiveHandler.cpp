/*
 * Takes incoming contact connections through an identity check and serves each on a receive
 * thread. ReceiveConn runs on its caller's thread: it sends this computer's PC ID, waits for the
 * confirmation, then starts a TMasterReceiveThread or answers busy. That thread sends the not-busy
 * answer, reads the requested type and runs the matching exchange, after which ThreadEnded gives
 * its place back. The thread list, the count and IsRun share ThreadLock, and Sockets lets StopRun
 * break off exchanges under way.
 */
#include "network/MasterReceiveHandler.h"

#include "foundation/DebugLock.h"
#include "foundation/MyWebDebug.h"
#include "network/ConfirmConnectExchange.h"
#include "network/ConnectToPcReceive.h"
#include "network/MySocketUtil.h"
#include "network/PingExchange.h"
#include "network/TcpConn.h"

#include <exception>

namespace vm {

TMasterReceiveThread::TMasterReceiveThread(TMyMasterReceiveHandler &Handler,
                                           std::unique_ptr<TWatchedSocket> Socket)
    : TDebugThread("TMasterReceiveThread"), Handler(Handler), TcpSocket(std::move(Socket)) {}

TMasterReceiveThread::~TMasterReceiveThread() { Stop(); }

void TMasterReceiveThread::Execute() {
  // Exceptions stop here so that the thread still reaches ThreadEnded; otherwise its place would
  // stay taken and count against MaxThreads.
  try {
    HandleContact();
  } catch (const std::exception &error) {
    MyWebDebug::AddItem(MyWebDebug::MasterReceiveMsg, error.what());
  }
  // Freed here unless a join half took it.
  TcpSocket.reset();
  Handler.ThreadEnded(*this);
}

void TMasterReceiveThread::HandleContact() {
  const TContactContext &context = Handler.Context;
  // Whoever contacts this computer is not trusted yet: the exchange ends
  // within the opening phase, up to a join half that takes the socket on.
  TTcpSocket &socket = **TcpSocket;
  TPhaseDeadlineScope phase(socket, socket.Setup().Timings.OpeningPhaseLimit);
  MySocketUtil::SendJsonStr(**TcpSocket, "IsBusy", false);
  const std::string type = MySocketUtil::RevJsonStr(**TcpSocket);
  TDebugLock::Global().Debug("Handle", type);
  // A type that matches none of the three runs no exchange, and the connection ends when Execute
  // frees the socket.
  if (type == "Ping")
    TPingReceiveHandle(context, *TcpSocket).Update();
  else if (type == "ConfirmConnect")
    TConfirmConnectReceiveHandle(context, *TcpSocket).Update();
  else if (type == "ConnectToPc")
    TConnectToPcReceiveHandle(context, *TcpSocket).Update();
}

TMyMasterReceiveHandler::~TMyMasterReceiveHandler() { StopRun(); }

void TMyMasterReceiveHandler::ReceiveConn(std::unique_ptr<TTcpSocket> Socket) {
  // Wrapped before IsRun is read, so that a StopRun coming after the check can still reach the
  // socket through DisconnectAll.
  auto socket = std::make_unique<TWatchedSocket>(Sockets, std::move(Socket));
  {
    std::lock_guard guard(ThreadLock);
    if (!IsRun)
      return;
  }
  MySocketUtil::SendJsonStr(**socket, "PcID_Connect", Context.Ops.Model.PcInfo.PcID.get());
  {
    TTcpSocket &opening = **socket;
    // This block ends the deadline before the socket moves to a receive thread, which sets its own
    // in HandleContact.
    TPhaseDeadlineScope phase(opening, opening.Setup().Timings.OpeningPhaseLimit);
    if (!MySocketUtil::RevJsonBool(opening))
      return;
  }
  {
    std::lock_guard guard(ThreadLock);
    // IsRun is read again because StopRun may have come during the wait for the confirmation. With
    // 5 threads running, a sixth contact falls through to the busy answer.
    if (IsRun && RunningCount < MaxThreads) {
      FreeEndedThreads();
      auto &entry = MasterReceiveThreadList.emplace_back();
      // The thread owns the socket from now on and answers first.
      entry.Thread = std::make_unique<TMasterReceiveThread>(*this, std::move(socket));
      ++RunningCount;
      entry.Thread->Start();
      return;
    }
  }
  MySocketUtil::SendJsonStr(**socket, "IsBusy", true);
}

void TMyMasterReceiveHandler::ThreadEnded(TMasterReceiveThread &Thread) {
  std::lock_guard guard(ThreadLock);
  for (auto &entry : MasterReceiveThreadList)
    if (entry.Thread.get() == &Thread && !entry.IsEnded) {
      // The entry is only marked, since a thread cannot wait for its own end; FreeEndedThreads or
      // StopRun removes it later.
      entry.IsEnded = true;
      --RunningCount;
    }
}

void TMyMasterReceiveHandler::FreeEndedThreads() {
  for (auto entry = MasterReceiveThreadList.begin(); entry != MasterReceiveThreadList.end();) {
    if (entry->IsEnded) {
      // The caller holds ThreadLock. A marked thread has finished with that lock, so this wait is
      // short.
      entry->Thread->WaitFor();
      entry = MasterReceiveThreadList.erase(entry);
    } else {
      ++entry;
    }
  }
}

bool TMyMasterReceiveHandler::getIsRuning() {
  std::lock_guard guard(ThreadLock);
  return IsRun && RunningCount > 0;
}

void TMyMasterReceiveHandler::StopRun() {
  {
    std::lock_guard guard(ThreadLock);
    IsRun = false;
  }
  // Disconnecting comes before the waits so that a thread blocked on its peer can end. The loop
  // runs without ThreadLock, which each ending thread needs in ThreadEnded.
  Sockets.DisconnectAll();
  for (auto &entry : MasterReceiveThreadList)
    entry.Thread->Stop();
  std::lock_guard guard(ThreadLock);
  MasterReceiveThreadList.clear();
  RunningCount = 0;
}

size_t TMyMasterReceiveHandler::getThreadCount() {
  std::lock_guard guard(ThreadLock);
  return RunningCount;
}

void RegisterSearchServerConn(TConnDispatch &Dispatch, TMyMasterReceiveHandler &Handler) {
  Dispatch.Register(ConnType::SearchServer,
                    [&Handler](std::unique_ptr<TTcpSocket> Socket, const std::string &) {
                      Handler.ReceiveConn(std::move(Socket));
                    });
}

} // namespace vm
