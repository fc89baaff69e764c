/*
 * Turns the narrow interfaces that the contacts, discovery, operations and run loop are written
 * against into calls on one TNetworkNode. The adapters keep no state beyond their reference to the
 * node, so two of them asking the same question, such as the client count, read the same Server
 * object. Pings and connections to clients become jobs queued on MasterSend, while sockets,
 * broadcasts and single datagrams are handed on within the call. The node must outlive its
 * adapters, because they hold a plain reference.
 */
#include "network/NodeParts.h"

#include "network/NetworkModeApi.h"
#include "network/NetworkPcApi.h"

#include "network/AdvanceConnMsg.h"
#include "network/MasterSendInfo.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

namespace vm {

// ---- the contacts' view of the group link -----------------------------------

bool TNodeLinkHalves::getIsBeServer() { return Node.Server.getIsBeServer(); }
int TNodeLinkHalves::getClientCount() { return Node.Server.getClientCount(); }
bool TNodeLinkHalves::getIsConnServer() { return Node.Client.getIsConnServer(); }

// The socket comes as a reference to the caller's unique_ptr, so ownership moves only if the
// callee takes it; the caller must look at its pointer again before using the socket afterwards.
bool TNodeLinkHalves::ConnectClient(std::unique_ptr<TTcpSocket> &Socket) {
  return Node.Server.ConnectClient(Socket);
}

bool TNodeLinkHalves::ConnectServer(std::unique_ptr<TTcpSocket> &Socket) {
  return Node.Client.ConnectServer(Socket);
}

TServerAddress TNodeLinkHalves::getServer() {
  // One local copy supplies all five values, so they come from a single read. The braces below
  // fill TServerAddress by position, so their order must follow that struct's declaration.
  const TServerSocketInfo info = Node.Client.getServerInfo();
  return {info.ServerPcID, info.ServerLanIp, info.ServerLanPort, info.ServerInternetIp,
          info.ServerInternetPort};
}

void TNodeLinkHalves::SendAdvancePcConn(const std::string &ServerPcID,
                                        const TAdvancePcConnInfo &Info) {
  TAdvancePcConnMsg msg;
  // Two identities travel in this message: PcID is this computer, the sender, while ConnPcID and
  // ConnPcName are taken from Info. Swapping them would make the server see the wrong sender.
  msg.SetPcID(Node.Model.PcInfo.PcID.get());
  msg.SetConnPcInfo(Info.ConnPcID, Info.ConnPcName);
  msg.SetLanSocket(Info.LanIp, Info.LanPort);
  msg.SetInternetSocket(Info.InternetIp, Info.InternetPort);
  Node.Client.SendMsgToPc(ServerPcID, msg);
}

// ---- what a datagram may make the node do -----------------------------------

bool TNodeDiscoveryActions::getIsServer() { return Node.Server.getIsBeServer(); }
int TNodeDiscoveryActions::getClientCount() { return Node.Server.getClientCount(); }

bool TNodeDiscoveryActions::getIsLocalMode() {
  const std::string mode =
      NetworkModeInfoReadUtil::ReadNetworkMode(Node.Model.NetworkConnInfo).SelectType;
  // Local is decided by exclusion: any text other than the two listed modes, even an empty or
  // unknown one, gives true. A new mode that is not local must therefore be added here. The mode
  // is read again on each call.
  return mode != NetworkSelectType::Group && mode != NetworkSelectType::ConnPc;
}

std::string TNodeDiscoveryActions::getCloudIDNumMD5() { return Node.Links.Host.getCloudIDNumMD5(); }

void TNodeDiscoveryActions::QueueLanPing(const std::string &PcID, const std::string &Ip,
                                         const std::string &Port) {
  Node.MasterSend.AddMasterSend(std::make_unique<TMasterSendLanPingInfo>(PcID, Ip, Port));
}

// Unlike QueueLanPing, this runs in the call itself, because the caller needs the result at once.
bool TNodeDiscoveryActions::TestConnect(const std::string &Ip, const std::string &Port) {
  return MyTcpUtil::TestConnect(Node.SocketSetup, Ip, Port);
}

void TNodeDiscoveryActions::RestartNetwork() { Node.RestartNetwork(); }

void TNodeDiscoveryActions::ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) {
  Node.StatusApis.ErrorStatus.ShowExistOldEdition(Ip, IsNewEdition);
}

void TNodeDiscoveryActions::ShowConnFailed(const std::string &PcID, const std::string &Ip,
                                           const std::string &Port) {
  // The port goes last, after the two flags, not directly after the IP as in this method's own
  // parameters.
  Node.StatusApis.Status.SetConnInfo(PcID, Ip, true, false, Port);
}

void TNodeDiscoveryActions::Broadcast(const std::string &Datagram) {
  SendBroadcastUtil::SendMsg(Node.Settings, Node.Environment, Datagram);
}

