// Start-up and shut-down of the back end, without a window: fake objects
// in the slots record what is done to them, fake store hooks record the
// loads and saves.

#include "app/SettingInfo.h"
#include "app/Vaultmoor.h"
#include "backup/engine/BackupFileConnectLink.h"
#include "backup/model/MyBackupEventInfo.h"
#include "foundation/ChangeInfo.h"
#include "foundation/DebugLock.h"
#include "foundation/MyXmlUtil.h"
#include "network/ComputerID.h"
#include "network/MyUrl.h"
#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "network/TcpConn.h"
#include "restore/RestoreHandler.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

namespace vm {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The ordered record that the fake objects and store hooks share, and against which the tests
// compare whole runs. Lock guards Lines in Add and Snapshot, so entries may come from any thread;
// Snapshot returns a copy, which stays as it was while more lines are added.
struct TJournal {
  std::mutex Lock;
  std::vector<std::string> Lines;

  void Add(const std::string &line) {
    std::lock_guard guard(Lock);
    Lines.push_back(line);
  }
  std::vector<std::string> Snapshot() {
    std::lock_guard guard(Lock);
    return Lines;
  }
};

// Stands in a slot for a real back-end object and writes its creation, stop and release to the
// journal. It holds the journal by reference, so the journal must outlive it: the fixture owns the
// journal, and each test's TVaultmoor is a local that goes first.
class TFakeObject final : public TVaultmoorObject {
public:
  TFakeObject(const std::string &name, TJournal &journal, std::function<void()> onStop)
      : Name(name), Journal(journal), OnStop(std::move(onStop)) {
    Journal.Add("create " + Name);
  }
  ~TFakeObject() override { Journal.Add("free " + Name); }
  void StopRun() override {
    // Recorded before OnStop runs, so a hook that throws still leaves its stop line in the
    // journal.
    Journal.Add("stop " + Name);
    if (OnStop)
      OnStop();
  }

private:
  std::string Name;
  TJournal &Journal;
  std::function<void()> OnStop;
};

// The slots of the process-wide objects, in the order they are made.
const std::vector<std::string> ObjectSlots = {
    "MyProductUrl",
    "CloudSafeSettingInfo",
    "ApplicationSettingInfo",
    "HintSettingInfo",
    "MyXmlStore",
    "MyXmlChange",
    "MyFaceChange",
    "MyHintAppApi",
    "MyRefreshSpeedHandler",
    "MyTimerHandler",
    "MyBackupInfo",
    "MyBackupHandler",
    "MyCloudInfo",
    "MyRestoreDownInfo",
    "RestoreOperations",
    "MyRestoreJobHandlers",
    "MyMobileBox",
    "NetworkNode",
    "MyBackupFileConnectHandler",
    "MyRestoreDownConnectHandler",
    "MyBackupLogHandler",
    "MyCloudFileHandler",
    "MyVaultmoorAutoApi",
};

// Only 13 of the 23 slots are stopped, and not in plain reverse order of creation: MyTimerHandler,
// for one, is stopped before the later made MyRestoreJobHandlers. MyXmlChange comes last, so
// changes that other objects post while they stop still reach its queue.
const std::vector<std::string> ExpectedStops = {
    "MyVaultmoorAutoApi",
    "MyBackupFileConnectHandler", "MyBackupLogHandler",
    "MyCloudFileHandler",       "MyRestoreDownConnectHandler",
    "NetworkNode",
    "MyFaceChange",             "MyTimerHandler",
    "MyBackupHandler",
    "RestoreOperations",        "MyRestoreJobHandlers",
    "MyRefreshSpeedHandler",    "MyXmlChange",
};

// Holds all 23 slots, as even objects without a stop step must be freed. An object goes before
// what it uses: MyRestoreJobHandlers, for example, before MyRestoreDownInfo, the model its jobs
// read.
const std::vector<std::string> ExpectedFrees = {
    "MyVaultmoorAutoApi",
    "MyBackupLogHandler", "MyBackupFileConnectHandler", "MyRestoreDownConnectHandler",
    "MyCloudFileHandler", "NetworkNode",
    "MyRestoreJobHandlers", "RestoreOperations",
    "MyRestoreDownInfo",
    "MyCloudInfo",
    "MyBackupHandler",        "MyBackupInfo",        "MyTimerHandler",
    "MyRefreshSpeedHandler",  "MyFaceChange",
    // The views that queued changes edit go after the queue.
    "MyMobileBox",            "MyHintAppApi",        "MyXmlChange",
    "MyXmlStore",             "CloudSafeSettingInfo", "ApplicationSettingInfo",
    "HintSettingInfo",        "MyProductUrl",
};

// The hooks keep a reference to the journal, so it must live as long as the back end that is given
// them.
TVaultmoorStores RecordingStores(TJournal &journal) {
  TVaultmoorStores stores;
  stores.LoadXml = [&journal] { journal.Add("LoadXml"); };
  stores.SaveXmlNow = [&journal] { journal.Add("SaveXmlNow"); };
  stores.LastSaveXml = [&journal] { journal.Add("LastSaveXml"); };
  stores.SaveIni = [&journal] { journal.Add("SaveIni"); };
  return stores;
}

// The real create table with fakes in the named slots.
std::vector<TVaultmoorStep> WithFakes(TJournal &journal, const std::vector<std::string> &slots,
                                      std::map<std::string, std::function<void()>> onStop = {}) {
  // Starting from the real table keeps each step's name and position, so the order under test is
  // the program's own; steps not named in slots, such as LoadXml, run as they are. A name that
  // matches no step replaces nothing and raises no error, so a misspelt one leaves the real object
  // in place.
  auto steps = TVaultmoorCreate::Steps();
  for (auto &step : steps)
    if (std::find(slots.begin(), slots.end(), step.Name) != slots.end()) {
      // For a slot without a hook, operator[] adds an empty function, which StopRun skips.
      auto stop = onStop[step.Name];
      // Name and hook are captured by value because the step runs after this function, with its
      // map, has returned. The journal is captured by reference.
      step.Run = [&journal, name = step.Name, stop](TVaultmoorObjects &objects) {
        objects.Put(name, std::make_unique<TFakeObject>(name, journal, stop));
      };
    }
  return steps;
}

// Builds the journal lines for a list of slots: "stop " with NetworkNode gives "stop NetworkNode".
std::vector<std::string> Prefixed(const std::string &prefix,
                                  const std::vector<std::string> &names) {
  std::vector<std::string> lines;
  for (const auto &name : names)
    lines.push_back(prefix + name);
  return lines;
}

// The dispatcher, clock and journal belong to the fixture, so they outlive the TVaultmoor that a
// test makes in its body. Time for the back end's timers is moved by the test through Clock, with
// no real waiting.
class Vaultmoor : public ::testing::Test {
protected:
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  TJournal Journal;
};

TEST_F(Vaultmoor, StartsInOrderAndStopsEverythingBeforeFreeingAnything) {
  // Repeated so that anything a shut-down leaves behind would show in the next start.
  for (int round = 0; round < 3; ++round) {
    // The previous round's back end was destroyed at the end of the inner block, so its free lines
    // are already in and do not spill into this round.
    Journal.Lines.clear();
    {
      TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal),
                           WithFakes(Journal, ObjectSlots));
      ASSERT_TRUE(vaultmoor.Create());
      vaultmoor.Exit();
    }
    // The first five creations, MyProductUrl to MyXmlStore, take indexes 0 to 4, so LoadXml goes
    // in at index 5, ahead of MyXmlChange. A slot added before MyXmlStore would move that index.
    std::vector<std::string> expected = Prefixed("create ", ObjectSlots);
    // The store is loaded right after it is made, before its queue.
    expected.insert(expected.begin() + 5, "LoadXml");
    // Both stores are saved before any stop, so the data is already written should a later stop
    // step hang.
    for (const char *save : {"LastSaveXml", "SaveIni"})
      expected.push_back(save);
    for (const auto &line : Prefixed("stop ", ExpectedStops))
      expected.push_back(line);
    // The second save takes in what the objects changed while they were being stopped.
    expected.push_back("LastSaveXml");
    for (const auto &line : Prefixed("free ", ExpectedFrees))
      expected.push_back(line);
    auto lines = Journal.Snapshot();
    EXPECT_EQ(lines, expected) << "round " << round;

