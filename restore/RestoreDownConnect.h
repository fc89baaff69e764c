#pragma once
// Connections to the computer that holds a copy of this computer's files
// (the holding computer) for restores, browsing, searches and previews.
// One handler per computer obtains them through its storage connector
// (network/StorageConnector.h): an idle connection of its pool after the
// probe "24", a direct connection, or a connection the holding computer
// opens back (type "Restore") when asked to with "nb_rbc". Each request
// sends the storage exchange's header for the copy's owner; the caller
// reads the access answer (ReadAccessResult) and gives the connection back
// with AddLastConn when its exchange is over.
//
// A busy or unreachable holding computer is reported for the kind of
// work: a restore job on its row (RestoreDownAppApi), browsing, searches
// and previews through TRestoreWorkConnReporter.
//
// Requests to connect back are served one at a time, but no lock of the
// pool is held while one waits: a connection is given back, or one of the
// pool taken, whatever a request waits for.

#include "foundation/Clock.h"
#include "network/NetworkOps.h"
#include "network/PeerMsgReceivers.h"
#include "network/StorageConnector.h"
#include "network/TcpSocket.h"
#include "restore/MyRestoreDataInfo.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TConnDispatch;
struct TRestoreDownOps;

// The kind of work a connection is for: a restore job ("Down"), browsing
// a copy ("Explorer"), a search ("Search") or a preview ("Preview").
enum class TRestoreConnKind { Down, Explorer, Search, Preview };
const char *RestoreConnKindName(TRestoreConnKind Kind);

// Where browsing, searches and previews hear of a holding computer that
// is busy or cannot be reached (RestoreExplorerAppApi,
// RestoreDeleteExplorerAppApi, RestoreSearchAppApi, RestorePreviewAppApi:
// CloudPcBusy, CloudPcNotConn). IsDeleted tells browsing which of its two
// windows it is: the one of kept editions when the restore list marks
// the copy deleted.
class TRestoreWorkConnReporter {
public:
  virtual ~TRestoreWorkConnReporter() = default;
  virtual void CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                           bool IsDeleted) = 0;
  virtual void CloudPcNotConn(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                              bool IsDeleted) = 0;
};

// Until the browse, search and preview operations exist: each report is
// written to the day log and counted.
class TRestoreWorkConnStandIn final : public TRestoreWorkConnReporter {
public:
  void CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                   bool IsDeleted) override;
  void CloudPcNotConn(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                      bool IsDeleted) override;
  int getDroppedCount() const { return DroppedCount.load(); }

private:
  void Drop(const std::string &What, TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
            bool IsDeleted);
  std::atomic<int> DroppedCount{0};
};

// Whether a kind of work may go on; a wait for a connection back ends
// when it turns false. A preview's wait ends only by its time or StopRun.
struct TRestoreWorkRuns {
  std::function<bool()> IsDownRun;
  std::function<bool()> IsExplorerRun;
  std::function<bool()> IsSearchRun;
};

// What one computer's handler works with.
struct TRestoreDownConnectParts {
  // The computer model (addresses, reachability) and its operations.
  TNetworkOps &NetOps;
  const TSocketSetup &SocketSetup;
  TNetworkBackConnEvent &BackConnEvent;
  // The restore jobs: their rows take the reports of "Down", the list
  // tells browsing whether a copy is deleted, and the computer facts say
  // whether a holding computer is on the local network.
  const TRestoreDownOps &DownOps;
  TRestoreWorkConnReporter &WorkReporter;
  TRestoreWorkRuns WorkRuns;
  // The age of idle connections.
  const TClock &Clock = TClock::System();
};

class TMyRestoreDownConnectHandler final : public TStorageConnHandler {
public:
  // Extra connections of a folder restore from a computer of the local
  // network, beside its main one.
  static constexpr size_t ExtraConnCount = 3;

  explicit TMyRestoreDownConnectHandler(TRestoreDownConnectParts Parts);
  ~TMyRestoreDownConnectHandler() override;

  // A connection to the holding computer of the key's RestoreFrom on
  // which the header for OwnerPcID's RestorePath has been sent, or nothing
  // (a busy or unreachable computer has then been reported for the kind,
  // on the restore job of the key for "Down"; an offline one not). Given
  // back with AddLastConn (RestoreFrom, connection).
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key,
                                             TRestoreConnKind RestoreConn);
  // The holding computer's access answer to the header: "OK", "NotExit"
  // or "CannotWrite"; empty when the connection was lost.
  static std::string ReadAccessResult(TTcpSocket &Socket);
  // The extra connections of a folder restore: up to three connections
  // whose access answer was "OK", only toward a computer of the local
  // network that this computer can connect to (no connection back is
  // asked for them). Those answered otherwise are closed.
  std::vector<std::unique_ptr<TTcpSocket>> getExtraConns(const TRestoreKeyItemInfo &Key);

private:
  class TRequester;

  TRestoreDownConnectParts Parts;
};

// Hands the connections of type "Restore" that the dispatch accepts to
// the handler.
void RegisterRestoreBackConn(TConnDispatch &Dispatch, TMyRestoreDownConnectHandler &Handler);

} // namespace vm