void TNodeDiscoveryActions::SendTo(const std::string &Ip, const std::string &Port,
                                   const std::string &Datagram) {
  // A fresh socket is opened for each datagram. Port "0" lets the system choose a free port, so
  // sending does not compete for a fixed one. If Open fails, nothing is sent and the caller is not
  // told.
  TUdpSocket sender;
  if (sender.Open(Node.Settings.ListenAddress, "0"))
    sender.SendTo(Ip, Port, Datagram);
}

void TNodeContactJobs::AddInternetPing(const TOutsidePcInfo &Pc) {
  // Queues the same kind of job as TNodeRunParts::QueueInternetPing; the LAN pair must come before
  // the Internet pair.
  Node.MasterSend.AddMasterSend(std::make_unique<TMasterSendInternetPingInfo>(
      Pc.PcID, Pc.LanIp, Pc.LanPort, Pc.InternetIp, Pc.InternetPort));
}

// ---- the operations' restart ------------------------------------------------

void TNodeRestart::RestartNetwork() { Node.RestartNetwork(); }

// ---- what the run loop drives -----------------------------------------------

bool TNodeRunParts::getIsConnServer() { return Node.Client.getIsConnServer(); }
bool TNodeRunParts::getIsBeServer() { return Node.Server.getIsBeServer(); }
int TNodeRunParts::getClientCount() { return Node.Server.getClientCount(); }
void TNodeRunParts::BeServer() { Node.Server.BeServer(); }
void TNodeRunParts::ClientLostConn() { Node.Client.ClientLostConn(); }
void TNodeRunParts::ServerLostConn() { Node.Server.ServerLostConn(); }

bool TNodeRunParts::ConnectServer(std::unique_ptr<TTcpSocket> &Socket) {
  return Node.Client.ConnectServer(Socket);
}

// The job carries only the ID, without any address, unlike the two pings below.
void TNodeRunParts::QueueConnectClient(const std::string &PcID) {
  Node.MasterSend.AddMasterSend(std::make_unique<TMasterConnClientInfo>(PcID));
}

void TNodeRunParts::QueueLanPing(const std::string &PcID, const std::string &Ip,
                                 const std::string &Port) {
  Node.MasterSend.AddMasterSend(std::make_unique<TMasterSendLanPingInfo>(PcID, Ip, Port));
}

void TNodeRunParts::QueueInternetPing(const std::string &PcID, const std::string &LanIp,
                                      const std::string &LanPort, const std::string &InternetIp,
                                      const std::string &InternetPort) {
  Node.MasterSend.AddMasterSend(
      std::make_unique<TMasterSendInternetPingInfo>(PcID, LanIp, LanPort, InternetIp, InternetPort));
}

bool TNodeRunParts::getIsContactRunning() {
  // Contact work counts as running until both sides have stopped: with sending finished and
  // receiving still busy, the result is true. The two are asked one after the other, so this is
  // not a single snapshot.
  return Node.MasterSend.getIsRuning() || Node.MasterReceive.getIsRuning();
}

void TNodeRunParts::AddTimerJob(const std::string &Name, std::chrono::milliseconds Interval,
                                std::function<void()> Job) {
  // The job is stored before the timer starts, so the timer cannot come due under a name that has
  // no job yet. Name ties the two together and is also what RemoveTimerJob needs.
  Node.Links.Timer.SetJob(Name, std::move(Job));
  Node.Links.Timer.AddTimer(Name, Interval);
}

void TNodeRunParts::RemoveTimerJob(const std::string &Name) { Node.Links.Timer.RemoveTimer(Name); }

std::string TNodeRunParts::getCloudIDNumMD5() { return Node.Links.Host.getCloudIDNumMD5(); }
bool TNodeRunParts::getIsExistLocalBackup() { return Node.Links.Host.getIsExistLocalBackup(); }

// ---- the discovery of the other modes ---------------------------------------

void TNodeModeEvents::AddNetPc(const std::string &PcID, const std::string &PcName) {
  NetworkPcApi::AddItem(Node.Ops, PcID, PcName);
}

void TNodeModeEvents::AccountNotExist(const std::string &GroupName, const std::string &Password) {
  NetworkModeApi::AccountNotExist(Node.Ops, GroupName, Password);
}

void TNodeModeEvents::PasswordError(const std::string &GroupName) {
  NetworkModeApi::PasswordError(Node.Ops, GroupName);
}

void TNodeModeEvents::CloudIDError() { NetworkModeApi::CloudIDError(Node.Ops); }

// Ends in the same Node.RestartNetwork as the restarts of TNodeDiscoveryActions and TNodeRestart,
// so a change there affects all three.
void TNodeModeEvents::RestartNetwork() { Node.RestartNetwork(); }

void TNodeModeEvents::ShowErrorBox(const std::string &Text) { Node.Links.Ask.ShowError(Text); }

void TNodeModeEvents::ShowWarningBox(const std::string &Text) { Node.Links.Ask.ShowWarning(Text); }

} // namespace vm
