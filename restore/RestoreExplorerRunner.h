#pragma once
// What the browse and search workers run for each job: a browse job
// through the restore explorer start handle, a search through the local
// or the network restore search handle. Their answers go to the restore
// explorer (TRestoreExplorerAnswers); network jobs get their connections
// from the node's restore connection handler while it stands.

#include "foundation/Clock.h"
#include "restore/RestoreExplorerApi.h"
#include "restore/RestoreExplorerWork.h"
#include "restore/RestoreWorkLinks.h"

namespace vm {

class TRestoreExplorerSearchRunner final : public TRestoreExplorerStartHandleRunner,
                                           public TRestoreSearchHandleRunner {
public:
  explicit TRestoreExplorerSearchRunner(TRestoreExplorerAnswers &Answers,
                                        const TClock &Clock = TClock::System())
      : Answers(Answers), Clock(Clock) {}

  void RunRestoreExplorerStart(const TRestoreExplorerInfo &Job,
                               TMyRestoreExplorerHandler &Handler) override;
  void RunLocalRestoreSearch(const TLocalRestoreSearchInfo &Job,
                             TMyRestoreSearchHandler &Handler) override;
  void RunNetworkRestoreSearch(const TNetworkRestoreSearchInfo &Job,
                               TMyRestoreSearchHandler &Handler) override;

  // Any thread. The connections of network jobs from now on; null (before
  // the connection handler is made and once it is about to go) leaves
  // every network job without one. Clearing waits until no job is getting
  // or giving back a connection.
  void SetConnSource(TRestoreWorkConnSource *Source) { CurrentSource.SetConnSource(Source); }
  // A search stops after this many results (tests take a small one).
  void SetResultLimit(size_t Limit) { ResultLimit = Limit; }

private:
  TRestoreExplorerAnswers &Answers;
  const TClock &Clock;
  size_t ResultLimit = RestoreSearchResultLimit;
  TRestoreCurrentConnSource CurrentSource;
};

} // namespace vm
