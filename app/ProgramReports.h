#pragma once
// The reports of one computer's program to the maker's web service.
//
// The error reports of the worker loops go through MyWebDebug to the
// sender installed while TWebDebugLink stands.
//
// The usage report and the update check (TProgramAutoApi): what
// the report reads of the running program, the timer jobs that send it
// and check for updates, and the way the check's answer reaches the main
// window (a UI change, shown by whatever the window set). Made once the
// start-up read has filled the models, stopped first at shut-down (its
// workers end with their transfers) and freed before the node and the
// timer it reads.

#include "app/AppReport.h"
#include "foundation/ChangeInfo.h"
#include "network/WebReport.h"

#include <functional>
#include <string>

namespace vm {

class MyProductUrl;
class TNetworkNode;
struct TApplicationSettingInfo;

class TWebDebugLink {
public:
  explicit TWebDebugLink(TWebReportSource Source, TWebReportTimings Timings = {})
      : Report(std::move(Source), Timings) {
    MyWebDebug::Install(&Report);
  }
  // Freed once every worker that reports has stopped.
  ~TWebDebugLink() { MyWebDebug::Install(nullptr); }
  TWebDebugLink(const TWebDebugLink &) = delete;
  TWebDebugLink &operator=(const TWebDebugLink &) = delete;

private:
  TWebErrorReport Report;
};

// What the usage report reads: the switch of the settings, the web
// service's address, this computer and its network from the node's model,
// the backup items, the file-type summary of the start-up read and the
// real-backup flag.
class TProgramRunMark final : public TAppRunMarkSource {
public:
  TProgramRunMark(const TApplicationSettingInfo &Setting, TNetworkNode &Node,
                  std::string BackupAnalyze)
      : Setting(Setting), Node(Node), BackupAnalyze(std::move(BackupAnalyze)) {}
  bool IsSendReport() override;
  std::string getBaseAddress() override;
  TAppRunMarkInfo ReadRunMark() override;
  bool ReadBackupReal() override;
  void ClearBackupReal() override;

private:
  const TApplicationSettingInfo &Setting;
  TNetworkNode &Node;
  const std::string BackupAnalyze;
};

// Where the update check's answer is shown; set and cleared on the UI
// thread by the main window. Unset, an answer is written to the day log.
struct TUpdateNoticeFaces {
  std::function<void(const TUpdateCheckResult &Result, bool IsByHand)> ShowUpdate;
};

class TUpdateNoticeFace final : public TFaceChangeInfo {
public:
  TUpdateNoticeFace(TUpdateNoticeFaces &Faces, TUpdateCheckResult Result, bool IsByHand)
      : Faces(Faces), Result(std::move(Result)), IsByHand(IsByHand) {}
  void Update() override;

private:
  TUpdateNoticeFaces &Faces;
  TUpdateCheckResult Result;
  bool IsByHand;
};

class TProgramAutoApi {
public:
  TProgramAutoApi(TMyTimerHandler &Timer, const TApplicationSettingInfo &Setting,
                  TNetworkNode &Node, const MyProductUrl &Urls, std::string BackupAnalyze,
                  TWebReportTimings Timings = {});
  TProgramAutoApi(const TProgramAutoApi &) = delete;
  TProgramAutoApi &operator=(const TProgramAutoApi &) = delete;

  // Help's "Check For Updates" and the warning board's button: false when
  // no base address is set (nothing to ask) or a check is under way.
  bool CheckForUpdateByHand();
  bool IsUpdateCheckPossible() const;
  void StopRun() { AutoApi.StopRun(); }
  void WaitIdle() { AutoApi.WaitIdle(); }

  TUpdateNoticeFaces Faces;

private:
  const MyProductUrl &Urls;
  TProgramRunMark RunMark;
  MyVaultmoorAutoApi AutoApi;
};

} // namespace vm
