#pragma once
// Start-up and shut-down of the back end. Start-up runs one ordered table
// of create steps; shut-down runs a table of stop steps and then a table of
// free steps, so every thread and handler has ended before anything is
// freed. Each process-wide object lives under its slot name in one
// TVaultmoorObjects; a step whose parts are missing (a test's table)
// makes nothing, and shut-down skips a slot that holds nothing.
//
// The exit path (TVaultmoor::Exit) is guarded by a watchdog: when shut-down
// takes longer than 12 seconds, the process ends with its own exit code
// after a line naming the step that hung.

#include "app/TimerThread.h"
#include "foundation/Clock.h"
#include "foundation/DebugThread.h"
#include "foundation/UiDispatcher.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vm {

// What start-up and shut-down call on the two stores of the program data
// folder. An empty hook does nothing.
struct TVaultmoorStores {
  // Loads "MyInfo.dat" when it exists and makes sure the document has its
  // root.
  std::function<void()> LoadXml;
  // After the load: true when there was no store, so the first-run
  // defaults apply. Without the hook a store is never new.
  std::function<bool()> IsNewXml;
  // The periodic save of the timer job "SaveXml".
  std::function<void()> SaveXmlNow;
  // The timer job "SaveXmlSoon", every second: saves when an operation
  // asked for it since the last save.
  std::function<void()> SaveXmlSoon;
  // The save at exit; runs once before the back end stops and once more
  // after every worker has stopped and the XML queue has drained.
  std::function<void()> LastSaveXml;
  // Writes "MyConfig.dat".
  std::function<void()> SaveIni;

  // The stores of the program: the hooks work on the XML store that
  // start-up made and installed (slot MyXmlStore) and on the INI file.
  static TVaultmoorStores Program();
};

// An object held in a slot. Freeing is destruction.
class TVaultmoorObject {
public:
  virtual ~TVaultmoorObject() = default;
  // Tells the object's threads to stop and returns when they have ended.
  virtual void StopRun() {}
};

template <class T> class TVaultmoorHeld final : public TVaultmoorObject {
public:
  using TStop = std::function<void(T &)>;
  TVaultmoorHeld(std::unique_ptr<T> object, TStop stop)
      : Object(std::move(object)), Stop(std::move(stop)) {}
  void StopRun() override {
    if (Stop)
      Stop(*Object);
  }
  T &Get() { return *Object; }

private:
  std::unique_ptr<T> Object;
  TStop Stop;
};

// The process-wide objects by slot name, and what they are made with.
class TVaultmoorObjects {
public:
  TVaultmoorObjects(TUiDispatcher &uiDispatcher, const TClock &clock, TVaultmoorStores stores)
      : UiDispatcher(uiDispatcher), Clock(clock), Stores(std::move(stores)) {}
  ~TVaultmoorObjects() { FreeAll(); }
  TVaultmoorObjects(const TVaultmoorObjects &) = delete;
  TVaultmoorObjects &operator=(const TVaultmoorObjects &) = delete;

  TUiDispatcher &UiDispatcher;
  const TClock &Clock;
  const TVaultmoorStores Stores;

  // A slot holds one object; filling a full slot is a fault.
  void Put(const std::string &name, std::unique_ptr<TVaultmoorObject> object);
  template <class T>
  T &Make(const std::string &name, std::unique_ptr<T> object,
          typename TVaultmoorHeld<T>::TStop stop = {}) {
    T &made = *object;
    Put(name, std::make_unique<TVaultmoorHeld<T>>(std::move(object), std::move(stop)));
    return made;
  }
  TVaultmoorObject *Find(const std::string &name);
  // Nothing when the slot is empty or holds another type.
  template <class T> T *Get(const std::string &name) {
    auto *held = dynamic_cast<TVaultmoorHeld<T> *>(Find(name));
    return held ? &held->Get() : nullptr;
  }
  // False when the slot is empty.
  bool StopObject(const std::string &name);
  bool FreeObject(const std::string &name);
  // Frees what is left, the newest first.
  void FreeAll();
  std::vector<std::string> Names();

private:
  std::mutex Lock;
  std::vector<std::pair<std::string, std::unique_ptr<TVaultmoorObject>>> Held;
};

// One create step; an empty Run does nothing (a test's placeholder).
struct TVaultmoorStep {
  std::string Name;
  std::function<void(TVaultmoorObjects &)> Run;
  // A step that reads a file: its error is reported and start-up goes on.
  bool IsReadStep = false;
};

