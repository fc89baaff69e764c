/*
 * Joins the network objects of one computer and starts and stops them together. The constructor
 * routes each incoming socket by its connection type to the server, the client or the master
 * receiver, and gives the client its message factories. Running starts with the search loop alone,
 * while stopping goes through the threaded parts in a fixed order. Restarts and confirm-connect
 * contacts go to a replacement from Links when one is set, otherwise to the node's own parts.
 */
#include "network/NetworkNode.h"

#include "network/MyUrl.h"

#include "network/ClientHeartBeat.h"
#include "network/TcpConn.h"
#include "network/AdvanceConnMsg.h"
#include "network/MasterSendInfo.h"
#include "network/NetworkBackupMsg.h"
#include "network/PcStatusMsg.h"
#include "network/PortMapping.h"

namespace vm {

// The Settings parameter is moved from first, so later initialisers must say this->Settings; the
// plain name would reach the emptied parameter. Members are made in the header's declaration
// order, whatever the order here, which puts SearchMaster after the parts it is given.
TNetworkNode::TNetworkNode(TNetworkSettings Settings, TNetworkNodeLinks Links,
                           TNetworkTimings Timings, const TAddressEnvironment &Environment)
    : Settings(std::move(Settings)), Timings(Timings), Environment(Environment), Links(Links),
      SocketSetup{this->Settings, this->Timings, LineLog, EditionNotices}, Server(*this),
      Client(*this),
      ContactContext{Ops, SocketSetup, LinkHalves, ContactNewPcs,
                     [this] { return this->Links.Host.getCloudIDNumMD5(); }},
      Listener(SocketSetup, Dispatch),
      SearchMaster({Model, Ops, this->Settings, this->Timings, this->Environment, SocketSetup,
                    Listener, BroadcastQueue, RunParts, StatusApis, IpLookup,
                    [this] {
                      // The inner callback turns true once SearchMaster no longer runs, so it
                      // tells a mapping under way that the node is stopping.
                      return std::make_unique<TPortMapping>(
                          this->Settings, this->Timings, this->Environment,
                          [this] { return !SearchMaster.getIsRun(); });
                    },
                    this->Links.Trace, &ModeEvents,
                    MyUrl(this->Settings.WebBaseAddress).getGroupPcList()}) {
  // The handler takes over ownership of the socket; the string argument is not used.
  Dispatch.Register(ConnType::Server, [this](std::unique_ptr<TTcpSocket> socket,
                                             const std::string &) {
    Server.AcceptClient(std::move(socket));
  });
  Dispatch.Register(ConnType::Client, [this](std::unique_ptr<TTcpSocket> socket,
                                             const std::string &) {
    Client.AcceptServer(std::move(socket));
  });
  RegisterSearchServerConn(Dispatch, MasterReceive);
  MsgReceivers.Contact = &ContactJobs;
  // The families the link's receive thread knows, in the order they are
  // tried.
  Client.AddMsgFactory([this] { return std::make_unique<TPcStatusMsgFactory>(*this); });
  Client.AddMsgFactory(
      [this] { return std::make_unique<TAdvanceConnMsgFactory>(Ops, MsgReceivers); });
  Client.AddMsgFactory(
      [this] { return std::make_unique<TNetworkBackupMsgFactory>(Ops, MsgReceivers); });
  // The timer belongs to the links and the job keeps this node's address, so the job must not run
  // after the node is freed.
  this->Links.Timer.SetJob(NetworkTimerJob::ClientHeartBeat,
                           [this] { MyClientOnTimerApi::SendHeartBeat(*this); });
}

void TNetworkNode::StartRun() { SearchMaster.StartRun(); }

void TNetworkNode::StopRun() {
  // The run loop ends its cycle, which stops the link and the listeners;
  // an address lookup under way does not hold it up.
  IpLookup.Stop();
  // The run loop ends before the parts it was given, so that no new cycle uses them while they
  // stop.
  SearchMaster.StopRun();
  Listener.StopListen();
  MasterSend.StopRun();
  MasterReceive.StopRun();
  BroadcastQueue.StopRun();
  // Joins under way end before the listener waits for its handlers.
  Server.StopRun();
  Client.StopRun();
  Listener.StopRun();
}

void TNetworkNode::RestartNetwork() {
  if (Links.Restart)
    Links.Restart->RestartNetwork();
  else
    SearchMaster.RestartNetwork();
}

void TNetworkNode::AddConfirmConnect(const std::string &PcID, const std::string &LanIp,
                                     const std::string &LanPort, const std::string &InternetIp,
                                     const std::string &InternetPort) {
  // A set link replaces the node's own contact, so nothing is queued in MasterSend then.
  if (Links.ConfirmConnect) {
    Links.ConfirmConnect->AddConfirmConnect(PcID, LanIp, LanPort, InternetIp, InternetPort);
    return;
  }
  MasterSend.AddMasterSend(std::make_unique<TMasterSendConfirmConnectInfo>(
      PcID, LanIp, LanPort, InternetIp, InternetPort));
}

} // namespace vm
