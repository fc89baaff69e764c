#pragma once
// Recording stand-ins for what the restore handlers hand their work to:
// every job and every report lands in one ordered record, with the thread
// it came on, and each job can be held or made to throw by a hook. The
// record counts the workers of each kind between their start and stop
// reports, so an overlap of two shows.

#include "foundation/WakeSignal.h"
#include "restore/RestoreHandler.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vm::test {

using namespace std::chrono_literals;

class TWorkRecord {
public:
  struct TEvent {
    std::string Text;
    std::thread::id Thread;
  };

  void Add(const std::string &Text) {
    std::lock_guard guard(Lock);
    Events.push_back({Text, std::this_thread::get_id()});
    Changed.notify_all();
  }
  // A worker of Kind starts or ends its round.
  void WorkerIn(const std::string &Kind) {
    std::lock_guard guard(Lock);
    const int now = ++Active[Kind];
    if (now > MaxActive[Kind])
      MaxActive[Kind] = now;
  }
  void WorkerOut(const std::string &Kind) {
    std::lock_guard guard(Lock);
    --Active[Kind];
  }
  int ReadMaxWorkers(const std::string &Kind) {
    std::lock_guard guard(Lock);
    return MaxActive[Kind];
  }

  std::vector<std::string> Texts() {
    std::lock_guard guard(Lock);
    std::vector<std::string> texts;
    for (const auto &event : Events)
      texts.push_back(event.Text);
    return texts;
  }
  std::vector<TEvent> Read() {
    std::lock_guard guard(Lock);
    return Events;
  }
  size_t Count(const std::string &Text) {
    std::lock_guard guard(Lock);
    return CountLocked(Text);
  }
  // Waits (bounded) until Text was recorded Times times.
  bool WaitFor(const std::string &Text, size_t Times = 1,
               std::chrono::milliseconds Wait = std::chrono::seconds(10)) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, Wait, [&] { return CountLocked(Text) >= Times; });
  }
  void Clear() {
    std::lock_guard guard(Lock);
    Events.clear();
  }

private:
  size_t CountLocked(const std::string &Text) const {
    size_t count = 0;
    for (const auto &event : Events)
      count += event.Text == Text;
    return count;
  }

  std::mutex Lock;
  std::condition_variable Changed;
  std::vector<TEvent> Events;
  std::map<std::string, int> Active;
  std::map<std::string, int> MaxActive;
};

// Records "<kind> <path>" for each job, then runs the hook.
class TRecordingJobs final : public TRestoreStartHandleRunner,
                             public TRestoreExplorerStartHandleRunner,
                             public TRestoreSearchHandleRunner,
                             public TRestorePreviewStartHandleRunner {
public:
  explicit TRecordingJobs(TWorkRecord &Record) : Record(Record) {}
  // Set before the first job is queued.
  std::function<void(const TRestoreJobInfo &)> OnJob;
  // The job of Path waits (bounded) until Gate is set.
  void HoldJob(const std::string &Path, TWakeSignal &Gate) {
    OnJob = [Path, &Gate](const TRestoreJobInfo &Job) {
      if (Job.RestorePath == Path)
        Gate.WaitFor(std::chrono::seconds(10));
    };
  }

  void RunRestoreStart(const TRestoreDownloadInfo &Job, TMyRestoreDownHandler &) override {
    Run("restore", Job);
  }
  void RunRestoreExplorerStart(const TRestoreExplorerInfo &Job,
                               TMyRestoreExplorerHandler &) override {
    Run("browse", Job);
  }
  void RunLocalRestoreSearch(const TLocalRestoreSearchInfo &Job,
                             TMyRestoreSearchHandler &) override {
    Run("local search", Job);
  }
  void RunNetworkRestoreSearch(const TNetworkRestoreSearchInfo &Job,
                               TMyRestoreSearchHandler &) override {
    Run("network search", Job);
  }
  void RunRestorePreviewStart(const TRestorePreviewInfo &Job,
                              TMyRestorePreviewHandler &) override {
    Run("preview", Job);
  }

private:
  void Run(const std::string &Kind, const TRestoreJobInfo &Job) {
    Record.Add(Kind + " " + Job.RestorePath);
    if (OnJob)
      OnJob(Job);
  }
  TWorkRecord &Record;
};

// RestoreStop clears the job's restoring mark in the model when one is
// given, as the restore operations do.
class TRecordingDownApp final : public TRestoreDownAppReporter {
public:
  explicit TRecordingDownApp(TWorkRecord &Record, TMyRestoreDownInfo *Model = nullptr)
      : Record(Record), Model(Model) {}
  // Run at the end of StopRestore; set before the first job is queued.
  std::function<void()> OnStop;
  void StartRestore() override {
    Record.WorkerIn("restore");
    Record.Add("StartRestore");
  }
  void StopRestore() override {
    Record.Add("StopRestore");
    // Still counted as a worker while the hook holds it.
    if (OnStop)
      OnStop();
    Record.WorkerOut("restore");
  }
  void PauseRestore() override {
    Record.Add("PauseRestore");
    Record.WorkerOut("restore");
  }
  void RestoreStop(const TRestoreKeyItemInfo &Key) override {
    if (Model)
      RestoreDownInfoWriteUtil::SetIsRestoring(*Model, Key, false);
    Record.Add("RestoreStop " + Key.RestorePath);
  }

private:
  TWorkRecord &Record;
  TMyRestoreDownInfo *Model;
};

class TRecordingExplorerApp final : public TRestoreExplorerAppReporter {
public:
  explicit TRecordingExplorerApp(TWorkRecord &Record) : Record(Record) {}
  void StartExplorer() override {
    Record.WorkerIn("browse");
    Record.Add("StartExplorer");
  }
  void StartDeleteExplorer() override { Record.Add("StartDeleteExplorer"); }
  void StopExplorer() override { Record.Add("StopExplorer"); }
  void StopDeleteExplorer() override {
    Record.Add("StopDeleteExplorer");
    Record.WorkerOut("browse");
  }

private:
  TWorkRecord &Record;
};

class TRecordingSearchApp final : public TRestoreSearchAppReporter {
public:
  explicit TRecordingSearchApp(TWorkRecord &Record) : Record(Record) {}
  void StartExplorer() override {
    Record.WorkerIn("search");
    Record.Add("StartSearch");
  }
  void StopExplorer() override {
    Record.Add("StopSearch");
    Record.WorkerOut("search");
  }

private:
  TWorkRecord &Record;
};

class TRecordingPreviewApp final : public TRestorePreviewAppReporter {
public:
  explicit TRecordingPreviewApp(TWorkRecord &Record) : Record(Record) {}
  void StartPreview() override {
    Record.WorkerIn("preview");
    Record.Add("StartPreview");
  }
  void StopPreview() override {
    Record.Add("StopPreview");
    Record.WorkerOut("preview");
  }

private:
  TWorkRecord &Record;
};

// One recorder of each kind, as one set of links.
struct TRecordingWork {
  explicit TRecordingWork(TMyRestoreDownInfo *Model = nullptr) : DownApp(Record, Model) {}
  TWorkRecord Record;
  TRecordingJobs Jobs{Record};
  TRecordingDownApp DownApp;
  TRecordingExplorerApp ExplorerApp{Record};
  TRecordingSearchApp SearchApp{Record};
  TRecordingPreviewApp PreviewApp{Record};
  TRestoreWorkLinks getLinks() {
    return {Jobs, DownApp, Jobs, ExplorerApp, Jobs, SearchApp, Jobs, PreviewApp};
  }
};

} // namespace vm::test
