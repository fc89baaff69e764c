#include "backup/engine/BackupFileConnect.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "foundation/ValueText.h"
#include "network/Listener.h"
#include "network/MyNetPcInfo.h"
#include "network/MySocketUtil.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace vm {

namespace {

// The lines of this side of the storage exchange.
constexpr const char *ReuseProbe = "24";
constexpr const char *EndExchange = "-1";
constexpr const char *IsCloudBusyKey = "IsCloudBusy";
constexpr const char *CloudPathKey = "CloudPath";
constexpr const char *PcIDCloudKey = "PcID_Cloud";
constexpr const char *SourcePathKey = "SourcePath";

} // namespace

// ---- idle connections -------------------------------------------------------------

void TBackupFileSocketInfo::CloseSocket() {
  if (!TcpSocket)
    return;
  MySocketUtil::SendData(*TcpSocket, EndExchange);
  TcpSocket.reset();
}

// ---- sockets a request works on ----------------------------------------------------

class TMyBackupFileConnectHandler::TActiveSocket {
public:
  TActiveSocket(TMyBackupFileConnectHandler &Handler, TTcpSocket &Socket)
      : Handler(Handler), Socket(Socket) {
    Handler.AddActive(Socket);
  }
  ~TActiveSocket() { Handler.RemoveActive(Socket); }
  TActiveSocket(const TActiveSocket &) = delete;
  TActiveSocket &operator=(const TActiveSocket &) = delete;

private:
  TMyBackupFileConnectHandler &Handler;
  TTcpSocket &Socket;
};

void TMyBackupFileConnectHandler::AddActive(TTcpSocket &Socket) {
  std::lock_guard guard(ActiveLock);
  ActiveSockets.push_back(&Socket);
  // StopRun has ended those it saw; one that comes later ends at once.
  if (IsStopped)
    Socket.Disconnect();
}

void TMyBackupFileConnectHandler::RemoveActive(TTcpSocket &Socket) {
  std::lock_guard guard(ActiveLock);
  std::erase(ActiveSockets, &Socket);
}

// ---- the handler ---------------------------------------------------------------------

TMyBackupFileConnectHandler::TMyBackupFileConnectHandler(TBackupFileConnectParts Parts)
    : Parts(std::move(Parts)) {}

TMyBackupFileConnectHandler::~TMyBackupFileConnectHandler() { StopRun(); }

std::unique_ptr<TTcpSocket>
TMyBackupFileConnectHandler::getBackupPcConn(const std::string &DesItemID,
                                             const std::string &SourcePath,
                                             TBackupConnKind BackupConn) {
  if (IsStopped)
    return nullptr;
  const TConnRequest request{DesItemID, SourcePath, NetworkDesItemUtil::getPcID(DesItemID),
                             BackupConn};
  try {
    auto socket = getConnSocket(request);
    if (socket && SendHeader(*socket, request))
      return socket;
  } catch (const std::exception &e) {
    MyDayLog::WriteDayLog("No connection to " + request.DesPcID + " for " + SourcePath + ": " +
                          e.what());
  } catch (...) {
    MyDayLog::WriteDayLog("No connection to " + request.DesPcID + " for " + SourcePath);
  }
  return nullptr;
}

std::unique_ptr<TTcpSocket>
TMyBackupFileConnectHandler::getConnSocket(const TConnRequest &Request) {
  if (auto socket = getLastConnSocket(Request.DesPcID))
    return socket;

  TMyNetPcInfo &pcs = Parts.Ops.Model.NetPcInfo;
  const std::string ip = MyNetPcInfoReadUtil::ReadIp(pcs, Request.DesPcID);
  const std::string port = MyNetPcInfoReadUtil::ReadPort(pcs, Request.DesPcID);
  // An offline computer is no fault of the destination: nothing is
  // reported.
  if (!MyNetPcInfoReadUtil::ReadIsOnline(pcs, Request.DesPcID))
    return nullptr;

  if (MyNetPcInfoReadUtil::ReadIsCanConnectTo(pcs, Request.DesPcID)) {
    auto socket = std::make_unique<TTcpSocket>(Parts.SocketSetup);
    switch (ConnectDirect(*socket, ip, port)) {
    case TDirectConn::Connected:
      return socket;
    case TDirectConn::Busy:
      socket.reset();
      DesBusyHandle(Request);
      return nullptr;
    case TDirectConn::Failed:
      break;
    }
    socket.reset();
    if (IsStopped)
      return nullptr;
    // Until the peer layer clears the mark, later requests go straight to
    // a connection back.
    NetworkPcApi::SetCanConnectTo(Parts.Ops, Request.DesPcID, false);
  }
  return getBackConnSocket(Request, ip);
}

TMyBackupFileConnectHandler::TDirectConn
TMyBackupFileConnectHandler::ConnectDirect(TTcpSocket &Socket, const std::string &Ip,
                                           const std::string &Port) {
  TActiveSocket active(*this, Socket);
  TMyTcpConn conn(Socket);
  conn.SetConnSocket(Ip, Port);
  conn.SetConnType(ConnType::CloudFileRequest);
  if (!conn.Conn())
    return TDirectConn::Failed;
  // A lost connection or an answer that is no Boolean counts as busy.
  const bool isBusy = MyBoolean::ReadBool(MySocketUtil::RevJsonStr(Socket), true);
  return isBusy ? TDirectConn::Busy : TDirectConn::Connected;
}

