/*
 * Connects to one named partner and works through a fixed dialogue on a single socket: busy check,
 * security check, then whether the partner has a group link and whether it is the server to join.
 * Update repeats ConnectOnce while it returns TryAgain. TcpSocket owns the connection, and a plain
 * pointer to it is lent through SetSocketUnderWay so that the cycle's stop can end it. Failures to
 * resolve or connect start the countdown thread, which asks for a network restart.
 */
#include "network/ConnToPcSearchServer.h"

#include "foundation/DebugLock.h"
#include "foundation/MyDatetime.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyString.h"
#include "network/Addresses.h"
#include "network/ConnectToPcReceive.h"
#include "network/ContactMsgs.h"
#include "network/MySocketUtil.h"
#include "network/TcpConn.h"

#include <algorithm>
#include <thread>

namespace vm {

// ---- the countdown ------------------------------------------------------------

TRestartConnectToPcThread::TRestartConnectToPcThread(const TModeDiscoverySetup &Setup)
    : TDebugThread("Restart Connect To Pc"), Setup(Setup) {}

TRestartConnectToPcThread::~TRestartConnectToPcThread() { Stop(); }

// A further call begins the count anew. StartTime is set before the thread is started or woken, so
// the thread does not count from an older time.
void TRestartConnectToPcThread::RunRestart() {
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard guard(Lock);
    IsCounting = true;
    StartTime = now;
  }
  // No time has passed since StartTime here, so the full number of steps is shown at once.
  Setup.StatusApis.ErrorStatus.ShowConnAgainRemain(RemainSteps(now));
  Start();
  Wake();
}

// Both divisions drop the fraction: with a step of 1 s and a total of 10 s, 3.4 s gives 10 - 3 =
// 7. The result turns negative once the total has passed.
int TRestartConnectToPcThread::RemainSteps(std::chrono::steady_clock::time_point Now) const {
  const auto step = Setup.Timings.CountdownStep;
  const auto total = Setup.Timings.DirectErrorRestart / step;
  const auto passed = (Now - StartTime) / step;
  return static_cast<int>(total - passed);
}

void TRestartConnectToPcThread::Execute() {
  while (!Terminated()) {
    bool isCounting;
    {
      std::lock_guard guard(Lock);
      isCounting = IsCounting;
    }
    if (!isCounting) {
      // Without a count under way the thread sleeps until RunRestart or a stop wakes it.
      WaitWake();
      continue;
    }
    WaitWake(Setup.Timings.CountdownStep);
    // A stop can end the wait early, and it must not lead to a restart.
    if (Terminated())
      break;
    int remain;
    {
      std::lock_guard guard(Lock);
      remain = RemainSteps(std::chrono::steady_clock::now());
    }
    // Later rounds go below 0, so the number shown is held at 0 while the restart is asked for
    // again.
    Setup.StatusApis.ErrorStatus.ShowConnAgainRemain(std::max(remain, 0));
    if (remain <= 0)
      Setup.Events.RestartNetwork();
  }
}

// ---- the direct connection ---------------------------------------------------

TConnToPcSearchServer::TConnToPcSearchServer(TModeDiscoverySetup Setup,
                                             const TSocketSetup &SocketSetup)
    : Setup(std::move(Setup)), SocketSetup(SocketSetup), RestartConnectToPcThread(this->Setup) {}

// The countdown thread uses Setup by reference, so it is stopped before the members are destroyed.
TConnToPcSearchServer::~TConnToPcSearchServer() { RestartConnectToPcThread.Stop(); }

// Must be called before Update, which reads both values for the connection and for its status
// texts.
void TConnToPcSearchServer::SetConnPcInfo(std::string Host, std::string PortText) {
  Domain = std::move(Host);
  Port = std::move(PortText);
}

void TConnToPcSearchServer::Update() {
  TDebugLock::Global().Debug("Connect to pc Search Server");
  Setup.StatusApis.MyStatus.ConnToPcConnections(PcSocketText());
  Setup.StatusApis.MyStatus.SetBroadcastDisable();
  // A partner that is busy or not linked yet is tried again in this loop;
  // the last attempt's status stands.
  while (ConnectOnce() == TAttempt::TryAgain && Setup.IsRun()) {
  }
  // What the socket is still needed for is over; the cycle's stop no
  // longer has to end it.
  Setup.SetSocketUnderWay(nullptr);
}

