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
#include "network/ContactContext.h"
#include "network/EditionNotices.h"
#include "network/LanBroadcast.h"
#include "network/LineLog.h"
#include "network/Listener.h"
#include "network/MasterReceiveHandler.h"
#include "network/MasterSendHandler.h"
#include "network/MyClient.h"
#include "network/MyServer.h"
#include "network/NetworkModel.h"
#include "network/NetworkNodeLinks.h"
#include "network/NetworkOps.h"
#include "network/NetworkReadTarget.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"
#include "network/NodeParts.h"
#include "network/PeerMsgReceivers.h"
#include "network/SearchMasterHandler.h"
#include "network/TcpSocket.h"
#include "network/WebPublicIpLookup.h"

namespace vm {

class TNetworkNode {
public:
  TNetworkNode(TNetworkSettings Settings, TNetworkNodeLinks Links, TNetworkTimings Timings = {},
               const TAddressEnvironment &Environment = TAddressEnvironment::System());
  TNetworkNode(const TNetworkNode &) = delete;
  TNetworkNode &operator=(const TNetworkNode &) = delete;

  // The network cycles begin; at the end of the program's start-up.
  void StartRun();
  // Stops every thread of the node, the run loop first; it returns when
  // they have ended.
  void StopRun();

  // A new network cycle: the node's run loop, or the watcher of the links.
  void RestartNetwork();
  // Tells a computer at which address it was reached.
  void AddConfirmConnect(const std::string &PcID, const std::string &LanIp,
                         const std::string &LanPort, const std::string &InternetIp,
                         const std::string &InternetPort);

  const TNetworkSettings Settings;
  const TNetworkTimings Timings;
  const TAddressEnvironment &Environment;
  const TNetworkNodeLinks Links;
  // What this computer knows of itself and of the computers it has met,
  // and the operations that write it, with the status displays they
  // drive; the start-up read hands the stored values to ReadTarget.
  TNetworkModel Model;
  TNetworkStatusApis StatusApis{Links.Faces, Model.NetPcInfo};
  TNodeRestart OpsRestart{*this};
  TNetworkOps Ops{Model,      StatusApis, Links.Store, Links.Faces, Links.Events,
                  OpsRestart, Links.Ask,  Links.Host};
  TNetworkReadTarget ReadTarget{Ops};
  // What received messages act on besides the model; a test or start-up
  // sets its members before the node runs.
  TPeerMsgReceivers MsgReceivers;
  TLineLog LineLog;
  TEditionStatusNotices EditionNotices{StatusApis.ErrorStatus, StatusApis.EditionError};
  const TSocketSetup SocketSetup;
  TConnDispatch Dispatch;
  // The group link: the relay while this computer is the server, and this
  // computer's own link to the server.
  TMyServer Server;
  TMyClient Client;
  // Contacts with other computers and the election they feed.
  TNodeLinkHalves LinkHalves{*this};
  TRateLimit ContactNewPcs{TClock::System(), TContactContext::MaxNewPcsPerMinute,
                           std::chrono::minutes(1)};
  TContactContext ContactContext;
  TMyMasterSendHandler MasterSend{ContactContext};
  TMyMasterReceiveHandler MasterReceive{ContactContext};
  TNodeContactJobs ContactJobs{*this};
  // LAN discovery datagrams.
  TNodeDiscoveryActions DiscoveryActions{*this};
  TRevBroadcastMsgHandle BroadcastHandler{Ops, DiscoveryActions};
  TBroadcastReceiveQueue BroadcastQueue{BroadcastHandler};
  TMyListener Listener;
  // The run loop.
  TNodeRunParts RunParts{*this};
  TNodeModeEvents ModeEvents{*this};
  // The web service's public-address lookup of the address confirmation.
  TWebPublicIpLookup IpLookup{MyUrl(Settings.WebBaseAddress), Timings.AddressLookupTimeout};
  TMySearchMasterHandler SearchMaster;
};

} // namespace vm
