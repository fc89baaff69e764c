/*
 * Turns each job into a handle on the stack, gives it the answers sink and the connection source,
 * and calls Update once. Both searches also hand over a callback that asks the handler whether to
 * go on, the clock and the result limit.
 */
#include "restore/RestoreExplorerRunner.h"

#include "restore/RestoreExplorerHandle.h"
#include "restore/RestoreHandler.h"
#include "restore/RestoreSearchHandle.h"

namespace vm {

void TRestoreExplorerSearchRunner::RunRestoreExplorerStart(const TRestoreExplorerInfo &Job,
                                                           TMyRestoreExplorerHandler &) {
  TRestoreExplorerStartHandle(Job, {Answers, &CurrentSource}).Update();
}

void TRestoreExplorerSearchRunner::RunLocalRestoreSearch(const TLocalRestoreSearchInfo &Job,
                                                         TMyRestoreSearchHandler &Handler) {
  // The callback holds Handler by reference; the handle is a local, so it goes before this call
  // returns.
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
