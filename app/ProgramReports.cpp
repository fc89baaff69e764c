/*
 * Collects what the usage report says about the running program and brings the update check's
 * answer to the UI thread. AutoApi runs the timer jobs and asks RunMark for the figures when it
 * needs them. An answer is wrapped in a TUpdateNoticeFace and queued; when the queue runs it, it
 * calls the window's ShowUpdate or falls back to the day log.
 */
#include "app/ProgramReports.h"

#include "app/SettingInfo.h"
#include "app/TimerThread.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/MyBackupXmlInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyString.h"
#include "network/MyUrl.h"
#include "network/NetworkNode.h"

namespace vm {

bool TProgramRunMark::IsSendReport() { return Setting.IsSendReport.load(); }

std::string TProgramRunMark::getBaseAddress() { return Node.Settings.WebBaseAddress; }

TAppRunMarkInfo TProgramRunMark::ReadRunMark() {
  TAppRunMarkInfo info;
  TNetworkModel &model = Node.Model;
  info.PcID = model.PcInfo.PcID.get();
  info.PcName = model.PcInfo.PcName.get();
  info.NetworkMode = NetworkModeInfoReadUtil::ReadNetworkMode(model.NetworkConnInfo).SelectType;
  info.NetworkPc = MyNetPcInfoReadUtil::ReadPcCount(model.NetPcInfo);
  info.LocalBackup = DesItemInfoReadUtil::ReadLocalItemCount();
  info.NetworkBackup = DesItemInfoReadUtil::ReadNetworkItemCount();
  // This summary was copied in when the object was made, so it stays the same in every report,
  // while the other values are read afresh on each call.
  info.BackupAnalyze = BackupAnalyze;
  info.IsPortMapOK = model.IsPortMapOK.load();
  info.Edition = MyEditionUtil::get();
  return info;
}

bool TProgramRunMark::ReadBackupReal() { return MyBackupRealInfo::getIsBackupReal(); }

void TProgramRunMark::ClearBackupReal() { BackupHintAppApi::SetBackupReal(false); }

void TUpdateNoticeFace::Update() {
  // ShowUpdate is looked at when the change runs, not when it was posted, so a window that sets it
  // in between still gets the answer.
  if (Faces.ShowUpdate) {
    Faces.ShowUpdate(Result, IsByHand);
    return;
  }
  MyDayLog::WriteDayLog("update check: " + UpdateCheckUtil::getNoticeText(Result, IsByHand));
}

TProgramAutoApi::TProgramAutoApi(TMyTimerHandler &Timer, const TApplicationSettingInfo &Setting,
                                 TNetworkNode &Node, const MyProductUrl &Urls,
                                 std::string BackupAnalyze, TWebReportTimings Timings)
    : Urls(Urls), RunMark(Setting, Node, std::move(BackupAnalyze)),
      AutoApi(TVaultmoorAutoLinks{
          &Timer, &RunMark, [&Urls] { return Urls.AppUpgrade(); },
          [this](const TUpdateCheckResult &Result, bool IsByHand) {
            // The change keeps a reference to Faces, so this object must not be freed while such a
            // change can still run.
            TFaceChangeInfo::AddChange(std::make_unique<TUpdateNoticeFace>(Faces, Result, IsByHand));
          },
          Timings}) {
  // Done last, when AutoApi and the RunMark it points to are complete, because a timer job may use
  // both.
  AutoApi.SetTimerJobs(Timer);
}

bool TProgramAutoApi::IsUpdateCheckPossible() const { return !Urls.AppUpgrade().empty(); }

bool TProgramAutoApi::CheckForUpdateByHand() {
  // Without an upgrade address the check ends here with false and AutoApi is not asked.
  return IsUpdateCheckPossible() && AutoApi.CheckForUpdateByHand();
}

} // namespace vm