std::unique_ptr<TTcpSocket>
TMyBackupFileConnectHandler::getLastConnSocket(const std::string &DesPcID) {
  const TNetworkTimings &timings = Parts.SocketSetup.Timings;
  while (true) {
    TBackupFileSocketInfo idle;
    {
      std::lock_guard guard(SocketLock);
      auto found = std::find_if(BackupFileSocketList.begin(), BackupFileSocketList.end(),
                                [&](const TBackupFileSocketInfo &info) {
                                  return info.DesPcID == DesPcID;
                                });
      if (found == BackupFileSocketList.end())
        return nullptr;
      idle = std::move(*found);
      BackupFileSocketList.erase(found);
    }
    // The storage side may be about to drop a connection idle this long:
    // it is closed without a probe.
    if (Parts.Clock.getMonotonic() - idle.LastTime > timings.IdleConnKeep) {
      idle.CloseSocket();
      continue;
    }
    bool isReused = false;
    {
      TActiveSocket active(*this, *idle.TcpSocket);
      isReused = MySocketUtil::SendData(*idle.TcpSocket, ReuseProbe) &&
                 MySocketUtil::RevData(*idle.TcpSocket, timings.ReuseProbeWait) == ReuseProbe;
    }
    if (isReused)
      return std::move(idle.TcpSocket);
    // Dropped or out of step: freed, and the next one is tried.
  }
}

std::unique_ptr<TTcpSocket>
TMyBackupFileConnectHandler::getBackConnSocket(const TConnRequest &Request,
                                               const std::string &Ip) {
  std::lock_guard request(BackConnRequestLock);
  if (IsStopped)
    return nullptr;
  TDebugLock::Global().Debug("BackConnHandle", Request.DesPcID);
  if (!MyNetPcInfoReadUtil::ReadIsCanConnectFrom(Parts.Ops.Model.NetPcInfo, Request.DesPcID)) {
    DesNotConnHandle(Request);
    return nullptr;
  }
  std::unique_ptr<TTcpSocket> socket;
  switch (WaitBackConn(Request.DesPcID, Ip, socket)) {
  case TBackConnResult::Connected:
    return socket;
  case TBackConnResult::Busy:
    DesBusyHandle(Request);
    return nullptr;
  case TBackConnResult::Error:
    NetworkPcApi::SetCanConnectFrom(Parts.Ops, Request.DesPcID, false);
    DesNotConnHandle(Request);
    return nullptr;
  case TBackConnResult::NoAnswer:
    break;
  }
  return nullptr;
}

TMyBackupFileConnectHandler::TBackConnResult
TMyBackupFileConnectHandler::WaitBackConn(const std::string &DesPcID, const std::string &Ip,
                                          std::unique_ptr<TTcpSocket> &Socket) {
  {
    std::lock_guard guard(BackConnLock);
    BackConnPcID = DesPcID;
    BackConnIp = Ip;
    IsConnSuccess = IsConnError = IsConnBusy = false;
  }
  Parts.BackConnEvent.AddItem(DesPcID);

  using TSteady = std::chrono::steady_clock;
  const TNetworkTimings &timings = Parts.SocketSetup.Timings;
  const auto deadline = TSteady::now() + timings.BackConnWait;
  std::unique_lock lock(BackConnLock);
  const auto isAnswered = [this] {
    return IsConnSuccess || IsConnError || IsConnBusy || IsStopped;
  };
  // Woken by the answers and by StopRun; the step is for the backup's own
  // stop, which nothing signals here.
  while (!isAnswered() && Parts.IsBackupRun() && TSteady::now() < deadline)
    BackConnSignal.wait_until(lock, std::min(deadline, TSteady::now() + timings.BackConnStopPoll),
                              isAnswered);
  Socket = std::move(BackConnSocket);
  const TBackConnResult result = IsStopped   ? TBackConnResult::NoAnswer
                                 : Socket    ? TBackConnResult::Connected
                                 : IsConnBusy  ? TBackConnResult::Busy
                                 : IsConnError ? TBackConnResult::Error
                                               : TBackConnResult::NoAnswer;
  // No longer pending: what comes later is refused.
  BackConnPcID.clear();
  BackConnIp.clear();
  lock.unlock();
  if (result != TBackConnResult::Connected)
    Socket.reset();
  return result;
}

bool TMyBackupFileConnectHandler::SendHeader(TTcpSocket &Socket, const TConnRequest &Request) {
  return MySocketUtil::SendJsonStr(Socket, CloudPathKey,
                                   NetworkDesItemUtil::getCloudPath(Request.DesItemID),
                                   TWireTextKind::Name) &&
         MySocketUtil::SendJsonStr(Socket, PcIDCloudKey, Parts.MyPcID.get()) &&
         MySocketUtil::SendJsonStr(Socket, SourcePathKey, Request.SourcePath,
                                   TWireTextKind::Name);
}

