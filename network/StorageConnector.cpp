/*
 * Obtains, pools and shuts down connections to storage computers. getConn tries the pool first,
 * then a direct connection, then a request to connect back, whose socket comes in through
 * AddBackConn while WaitBackConn waits for it. A finished connection returns through AddLastConn
 * and is probed before its next use. IsStopped ties these paths together: StopRun sets it first,
 * then disconnects the sockets in ActiveSockets, waits for RequestCount to reach 0 and only then
 * empties the pool.
 */
#include "network/StorageConnector.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "foundation/MyFilePath.h"
#include "foundation/ValueText.h"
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

bool SendStorageHeader(TTcpSocket &Socket, const TStorageHeader &Header) {
  return MySocketUtil::SendJsonStr(Socket, CloudPathKey, Header.CloudPath, TWireTextKind::Name) &&
         MySocketUtil::SendJsonStr(Socket, PcIDCloudKey, Header.OwnerID) &&
         MySocketUtil::SendJsonStr(Socket, SourcePathKey, Header.SourcePath, TWireTextKind::Name);
}

// ---- idle connections -------------------------------------------------------------

void TStorageSocketInfo::CloseSocket() {
  if (!TcpSocket)
    return;
  MySocketUtil::SendData(*TcpSocket, EndExchange);
  TcpSocket.reset();
}

// ---- requests and the sockets they work on ----------------------------------------

class TStorageConnector::TRequestScope {
public:
  explicit TRequestScope(TStorageConnector &Connector) : Connector(Connector) {
    // IsStopped is read under ActiveLock, which StopRun takes after setting it. A request that
    // still reads false is therefore counted before StopRun looks at RequestCount, and a later one
    // does not enter.
    std::lock_guard guard(Connector.ActiveLock);
    IsEntered = !Connector.IsStopped;
    if (IsEntered)
      ++Connector.RequestCount;
  }
  ~TRequestScope() {
    if (!IsEntered)
      return;
    // The notification goes out with the lock held: StopRun cannot return from its wait, nor the
    // connector be destroyed, before this thread has let go of ActiveLock.
    std::lock_guard guard(Connector.ActiveLock);
    if (--Connector.RequestCount == 0)
      Connector.RequestsEnded.notify_all();
  }
  TRequestScope(const TRequestScope &) = delete;
  TRequestScope &operator=(const TRequestScope &) = delete;

  bool getIsEntered() const { return IsEntered; }

private:
  TStorageConnector &Connector;
  bool IsEntered = false;
};

class TStorageConnector::TActiveSocket {
public:
  TActiveSocket(TStorageConnector &Connector, TTcpSocket &Socket)
      : Connector(Connector), Socket(Socket) {
    Connector.AddActive(Socket);
  }
  ~TActiveSocket() { Connector.RemoveActive(Socket); }
  TActiveSocket(const TActiveSocket &) = delete;
  TActiveSocket &operator=(const TActiveSocket &) = delete;

private:
  TStorageConnector &Connector;
  TTcpSocket &Socket;
};

void TStorageConnector::AddActive(TTcpSocket &Socket) {
  std::lock_guard guard(ActiveLock);
  ActiveSockets.push_back(&Socket);
  // StopRun has ended those it saw; one that comes later ends at once.
  if (IsStopped)
    Socket.Disconnect();
}

void TStorageConnector::RemoveActive(TTcpSocket &Socket) {
  // Waits while StopRun goes through the list, so a socket is not freed in the middle of its
  // Disconnect.
  std::lock_guard guard(ActiveLock);
  std::erase(ActiveSockets, &Socket);
}

// ---- getting a connection ---------------------------------------------------------

TStorageConnector::TStorageConnector(TStorageConnectorParts Parts) : Parts(std::move(Parts)) {}

// Stopping twice is harmless: after TStorageConnHandler's destructor has stopped the connector,
// this call finds no sockets, no requests and an empty pool.
TStorageConnector::~TStorageConnector() { StopRun(); }

std::unique_ptr<TTcpSocket> TStorageConnector::getConn(const std::string &PcID,
                                                       TStorageConnRequester &Requester,
                                                       bool IsDirectOnly) {
  // Stands outside the try block so that the request still counts while a failure is logged, which
  // reads Parts.
  TRequestScope request(*this);
  if (!request.getIsEntered())
    return nullptr;
  try {
    return getConnSocket(PcID, Requester, IsDirectOnly);
  } catch (const std::exception &e) {
    MyDayLog::WriteDayLog("No " + Parts.Use + " connection to " + PcID + ": " + e.what());
  } catch (...) {
    MyDayLog::WriteDayLog("No " + Parts.Use + " connection to " + PcID);
  }
  return nullptr;
}

