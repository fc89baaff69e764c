#pragma once
// Connections to the computers that keep this computer's backups. Every
// network backup job, every extra sender and every backup-log request
// talks to the storage computer over a connection of type
// "CloudFileRequest" that begins with a header naming the storage folder,
// this computer and the item's source path. One handler per computer
// (node) obtains them: it reuses an idle connection of its pool, connects
// directly, or, when this computer cannot reach the storage computer, asks
// it through the group link to connect back ("nb_bbc") and waits for that
// connection (type "Backup"). The caller reads the access answer next and
// gives the connection back with AddLastConn when its exchange is over.
//
// The pool, the direct connection and the connection back are the
// storage connector's (network/StorageConnector.h).

#include "foundation/Clock.h"
#include "foundation/SharedText.h"
#include "network/NetworkOps.h"
#include "network/PeerMsgReceivers.h"
#include "network/StorageConnector.h"
#include "network/TcpSocket.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class TConnDispatch;

// What a connection is for: a backup job or extra sender ("Backup"), or a
// backup-log request ("Log"). It decides where a busy or unreachable
// storage computer is reported.
enum class TBackupConnKind { Backup, Log };

// Where a backup job's storage computer is reported busy or unreachable
// (BackupItemAppApi.SetIsDesBusy, DesItemAppApi.SetIsConnected).
class TBackupDesConnReporter {
public:
  virtual ~TBackupDesConnReporter() = default;
  virtual void SetIsDesBusy(const std::string &DesItemID, const std::string &SourcePath) = 0;
  virtual void SetNotConnected(const std::string &DesItemID) = 0;
};

// The states of the backup-log window for a storage computer that is busy
// or cannot be reached (BackupLogAppApi.CloudPcBusy, CloudPcNotConn).
class TBackupLogAppStates {
public:
  virtual ~TBackupLogAppStates() = default;
  virtual void CloudPcBusy() = 0;
  virtual void CloudPcNotConn() = 0;
};

// What one computer's handler works with.
struct TBackupFileConnectParts {
  // The computer model (addresses, reachability) and its operations.
  TNetworkOps &Ops;
  // Sockets and their timings.
  const TSocketSetup &SocketSetup;
  // This computer's PC ID, read at each request.
  const TSharedText &MyPcID;
  TNetworkBackConnEvent &BackConnEvent;
  // Whether the backup may go on (TMyBackupHandler.getIsRun); a wait for a
  // connection back ends when it turns false.
  std::function<bool()> IsBackupRun;
  TBackupDesConnReporter &DesReporter;
  TBackupLogAppStates &LogStates;
  // The age of idle connections.
  const TClock &Clock = TClock::System();
};

class TMyBackupFileConnectHandler final : public TStorageConnHandler {
public:
  explicit TMyBackupFileConnectHandler(TBackupFileConnectParts Parts);
  ~TMyBackupFileConnectHandler() override;

  // A connection to the storage computer of the destination on which the
  // header has been sent, or nothing (a busy or unreachable computer has
  // then been reported, an offline one not).
  std::unique_ptr<TTcpSocket> getBackupPcConn(const std::string &DesItemID,
                                              const std::string &SourcePath,
                                              TBackupConnKind BackupConn);

private:
  class TRequester;

  TBackupFileConnectParts Parts;
};

// Hands the connections of type "Backup" that the dispatch accepts to the
// handler.
void RegisterBackupBackConn(TConnDispatch &Dispatch, TMyBackupFileConnectHandler &Handler);

} // namespace vm
