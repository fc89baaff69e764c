#pragma once
// Restore jobs from another computer, two computers in one process over
// loopback: the holding computer's real storage service keeps a copy that
// the real network backup engine made, and the restoring computer (the
// copy's owner) has its restore model, job list and operations, a real
// restore connection handler and the restore-job runner, which runs one
// job as the restore worker runs it.

#include "restore/NetworkRestorePipeline.h"
#include "restore/RestoreDownConnect.h"
#include "restore/RestoreHandler.h"
#include "restore/RestoreRunner.h"

#include "tests/backup/engine/NetworkJobTestSupport.h"
#include "tests/restore/LocalRestoreSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace vm::test {

// The holding computer is reached directly in these tests.
class TNoBackConn final : public TNetworkBackConnEvent {
public:
  void AddItem(const std::string &) override { ++Count; }
  std::atomic<int> Count{0};
};

// The connections the jobs get, the ones in use kept in sight so that a
// test can cut them.
class TRecordingConnSource final : public TRestoreDownConnSource {
public:
  explicit TRecordingConnSource(TRestoreDownConnSource &Inner) : Inner(Inner) {}
  std::unique_ptr<TTcpSocket> getRestoreConn(const TRestoreKeyItemInfo &Key) override {
    auto socket = Inner.getRestoreConn(Key);
    std::lock_guard guard(Lock);
    InUse = socket.get();
    Extras.clear();
    LastJobConns = socket ? 1 : 0;
    return socket;
  }
  void AddLastConn(const std::string &RestoreFrom, std::unique_ptr<TTcpSocket> Socket) override {
    {
      std::lock_guard guard(Lock);
      if (Socket.get() == InUse)
        InUse = nullptr;
      Extras.erase(std::remove(Extras.begin(), Extras.end(), Socket.get()), Extras.end());
    }
    Inner.AddLastConn(RestoreFrom, std::move(Socket));
  }
  std::vector<std::unique_ptr<TTcpSocket>> getExtraConns(const TRestoreKeyItemInfo &Key) override {
    auto extras = Inner.getExtraConns(Key);
    std::lock_guard guard(Lock);
    for (const auto &socket : extras)
      Extras.push_back(socket.get());
    LastJobConns += static_cast<int>(extras.size());
    return extras;
  }
  // The job's end of its main connection is cut (the job's thread only).
  void CutInUse() {
    std::lock_guard guard(Lock);
    if (InUse)
      InUse->Disconnect();
  }
  // The job's ends of its extra connections are cut (any thread).
  void CutExtras() {
    std::lock_guard guard(Lock);
    for (TTcpSocket *socket : Extras)
      socket->Disconnect();
  }
  // The main and extra connections of the last job.
  int getLastJobConns() {
    std::lock_guard guard(Lock);
    return LastJobConns;
  }

private:
  TRestoreDownConnSource &Inner;
  std::mutex Lock;
  TTcpSocket *InUse = nullptr;
  std::vector<TTcpSocket *> Extras;
  int LastJobConns = 0;
};

class TNetworkRestoreTest : public TNetworkJobTest {
public:
  using TNetworkJobTest::EditionPath;
  using TNetworkJobTest::Item;
  using TNetworkJobTest::Run;
  using TNetworkJobTest::Source;
  using TNetworkJobTest::Store;
  using TNetworkJobTest::StoredPath;
  using TNetworkJobTest::Temp;

  explicit TNetworkRestoreTest(TNetworkTimings ServiceTimings = JobTimings(),
                               const TClock &ServiceClock = TClock::System())
      : Service(ServiceTimings, {}, ServiceClock) {
    SetStore(Service.Store);
  }

  void SetUp() override {
    TNetworkJobTest::SetUp();
    StorageOnline(Service.Listener.getLanPort());
    Save = Temp / "save";
    PutFile(Temp / "outside.txt", "untouched", 1500000000);
    Runner.SetConnSource(&ConnSource);
  }
  void TearDown() override {
    Runner.SetConnSource(nullptr);
    RestoreConnect.StopRun();
    TNetworkJobTest::TearDown();
    // The storage side's threads end before the test's hooks and folders go.
    Service.Handler.StopRun();
  }

