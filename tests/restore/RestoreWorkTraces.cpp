/*
 * Each runner method hands its job, but never its handler, to EndJob, which writes one trace entry
 * and one day log line from the same key text, so a handler gets no call from here. The reporter
 * methods go through Trace, which sends a fixed event name with an empty text. Nothing here keeps
 * state between calls, so they can come in any order.
 */
#include "tests/restore/RestoreWorkTraces.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"

namespace vm {

namespace {

// The save path is left out, so jobs that differ only in their target give the same text: "/a",
// "PC1" and "PC2:/s" read "/a of PC1 from PC2:/s".
std::string KeyText(const TRestoreKeyItemInfo &Key) {
  return Key.RestorePath + " of " + Key.OwnerPcID + " from " + Key.RestoreFrom;
}

// The job ends here.
void EndJob(const std::string &Kind, const TRestoreJobInfo &Job) {
  TDebugLock::Global().Debug(Kind + " Ended Unrun", KeyText(Job.getKey()));
  MyDayLog::WriteDayLog("restore: " + Kind + " " + KeyText(Job.getKey()) +
                        " ended at once, unrun");
}

void Trace(const std::string &Report, const std::string &Text = std::string()) {
  TDebugLock::Global().Debug(Report, Text);
}

} // namespace

void TRestoreJobsEndedAtOnce::RunRestoreStart(const TRestoreDownloadInfo &Job, TMyRestoreDownHandler &) {
  EndJob("restore job", Job);
}

void TRestoreJobsEndedAtOnce::RunRestoreExplorerStart(const TRestoreExplorerInfo &Job,
                                                 TMyRestoreExplorerHandler &) {
  EndJob("browse", Job);
}

void TRestoreJobsEndedAtOnce::RunLocalRestoreSearch(const TLocalRestoreSearchInfo &Job,
                                               TMyRestoreSearchHandler &) {
  EndJob("local search", Job);
}

void TRestoreJobsEndedAtOnce::RunNetworkRestoreSearch(const TNetworkRestoreSearchInfo &Job,
                                                 TMyRestoreSearchHandler &) {
  EndJob("network search", Job);
}

void TRestoreJobsEndedAtOnce::RunRestorePreviewStart(const TRestorePreviewInfo &Job,
                                                TMyRestorePreviewHandler &) {
  EndJob("preview", Job);
}

void TRestoreExplorerAppTrace::StartExplorer() { Trace("StartExplorer"); }
void TRestoreExplorerAppTrace::StopExplorer() { Trace("StopExplorer"); }
void TRestoreExplorerAppTrace::StartDeleteExplorer() { Trace("StartDeleteExplorer"); }
void TRestoreExplorerAppTrace::StopDeleteExplorer() { Trace("StopDeleteExplorer"); }

// Traced as a search and not under the method's own name, which keeps these entries apart from the
// explorer's.
void TRestoreSearchAppTrace::StartExplorer() { Trace("StartSearch"); }
void TRestoreSearchAppTrace::StopExplorer() { Trace("StopSearch"); }

void TRestorePreviewAppTrace::StartPreview() { Trace("StartPreview"); }
void TRestorePreviewAppTrace::StopPreview() { Trace("StopPreview"); }

} // namespace vm