void TMyBackupFileConnectHandler::DesBusyHandle(const TConnRequest &Request) {
  if (Request.BackupConn == TBackupConnKind::Log)
    Parts.LogStates.CloudPcBusy();
  else
    Parts.DesReporter.SetIsDesBusy(Request.DesItemID, Request.SourcePath);
}

void TMyBackupFileConnectHandler::DesNotConnHandle(const TConnRequest &Request) {
  if (Request.BackupConn == TBackupConnKind::Log)
    Parts.LogStates.CloudPcNotConn();
  else
    Parts.DesReporter.SetNotConnected(Request.DesItemID);
}

// ---- giving back ----------------------------------------------------------------------

void TMyBackupFileConnectHandler::AddLastConn(const std::string &LastDesItemID,
                                              std::unique_ptr<TTcpSocket> TcpSocket) {
  if (!TcpSocket || !TcpSocket->IsConnected())
    return;
  // The storage side ends the exchange and waits for a reuse probe.
  if (!MySocketUtil::SendData(*TcpSocket, EndExchange))
    return;
  TBackupFileSocketInfo pooled{NetworkDesItemUtil::getPcID(LastDesItemID), std::move(TcpSocket),
                               Parts.Clock.getMonotonic()};
  TBackupFileSocketInfo closed;
  {
    std::lock_guard guard(SocketLock);
    if (IsStopped) {
      closed = std::move(pooled);
    } else {
      if (BackupFileSocketList.size() >= MaxIdleConnCount) {
        closed = std::move(BackupFileSocketList.front());
        BackupFileSocketList.pop_front();
      }
      BackupFileSocketList.push_back(std::move(pooled));
    }
  }
  closed.CloseSocket();
}

size_t TMyBackupFileConnectHandler::getIdleConnCount() {
  std::lock_guard guard(SocketLock);
  return BackupFileSocketList.size();
}

// ---- connections back ---------------------------------------------------------------

void TMyBackupFileConnectHandler::AddBackConn(std::unique_ptr<TTcpSocket> TcpSocket,
                                              const std::string &RemoteIp) {
  std::string why;
  {
    std::lock_guard guard(BackConnLock);
    if (IsStopped)
      why = "the backup connections have stopped";
    else if (BackConnPcID.empty())
      why = "no request to connect back is pending";
    else if (IsConnSuccess)
      why = BackConnPcID + " has connected back already";
    else if (RemoteIp != BackConnIp)
      why = "the request is for " + BackConnPcID + " at " + BackConnIp;
    else {
      BackConnSocket = std::move(TcpSocket);
      IsConnSuccess = true;
    }
  }
  if (why.empty()) {
    BackConnSignal.notify_all();
    return;
  }
  RefuseBackConn(std::move(TcpSocket), "A connection back for a backup from " + RemoteIp +
                                           " was refused: " + why);
}

void TMyBackupFileConnectHandler::RefuseBackConn(std::unique_ptr<TTcpSocket> Socket,
                                                 const std::string &Why) {
  MyDayLog::WriteDayLog(Why);
  if (Socket)
    MySocketUtil::SendData(*Socket, EndExchange);
}

void TMyBackupFileConnectHandler::BackConnBusy(const std::string &PcID) {
  SetBackConnAnswer(PcID, IsConnBusy, "A busy answer");
}

void TMyBackupFileConnectHandler::BackConnError(const std::string &PcID) {
  SetBackConnAnswer(PcID, IsConnError, "A connection error");
}

void TMyBackupFileConnectHandler::SetBackConnAnswer(const std::string &PcID, bool &Flag,
                                                    const std::string &What) {
  {
    std::lock_guard guard(BackConnLock);
    if (!BackConnPcID.empty() && PcID == BackConnPcID) {
      Flag = true;
      BackConnSignal.notify_all();
      return;
    }
  }
  MyDayLog::WriteDayLog(What + " of " + PcID +
                        " was ignored: no request to connect back to it is pending");
}

// ---- shut-down ------------------------------------------------------------------------

void TMyBackupFileConnectHandler::StopRun() {
  {
    std::lock_guard guard(BackConnLock);
    IsStopped = true;
  }
  BackConnSignal.notify_all();
  {
    std::lock_guard guard(ActiveLock);
    for (TTcpSocket *socket : ActiveSockets)
      socket->Disconnect();
  }
  std::deque<TBackupFileSocketInfo> idle;
  {
    std::lock_guard guard(SocketLock);
    idle.swap(BackupFileSocketList);
  }
  for (auto &info : idle)
    info.CloseSocket();
}

void RegisterBackupBackConn(TConnDispatch &Dispatch, TMyBackupFileConnectHandler &Handler) {
  Dispatch.Register(ConnType::Backup,
                    [&Handler](std::unique_ptr<TTcpSocket> Socket, const std::string &RemoteIp) {
                      Handler.AddBackConn(std::move(Socket), RemoteIp);
                    });
}

} // namespace vm
