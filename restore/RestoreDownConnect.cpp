/*
 * Gets a connection to the computer holding a copy and sends the storage header on it, leaving the
 * caller to read the access answer next. Each attempt passes the connector a short-lived
 * requester, which carries the key and kind of work, routes reports of a busy or unreachable
 * computer, and tells whether the work still runs. Extra connections go one step further: their
 * access answer is already consumed here. Connections opened from the other side enter through the
 * dispatch and join the same handler.
 */
#include "restore/RestoreDownConnect.h"

#include "foundation/DayLog.h"
#include "foundation/MyFilePath.h"
#include "network/Listener.h"
#include "network/MyNetPcInfo.h"
#include "network/MySocketUtil.h"
#include "network/TcpConn.h"
#include "restore/RestoreDownApi.h"

namespace vm {

namespace {

// Compared exactly, so the empty answer of a lost connection counts as a refusal too.
constexpr const char *AccessOK = "OK";

} // namespace

const char *RestoreConnKindName(TRestoreConnKind Kind) {
  switch (Kind) {
  case TRestoreConnKind::Down:
    return "Down";
  case TRestoreConnKind::Explorer:
    return "Explorer";
  case TRestoreConnKind::Search:
    return "Search";
  case TRestoreConnKind::Preview:
    return "Preview";
  }
  // Reached only by a value outside the enumeration; an empty string rather than null keeps the
  // concatenation in Drop valid.
  return "";
}

// ---- the stand-in of the browse, search and preview reports --------------------------

void TRestoreWorkConnStandIn::CloudPcBusy(TRestoreConnKind Kind, const TRestoreKeyItemInfo &Key,
                                          bool IsDeleted) {
  Drop("busy", Kind, Key, IsDeleted);
}

void TRestoreWorkConnStandIn::CloudPcNotConn(TRestoreConnKind Kind,
                                             const TRestoreKeyItemInfo &Key, bool IsDeleted) {
  Drop("not connected", Kind, Key, IsDeleted);
}

void TRestoreWorkConnStandIn::Drop(const std::string &What, TRestoreConnKind Kind,
                                   const TRestoreKeyItemInfo &Key, bool IsDeleted) {
  ++DroppedCount;
  MyDayLog::WriteDayLog(std::string("No ") + RestoreConnKindName(Kind) +
                        " window here yet to show it: the holding computer of " +
                        Key.RestoreFrom + " is " + What + " for " + Key.RestorePath + " of " +
                        Key.OwnerPcID + (IsDeleted ? " (kept editions)" : ""));
}

// ---- one request ------------------------------------------------------------------------

// Where one request's holding computer is reported busy or unreachable,
// and whether its work may go on.
class TMyRestoreDownConnectHandler::TRequester final : public TStorageConnRequester {
public:
  // Keeps its own copy of the key but only a reference to the handler's parts, so it must not
  // outlive the handler.
  TRequester(const TRestoreDownConnectParts &Parts, TRestoreKeyItemInfo Key,
             TRestoreConnKind Kind)
      : Parts(Parts), Key(std::move(Key)), Kind(Kind) {}

  void ConnBusy() override {
    if (Kind == TRestoreConnKind::Down)
      RestoreDownAppApi::SetIsDesBusy(Parts.DownOps, Key, true);
    else
      Parts.WorkReporter.CloudPcBusy(Kind, Key, IsDeleted());
  }
  void ConnNotConnected() override {
    if (Kind == TRestoreConnKind::Down)
      RestoreDownAppApi::SetIsConnected(Parts.DownOps, Key, false);
    else
      Parts.WorkReporter.CloudPcNotConn(Kind, Key, IsDeleted());
  }
  // A preview has no test of its own and falls through to true.
  bool IsWorkRun() override {
    const TRestoreWorkRuns &runs = Parts.WorkRuns;
    switch (Kind) {
    case TRestoreConnKind::Down:
      return IsRun(runs.IsDownRun);
    case TRestoreConnKind::Explorer:
      return IsRun(runs.IsExplorerRun);
    case TRestoreConnKind::Search:
      return IsRun(runs.IsSearchRun);
    case TRestoreConnKind::Preview:
      break;
    }
    return true;
  }

private:
  // An unset test means the work may go on; checking for it first matters because calling an empty
  // std::function throws.
  static bool IsRun(const std::function<bool()> &Test) { return !Test || Test(); }
  // Browsing a copy that a restore job marks deleted (to whatever target)
  // is browsing its kept editions.
  bool IsDeleted() const {
    // The kind is tested first, so the restore list is read for browsing only; searches and
    // previews report false.
    return Kind == TRestoreConnKind::Explorer &&
           RestoreDownInfoReadUtil::ReadIsCopyDeleted(Parts.DownOps.Model, Key);
  }