    // Checks the rule itself, apart from the exact lists, and is still reported when the
    // comparison above fails. With the present lists the 13 stops take indexes 26 to 38, the
    // second save 39 and the frees 40 to 62, so 38 is compared with 40.
    size_t lastStop = 0, firstFree = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
      // Searching backwards from position 0 can match at the start of the line only, so this is a
      // prefix test.
      if (lines[i].rfind("stop ", 0) == 0)
        lastStop = i;
      if (lines[i].rfind("free ", 0) == 0)
        firstFree = std::min(firstFree, i);
    }
    EXPECT_LT(lastStop, firstFree) << "every stop comes before any free";
  }
}

TEST_F(Vaultmoor, TheRealBackEndComesUpAndGoesDownRepeatedly) {
  // Taken as a baseline, since the test program may have threads of its own; what counts is that
  // each round returns to it.
  size_t threadsBefore = TDebugLock::Global().Count();
  for (int round = 0; round < 3; ++round) {
    // With no step table passed, the real objects are created.
    TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal));
    ASSERT_TRUE(vaultmoor.Create());
    // Code that reaches an object through Installed must get the very one in the slot, and null
    // after Exit rather than a pointer to a freed object.
    EXPECT_EQ(TMyXmlChange::Installed(), vaultmoor.Objects().Get<TMyXmlChange>("MyXmlChange"));
    EXPECT_EQ(TMyFaceChange::Installed(), vaultmoor.Objects().Get<TMyFaceChange>("MyFaceChange"));
    EXPECT_NE(vaultmoor.Objects().Get<TApplicationSettingInfo>("ApplicationSettingInfo"), nullptr);
    EXPECT_EQ(TXmlStore::Installed(), vaultmoor.Objects().Get<TXmlStore>("MyXmlStore"));
    EXPECT_NE(TXmlStore::Installed(), nullptr);
    vaultmoor.Exit();
    // Looked at while vaultmoor still exists, so it is Exit that must empty the slots, not the
    // destructor.
    EXPECT_TRUE(vaultmoor.Objects().Names().empty());
    EXPECT_EQ(TMyXmlChange::Installed(), nullptr);
    EXPECT_EQ(TMyFaceChange::Installed(), nullptr);
    EXPECT_EQ(TXmlStore::Installed(), nullptr);
    EXPECT_EQ(TDebugLock::Global().Count(), threadsBefore) << "every thread has ended";
  }
}

