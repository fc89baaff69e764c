/*
 * Runs LAN discovery for a network cycle: it announces this computer and passes what arrives on
 * the discovery port to the receive queue. One thread hears the port, one repeats the search while
 * this computer is server, and one sends a single delayed announcement to mobile devices once
 * BeServer starts it. Sending opens a fresh socket for each target, so the listening socket only
 * receives. When the port cannot be opened there is no receive thread, but announcements still go
 * out and Update reports the error.
 */
#include "network/LanSearchServer.h"

#include "foundation/DebugLock.h"
#include "foundation/DayLog.h"
#include "network/EgressGuard.h"

#include <cerrno>
#include <cstring>

namespace vm {

std::vector<std::string> SendBroadcastUtil::getTargets(const TNetworkSettings &Settings,
                                                     const TAddressEnvironment &Environment) {
  // Targets from the settings replace the adapters' addresses entirely; the two lists are not
  // merged.
  if (!Settings.BroadcastTargets.empty())
    return Settings.BroadcastTargets;
  std::vector<std::string> targets = MyBroadcastIpList::get(Environment);
  if (MyEgressGuard::IsConfined()) {
    // Only where the guard lets datagrams go, so a confined program does
    // not log a refusal every time it broadcasts.
    std::erase_if(targets,
                  [](const std::string &target) { return !MyEgressGuard::IsAllowedIp(target); });
    // Added after the filter, so a confined program has at least this one target.
    targets.push_back(TNetworkSettings::LoopbackBroadcast);
  }
  return targets;
}

void SendBroadcastUtil::SendMsg(const TNetworkSettings &Settings,
                                const TAddressEnvironment &Environment, const std::string &Text) {
  const std::vector<std::string> targets = getTargets(Settings, Environment);
  for (const std::string &target : targets) {
    TUdpSocket sender;
    // Port "0" lets the system pick a free port, so sending does not compete for the discovery
    // port. A target whose socket cannot be opened is skipped and the rest are still tried.
    if (sender.Open(Settings.ListenAddress, "0"))
      sender.SendTo(target, Settings.DiscoveryPort, Text);
  }
}

TLanReceiveThread::TLanReceiveThread(TUdpSocket &Socket, TBroadcastReceiveQueue &Queue)
    : TDebugThread("Lan Receive Broadcast"), Socket(Socket), Queue(Queue) {}

TLanReceiveThread::~TLanReceiveThread() { Stop(); }

void TLanReceiveThread::Execute() {
  std::string datagram, ip, port;
  while (!Terminated()) {
    // The wait of one second bounds how long a quiet network can keep the loop from looking at
    // Terminated.
    if (Socket.Receive(datagram, ip, port, std::chrono::seconds(1)))
      Queue.ReceiveBroadcast(datagram, ip, port);
  }
}

TLanSearchPcThread::TLanSearchPcThread(TLanSearchServer &Server)
    : TDebugThread("Lan Search Pc"), Server(Server) {}

TLanSearchPcThread::~TLanSearchPcThread() { Stop(); }

void TLanSearchPcThread::Execute() {
  while (!Terminated()) {
    // The wait comes first because Update already announces this computer. The role is asked for
    // after each wait, so a change counts from the next round, and a wake by the stop sends
    // nothing.
    WaitWake(Server.Setup.Timings.LanSearchInterval);
    if (!Terminated() && Server.Setup.IsServer())
      Server.Broadcast(BroadcastType::SearchPc);
  }
}

TMobileAnnounceThread::TMobileAnnounceThread(TLanSearchServer &Server)
    : TDebugThread("Mobile Announce"), Server(Server) {}

TMobileAnnounceThread::~TMobileAnnounceThread() { Stop(); }

void TMobileAnnounceThread::Execute() {
  // Woken only by the stop.
  if (WaitWake(Server.Setup.Timings.MobileAnnounceDelay) || Terminated())
    return;
  // The message is built after the delay, so it carries the addresses the model holds at that
  // time.
  SendBroadcastUtil::SendMsg(Server.Setup.Settings, Server.Setup.Environment,
                             MobileMsgUtil::getMsg(Server.Setup.Model.PcInfo));
}

TLanSearchServer::TLanSearchServer(TLanDiscoverySetup Setup)
    : Setup(std::move(Setup)), SearchThread(*this) {
  SearchThread.Start();
  // The parameter Setup has been moved from by now, hence this->Setup for the member.
  if (UdpServer.Open(TNetworkSettings::AnyAddress, this->Setup.Settings.DiscoveryPort)) {
    ReceiveThread = std::make_unique<TLanReceiveThread>(UdpServer, this->Setup.Queue);
    ReceiveThread->Start();
  } else {
    // Turned into text at once, since later calls may change errno.
    ListenError = std::strerror(errno);
    MyDayLog::WriteErrorLine("The discovery port " + this->Setup.Settings.DiscoveryPort +
                             " cannot be used: " + ListenError);
  }
}

// The threads stop before the members they refer to are destroyed. Terminate comes before
// Shutdown, so a Receive that returns because of it finds the loop's condition already false, and
// the socket is closed only after its reader has stopped.
TLanSearchServer::~TLanSearchServer() {
  AnnounceThread.Stop();
  SearchThread.Stop();
  if (ReceiveThread) {
    ReceiveThread->Terminate();
    UdpServer.Shutdown();
    ReceiveThread->Stop();
  }
  UdpServer.Close();
}

void TLanSearchServer::Update() {
  TDebugLock::Global().Debug("Lan Search Server");
  Setup.Status.MyStatus.LanConnections();
  Setup.Status.MyStatus.SetBroadcastPort(Setup.Settings.DiscoveryPort, ListenError);
  Broadcast(BroadcastType::StartLan);
}

// Reads the model anew on each call, so a changed name or address is in the next broadcast.
std::string TLanSearchServer::getBroadcastMsg(const std::string &Type) const {
  const TPcInfo &pc = Setup.Model.PcInfo;
  TLanBroadcastMsg msg;
  msg.PcID = pc.PcID.get();
  msg.PcName = pc.PcName.get();
  msg.LanIp = pc.LanIp.get();
  msg.LanPort = pc.LanPort.get();
  msg.CloudIDNumMD5 = Setup.CloudIDNumMD5();
  msg.BroadcastType = Type;
  return ToDatagramText(msg.getMsg());
}

void TLanSearchServer::Broadcast(const std::string &Type) {
  SendBroadcastUtil::SendMsg(Setup.Settings, Setup.Environment, getBroadcastMsg(Type));
}

} // namespace vm
