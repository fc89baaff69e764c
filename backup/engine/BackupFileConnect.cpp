/*
 * Gets a connection to a storage computer and sends the storage header on it, so the caller
 * receives a socket ready for its exchange. The inherited connector finds the socket and tells a
 * short-lived TRequester when the computer is busy or unreachable; the requester passes that on to
 * the backup model or to the backup log. Connections back come in through the dispatch and
 * AddBackConn.
 */
#include "backup/engine/BackupFileConnect.h"

#include "foundation/MyFilePath.h"
#include "network/Listener.h"
#include "network/TcpConn.h"

namespace vm {

// One request: where its storage computer is reported busy or unreachable
// and whether the backup may go on.
class TMyBackupFileConnectHandler::TRequester final : public TStorageConnRequester {
public:
  TRequester(TBackupFileConnectParts &Parts, const std::string &DesItemID,
             const std::string &SourcePath, TBackupConnKind BackupConn)
      : Parts(Parts), DesItemID(DesItemID), SourcePath(SourcePath), BackupConn(BackupConn) {}

  void ConnBusy() override {
    if (BackupConn == TBackupConnKind::Log)
      Parts.LogStates.CloudPcBusy();
    else
      Parts.DesReporter.SetIsDesBusy(DesItemID, SourcePath);
  }
  void ConnNotConnected() override {
    if (BackupConn == TBackupConnKind::Log)
      Parts.LogStates.CloudPcNotConn();
    else
      Parts.DesReporter.SetNotConnected(DesItemID);
  }
  bool IsWorkRun() override { return Parts.IsBackupRun(); }

private:
  TBackupFileConnectParts &Parts;
  const std::string &DesItemID;
  const std::string &SourcePath;
  TBackupConnKind BackupConn;
};

// The base is built before the member, so it takes its share of the argument while that is still
// whole; the move comes after.
TMyBackupFileConnectHandler::TMyBackupFileConnectHandler(TBackupFileConnectParts Parts)
    : TStorageConnHandler({Parts.Ops, Parts.SocketSetup, Parts.BackConnEvent,
                           &TNetworkTimings::IdleConnKeep, "backup", Parts.Clock}),
      Parts(std::move(Parts)) {}

// Stops while Parts still exists; the members are already gone when the base destructor runs.
TMyBackupFileConnectHandler::~TMyBackupFileConnectHandler() { StopRun(); }

std::unique_ptr<TTcpSocket>
TMyBackupFileConnectHandler::getBackupPcConn(const std::string &DesItemID,
                                             const std::string &SourcePath,
                                             TBackupConnKind BackupConn) {
  TRequester requester(Parts, DesItemID, SourcePath, BackupConn);
  auto socket = Connector.getConn(NetworkDesItemUtil::getPcID(DesItemID), requester);
  const TStorageHeader header{NetworkDesItemUtil::getCloudPath(DesItemID), Parts.MyPcID.get(),
                              SourcePath};
  // A failed header send drops the socket instead of giving it back for reuse, and the caller sees
  // the same nullptr as for no connection.
  if (socket && SendStorageHeader(*socket, header))
    return socket;
  return nullptr;
}

void RegisterBackupBackConn(TConnDispatch &Dispatch, TMyBackupFileConnectHandler &Handler) {
  // The lambda holds the handler by reference, so the registration has to be replaced before the
  // handler is freed.
  Dispatch.Register(ConnType::Backup,
                    [&Handler](std::unique_ptr<TTcpSocket> Socket, const std::string &RemoteIp) {
                      Handler.AddBackConn(std::move(Socket), RemoteIp);
                    });
}

} // namespace vm
