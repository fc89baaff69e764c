#include "backup/engine/CloudFileHandlerLink.h"

#include "foundation/DayLog.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

namespace vm {

template <class TMsg> void TCloudBackConnEventLink::Send(const std::string &PcID) {
  TMsg msg;
  msg.SetPcID(MyPcID.get());
  Client.SendMsgToPc(PcID, msg);
}

void TCloudBackConnEventLink::BackupConnBusy(const std::string &PcID) {
  Send<TBackupItemBackConnBusyMsg>(PcID);
}

void TCloudBackConnEventLink::BackupConnError(const std::string &PcID) {
  Send<TBackupItemBackConnErrorMsg>(PcID);
}

void TCloudBackConnEventLink::RestoreConnBusy(const std::string &PcID) {
  Send<TRestoreItemBackConnBusyMsg>(PcID);
}

void TCloudBackConnEventLink::RestoreConnError(const std::string &PcID) {
  Send<TRestoreItemBackConnErrorMsg>(PcID);
}

bool TNoCloudStorageFolders::ReadCloudPathExist(const std::string &CloudPath) {
  ++RefusedCount;
  MyDayLog::WriteDayLog("No storage folders here yet: a request for " + CloudPath +
                        " is answered as for an unknown folder");
  return false;
}

TNodeCloudFileHandler::TNodeCloudFileHandler(TNetworkNode &Node, TCloudStorageFolders &Folders,
                                             const TClock &Clock)
    : Node(Node), BackConnEvent(Node.Client, Node.Model.PcInfo.PcID),
      CloudFileHandler({Node.SocketSetup, Node.Model.NetPcInfo, Folders, BackConnEvent, Clock}) {
  RegisterCloudFileRequest(Node.Dispatch, CloudFileHandler);
}

TNodeCloudFileHandler::~TNodeCloudFileHandler() {
  CloudFileHandler.StopRun();
  Node.Dispatch.Register(ConnType::CloudFileRequest, nullptr);
}

} // namespace vm