TEST_F(Vaultmoor, TheBackEndHoldsTheComputerModelThatTheBackupSideReads) {
  // Set before Create, because the model takes its start time from the clock while the back end
  // comes up.
  Clock.SetSystemNow(TDateTime::Encode(2024, 3, 4, 5, 6, 7).ToLocalPoint());
  TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal));
  ASSERT_TRUE(vaultmoor.Create());
  auto *node = vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
  ASSERT_NE(node, nullptr);
  TNetworkModel *model = &node->Model;
  EXPECT_EQ(model->PcInfo.getStartTime(), TDateTime::Encode(2024, 3, 4, 5, 6, 7));
  EXPECT_LE(model->PcInfo.getRanNum(), TPcInfo::MaxRanNum);
  // This computer's stored ID and host name.
  EXPECT_EQ(model->PcInfo.PcID.get().size(), TComputerIDSource::Length);
  // The reader used by the backup side and the node's model must give the same ID, which shows
  // that the reader is joined to this model.
  EXPECT_EQ(TNetPcInfoReader::Current().ReadMyPcID(), model->PcInfo.PcID.get());
  EXPECT_EQ(model->PcInfo.PcName.get(), MyComputerName::get(node->Environment));
  // What the running network's resets keep: the name and the device type
  // (one may take the computer offline at any moment).
  NetworkPcApi::AddItem(node->Ops, "B2", "Bob");
  NetworkPcApi::SetDeviceType(node->Ops, "B2", "mac");
  EXPECT_EQ(TNetPcInfoReader::Current().ReadName("B2"), "Bob");
  EXPECT_TRUE(TNetPcInfoReader::Current().ReadIsMac("B2"));
  vaultmoor.Exit();
  // Asked through the reader, because node and model point to freed memory after Exit. Without a
  // model the reader falls back to the ID itself: "B2" was "Bob" a moment ago and is "B2" again.
  EXPECT_EQ(TNetPcInfoReader::Current().ReadName("B2"), "B2") << "the model is gone";
}

TEST_F(Vaultmoor, TheNodesBackupConnectionsAreTheHandlersUntilShutDown) {
  TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal));
  ASSERT_TRUE(vaultmoor.Create());
  auto *node = vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
  auto *connect = vaultmoor.Objects().Get<TNodeBackupFileConnect>(
      VaultmoorSlot::MyBackupFileConnectHandler);
  ASSERT_NE(node, nullptr);
  ASSERT_NE(connect, nullptr);
  // The addresses are compared, because the node must point at the handler inside the connect
  // object, not at another one. By the order in ExpectedFrees, that object is freed before the
  // node.
  EXPECT_EQ(node->MsgReceivers.BackupConn, &connect->Handler());
  vaultmoor.Exit();
  EXPECT_EQ(vaultmoor.Objects().Get<TNodeBackupFileConnect>(
                VaultmoorSlot::MyBackupFileConnectHandler),
            nullptr);
}

