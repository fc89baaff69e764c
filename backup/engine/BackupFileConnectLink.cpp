/*
 * Ties the connection handler to a network node and to the backup model. The constructor enters
 * the handler as the node's receiver of connect-back answers and of Backup connections, and the
 * destructor undoes both. In between, requests to connect back go out as messages through the
 * node's client, and busy or unreachable reports are passed to the model or the log window.
 */
#include "backup/engine/BackupFileConnectLink.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

namespace vm {

void TNetworkBackConnEventLink::AddItem(const std::string &PcID) {
  TBackupItemBackConnMsg msg;
  msg.SetPcID(MyPcID.get());
  Client.SendMsgToPc(PcID, msg);
}

void TBackupAppConnReporter::SetIsDesBusy(const std::string &DesItemID,
                                          const std::string &SourcePath) {
  BackupItemAppApi::SetIsDesBusy(DesItemID, SourcePath, true);
}

void TBackupAppConnReporter::SetNotConnected(const std::string &DesItemID) {
  DesItemAppApi::SetIsConnected(DesItemID, false);
}

void TBackupLogAppLink::CloudPcBusy() { BackupLogAppApi::CloudPcBusy(); }

void TBackupLogAppLink::CloudPcNotConn() { BackupLogAppApi::CloudPcNotConn(); }

// ConnectHandler is given references to the reporters and to BackConnEvent, so these are declared
// before it: they are built earlier and freed later. A null reporter pointer selects the built-in
// one.
TNodeBackupFileConnect::TNodeBackupFileConnect(TNetworkNode &Node,
                                               TNodeBackupFileConnectParts Parts)
    : Node(Node), BackConnEvent(Node.Client, Node.Model.PcInfo.PcID),
      ConnectHandler({Node.Ops, Node.SocketSetup, Node.Model.PcInfo.PcID, BackConnEvent,
                      std::move(Parts.IsBackupRun),
                      Parts.DesReporter ? *Parts.DesReporter : AppReporter,
                      Parts.LogStates ? *Parts.LogStates : LogAppLink, Parts.Clock}) {
  Node.MsgReceivers.BackupConn = &ConnectHandler;
  RegisterBackupBackConn(Node.Dispatch, ConnectHandler);
}

TNodeBackupFileConnect::~TNodeBackupFileConnect() {
  // Stopped first, so the handler has ended its work before the node lets go of it.
  ConnectHandler.StopRun();
  // A type without a handler ends after the handshake.
  Node.Dispatch.Register(ConnType::Backup, nullptr);
  Node.MsgReceivers.BackupConn = &Node.MsgReceivers.BackupConnStandIn;
}

} // namespace vm
