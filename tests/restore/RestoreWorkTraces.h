#pragma once
// Restore workers for tests that need the handlers but not the work: a
// job handed to TRestoreJobsEndedAtOnce ends at once, noted in the day log
// and the worker's activity trace, and each report of a worker is traced.
// Passwords never reach a note.

#include "restore/RestoreHandler.h"

namespace vm {

class TRestoreJobsEndedAtOnce final : public TRestoreStartHandleRunner,
                                 public TRestoreExplorerStartHandleRunner,
                                 public TRestoreSearchHandleRunner,
                                 public TRestorePreviewStartHandleRunner {
public:
  void RunRestoreStart(const TRestoreDownloadInfo &Job, TMyRestoreDownHandler &Handler) override;
  void RunRestoreExplorerStart(const TRestoreExplorerInfo &Job,
                               TMyRestoreExplorerHandler &Handler) override;
  void RunLocalRestoreSearch(const TLocalRestoreSearchInfo &Job,
                             TMyRestoreSearchHandler &Handler) override;
  void RunNetworkRestoreSearch(const TNetworkRestoreSearchInfo &Job,
                               TMyRestoreSearchHandler &Handler) override;
  void RunRestorePreviewStart(const TRestorePreviewInfo &Job,
                              TMyRestorePreviewHandler &Handler) override;
};

class TRestoreExplorerAppTrace final : public TRestoreExplorerAppReporter {
public:
  void StartExplorer() override;
  void StopExplorer() override;
  void StartDeleteExplorer() override;
  void StopDeleteExplorer() override;
};

class TRestoreSearchAppTrace final : public TRestoreSearchAppReporter {
public:
  void StartExplorer() override;
  void StopExplorer() override;
};

class TRestorePreviewAppTrace final : public TRestorePreviewAppReporter {
public:
  void StartPreview() override;
  void StopPreview() override;
};

// One of each, handed to the handlers as one set with the restore jobs'
// runner and the restore-job operations, which its worker reports to.
struct TRestoreStandIns {
  TRestoreJobsEndedAtOnce Jobs;
  TRestoreExplorerAppTrace ExplorerApp;
  TRestoreSearchAppTrace SearchApp;
  TRestorePreviewAppTrace PreviewApp;
  TRestoreWorkLinks getLinks(TRestoreStartHandleRunner &RestoreStart,
                             TRestoreDownAppReporter &DownApp) {
    return {RestoreStart, DownApp, Jobs, ExplorerApp, Jobs, SearchApp, Jobs, PreviewApp};
  }
};

} // namespace vm
