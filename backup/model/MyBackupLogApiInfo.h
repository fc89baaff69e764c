#pragma once
// The backup log (per item: the files each day's runs copied, and the files
// that failed), the notices of a finished run and the switches of
// "setting.ini" that belong to backups. The log lives in the XML store
// only; its writers post XML changes and never block. Showing the log reads
// the store under the XML lock and fills the backup-log window through
// TBackupLogWindow; the finish pop-up and the tray balloon are reached
// through UI changes and TBackupHintWindow.

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/MyDatetime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// ---- parameter records and the log's copy ---------------------------------------

struct TBackupLogAddParams {
  std::string DesItemID;
  std::string SourcePath;
  std::string FilePath;
  TDateTime BackupDate; // the calendar day of the run
  TDateTime FileTime;
  TDateTime BackupTime;
  std::string ErrorStr; // not used by the log
};

// A link a scan did not follow, and the target it names.
struct TBackupLinkLogInfo {
  std::string FilePath;
  std::string LinkTarget;
  bool operator==(const TBackupLinkLogInfo &) const = default;
};

// What the job-finished notice shows: the same record the backup views use.
using TCompletedHintParams = THintParams;

struct TBackupLogReadParams {
  std::string DesItemID;
  std::string SourcePath;
  std::string FilePath;
  TDateTime FileTime;
  // A preview's request in the preview window (its SetPreviewFile).
  uint64_t Generation = 0;
};

struct TBackupFileLogInfo {
  std::string FilePath;
  TDateTime FileTime;
  TDateTime BackupTime;
};
using TBackupFileLogList = std::vector<TBackupFileLogInfo>;

struct TBackupDateLogInfo {
  TDateTime BackupDate;
  int32_t FileCount = 0; // files ever logged under the date
  TBackupFileLogList BackupFileLogList;
};
using TBackupDateLogList = std::vector<TBackupDateLogInfo>;

// ---- what lies outside the backup model ----------------------------------------

// The backup-log window, filled on the UI thread.
class TBackupLogWindow {
public:
  virtual ~TBackupLogWindow() = default;
  virtual void ClearItems() = 0;
  virtual void AddCompletedDate(TDateTime BackupDate, int32_t FileCount) = 0;
  virtual void AddCompleted(const std::string &FilePath, TDateTime FileTime,
                            TDateTime BackupTime) = 0;
  // The date holds more files than it lists.
  virtual void AddMoreCompleted() = 0;
  virtual void AddIncompleted(const std::string &FilePath) = 0;
  virtual void AddLinkNotFollowed(const std::string &FilePath, const std::string &LinkTarget) = 0;

  // Without an installed window, a stand-in that shows nothing.
  static void Install(TBackupLogWindow *Window);
  static TBackupLogWindow &Current();
};

// The backup-log worker's queue: previews and restores of logged files.
// The program installs its backup-log handler here.
class TBackupLogRequestQueue {
public:
  enum class TKind { LocalPreview, LocalRestore, NetworkPreview, NetworkRestore };

  virtual ~TBackupLogRequestQueue() = default;
  virtual void AddLogPathInfo(TKind Kind, const TBackupLogReadParams &Params) = 0;

  static void Install(TBackupLogRequestQueue *Queue);
  // Nothing when none is installed.
  static TBackupLogRequestQueue *Current();
};

// The finish pop-up and the tray balloon, called on the UI thread.
class TBackupHintWindow {
public:
  virtual ~TBackupHintWindow() = default;
  // Only while the main window is out of sight, as the pop-up decides.
  virtual void ShowBackupCompleted(const TCompletedHintParams &Params) = 0;
  virtual void ShowTrayBalloon(const std::string &Title, const std::string &Text,
                               int32_t TimeOutMs) = 0;

  static void Install(TBackupHintWindow *Window);
  static TBackupHintWindow &Current();
};

// ---- handles ------------------------------------------------------------------------

// Reads the item's log from the store, newest date and newest file first,
// and fills the backup-log window. Runs on the UI thread.
class TRefreshBackupLogHandle {
public:
  TRefreshBackupLogHandle(std::string desItemID, std::string backupPath)
      : DesItemID(std::move(desItemID)), BackupPath(std::move(backupPath)) {}
  void Update();