std::unique_ptr<TTcpSocket> TStorageConnector::getConnSocket(const std::string &PcID,
                                                             TStorageConnRequester &Requester,
                                                             bool IsDirectOnly) {
  if (auto socket = getLastConnSocket(PcID))
    return socket;

  TMyNetPcInfo &pcs = Parts.Ops.Model.NetPcInfo;
  const std::string ip = MyNetPcInfoReadUtil::ReadIp(pcs, PcID);
  const std::string port = MyNetPcInfoReadUtil::ReadPort(pcs, PcID);
  // An offline computer is no fault of the work: nothing is reported.
  if (!MyNetPcInfoReadUtil::ReadIsOnline(pcs, PcID))
    return nullptr;

  if (MyNetPcInfoReadUtil::ReadIsCanConnectTo(pcs, PcID)) {
    auto socket = std::make_unique<TTcpSocket>(Parts.SocketSetup);
    switch (ConnectDirect(*socket, ip, port)) {
    case TDirectConn::Connected:
      return socket;
    // A busy computer was reached, so its direct mark stays and no connection back is asked for.
    case TDirectConn::Busy:
      socket.reset();
      Requester.ConnBusy();
      return nullptr;
    case TDirectConn::Failed:
      break;
    }
    socket.reset();
    // StopRun makes a running attempt fail by disconnecting its socket. Such a failure says
    // nothing about the computer, so it must not clear the mark below.
    if (IsStopped)
      return nullptr;
    // Until the peer layer clears the mark, later requests go straight to
    // a connection back.
    NetworkPcApi::SetCanConnectTo(Parts.Ops, PcID, false);
  }
  if (IsDirectOnly)
    return nullptr;
  return getBackConnSocket(PcID, ip, Requester);
}

TStorageConnector::TDirectConn TStorageConnector::ConnectDirect(TTcpSocket &Socket,
                                                                const std::string &Ip,
                                                                const std::string &Port) {
  TActiveSocket active(*this, Socket);
  TMyTcpConn conn(Socket);
  conn.SetConnSocket(Ip, Port);
  conn.SetConnType(ConnType::CloudFileRequest);
  // Failed covers an unequal protocol edition as well as an address that did not answer.
  if (!conn.Conn())
    return TDirectConn::Failed;
  // A lost connection or an answer that is no Boolean counts as busy.
  const bool isBusy = MyBoolean::ReadBool(MySocketUtil::RevJsonStr(Socket), true);
  return isBusy ? TDirectConn::Busy : TDirectConn::Connected;
}

std::unique_ptr<TTcpSocket> TStorageConnector::getLastConnSocket(const std::string &PcID) {
  const TNetworkTimings &timings = Parts.SocketSetup.Timings;
  while (true) {
    TStorageSocketInfo idle;
    {
      // The entry leaves the list under the lock and is probed after it: no other request can pick
      // the same socket, and a slow peer does not hold up the pool.
      std::lock_guard guard(PoolLock);
      auto found = std::find_if(SocketList.begin(), SocketList.end(),
                                [&](const TStorageSocketInfo &info) { return info.PcID == PcID; });
      if (found == SocketList.end())
        return nullptr;
      idle = std::move(*found);
      SocketList.erase(found);
    }
    // The storage side may be about to drop a connection idle this long:
    // it is closed without a probe.
    if (Parts.Clock.getMonotonic() - idle.LastTime > timings.*Parts.IdleConnKeep) {
      // Only an age above the limit gets here: with a limit of 60 s, 61 s closes the connection
      // and exactly 60 s still goes to the probe.
      idle.CloseSocket();
      continue;
    }
    bool isReused = false;
    {
      TActiveSocket active(*this, *idle.TcpSocket);
      // The peer has to return the probe unchanged; a line left over from the last exchange does
      // not match and rules the connection out.
      isReused = MySocketUtil::SendData(*idle.TcpSocket, ReuseProbe) &&
                 MySocketUtil::RevData(*idle.TcpSocket, timings.ReuseProbeWait) == ReuseProbe;
    }
    if (isReused)
      return std::move(idle.TcpSocket);
    // Dropped or out of step: freed, and the next one is tried.
  }
}

