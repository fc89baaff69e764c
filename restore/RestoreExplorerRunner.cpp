#include "restore/RestoreExplorerRunner.h"

#include "foundation/DebugLock.h"
#include "restore/RestoreExplorerHandle.h"
#include "restore/RestoreHandler.h"
#include "restore/RestoreSearchHandle.h"

#include <mutex>

namespace vm {

std::unique_ptr<TTcpSocket>
TRestoreExplorerSearchRunner::TCurrentSource::getRestoreConn(const TRestoreKeyItemInfo &Key,
                                                             TRestoreConnKind Kind) {
  std::shared_lock guard(Runner.SourceLock);
  if (!Runner.ConnSource) {
    TDebugLock::Global().Debug("Restore Without Connections", Key.RestorePath);
    return nullptr;
  }
  return Runner.ConnSource->getRestoreConn(Key, Kind);
}

void TRestoreExplorerSearchRunner::TCurrentSource::AddLastConn(const std::string &RestoreFrom,
                                                               std::unique_ptr<TTcpSocket> Socket) {
  std::shared_lock guard(Runner.SourceLock);
  // Without the source the connection is closed.
  if (Runner.ConnSource)
    Runner.ConnSource->AddLastConn(RestoreFrom, std::move(Socket));
}

void TRestoreExplorerSearchRunner::SetConnSource(TRestoreWorkConnSource *Source) {
  std::unique_lock guard(SourceLock);
  ConnSource = Source;
}

void TRestoreExplorerSearchRunner::RunRestoreExplorerStart(const TRestoreExplorerInfo &Job,
                                                           TMyRestoreExplorerHandler &) {
  TRestoreExplorerStartHandle(Job, {Answers, &CurrentSource}).Update();
}

void TRestoreExplorerSearchRunner::RunLocalRestoreSearch(const TLocalRestoreSearchInfo &Job,
                                                         TMyRestoreSearchHandler &Handler) {
  TLocalRestoreSearchHandle search(
      {Answers, [&Handler] { return Handler.getIsRun(); }, Clock, ResultLimit, &CurrentSource});
  search.SetRestoreScanInfo(Job);
  search.Update();
}

void TRestoreExplorerSearchRunner::RunNetworkRestoreSearch(const TNetworkRestoreSearchInfo &Job,
                                                           TMyRestoreSearchHandler &Handler) {
  TNetworkRestoreSearchHandle search(
      {Answers, [&Handler] { return Handler.getIsRun(); }, Clock, ResultLimit, &CurrentSource});
  search.SetRestoreScanInfo(Job);
  search.Update();
}

} // namespace vm