// Where shut-down is, for the watchdog's last word.
class TVaultmoorProgress {
public:
  void Enter(const std::string &step);
  std::string Current();

private:
  std::mutex Lock;
  std::string Step;
};

class TVaultmoorCreate {
public:
  static std::vector<TVaultmoorStep> Steps();

  explicit TVaultmoorCreate(TVaultmoorObjects &objects,
                            std::vector<TVaultmoorStep> steps = Steps());
  // False when a step failed; the steps after it did not run.
  bool Update();
  const std::string &getFailedStep() const { return FailedStep; }
  const std::string &getFailedText() const { return FailedText; }

private:
  TVaultmoorObjects &Objects;
  std::vector<TVaultmoorStep> CreateSteps;
  std::string FailedStep;
  std::string FailedText;
};

class TVaultmoorDestory {
public:
  // Slot names, in the order their objects are stopped and freed.
  static std::vector<std::string> StopSteps();
  static std::vector<std::string> FreeSteps();
  static constexpr const char *SaveAfterStopStep = "LastSaveXml after stop";

  // With isSaveAfterStop the XML store is saved once more between the
  // stops and the frees.
  TVaultmoorDestory(TVaultmoorObjects &objects, TVaultmoorProgress &progress,
                    bool isSaveAfterStop);
  // Every step runs; a failing one does not stop the next.
  void Update();

private:
  TVaultmoorObjects &Objects;
  TVaultmoorProgress &Progress;
  bool IsSaveAfterStop;
};

// The exit watchdog: ends the process when it is not stopped in time.
class TStopAppThread : public TDebugThread {
public:
  static constexpr int WatchdogExitCode = 4;
  static constexpr std::chrono::milliseconds WaitTime{12000};

  explicit TStopAppThread(TVaultmoorProgress &progress,
                          std::chrono::milliseconds waitTime = WaitTime);
  ~TStopAppThread() override;

protected:
  void Execute() override;

private:
  TVaultmoorProgress &Progress;
  const std::chrono::milliseconds Wait;
};

// The back end of one run of the program.
class TVaultmoor {
public:
  static constexpr int StartFailedExitCode = 3;

  TVaultmoor(TUiDispatcher &uiDispatcher, const TClock &clock, TVaultmoorStores stores,
             std::vector<TVaultmoorStep> createSteps = TVaultmoorCreate::Steps());
  // Shuts down what is still up, without the saves of the exit path.
  ~TVaultmoor();
  TVaultmoor(const TVaultmoor &) = delete;
  TVaultmoor &operator=(const TVaultmoor &) = delete;

  // Runs the create table. False when a step failed: the failure has been
  // reported, and the caller shuts down and ends with StartFailedExitCode.
  bool Create();
  const std::string &getFailedStep() const { return FailedStep; }

  // The exit path's first step once the window is hidden: starts the
  // watchdog, so that what the caller does before Exit (saving the
  // window's settings, letting the windows go) is guarded too. False when
  // no watchdog could start. EnterExitStep names the caller's step for the
  // watchdog's last word.
  bool BeginExit();
  void EnterExitStep(const std::string &name) { Progress.Enter(name); }
  // The rest of the exit path: starts the watchdog unless BeginExit did,
  // saves the XML store and the INI file, stops and frees the back end,
  // and stops the watchdog. After a failed start nothing is saved, so a
  // store that was not loaded is never written over.
  void Exit();
  // Stops and frees without saving.
  void Destroy();

  TVaultmoorObjects &Objects() { return *MyObjects; }

private:
  void RunExitStep(const std::string &name, const std::function<void()> &step);

  std::unique_ptr<TVaultmoorObjects> MyObjects;
  std::vector<TVaultmoorStep> CreateSteps;
  TVaultmoorProgress Progress;
  std::unique_ptr<TStopAppThread> Watchdog;
  std::string FailedStep;
  bool IsCreated = false;
  bool IsDestroyed = false;
};

