#pragma once
// Stand-ins for the restore work that is not built yet: the restore
// pipeline, browsing, searching, previews, the views that the browse,
// search and preview workers report to, and the restore explorer that
// takes browse and search answers. A job handed to a stand-in ends
// at once, noted in the day log and the worker's activity trace; each
// report is traced. The program installs them until those parts exist.
// Passwords never reach a note.

#include "restore/RestoreExplorerApi.h"
#include "restore/RestoreHandler.h"

#include <atomic>

namespace vm {

class TRestoreJobsNotYet final : public TRestoreStartHandleRunner,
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

// Where browse and search answers go until the restore explorer's trees
// take them: each batch is traced with its size and counted.
class TRestoreExplorerAnswersTrace final : public TRestoreExplorerAnswers {
public:
  void ShowExplorerResults(const TRestoreExplorerInfo &Job,
                           std::vector<TExplorerResultParams> Results) override;
  void RecycleEmptyCheck(const TRestoreExplorerInfo &Job) override;
  void ShowSearchResults(const TRestoreSearchInfo &Job,
                         std::vector<TSearchResultParams> Results) override;
  void SearchTooMany(const TRestoreSearchInfo &Job) override;
  int getBatchCount() const { return BatchCount.load(); }

private:
  std::atomic<int> BatchCount{0};
};

// One of each, handed to the handlers as one set with the restore jobs'
// runner and the restore-job operations, which its worker reports to.
struct TRestoreStandIns {
  TRestoreJobsNotYet Jobs;
  TRestoreExplorerAppTrace ExplorerApp;
  TRestoreSearchAppTrace SearchApp;
  TRestorePreviewAppTrace PreviewApp;
  TRestoreWorkLinks getLinks(TRestoreStartHandleRunner &RestoreStart,
                             TRestoreDownAppReporter &DownApp) {
    return {RestoreStart, DownApp, Jobs, ExplorerApp, Jobs, SearchApp, Jobs, PreviewApp};
  }
};

} // namespace vm