TConnToPcSearchServer::TAttempt TConnToPcSearchServer::ConnectOnce() {
  // Busy retries happen inside ConnTargetPc and stay within one count.
  ++AttemptCount;
  RunNetworkStatus = StatusOK;
  DropSocket();
  if (!ResolveIp()) {
    Setup.StatusApis.ErrorStatus.ShowIpError(Domain, Port);
    RestartConnectToPcThread.RunRestart();
    RunNetworkStatus = StatusIpError;
    return TAttempt::Done;
  }
  // This computer's own reachable LAN address goes into the model.
  const TPcInfo &pc = Setup.Model.PcInfo;
  Setup.Run.QueueLanPing(pc.PcID.get(), pc.LanIp.get(), pc.LanPort.get());

  TDebugLock::Global().Debug("Connect to Target Pc");
  if (!ConnTargetPc()) {
    // When the cycle has ended, the failed connect is no error to show, and no countdown starts.
    if (Setup.IsRun())
      ShowCannotConn(StatusNotConn);
    return TAttempt::Done;
  }
  if (!CheckSecurityID()) {
    ShowSecurityError();
    return TAttempt::Done;
  }
  // The partner sends two Booleans in turn, first whether it has a group link, then whether it can
  // be joined itself. They must be read in this order.
  if (!MySocketUtil::RevJsonBool(*TcpSocket)) {
    // The partner has no group link yet.
    TDebugLock::Global().Debug("Wait Conn Server");
    DropSocket();
    return WaitRunning(Setup.Timings.DirectRetryWait) ? TAttempt::TryAgain : TAttempt::Done;
  }
  if (MySocketUtil::RevJsonBool(*TcpSocket)) {
    // A link that takes the socket owns it from now on.
    Setup.SetSocketUnderWay(nullptr);
    // When the link does not take the socket, it is lent to the cycle again and the exchange goes
    // on below.
    if (Setup.Run.ConnectServer(TcpSocket))
      return TAttempt::Done;
    Setup.SetSocketUnderWay(TcpSocket.get());
  }
  // ConnectServer is given the owning pointer itself, so it is tested for null before use.
  if (TcpSocket && TcpSocket->IsConnected())
    AdvanceConnServer();
  return TAttempt::Done;
}

// An address is used as it stands; a host name needs a lookup, whose failure ConnectOnce reports
// as an IP error.
bool TConnToPcSearchServer::ResolveIp() {
  if (MyParseHost::IsIpStr(Domain)) {
    Ip = Domain;
    return true;
  }
  return MyParseHost::HostToIP(Setup.Environment, Domain, Ip);
}

// Each round opens a new connection. A true answer to PcIDConfirm means the partner is busy, so
// the socket is dropped and the pause taken before the next round. False is returned when the
// connect fails or the cycle ends.
bool TConnToPcSearchServer::ConnTargetPc() {
  while (Setup.IsRun()) {
    TcpSocket = std::make_unique<TTcpSocket>(SocketSetup);
    Setup.SetSocketUnderWay(TcpSocket.get());
    TMyTcpConn conn(*TcpSocket);
    conn.SetConnSocket(Ip, Port);
    conn.SetConnType(ConnType::SearchServer);
    if (!conn.Conn())
      return false;
    // Whoever answers at the address is the partner.
    MySocketUtil::RevJsonStr(*TcpSocket);
    MySocketUtil::SendJsonStr(*TcpSocket, "PcIDConfirm", true);
    if (!MySocketUtil::RevJsonBool(*TcpSocket)) {
      MySocketUtil::SendJsonStr(*TcpSocket, "SearchServerType", "ConnectToPc");
      // The state after the send decides, so a connection lost by then counts as not reached.
      return TcpSocket->IsConnected();
    }
    DropSocket();
    if (!WaitRunning(Setup.Timings.DirectRetryWait))
      return false;
  }
  return false;
}

// The reply joins the partner's random text, this computer's digest or a marker for none, and the
// current time, then encodes them. The random text ties the reply to this connection. Any answer
// other than OK fails the check and is kept for ShowSecurityError.
bool TConnToPcSearchServer::CheckSecurityID() {
  const std::string randomNumStr = MySocketUtil::RevJsonStr(*TcpSocket);
  const std::string digest = Setup.Run.getCloudIDNumMD5();
  const std::string securityID =
      randomNumStr + MySecurityIDCheck::Split +
      (digest.empty() ? std::string(MySecurityIDCheck::Empty) : digest) +
      MySecurityIDCheck::Split + MyRegionUtil::ReadRemoteTimeStr(TDateTime::Now());
  MySocketUtil::SendJsonStr(*TcpSocket, "SecurityID", MyEncrypt::EncodeStr(securityID));
  CloudIdNumberResult = MySocketUtil::RevJsonStr(*TcpSocket);
  return CloudIdNumberResult == MySecurityIDCheck::OK;
}

