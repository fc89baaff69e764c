/*
 * Picks the path of a restore job by the type of its job object: a local one goes straight to a
 * start handle, a network one first borrows a socket and hands it back after its run. The source
 * of those sockets can be set or cleared while jobs run, so each use of ConnSource takes
 * SourceLock shared and looks the pointer up anew, while setting it takes the lock exclusively.
 */
#include "restore/RestoreRunner.h"

#include "foundation/DebugLock.h"
#include "restore/NetworkRestorePipeline.h"
#include "restore/RestoreDownConnect.h"
#include "restore/RestoreHandler.h"
#include "restore/RestorePipeline.h"

#include <mutex>

namespace vm {

std::unique_ptr<TTcpSocket>
TRestoreDownConnectSource::getRestoreConn(const TRestoreKeyItemInfo &Key) {
  return Handler.getRestoreConn(Key, TRestoreConnKind::Down);
}

void TRestoreDownConnectSource::AddLastConn(const std::string &RestoreFrom,
                                            std::unique_ptr<TTcpSocket> Socket) {
  Handler.AddLastConn(RestoreFrom, std::move(Socket));
}

std::vector<std::unique_ptr<TTcpSocket>>
TRestoreDownConnectSource::getExtraConns(const TRestoreKeyItemInfo &Key) {
  return Handler.getExtraConns(Key);
}

std::unique_ptr<TTcpSocket>
TRestoreDownJobRunner::TCurrentSource::getRestoreConn(const TRestoreKeyItemInfo &Key) {
  // Held through the call and not just while the pointer is read, so the source cannot be cleared
  // and destroyed under a call in progress.
  std::shared_lock guard(Runner.SourceLock);
  return Runner.ConnSource ? Runner.ConnSource->getRestoreConn(Key) : nullptr;
}

void TRestoreDownJobRunner::TCurrentSource::AddLastConn(const std::string &RestoreFrom,
                                                        std::unique_ptr<TTcpSocket> Socket) {
  std::shared_lock guard(Runner.SourceLock);
  // Without the source the connection is closed.
  if (Runner.ConnSource)
    Runner.ConnSource->AddLastConn(RestoreFrom, std::move(Socket));
}

std::vector<std::unique_ptr<TTcpSocket>>
TRestoreDownJobRunner::TCurrentSource::getExtraConns(const TRestoreKeyItemInfo &Key) {
  std::shared_lock guard(Runner.SourceLock);
  if (!Runner.ConnSource)
    return {};
  return Runner.ConnSource->getExtraConns(Key);
}

void TRestoreDownJobRunner::SetConnSource(TRestoreDownConnSource *Source) {
  std::unique_lock guard(SourceLock);
  ConnSource = Source;
}

void TRestoreDownJobRunner::RunRestoreStart(const TRestoreDownloadInfo &Job,
                                            TMyRestoreDownHandler &Handler) {
  if (!dynamic_cast<const TLocalRestorePathInfo *>(&Job)) {
    // A job of neither type falls through to the return: nothing runs and nothing is reported.
    if (dynamic_cast<const TNetworkRestorePathInfo *>(&Job))
      RunNetworkRestore(Job, Handler);
    return;
  }
  TRestoreStartHandle start(Job, Ops, UserConfirm, [&Handler] { return Handler.getIsRun(); },
                            Clock);
  start.Update();
}

void TRestoreDownJobRunner::RunNetworkRestore(const TRestoreDownloadInfo &Job,
                                              TMyRestoreDownHandler &Handler) {
  const TRestoreKeyItemInfo key = Job.getKey();
  if (!RestoreDownInfoReadUtil::ReadIsEnable(Ops.Model, key))
    return;
  std::unique_ptr<TTcpSocket> socket;
  {
    // The lock ends with this block, before the transfer. Kept over start.Update(), it would hold
    // up SetConnSource for the whole restore, and calls through CurrentSource would take it a
    // second time.
    std::shared_lock guard(SourceLock);
    if (!ConnSource) {
      TDebugLock::Global().Debug("Restore Without Connections", key.RestorePath);
      RestoreDownAppApi::SetIsConnected(Ops, key, false);
      return;
    }
    socket = ConnSource->getRestoreConn(key);
  }
  // Nothing: the connection handler has reported why.
  if (!socket)
    return;
  TNetworkRestoreStartHandle start(key, Ops, UserConfirm,
                                   [&Handler] { return Handler.getIsRun(); }, *socket, Clock,
                                   SpeedSleeper);
  start.SetConnSource(&CurrentSource);
  start.SetTransferSpeeds(TransferSpeeds.load());
  start.Update();
  // The source may have been cleared or replaced during the run, so it is tested again. If it is
  // gone, the socket is freed with its unique_ptr.
  std::shared_lock guard(SourceLock);
  if (ConnSource)
    ConnSource->AddLastConn(key.RestoreFrom, std::move(socket));
}

} // namespace vm