TEST_F(Vaultmoor, TheRestoreHandlersRunTheComputersOwnRestoreWorkUntilShutDown) {
  size_t threadsBefore = TDebugLock::Global().Count();
  TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal));
  ASSERT_TRUE(vaultmoor.Create());
  auto *model = vaultmoor.Objects().Get<TMyRestoreDownInfo>(VaultmoorSlot::MyRestoreDownInfo);
  auto *handlers =
      vaultmoor.Objects().Get<TRestoreJobHandlers>(VaultmoorSlot::MyRestoreJobHandlers);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(handlers, nullptr);
  EXPECT_EQ(&handlers->Down().ReadModel(), model) << "the jobs read this computer's model";
  // One job of each kind; the work that is not built yet ends each at once.
  auto queue = [](TMyRestoreHandler &handler, std::unique_ptr<TRestoreJobInfo> job) {
    // The same item serves every kind of job, since only the queueing and the end of the workers
    // are tested here.
    job->SetItemInfo("/home/ann/Documents", RestoreMyComputerID, "/media/usb/Store");
    return handler.AddRestoreJob(std::move(job));
  };
  EXPECT_TRUE(queue(handlers->Down(), std::make_unique<TLocalRestorePathInfo>()));
  EXPECT_TRUE(queue(handlers->Explorer(), std::make_unique<TLocalRestoreExplorerInfo>()));
  EXPECT_TRUE(queue(handlers->Search(), std::make_unique<TLocalRestoreSearchInfo>()));
  EXPECT_TRUE(queue(handlers->Preview(), std::make_unique<TLocalRestorePreviewInfo>()));
  vaultmoor.Exit();
  EXPECT_EQ(vaultmoor.Objects().Get<TRestoreJobHandlers>(VaultmoorSlot::MyRestoreJobHandlers),
            nullptr);
  // Exit must have ended the threads of all four handlers by the time it returns, even though
  // their jobs were queued just before.
  EXPECT_EQ(TDebugLock::Global().Count(), threadsBefore) << "every restore worker has ended";
}

TEST_F(Vaultmoor, TheNetworkNodeListensOnLoopbackOnAPortOfItsOwn) {
  TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal));
  ASSERT_TRUE(vaultmoor.Create());
  auto *node = vaultmoor.Objects().Get<TNetworkNode>("NetworkNode");
  ASSERT_NE(node, nullptr);
  // Confined as every test program: loopback only; and the test's port
  // "0" gives each back end a free port.
  EXPECT_EQ(node->Settings.ListenAddress, "127.0.0.1");
  // The run loop's first cycle listens.
  uint16_t port = 0;
  // Waits on the real clock, as the listening happens on the node's own thread and the manual
  // clock does not move by itself. The port is read again after each sleep and before the deadline
  // is tested, so one that appears at the last moment still counts.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       port == 0 && std::chrono::steady_clock::now() < deadline;
       port = node->Listener.getLanPort())
    std::this_thread::sleep_for(1ms);
  ASSERT_NE(port, 0);
  EXPECT_TRUE(MyTcpUtil::TestConnect(node->SocketSetup, "127.0.0.1", std::to_string(port)));
  vaultmoor.Exit();
  EXPECT_TRUE(MyTcpUtil::getPortAvaialble(port)) << "the listener has gone";
}

TEST_F(Vaultmoor, TheWebAddressesComeFromTheSettingsAndAreEmptyWithout) {
  for (const std::string base : {"http://127.0.0.1:9/", ""}) {
    test::TTempFolder home;
    // Must be in place before Create, which reads the settings from this folder. Being declared
    // after home, it is undone before the folder is removed.
    test::TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
    // For the empty base no file is written at all, so that round covers a missing setting.ini,
    // not an empty BaseAddress.
    if (!base.empty())
      test::WriteFileText(home / "setting.ini", "[Web]\nBaseAddress=" + base + "\n");
    TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal));
    ASSERT_TRUE(vaultmoor.Create());
    auto *urls = vaultmoor.Objects().Get<MyProductUrl>(VaultmoorSlot::ProductUrl);
    ASSERT_NE(urls, nullptr);
    EXPECT_EQ(urls->Home(), base);
    EXPECT_EQ(urls->ContactUs(), base.empty() ? "" : base + "support.asp");
    auto *node = vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->IpLookup.getIsConfigured(), !base.empty());
    vaultmoor.Exit();
    EXPECT_EQ(vaultmoor.Objects().Get<MyProductUrl>(VaultmoorSlot::ProductUrl), nullptr);
  }
}

