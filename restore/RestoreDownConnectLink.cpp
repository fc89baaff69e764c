/*
 * Hooks one connect handler into a network node: the constructor points the node's answer receiver
 * and its "Restore" connection type at the handler, and the destructor takes both back.
 */
#include "restore/RestoreDownConnectLink.h"

#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

namespace vm {

void TRestoreDownBackConnEvent::AddItem(const std::string &PcID) {
  TRestoreItemBackConnMsg msg;
  msg.SetPcID(MyPcID.get());
  Client.SendMsgToPc(PcID, msg);
}

TNodeRestoreDownConnect::TNodeRestoreDownConnect(TNetworkNode &Node,
                                                 const TRestoreDownOps &DownOps,
                                                 TNodeRestoreDownConnectParts Parts)
    : Node(Node), BackConnEvent(Node.Client, Node.Model.PcInfo.PcID),
      ConnectHandler({Node.Ops, Node.SocketSetup, BackConnEvent, DownOps,
                      Parts.WorkReporter ? *Parts.WorkReporter : WorkStandIn,
                      std::move(Parts.WorkRuns), Parts.Clock}) {
  Node.MsgReceivers.RestoreConn = &ConnectHandler;
  RegisterRestoreBackConn(Node.Dispatch, ConnectHandler);
}

TNodeRestoreDownConnect::~TNodeRestoreDownConnect() {
  // The run ends before the node lets go of the handler. The receiver is a plain pointer to a
  // member of this object, so it must be replaced before that member is freed.
  ConnectHandler.StopRun();
  // A type without a handler ends after the handshake.
  Node.Dispatch.Register(ConnType::Restore, nullptr);
  Node.MsgReceivers.RestoreConn = &Node.MsgReceivers.RestoreConnStandIn;
}

} // namespace vm