std::unique_ptr<TTcpSocket> TStorageConnector::getBackConnSocket(
    const std::string &PcID, const std::string &Ip, TStorageConnRequester &Requester) {
  // Held until the wait is over, because the BackConn fields describe a single request. Others
  // queue here, and after a stop they leave one by one at the check below.
  std::lock_guard request(BackConnRequestLock);
  if (IsStopped)
    return nullptr;
  TDebugLock::Global().Debug("BackConnHandle", PcID);
  // Read only once the lock is held, so a request that queued behind one answered with an error
  // sees the mark that one cleared and does not ask again.
  if (!MyNetPcInfoReadUtil::ReadIsCanConnectFrom(Parts.Ops.Model.NetPcInfo, PcID)) {
    Requester.ConnNotConnected();
    return nullptr;
  }
  std::unique_ptr<TTcpSocket> socket;
  switch (WaitBackConn(PcID, Ip, Requester, socket)) {
  case TBackConnResult::Connected:
    return socket;
  case TBackConnResult::Busy:
    Requester.ConnBusy();
    return nullptr;
  case TBackConnResult::Error:
    NetworkPcApi::SetCanConnectFrom(Parts.Ops, PcID, false);
    Requester.ConnNotConnected();
    return nullptr;
  // Comes from a stop, from work that ended or from the deadline. None of them proves the computer
  // unable to connect back, so its mark stays.
  case TBackConnResult::NoAnswer:
    break;
  }
  return nullptr;
}

TStorageConnector::TBackConnResult
TStorageConnector::WaitBackConn(const std::string &PcID, const std::string &Ip,
                                TStorageConnRequester &Requester,
                                std::unique_ptr<TTcpSocket> &Socket) {
  {
    // The request has to be pending before AddItem goes out, or a quick answer would be refused as
    // unexpected. Clearing the flags drops the outcome of the request before.
    std::lock_guard guard(BackConnLock);
    BackConnPcID = PcID;
    BackConnIp = Ip;
    IsConnSuccess = IsConnError = IsConnBusy = false;
  }
  Parts.BackConnEvent.AddItem(PcID);

  using TSteady = std::chrono::steady_clock;
  const TNetworkTimings &timings = Parts.SocketSetup.Timings;
  // Each sleep ends at the poll step or the deadline, whichever is sooner: with a wait of 10 s and
  // a step of 3 s, IsWorkRun is asked again after 3, 6 and 9 s and the wait is over at 10 s.
  const auto deadline = TSteady::now() + timings.BackConnWait;
  std::unique_lock lock(BackConnLock);
  const auto isAnswered = [this] {
    return IsConnSuccess || IsConnError || IsConnBusy || IsStopped;
  };
  // Woken by the answers and by StopRun; the step is for the work's own
  // stop, which nothing signals here.
  while (!isAnswered() && Requester.IsWorkRun() && TSteady::now() < deadline)
    BackConnSignal.wait_until(lock, std::min(deadline, TSteady::now() + timings.BackConnStopPoll),
                              isAnswered);
  Socket = std::move(BackConnSocket);
  // The order settles mixed outcomes: a stop wins even over a socket that has arrived, and a
  // socket wins over a busy or error answer, so busy followed by a connection gives Connected.
  const TBackConnResult result = IsStopped     ? TBackConnResult::NoAnswer
                                 : Socket      ? TBackConnResult::Connected
                                 : IsConnBusy  ? TBackConnResult::Busy
                                 : IsConnError ? TBackConnResult::Error
                                               : TBackConnResult::NoAnswer;
  // No longer pending: what comes later is refused.
  BackConnPcID.clear();
  BackConnIp.clear();
  lock.unlock();
  // There is a socket to free here only when a stop overtook a connection that had arrived.
  if (result != TBackConnResult::Connected)
    Socket.reset();
  return result;
}

// ---- giving back ----------------------------------------------------------------------

void TStorageConnector::AddLastConn(const std::string &PcID,
                                    std::unique_ptr<TTcpSocket> TcpSocket) {
  if (!TcpSocket || !TcpSocket->IsConnected())
    return;
  // The storage side ends the exchange and waits for a reuse probe.
  if (!MySocketUtil::SendData(*TcpSocket, EndExchange))
    return;
  TStorageSocketInfo pooled{PcID, std::move(TcpSocket), Parts.Clock.getMonotonic()};
  // Holds the entry that has to go until PoolLock is released, since CloseSocket sends.
  TStorageSocketInfo closed;
  {
    std::lock_guard guard(PoolLock);
    // Checked under PoolLock: if the mark is not set yet, StopRun empties the list later and finds
    // this entry; if it is, the entry is closed here.
    if (IsStopped) {
      closed = std::move(pooled);
    } else {
      // With 10 entries the front one, pooled longest ago, leaves and the new one makes 10 again.
      if (SocketList.size() >= MaxIdleConnCount) {
        closed = std::move(SocketList.front());
        SocketList.pop_front();
      }
      SocketList.push_back(std::move(pooled));
    }
  }
  closed.CloseSocket();
}