TEST_F(Vaultmoor, TheTimerSavesTheXmlStoreEvery600Seconds) {
  // Atomic, so the count holds whichever thread runs the save.
  std::atomic<int> saves{0};
  TVaultmoorStores stores;
  stores.SaveXmlNow = [&] { ++saves; };
  TVaultmoor vaultmoor(Dispatcher, Clock, stores);
  ASSERT_TRUE(vaultmoor.Create());
  auto *timer = vaultmoor.Objects().Get<TMyTimerHandler>("MyTimerHandler");
  ASSERT_NE(timer, nullptr);

  // Keyed by job type, so the order of the entries does not matter; a missing job reads as 0 and
  // fails its comparison.
  std::map<std::string, int> intervals;
  for (const auto &data : timer->getTimerData())
    intervals[data.HandleType] = data.SecondInterval;
  EXPECT_EQ(intervals["SaveXml"], 600);
  EXPECT_EQ(intervals["MarkAppRunTime"], 30);
  EXPECT_EQ(intervals["DownloadRarDll"], 10);
  EXPECT_EQ(intervals["CheckForUpdate"], 5);

  // One second short of the interval, so no save may come yet, though the jobs of 5, 10 and 30
  // seconds are due.
  Clock.Advance(599s);
  timer->CheckTimers();
  EXPECT_EQ(saves.load(), 0);
  // Rar listings need nothing fetched: the job only takes its entry out.
  for (const auto &data : timer->getTimerData())
    EXPECT_NE(data.HandleType, "DownloadRarDll");
  Clock.Advance(1s);
  timer->CheckTimers();
  EXPECT_EQ(saves.load(), 1);
  // The interval counts on from the save at 600 s, so the second save is due at 1200 s.
  Clock.Advance(600s);
  timer->CheckTimers();
  EXPECT_EQ(saves.load(), 2);
  vaultmoor.Exit();
}

TEST_F(Vaultmoor, WhatWorkersPostWhileStoppingIsInTheLastSave) {
  // A stand-in document edited only by XML changes, and what each save saw.
  std::mutex documentLock;
  // The document, its lock and the list of saves are declared before the back end, because the
  // hooks and the queued change refer to them until Exit has ended.
  std::vector<std::string> document;
  std::vector<std::vector<std::string>> saved;
  class TAppend final : public TXmlChangeInfo {
  public:
    TAppend(std::mutex &lock, std::vector<std::string> &doc) : Lock(lock), Doc(doc) {}
    void Update() override {
      std::lock_guard guard(Lock);
      Doc.push_back("job completed");
    }

  private:
    std::mutex &Lock;
    std::vector<std::string> &Doc;
  };
  TVaultmoorStores stores;
  // Copies the document at each save, so the states before and after the stops can be told apart.
  stores.LastSaveXml = [&] {
    std::lock_guard guard(documentLock);
    saved.push_back(document);
  };
  // Called from the fake's StopRun, so the change is posted after the first last save and while
  // the XML queue is still running.
  auto postOnStop = [&] {
    TXmlChangeInfo::AddChange(std::make_unique<TAppend>(documentLock, document));
  };
  TVaultmoor vaultmoor(Dispatcher, Clock, stores,
                       WithFakes(Journal, {"MyBackupHandler"}, {{"MyBackupHandler", postOnStop}}));
  ASSERT_TRUE(vaultmoor.Create());
  vaultmoor.Exit();
  // The first save precedes the stops and finds the document empty; the second follows the stop of
  // MyXmlChange, which must have carried out the queued change by then. The count is asserted
  // because both entries are indexed below.
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(saved[0].empty());
  EXPECT_EQ(saved[1], std::vector<std::string>{"job completed"});
}

