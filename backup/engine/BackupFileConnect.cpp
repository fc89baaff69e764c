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

TMyBackupFileConnectHandler::TMyBackupFileConnectHandler(TBackupFileConnectParts Parts)
    : Parts(std::move(Parts)),
      Connector({this->Parts.Ops, this->Parts.SocketSetup, this->Parts.BackConnEvent,
                 &TNetworkTimings::IdleConnKeep, "backup", this->Parts.Clock}) {}

TMyBackupFileConnectHandler::~TMyBackupFileConnectHandler() { StopRun(); }

std::unique_ptr<TTcpSocket>
TMyBackupFileConnectHandler::getBackupPcConn(const std::string &DesItemID,
                                             const std::string &SourcePath,
                                             TBackupConnKind BackupConn) {
  TRequester requester(Parts, DesItemID, SourcePath, BackupConn);
  auto socket = Connector.getConn(NetworkDesItemUtil::getPcID(DesItemID), requester);
  const TStorageHeader header{NetworkDesItemUtil::getCloudPath(DesItemID), Parts.MyPcID.get(),
                              SourcePath};
  if (socket && SendStorageHeader(*socket, header))
    return socket;
  return nullptr;
}

void TMyBackupFileConnectHandler::AddLastConn(const std::string &LastDesItemID,
                                              std::unique_ptr<TTcpSocket> TcpSocket) {
  Connector.AddLastConn(NetworkDesItemUtil::getPcID(LastDesItemID), std::move(TcpSocket));
}

void TMyBackupFileConnectHandler::AddBackConn(std::unique_ptr<TTcpSocket> TcpSocket,
                                              const std::string &RemoteIp) {
  Connector.AddBackConn(std::move(TcpSocket), RemoteIp);
}

void TMyBackupFileConnectHandler::BackConnBusy(const std::string &PcID) {
  Connector.BackConnBusy(PcID);
}

void TMyBackupFileConnectHandler::BackConnError(const std::string &PcID) {
  Connector.BackConnError(PcID);
}

void TMyBackupFileConnectHandler::StopRun() { Connector.StopRun(); }

size_t TMyBackupFileConnectHandler::getIdleConnCount() { return Connector.getIdleConnCount(); }

void RegisterBackupBackConn(TConnDispatch &Dispatch, TMyBackupFileConnectHandler &Handler) {
  Dispatch.Register(ConnType::Backup,
                    [&Handler](std::unique_ptr<TTcpSocket> Socket, const std::string &RemoteIp) {
                      Handler.AddBackConn(std::move(Socket), RemoteIp);
                    });
}

} // namespace vm
