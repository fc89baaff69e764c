/*
 * Adapts one node's client link and storage-folder model to the interfaces that the storage
 * service calls. The node's dispatch brings connections in, the folder adapter answers path
 * questions from the model, and failed or busy connections back are reported through the client.
 */
#include "backup/engine/CloudFileHandlerLink.h"

#include "foundation/MyHardDisk.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

namespace vm {

// PcID is only the destination; the message carries this computer's own ID, read at each send.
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

// An unknown folder ends the test before its volume is looked at; false makes the request answer
// NotExit.
bool TMyCloudStorageFolders::ReadCloudPathExist(const std::string &CloudPath) {
  return MyCloudInfoReadUtil::ReadCloudPathExist(Info, CloudPath) &&
         MyHardDisk::getPathDriverExist(CloudPath);
}

std::string TMyCloudStorageFolders::ReadCloudPcPath(const std::string &CloudPath,
                                                    const std::string &OwnerID) {
  return MyCloudInfoReadUtil::ReadCloudPcPath(Info, CloudPath, OwnerID);
}

// FilePath comes from the client, so the request handle passes the result through Contained before
// using it.
std::string TMyCloudStorageFolders::ReadCloudFilePath(const std::string &CloudPath,
                                                      const std::string &OwnerID,
                                                      const std::string &FilePath) {
  return MyCloudInfoReadUtil::ReadCloudFilePath(Info, CloudPath, OwnerID, FilePath);
}

std::string TMyCloudStorageFolders::ReadCloudRecyclePath(const std::string &CloudPath,
                                                         const std::string &OwnerID,
                                                         const std::string &FilePath) {
  return MyCloudInfoReadUtil::ReadCloudRecyclePath(Info, CloudPath, OwnerID, FilePath);
}

// The handler keeps references to Folders and BackConnEvent, so both must stay declared before it.
TNodeCloudFileHandler::TNodeCloudFileHandler(TNetworkNode &Node, TMyCloudInfo &Info,
                                             const TClock &Clock)
    : Node(Node), Folders(Info), BackConnEvent(Node.Client, Node.Model.PcInfo.PcID),
      CloudFileHandler({Node.SocketSetup, Node.Model.NetPcInfo, Folders, BackConnEvent, Clock}) {
  RegisterCloudFileRequest(Node.Dispatch, CloudFileHandler);
}

TNodeCloudFileHandler::~TNodeCloudFileHandler() {
  // Storage threads still use the members, so they must end before any member is destroyed.
  CloudFileHandler.StopRun();
  Node.Dispatch.Register(ConnType::CloudFileRequest, nullptr);
}

} // namespace vm