  const TBackupDateLogList &getCompletedDateLogList() const { return BackupCompletedDateLogList; }
  const std::vector<std::string> &getIncompletedList() const { return BackupIncompletedList; }
  const std::vector<TBackupLinkLogInfo> &getLinkList() const { return BackupLinkList; }

private:
  void ReadCompletedList();
  void ReadIncompletedList();
  void ReadLinkList();
  void ShowLog();

  std::string DesItemID, BackupPath;
  TBackupDateLogList BackupCompletedDateLogList;
  std::vector<std::string> BackupIncompletedList;
  std::vector<TBackupLinkLogInfo> BackupLinkList;
};

// ---- operations -------------------------------------------------------------------------

class BackupLogApi {
public:
  static void AddCompleted(const TBackupLogAddParams &Params);
  // Many records at once: one store change per item and date.
  static void AddCompletedList(const std::vector<TBackupLogAddParams> &List);
  static void AddIncompleted(const std::string &DesItemID, const std::string &SourcePath,
                             const std::string &FilePath);
  static void ClearCompleted(const std::string &DesItemID, const std::string &SourcePath);
  static void ClearIncompleted(const std::string &DesItemID, const std::string &SourcePath);
  // The links the last whole scan did not follow, in place of the last
  // ones.
  static void SetLinksNotFollowed(const std::string &DesItemID, const std::string &SourcePath,
                                  std::vector<TBackupLinkLogInfo> Links);
  static void RefreshLogFace(const std::string &DesItemID, const std::string &SourcePath);
};

// Previews and restores of a logged file; the window chooses local or
// network by the destination. Without a backup-log handler (no network
// node) a request is refused with a line on standard error.
class BackupLogReadApi {
public:
  static void LocalPreview(const TBackupLogReadParams &Params);
  static void LocalRestore(const TBackupLogReadParams &Params);
  static void NetworkPreview(const TBackupLogReadParams &Params);
  static void NetworkRestore(const TBackupLogReadParams &Params);

private:
  static void AddLogPathInfo(TBackupLogRequestQueue::TKind Kind,
                             const TBackupLogReadParams &Params);
};

// The states of the backup-log window while the backup-log worker looks
// for a logged file; each posts one UI change.
class BackupLogAppApi {
public:
  static void StartLoading();
  static void StopLoading();
  static void FileNotExist();
  static void CloudPcBusy();
  static void CloudPcNotConn();
  // The window closes and the main window shows the restore page.
  static void StartRestore();
};

class BackupHintAppApi {
public:
  static constexpr const char *JobFinishTitle = "Backup job is completed.";
  static constexpr int32_t JobFinishTimeOutMs = 2000;

  // The store's real-backup flag and the usage report's copy of it.
  static void SetBackupReal(bool IsBackupReal);
  // Nothing when the file list is empty.
  static void ShowBackupCompleted(const TCompletedHintParams &Params);
  static void ShowBackuping(const std::string &SourcePath, const std::string &DesName);
  // The tray balloon for a finished job, when "setting.ini" allows it.
  static void ShowJobFinishHint(const std::string &SourcePath);
};

// "setting.ini" in the program data folder: the e-mail notice and the
// job-finished balloon. Other sections of the file (the cipher key text)
// are kept as they are and never read here.
class MyBackupSettingIni {
public:
  static constexpr const char *SendEmailSection = "SendEmail";
  static constexpr const char *EmailAddressKey = "EmailAddress";
  static constexpr const char *IsSendEmailKey = "isSendEmail";
  static constexpr const char *ShowHintSection = "ShowHint";
  static constexpr const char *JobFinishKey = "JobFinish";

  static std::string getFilePath();
  // True when the file, the section or the key is missing.
  static bool ReadIsShowJobFinish();
  static bool WriteIsShowJobFinish(bool IsShow);
  static bool ReadIsSendEmail();
  static std::string ReadEmailAddress();
  static bool WriteSendEmail(bool IsSendEmail, const std::string &EmailAddress);
};

// UI change of the tray balloon.
class TJobFinishHintFace;

} // namespace vm
