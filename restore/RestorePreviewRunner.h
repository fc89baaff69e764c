#pragma once
// What the preview worker runs for each job: the restore preview start
// handle. Its answers go to the preview window (TRestorePreviewAnswers);
// network previews get their connections from the node's restore
// connection handler while it stands.

#include "restore/RestoreExplorerWork.h"
#include "restore/RestorePreviewApi.h"
#include "restore/RestoreWorkLinks.h"

namespace vm {

class TRestorePreviewRunner final : public TRestorePreviewStartHandleRunner {
public:
  explicit TRestorePreviewRunner(TRestorePreviewAnswers &Answers) : Answers(Answers) {}

  void RunRestorePreviewStart(const TRestorePreviewInfo &Job,
                              TMyRestorePreviewHandler &Handler) override;

  // Any thread. The connections of network previews from now on; null
  // leaves every network preview without one. Clearing waits until no job
  // is getting or giving back a connection.
  void SetConnSource(TRestoreWorkConnSource *Source) { CurrentSource.SetConnSource(Source); }

private:
  TRestorePreviewAnswers &Answers;
  TRestoreCurrentConnSource CurrentSource;
};

} // namespace vm