void TConnToPcSearchServer::ShowSecurityError() {
  RunNetworkStatus = StatusSecurityError;
  const bool isOwnSet = !Setup.Run.getCloudIDNumMD5().empty();
  const char *code;
  const char *text;
  // NotSet is tested first because it alone tells that the partner has no number. For other
  // answers, this computer's own digest decides between a mismatch and a number set only by the
  // partner.
  if (CloudIdNumberResult == MySecurityIDCheck::NotSet) {
    code = NetworkErrorStatusApi::SecurityMySet;
    text = "You set up Security ID Number but %s did not";
  } else if (isOwnSet) {
    code = NetworkErrorStatusApi::SecurityNotMatch;
    text = "Your Security ID Number and %s Security ID Number are not matched";
  } else {
    code = NetworkErrorStatusApi::SecurityOtherSet;
    text = "%s set up Security ID Number but You did not";
  }
  Setup.Events.ShowWarningBox(MyString::FormatStr(text, PcSocketText()));
  Setup.Events.CloudIDError();
  Setup.StatusApis.ErrorStatus.ShowSecurityError(Domain, Port, code);
}

void TConnToPcSearchServer::AdvanceConnServer() {
  TContactServerInfoMsg server;
  server.SetMsg(MySocketUtil::RevData(*TcpSocket));
  // All addresses and ports must be valid before this computer adds the server or sends its own
  // details. An empty server name is accepted.
  const bool isWellFormed =
      !server.ServerPcID.empty() && MyParseHost::IsIpStr(server.ServerLanIp) &&
      MyParseHost::IsPortStr(server.ServerLanPort) && MyParseHost::IsIpStr(server.ServerInternetIp) &&
      MyParseHost::IsPortStr(server.ServerInternetPort);
  if (!isWellFormed)
    return;
  Setup.Events.AddNetPc(server.ServerPcID, server.ServerPcName);
  const TPcInfo &pc = Setup.Model.PcInfo;
  // The partner receives six bare lines, so their order is part of the exchange.
  for (const std::string &line : {pc.PcID.get(), pc.PcName.get(), pc.LanIp.get(), pc.LanPort.get(),
                                  pc.InternetIp.get(), pc.InternetPort.get()})
    MySocketUtil::SendData(*TcpSocket, line);
  // The partner's server pings this computer; when it does not within the
  // wait, it is pinged.
  const bool isRunning =
      WaitRunning(Setup.Timings.DirectLinkWait, [this] { return Setup.Run.getIsConnServer(); });
  // WaitRunning also returns true when the time is up, so the link is checked again to tell the
  // two apart.
  if (isRunning && !Setup.Run.getIsConnServer())
    Setup.Run.QueueInternetPing(server.ServerPcID, server.ServerLanIp, server.ServerLanPort,
                                server.ServerInternetIp, server.ServerInternetPort);
}

void TConnToPcSearchServer::DropSocket() {
  // The lent pointer is cleared before the socket is freed, so the cycle's stop cannot reach a
  // destroyed object.
  Setup.SetSocketUnderWay(nullptr);
  TcpSocket.reset();
}

void TConnToPcSearchServer::ShowCannotConn(const std::string &Status) {
  Setup.StatusApis.ErrorStatus.ShowCannotConn(Domain, Port);
  RestartConnectToPcThread.RunRestart();
  RunNetworkStatus = Status;
}

// Returns true when the time is up or IsDone holds, and false only when the cycle ends first. A
// Wait of 0 returns true at once while the cycle runs.
bool TConnToPcSearchServer::WaitRunning(std::chrono::milliseconds Wait,
                                        const std::function<bool()> &IsDone) {
  const auto start = std::chrono::steady_clock::now();
  auto nextStep = start + Setup.Timings.CountdownStep;
  while (Setup.IsRun()) {
    const auto now = std::chrono::steady_clock::now();
    if (now - start >= Wait || (IsDone && IsDone()))
      return true;
    if (now >= nextStep) {
      Setup.StatusApis.ConnStatusShow.SetConnecting();
      // Adding to the planned time, not to now, keeps late rounds from shifting the later steps.
      nextStep += Setup.Timings.CountdownStep;
    }
    // Sleeping in short pieces lets a stop or IsDone be noticed early. With a loop step of 50 ms
    // and a Wait of 20 ms, it sleeps 20 ms.
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(Setup.Timings.RunLoopStep, Wait));
  }
  return false;
}

} // namespace vm
