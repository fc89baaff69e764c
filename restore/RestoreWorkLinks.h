#pragma once
// What the restore handlers hand their work to. Each handler's operator
// runs one job through its kind's runner (the restore pipeline, a browse,
// a search, a preview) and tells its kind's operations when its worker
// starts and stops. The handlers know nothing else of that work.

#include "restore/MyRestoreDataInfo.h"
#include "restore/RestoreJobInfo.h"

namespace vm {

class TMyRestoreDownHandler;
class TMyRestoreExplorerHandler;
class TMyRestoreSearchHandler;
class TMyRestorePreviewHandler;

// ---- the jobs ----------------------------------------------------------------

// Runs one restore job: the restore start handle and its pipeline. The
// handler gives the model and its run test (getIsRun) to the job.
class TRestoreStartHandleRunner {
public:
  virtual ~TRestoreStartHandleRunner() = default;
  virtual void RunRestoreStart(const TRestoreDownloadInfo &Job,
                               TMyRestoreDownHandler &Handler) = 0;
};

// Lists one folder, one file or one file's kept editions of a copy: the
// restore explorer start handle.
class TRestoreExplorerStartHandleRunner {
public:
  virtual ~TRestoreExplorerStartHandleRunner() = default;
  virtual void RunRestoreExplorerStart(const TRestoreExplorerInfo &Job,
                                       TMyRestoreExplorerHandler &Handler) = 0;
};

// Searches a copy by name: the local or the network restore search
// handle.
class TRestoreSearchHandleRunner {
public:
  virtual ~TRestoreSearchHandleRunner() = default;
  virtual void RunLocalRestoreSearch(const TLocalRestoreSearchInfo &Job,
                                     TMyRestoreSearchHandler &Handler) = 0;
  virtual void RunNetworkRestoreSearch(const TNetworkRestoreSearchInfo &Job,
                                       TMyRestoreSearchHandler &Handler) = 0;
};

// Produces one preview: the restore preview start handle.
class TRestorePreviewStartHandleRunner {
public:
  virtual ~TRestorePreviewStartHandleRunner() = default;
  virtual void RunRestorePreviewStart(const TRestorePreviewInfo &Job,
                                      TMyRestorePreviewHandler &Handler) = 0;
};

// ---- the operations the workers report to -------------------------------------

// The restore-job operations (RestoreDownAppApi): the toolbar's run state
// and the end of each job.
class TRestoreDownAppReporter {
public:
  virtual ~TRestoreDownAppReporter() = default;
  // A worker started.
  virtual void StartRestore() = 0;
  // The worker ended with the queue done or at shut-down.
  virtual void StopRestore() = 0;
  // The worker ended because the user stopped restoring.
  virtual void PauseRestore() = 0;
  // After every job the worker ran, finished or not: the job is no longer
  // restoring.
  virtual void RestoreStop(const TRestoreKeyItemInfo &Key) = 0;
};

// The browse views (RestoreExplorerAppApi and, for kept editions,
// RestoreDeleteExplorerAppApi): their progress display.
class TRestoreExplorerAppReporter {
public:
  virtual ~TRestoreExplorerAppReporter() = default;
  virtual void StartExplorer() = 0;
  virtual void StopExplorer() = 0;
  virtual void StartDeleteExplorer() = 0;
  virtual void StopDeleteExplorer() = 0;
};

// The search view (RestoreSearchAppApi).
class TRestoreSearchAppReporter {
public:
  virtual ~TRestoreSearchAppReporter() = default;
  virtual void StartExplorer() = 0;
  virtual void StopExplorer() = 0;
};

// The preview window (RestorePreviewAppApi).
class TRestorePreviewAppReporter {
public:
  virtual ~TRestorePreviewAppReporter() = default;
  virtual void StartPreview() = 0;
  virtual void StopPreview() = 0;
};

} // namespace vm
