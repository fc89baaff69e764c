#include "network/NetworkNode.h"

#include "network/ClientHeartBeat.h"
#include "network/TcpConn.h"
#include "network/PcStatusMsg.h"

namespace vm {

TNetworkNode::TNetworkNode(TNetworkSettings Settings, TNetworkNodeLinks Links,
                           TNetworkTimings Timings, const TAddressEnvironment &Environment)
    : Settings(std::move(Settings)), Timings(Timings), Environment(Environment), Links(Links),
      SocketSetup{this->Settings, this->Timings, LineLog, EditionNotices}, Server(*this),
      Client(*this), Listener(SocketSetup, Dispatch) {
  Dispatch.Register(ConnType::Server, [this](std::unique_ptr<TTcpSocket> socket,
                                             const std::string &) {
    Server.AcceptClient(std::move(socket));
  });
  Dispatch.Register(ConnType::Client, [this](std::unique_ptr<TTcpSocket> socket,
                                             const std::string &) {
    Client.AcceptServer(std::move(socket));
  });
  // The families the link's receive thread knows, in the order they are
  // tried.
  Client.AddMsgFactory([this] { return std::make_unique<TPcStatusMsgFactory>(*this); });
  this->Links.Timer.SetJob(NetworkTimerJob::ClientHeartBeat,
                           [this] { MyClientOnTimerApi::SendHeartBeat(*this); });
}

void TNetworkNode::StopRun() {
  Listener.StopListen();
  // Joins under way end before the listener waits for its handlers.
  Server.StopRun();
  Client.StopRun();
  Listener.StopRun();
}

} // namespace vm