TEST_F(Vaultmoor, AFailedCreationEndsStartUpAndNothingIsSaved) {
  // NetworkNode comes after the failing step, so its fake is there to show, by its absence from
  // the journal, that start-up went no further.
  auto steps = WithFakes(Journal, {"MyBackupInfo", "NetworkNode"});
  for (auto &step : steps)
    if (step.Name == "MyBackupHandler")
      step.Run = [](TVaultmoorObjects &) { throw std::runtime_error("no memory for jobs"); };
  TVaultmoor vaultmoor(Dispatcher, Clock, RecordingStores(Journal), steps);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(vaultmoor.Create());
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(vaultmoor.getFailedStep(), "MyBackupHandler");
  EXPECT_THAT(errors, HasSubstr("start-up failed at MyBackupHandler: no memory for jobs"));

  vaultmoor.Exit();
  // LoadXml ran before the failure, but no save line may follow: what a half-made back end holds
  // must not overwrite the stored data. Exit still frees the object that was made.
  EXPECT_EQ(Journal.Snapshot(),
            (std::vector<std::string>{"LoadXml", "create MyBackupInfo", "free MyBackupInfo"}));
  EXPECT_EQ(TMyXmlChange::Installed(), nullptr);
}

TEST_F(Vaultmoor, AFailedReadIsReportedAndStartUpGoesOn) {
  TVaultmoorStores stores;
  // Unlike a creation that throws, a load that throws does not make Create return false.
  stores.LoadXml = [] { throw std::runtime_error("damaged store"); };
  TVaultmoor vaultmoor(Dispatcher, Clock, stores);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(vaultmoor.Create());
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("start-up step LoadXml failed, going on: damaged store"));
  // The timer handler is made after the load step, so its presence shows that the later steps ran.
  EXPECT_NE(vaultmoor.Objects().Get<TMyTimerHandler>("MyTimerHandler"), nullptr);
}

TEST_F(Vaultmoor, AFailingShutDownStepDoesNotStopTheNext) {
  // The order of this list has no effect; the table makes MyBackupHandler first. NetworkNode is
  // stopped first, so its exception comes while MyBackupHandler still has to be stopped.
  auto steps = WithFakes(Journal, {"NetworkNode", "MyBackupHandler"},
                         {{"NetworkNode", [] { throw std::runtime_error("stuck socket"); }}});
  TVaultmoor vaultmoor(Dispatcher, Clock, {}, steps);
  ASSERT_TRUE(vaultmoor.Create());
  ::testing::internal::CaptureStderr();
  vaultmoor.Exit();
  EXPECT_THAT(::testing::internal::GetCapturedStderr(),
              HasSubstr("shut-down step stop NetworkNode failed: stuck socket"));
  // The object whose stop threw is still freed, and the frees begin only after the remaining stop.
  EXPECT_EQ(Journal.Snapshot(),
            (std::vector<std::string>{"create MyBackupHandler", "create NetworkNode",
                                      "stop NetworkNode", "stop MyBackupHandler",
                                      "free NetworkNode", "free MyBackupHandler"}));
}

TEST_F(Vaultmoor, AHangingStopStepEndsTheProcessThroughTheWatchdog) {
  // This style runs the test program anew for the child instead of continuing from a bare fork,
  // which matters in a process that uses threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        TWakeSignal never;
        // Bounded: should the watchdog fail, the statement returns and the
        // test fails instead of hanging.
        auto hang = [&never] { never.WaitFor(40s); };
        TVaultmoor vaultmoor(Dispatcher, Clock, {},
                             WithFakes(Journal, {"NetworkNode"}, {{"NetworkNode", hang}}));
        vaultmoor.Create();
        vaultmoor.Exit();
      },
      ::testing::ExitedWithCode(TStopAppThread::WatchdogExitCode),
      "shut-down did not end within 12 s, stuck at step \"stop NetworkNode\"");
  // The watchdog goes by real time, so the 12 s limit is really waited for. The lower bound shows
  // that it did not fire early; the upper one stays under the 40 s after which the hook would
  // return by itself.
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_GE(took, 11s);
  EXPECT_LE(took, 30s);
}

TEST_F(Vaultmoor, TheWatchdogGuardsWhatTheExitPathDoesBeforeTheBackEndStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit is not reached here: BeginExit alone must start the watchdog, and the name given to
  // EnterExitStep must be the one it reports.
  EXPECT_EXIT(
      {
        TWakeSignal never;
        TVaultmoor vaultmoor(Dispatcher, Clock, {}, WithFakes(Journal, {"NetworkNode"}, {}));
        vaultmoor.Create();
        ASSERT_TRUE(vaultmoor.BeginExit());
        vaultmoor.EnterExitStep("release the windows");
        // A window that never lets go.
        never.WaitFor(40s);
      },
      ::testing::ExitedWithCode(TStopAppThread::WatchdogExitCode),
      "stuck at step \"release the windows\"");
}

} // namespace
} // namespace vm