  void PutStandardSource() { test::PutStandardSource(Source, SourceTime); }
  // The standard source backed up once to the holding computer, with
  // three kept editions.
  void BackUpStandard(const std::string &password) {
    PutStandardSource();
    auto setup = Item(password);
    setup.IsKeepDeleted = true;
    setup.KeepCount = 3;
    AddItem(setup);
    Run();
  }

  // Adds the restore job of the whole source (or of one file of it) as the
  // Restore page does for a copy on another computer.
  TRestoreKeyItemInfo AddJob(TRestoreDownAddParams params) {
    params.OwnerPcID = OwnerID;
    if (params.RestoreFrom.empty())
      params.RestoreFrom = DesItemID;
    params.OwnerName = "Ann";
    if (params.RestorePath.empty())
      params.RestorePath = Source;
    if (params.SavePath.empty())
      params.SavePath = Save;
    EXPECT_TRUE(RestoreDownUserApi::AddNetworkItem(Ops, params));
    return {params.RestorePath, params.OwnerPcID, params.RestoreFrom, params.SavePath};
  }

  // One run of the job as the worker runs it, then its stop.
  void RunJob(const TRestoreKeyItemInfo &key) {
    TNetworkRestorePathInfo job;
    job.SetKey(key);
    Runner.RunRestoreStart(job, DownHandler);
    RestoreDownAppApi::RestoreStop(Ops, key);
  }

  // The same, the overwrite question put to Asker.
  void RunJobAsking(const TRestoreKeyItemInfo &key, TRestoreUserConfirm &asker) {
    TRestoreDownJobRunner runner(Ops, asker, Clock);
    runner.SetConnSource(&ConnSource);
    TMyRestoreDownHandler handler(RModel, runner, DownApp);
    TNetworkRestorePathInfo job;
    job.SetKey(key);
    runner.RunRestoreStart(job, handler);
    RestoreDownAppApi::RestoreStop(Ops, key);
    runner.SetConnSource(nullptr);
  }

  TRestoreDownInfo Job(const TRestoreKeyItemInfo &key) { return JobOf(RModel, key); }
  const TVstRestoreDownData &Row(const TRestoreKeyItemInfo &key) {
    static const TVstRestoreDownData none;
    const TVstRestoreDownData *row = Views.VstRestoreDown.Data(Views.FindJob(key));
    return row ? *row : none;
  }
  std::vector<std::string> ErrorRows(const TRestoreKeyItemInfo &key) {
    return ErrorRowsOf(Views, key);
  }
  std::string CompareWithSource() { return CompareSaveWithSource(Save, Source); }

  static constexpr int64_t SourceTime = 1600000000;
  std::string Save;

  TCloudService Service;

  // The restoring computer.
  TMyRestoreDownInfo RModel;
  TRecordingPageControls Controls;
  TMyRestoreDownFaceInfo Views{Controls};
  TRunningRestoreChanges Post;
  TDroppedRestoreJobs Jobs;
  THookedHints Hints;
  TRestoreDownOps Ops{RModel, Views, Post, *this, Jobs, Hints};
  TScriptedConfirm Confirm;
  TManualClock Clock;
  TNoBackConn BackConn;
  TRestoreWorkConnStandIn WorkReporter;
  TMyRestoreDownConnectHandler RestoreConnect{TRestoreDownConnectParts{
      Client.Ops, Mine.Setup, BackConn, Ops, WorkReporter, TRestoreWorkRuns{[] { return true; }, {}, {}}, Clock}};
  TRestoreDownConnectSource HandlerSource{RestoreConnect};
  TRecordingConnSource ConnSource{HandlerSource};
  TRestoreDownJobRunner Runner{Ops, Confirm, Clock};
  TRestoreDownAppOps DownApp{Ops};
  TMyRestoreDownHandler DownHandler{RModel, Runner, DownApp};
};

} // namespace vm::test