  const TRestoreDownConnectParts &Parts;
  const TRestoreKeyItemInfo Key;
  const TRestoreConnKind Kind;
};

// ---- the handler ---------------------------------------------------------------------

TMyRestoreDownConnectHandler::TMyRestoreDownConnectHandler(TRestoreDownConnectParts Parts)
    : TStorageConnHandler({Parts.NetOps, Parts.SocketSetup, Parts.BackConnEvent,
                           &TNetworkTimings::RestoreIdleConnKeep, "restore", Parts.Clock}),
      Parts(std::move(Parts)) {}

// Stops here rather than leaving it to the base class, because Parts is destroyed before the base
// destructor runs.
TMyRestoreDownConnectHandler::~TMyRestoreDownConnectHandler() { StopRun(); }

std::unique_ptr<TTcpSocket>
TMyRestoreDownConnectHandler::getRestoreConn(const TRestoreKeyItemInfo &Key,
                                             TRestoreConnKind RestoreConn) {
  TRequester requester(Parts, Key, RestoreConn);
  // RestoreFrom is used in two halves: its computer ID selects the connection, its cloud path goes
  // into the header.
  auto socket = Connector.getConn(NetworkDesItemUtil::getPcID(Key.RestoreFrom), requester);
  const TStorageHeader header{NetworkDesItemUtil::getCloudPath(Key.RestoreFrom), Key.OwnerPcID,
                              Key.RestorePath};
  // If the header cannot be sent, the socket is closed on return and does not go back to the pool.
  if (socket && SendStorageHeader(*socket, header))
    return socket;
  return nullptr;
}

// Takes the answer off the stream, so call it once after getRestoreConn and not on the results of
// getExtraConns.
std::string TMyRestoreDownConnectHandler::ReadAccessResult(TTcpSocket &Socket) {
  return MySocketUtil::RevJsonStr(Socket);
}

std::vector<std::unique_ptr<TTcpSocket>>
TMyRestoreDownConnectHandler::getExtraConns(const TRestoreKeyItemInfo &Key) {
  std::vector<std::unique_ptr<TTcpSocket>> extras;
  const std::string pcID = NetworkDesItemUtil::getPcID(Key.RestoreFrom);
  // Over the Internet, or by connections back, one connection does.
  if (!Parts.DownOps.NetPcInfo.ReadIsLanPc(pcID) ||
      !MyNetPcInfoReadUtil::ReadIsCanConnectTo(Parts.NetOps.Model.NetPcInfo, pcID))
    return extras;
  const TStorageHeader header{NetworkDesItemUtil::getCloudPath(Key.RestoreFrom), Key.OwnerPcID,
                              Key.RestorePath};
  for (size_t i = 0; i < ExtraConnCount; ++i) {
    // Uses the restore job's kind, so reports land on its row and stopping the job is noticed.
    TRequester requester(Parts, Key, TRestoreConnKind::Down);
    auto socket = Connector.getConn(pcID, requester, true);
    // Failing to get a connection ends the loop, while a refused one only costs its turn: OK,
    // refused, OK yields two, but OK then no connection yields one without a third try.
    if (!socket)
      break;
    // One the holding computer does not let work is simply not used.
    if (SendStorageHeader(*socket, header) && ReadAccessResult(*socket) == AccessOK)
      extras.push_back(std::move(socket));
  }
  return extras;
}

void RegisterRestoreBackConn(TConnDispatch &Dispatch, TMyRestoreDownConnectHandler &Handler) {
  // The handler is captured by reference, so it must stay alive as long as the dispatch can
  // deliver connections of this type.
  Dispatch.Register(ConnType::Restore,
                    [&Handler](std::unique_ptr<TTcpSocket> Socket, const std::string &RemoteIp) {
                      Handler.AddBackConn(std::move(Socket), RemoteIp);
                    });
}

} // namespace vm
