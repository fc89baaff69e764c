#pragma once
// One computer's network: every network object of a computer is a member
// here, never a process-wide object, so a test runs several computers in
// one process. Members are made in declaration order and freed in the
// reverse; StopRun stops their threads, and the node is stopped before it
// is freed.
//
// The node registers its timer jobs with the timer of its links, so one
// timer serves one node.

#include "network/Addresses.h"
#include "network/EditionNotices.h"
#include "network/LineLog.h"
#include "network/Listener.h"
#include "network/MyClient.h"
#include "network/MyServer.h"
#include "network/NetworkModel.h"
#include "network/NetworkNodeLinks.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"
#include "network/PeerMsgReceivers.h"
#include "network/TcpSocket.h"

namespace vm {

class TNetworkNode {
public:
  TNetworkNode(TNetworkSettings Settings, TNetworkNodeLinks Links, TNetworkTimings Timings = {},
               const TAddressEnvironment &Environment = TAddressEnvironment::System());
  TNetworkNode(const TNetworkNode &) = delete;
  TNetworkNode &operator=(const TNetworkNode &) = delete;

  void StopRun();

  const TNetworkSettings Settings;
  const TNetworkTimings Timings;
  const TAddressEnvironment &Environment;
  const TNetworkNodeLinks Links;
  // What this computer knows of itself and of the computers it has met.
  TNetworkModel Model;
  // What received messages act on besides the model; a test or start-up
  // sets its members before the node runs.
  TPeerMsgReceivers MsgReceivers;
  TLineLog LineLog;
  TEditionNoticeList EditionNotices;
  const TSocketSetup SocketSetup;
  TConnDispatch Dispatch;
  // The group link: the relay while this computer is the server, and this
  // computer's own link to the server.
  TMyServer Server;
  TMyClient Client;
  TMyListener Listener;
};

} // namespace vm