size_t TStorageConnector::getIdleConnCount() {
  std::lock_guard guard(PoolLock);
  return SocketList.size();
}

// ---- connections back ---------------------------------------------------------------

void TStorageConnector::AddBackConn(std::unique_ptr<TTcpSocket> TcpSocket,
                                    const std::string &RemoteIp) {
  // Doubles as the verdict: empty means taken. A second socket is refused even before the first is
  // picked up, and addresses are compared as text, so both must be written in the same form.
  std::string why;
  {
    std::lock_guard guard(BackConnLock);
    if (IsStopped)
      why = "the " + Parts.Use + " connections have stopped";
    else if (BackConnPcID.empty())
      why = "no request to connect back is pending";
    else if (IsConnSuccess)
      why = BackConnPcID + " has connected back already";
    else if (Parts.SocketSetup.Settings.CheckPeerAddress && RemoteIp != BackConnIp)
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
  MyDayLog::WriteDayLog("A connection back for a " + Parts.Use + " from " + RemoteIp +
                        " was refused: " + why);
  if (TcpSocket)
    MySocketUtil::SendData(*TcpSocket, EndExchange);
}

void TStorageConnector::BackConnBusy(const std::string &PcID) {
  SetBackConnAnswer(PcID, IsConnBusy, "A busy answer");
}

void TStorageConnector::BackConnError(const std::string &PcID) {
  SetBackConnAnswer(PcID, IsConnError, "A connection error");
}

void TStorageConnector::SetBackConnAnswer(const std::string &PcID, bool &Flag,
                                          const std::string &What) {
  {
    std::lock_guard guard(BackConnLock);
    // Without the test for empty, an answer with an empty PcID would match the cleared field when
    // nothing is pending.
    if (!BackConnPcID.empty() && PcID == BackConnPcID) {
      Flag = true;
      BackConnSignal.notify_all();
      return;
    }
  }
  MyDayLog::WriteDayLog(What + " of " + PcID + " for a " + Parts.Use +
                        " was ignored: no request to connect back to it is pending");
}

// ---- shut-down ------------------------------------------------------------------------

void TStorageConnector::StopRun() {
  {
    // The mark is set under BackConnLock so that WaitBackConn cannot find it unset and then sleep
    // through the notification.
    std::lock_guard guard(BackConnLock);
    IsStopped = true;
  }
  BackConnSignal.notify_all();
  {
    // The wait below releases ActiveLock, which the ending requests need to remove their sockets
    // and lower the count.
    std::unique_lock lock(ActiveLock);
    for (TTcpSocket *socket : ActiveSockets)
      socket->Disconnect();
    // Each request now ends at its next step; none is left running.
    RequestsEnded.wait(lock, [this] { return RequestCount == 0; });
  }
  std::deque<TStorageSocketInfo> idle;
  {
    std::lock_guard guard(PoolLock);
    idle.swap(SocketList);
  }
  for (auto &info : idle)
    info.CloseSocket();
}

// ---- the handlers' common part ----------------------------------------------------------

void TStorageConnHandler::AddLastConn(const std::string &DesItemID,
                                      std::unique_ptr<TTcpSocket> TcpSocket) {
  // The pool is keyed by computer: destinations for which getPcID gives the same PcID share its
  // idle connections.
  Connector.AddLastConn(NetworkDesItemUtil::getPcID(DesItemID), std::move(TcpSocket));
}

void TStorageConnHandler::AddBackConn(std::unique_ptr<TTcpSocket> TcpSocket,
                                      const std::string &RemoteIp) {
  Connector.AddBackConn(std::move(TcpSocket), RemoteIp);
}

void TStorageConnHandler::BackConnBusy(const std::string &PcID) { Connector.BackConnBusy(PcID); }

void TStorageConnHandler::BackConnError(const std::string &PcID) {
  Connector.BackConnError(PcID);
}

void TStorageConnHandler::StopRun() { Connector.StopRun(); }

size_t TStorageConnHandler::getIdleConnCount() { return Connector.getIdleConnCount(); }

} // namespace vm