// Slot names of the objects that are built.
namespace VaultmoorSlot {
inline constexpr const char *CloudSafeSettingInfo = "CloudSafeSettingInfo";
inline constexpr const char *ApplicationSettingInfo = "ApplicationSettingInfo";
inline constexpr const char *HintSettingInfo = "HintSettingInfo";
inline constexpr const char *MyXmlStore = "MyXmlStore";
inline constexpr const char *MyXmlChange = "MyXmlChange";
inline constexpr const char *MyFaceChange = "MyFaceChange";
// The hint operations and the faces of their windows (TProgramHints).
inline constexpr const char *HintAppApi = "MyHintAppApi";
inline constexpr const char *MyTimerHandler = "MyTimerHandler";
// The status bar's speeds and their refresh (TProgramSpeeds).
inline constexpr const char *MyRefreshSpeedHandler = "MyRefreshSpeedHandler";
inline constexpr const char *BackupTimerLink = "BackupTimerLink";
inline constexpr const char *BackupApiReporter = "BackupApiReporter";
inline constexpr const char *BackupJobQueueLink = "BackupJobQueueLink";
inline constexpr const char *MyBackupInfo = "MyBackupInfo";
inline constexpr const char *MyBackupCopyRemoveHandler = "MyBackupCopyRemoveHandler";
inline constexpr const char *MyCloudInfo = "MyCloudInfo";
inline constexpr const char *CloudPathRows = "CloudPathRows";
inline constexpr const char *CloudXmlQueue = "CloudXmlQueue";
inline constexpr const char *MyCloudFileHandler = "MyCloudFileHandler";
inline constexpr const char *MyCloudNodeLink = "MyCloudNodeLink";
inline constexpr const char *NetworkBackupEventLink = "NetworkBackupEventLink";
inline constexpr const char *NetworkNodeLinks = "NetworkNodeLinks";
inline constexpr const char *NetworkNode = "NetworkNode";
inline constexpr const char *NetworkErrorStatusLink = "NetworkErrorStatusLink";
inline constexpr const char *NetPcInfoReaderLink = "NetPcInfoReaderLink";
inline constexpr const char *MyBackupFileConnectHandler = "MyBackupFileConnectHandler";
inline constexpr const char *MyBackupLogHandler = "MyBackupLogHandler";
// The restore work's connections to the computers that hold this
// computer's copies (TProgramRestoreConnect).
inline constexpr const char *MyRestoreDownConnectHandler = "MyRestoreDownConnectHandler";
// This computer's restore model: its restore jobs and the restore speed
// limit (TMyRestoreDownInfo).
inline constexpr const char *MyRestoreDownInfo = "MyRestoreDownInfo";
// The Restore page's views and the restore operations of this computer,
// with what they reach in the rest of the program (TProgramRestore).
inline constexpr const char *RestoreOperations = "RestoreOperations";
// The four restore job handlers of this computer (TRestoreJobHandlers:
// restore jobs, browsing, searching, previews), and the preview requests
// of the explorer and the backup-log worker (RestorePreviewUserApi).
inline constexpr const char *MyRestoreJobHandlers = "MyRestoreJobHandlers";
inline constexpr const char *RestorePreviewRequests = "RestorePreviewRequests";
// The start-up read's summary of the file-type statistics, which the usage
// report sends (TBackupAnalyzeSummary).
inline constexpr const char *BackupAnalyzeSummary = "BackupAnalyzeSummary";
// The mobile box (TProgramMobileBox), and its link to the node: the list
// for mobile devices and the folder's watcher (TNodeMobileBox).
inline constexpr const char *MyMobileBox = "MyMobileBox";
inline constexpr const char *MobileBoxNodeLink = "MobileBoxNodeLink";
// The network's views: menu, settings fields, status window, board and
// status bar (TProgramNetworkViews).
inline constexpr const char *NetworkViews = "NetworkViews";
// The settings dialog's values and operations (TProgramSettings).
inline constexpr const char *SettingForm = "SettingForm";
// Error reports of the worker loops to the maker's web service
// (TWebErrorReport, installed in MyWebDebug while it stands).
inline constexpr const char *WebDebug = "MyWebDebug";
// What the debug window shows: the activity report, the thread list and
// the logs of the node's lines (TFrmDebugInfo, the line log's sink).
inline constexpr const char *DebugInfo = "frmDebug";
// The usage report and the update check (TProgramAutoApi).
inline constexpr const char *VaultmoorAutoApi = "MyVaultmoorAutoApi";
// The set of the maker's web pages (MyProductUrl).
inline constexpr const char *ProductUrl = "MyProductUrl";
} // namespace VaultmoorSlot

} // namespace vm
