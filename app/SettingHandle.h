#pragma once
// The settings dialog's work without its window: the step objects that
// load, save, apply and cancel the five groups of settings in one fixed
// order (computer, security ID and network mode, shared folders, hints,
// application), the apply check, and the changes of the shared-folder and
// network controls. What the steps reach beyond the settings objects goes
// through the narrow operations below, one set per program.

#include "app/SettingFormInfo.h"
#include "app/SettingInfo.h"
#include "foundation/MyHardDisk.h"
#include "foundation/MyIniFile.h"

#include <cstdint>
#include <functional>

#include <string>
#include <vector>

namespace vm {

// The network operations the dialog uses.
class TSettingNetworkOps {
public:
  virtual ~TSettingNetworkOps() = default;
  // The live computer record.
  virtual TMyPcInfoSetParams getMyPcInfo() = 0;
  // Applied and stored (MyPcInfoApi::SetItem).
  virtual void SetMyPcInfo(const TMyPcInfoSetParams &Params) = 0;
  // The live network-mode record.
  virtual TNetworkModeInfo getNetworkMode() = 0;
  virtual void JoinAGroup(const std::string &GroupName, const std::string &Password) = 0;
  virtual void ConnToAPc(const std::string &Domain, const std::string &Port) = 0;
  virtual void EnterLan() = 0;
  virtual void RemoveGroup(const std::string &GroupName) = 0;
  virtual void RemoveConnToPc(const std::string &Domain, const std::string &Port) = 0;
  virtual void RestartNetwork() = 0;
  // This computer's IPv4 addresses (MyIpList::get).
  virtual std::vector<std::string> getIpList() = 0;
  // The LAN address this run uses: the chosen one, or another while the
  // chosen one is on no adapter (or the network listens on one address).
  virtual std::string getLanIpInUse() = 0;
};

// The storage folders this computer offers.
class TSettingStorageOps {
public:
  virtual ~TSettingStorageOps() = default;
  // The live storage folders.
  virtual std::vector<std::string> getPathList() = 0;
  virtual void AddItem(const std::string &CloudPath) = 0;
  virtual void RemoveItem(const std::string &CloudPath) = 0;
};

// Starting with the session.
class TSettingAutostartOps {
public:
  virtual ~TSettingAutostartOps() = default;
  virtual bool getIsEntryExist() = 0;
  // Writes (IsRun) or removes the entry in this process; false on error.
  virtual bool Startup(bool IsRun) = 0;
  // The same through the program's one-job run; false on error.
  virtual bool StartupElevated(bool IsRun) = 0;
};

// What the dialog asks of the shell.
class TSettingShellOps {
public:
  virtual ~TSettingShellOps() = default;
  virtual void ShowWarnning(const std::string &ShowStr) = 0;
  // MyHintAppApi::SetShowHintTime.
  virtual void SetShowHintTime(int Seconds) = 0;
};

// Everything the steps reach.
struct TSettingParts {
  TApplicationSettingInfo &ApplicationSetting;
  TCloudSafeSettingInfo &CloudSafeSetting;
  THintSettingInfo &HintSetting;
  TSettingNetworkOps &Network;
  TSettingStorageOps &Storage;
  TSettingAutostartOps &Autostart;
  TSettingShellOps &Shell;
  // "MyConfig.dat".
  std::string IniPath;
  // Free bytes of a folder's volume, -1 when it does not answer in time.
  std::function<int64_t(const std::string &)> FreeSpace = MyHardDisk::getHardDiskFreeSize;
};

// The INI section and its keys.
namespace FormSettingIni {
inline constexpr const char *Section = "frmSetting";
inline constexpr const char *RunAppStartup = "chkRunAppStartup";
inline constexpr const char *ShowAppExistDialog = "chkShowAppExistDialog";
inline constexpr const char *SendReport = "chkSendReport";
inline constexpr const char *IsCloudID = "chkIsCloudID";
inline constexpr const char *CloudIDNum = "edtCloudIDNum";
inline constexpr const char *BackupingHint = "chkBackupingHint";
inline constexpr const char *BackupedHint = "chkBackupedHint";
inline constexpr const char *RestoringHint = "chkRestoringHint";
inline constexpr const char *RestoredHint = "chkRestoredHint";
inline constexpr const char *HintTime = "seHintTime";
inline constexpr int HintTimeDefault = 15;
inline constexpr int HintTimeMin = 1;
inline constexpr int HintTimeMax = 99999;
} // namespace FormSettingIni

// ---- step objects ---------------------------------------------------------

class TSettingHandle {
public:
  explicit TSettingHandle(TfrmSettingValues &Form) : Form(Form) {}
  virtual ~TSettingHandle() = default;
  // Steps 1 to 5 in this order.
  virtual void Update();

protected:
  virtual void PcInfoHandle() = 0;
  virtual void CloudSafeHandle() = 0;
  virtual void CloudPathHandle() = 0;
  virtual void HintHandle() = 0;
  virtual void ApplicationHandle() = 0;
  TfrmSettingValues &Form;
};

class TFormSettingIniHandle : public TSettingHandle {
public:
  TFormSettingIniHandle(TfrmSettingValues &Form, const std::string &IniPath)
      : TSettingHandle(Form), IniFile(IniPath) {}

protected:
  // The INI file holds neither the computer's facts nor the shared
  // folders: those live in the store.
  void PcInfoHandle() override {}
  void CloudPathHandle() override {}
  TMyIniFile IniFile;
};

class TFormSettingLoadIni final : public TFormSettingIniHandle {
public:
  TFormSettingLoadIni(TfrmSettingValues &Form, const std::string &IniPath,
                      TSettingAutostartOps &Autostart)
      : TFormSettingIniHandle(Form, IniPath), Autostart(Autostart) {}

protected:
  void CloudSafeHandle() override;
  void HintHandle() override;
  void ApplicationHandle() override;

private:
  TSettingAutostartOps &Autostart;
};

class TFormSettingSaveIni final : public TFormSettingIniHandle {
public:
  using TFormSettingIniHandle::TFormSettingIniHandle;
  // Nothing unless the INI write check allows it.
  void Update() override;
  bool getIsSaved() const { return IsSaved; }

protected:
  void CloudSafeHandle() override;
  void HintHandle() override;
  void ApplicationHandle() override;

private:
  bool IsSaved = false;
};

class TSetApplyHandleBase : public TSettingHandle {
public:
  TSetApplyHandleBase(TfrmSettingValues &Form, TSettingParts &Parts)
      : TSettingHandle(Form), Parts(Parts) {}
  bool IsRestartNetwork = false;
  bool IsFirstApply = false;

protected:
  // At start-up the computer's facts and the shared folders are already
  // what the store read; only the dialog's apply changes them.
  void PcInfoHandle() override {}
  void CloudPathHandle() override {}
  void CloudSafeHandle() override;
  void HintHandle() override;
  void ApplicationHandle() override;
  TSettingParts &Parts;
};

// Start-up: the settings objects take the loaded values; the autostart
// entry is left as it is.
class TSetFirstApplyHandle final : public TSetApplyHandleBase {
public:
  TSetFirstApplyHandle(TfrmSettingValues &Form, TSettingParts &Parts)
      : TSetApplyHandleBase(Form, Parts) {
    IsFirstApply = true;
  }
};

class TSetApplyHandle final : public TSetApplyHandleBase {
public:
  using TSetApplyHandleBase::TSetApplyHandleBase;
  // Restarts the network when a step asked for it.
  void Update() override;

protected:
  void PcInfoHandle() override;
  void CloudSafeHandle() override;
  void CloudPathHandle() override;
};

class TSetCancelHandle final : public TSettingHandle {
public:
  TSetCancelHandle(TfrmSettingValues &Form, TSettingParts &Parts)
      : TSettingHandle(Form), Parts(Parts) {}

protected:
  void PcInfoHandle() override;
  void CloudSafeHandle() override;
  void CloudPathHandle() override;
  void HintHandle() override;
  void ApplicationHandle() override;

private:
  TSettingParts &Parts;
};

// ---- the apply check ------------------------------------------------------

class TCheckApplyClick {
public:
  explicit TCheckApplyClick(const TfrmSettingValues &Form) : Form(Form) {}
  // The first failure fills the three fields and gives false.
  bool get();
  std::string ShowErrorStr;
  TSettingPage ErrorPage = TSettingPage::Genernal;
  std::string ErrorFocus;

  static constexpr const char *PcNameEmpty = "Please input Computer Name";
  static constexpr const char *PortError =
      "Port number is incorrect. Please Input a number between 1 and 65535";
  static constexpr const char *CloudIDEmpty = "Please input ID Number";
  static constexpr const char *GroupNameEmpty = "Please input Group Name";
  static constexpr const char *PasswordEmpty = "Please input Password";
  static constexpr const char *DomainEmpty = "Please input Domain or Ip";

private:
  bool Fail(const char *ShowStr, TSettingPage Page, const char *Focus);
  bool Fail(std::string ShowStr, TSettingPage Page, const char *Focus);
  const TfrmSettingValues &Form;
};

// ---- shared folders -------------------------------------------------------

class TCloudPathSettingChangeHandle {
public:
  TCloudPathSettingChangeHandle(TfrmSettingValues &Form, TSettingStorageOps &Storage)
      : lvSharePath(Form.lvSharePath), SharePathRemoved(Form.SharePathRemoved),
        OldPathList(Storage.getPathList()), NewPathList(Form.lvSharePath), Storage(Storage) {}
  virtual ~TCloudPathSettingChangeHandle() = default;
  virtual void Update() = 0;

protected:
  std::vector<std::string> &lvSharePath;
  std::vector<std::string> &SharePathRemoved;
  std::vector<std::string> OldPathList;
  std::vector<std::string> NewPathList;
  TSettingStorageOps &Storage;
};

// Shown and not live: added; live, not shown and removed by the user in
// the dialog: removed. A live folder the list misses for another reason
// (its row is still on its way) stays, and the list shows it.
class TCloudPathSettingApplyHandle final : public TCloudPathSettingChangeHandle {
public:
  using TCloudPathSettingChangeHandle::TCloudPathSettingChangeHandle;
  void Update() override;
};

// The rows are cleared and the live folders shown again.
class TCloudPathSettingCancelHandle final : public TCloudPathSettingChangeHandle {
public:
  using TCloudPathSettingChangeHandle::TCloudPathSettingChangeHandle;
  void Update() override;
};

class SharePathChangeUtil {
public:
  static constexpr const char *NotExistSuffix = " does not exist.";
  // Only an existing folder is shared; false for anything else. A folder
  // shown already is not shown twice.
  static bool AddPath(TfrmSettingValues &Form, const std::string &Path);
  // The user's removal, which the next apply withdraws.
  static void RemovePath(TfrmSettingValues &Form, const std::string &Path);
};

// ---- network mode ---------------------------------------------------------

class TNetworkConnSettingChangeHandle {
public:
  TNetworkConnSettingChangeHandle(TfrmSettingValues &Form, TSettingNetworkOps &Network);
  virtual ~TNetworkConnSettingChangeHandle() = default;
  virtual void Update() = 0;

protected:
  TfrmSettingValues &Form;
  TSettingNetworkOps &Network;
  std::string OldSelectType, OldSelectValue1, OldSelectValue2;
  std::string NewSelectType, NewSelectValue1, NewSelectValue2;
};

// "Group" joins and "ConnPc" connects on every apply; "Local" enters the
// local network only when the live mode is another.
class TNetworkConnSettingApplyHandle final : public TNetworkConnSettingChangeHandle {
public:
  using TNetworkConnSettingChangeHandle::TNetworkConnSettingChangeHandle;
  void Update() override;
};

// The controls show the live mode again.
class TNetworkConnSettingCancelHandle final : public TNetworkConnSettingChangeHandle {
public:
  using TNetworkConnSettingChangeHandle::TNetworkConnSettingChangeHandle;
  void Update() override;
};

class NetworkConnChangeUtil {
public:
  // A mode shows its page; the controls of the mode record.
  static void ShowNetworkMode(TfrmSettingValues &Form, const TNetworkModeInfo &Mode);
  // A remembered entry chosen: its password (port) and "Delete".
  static void SelectGroup(TfrmSettingValues &Form, size_t Index);
  static void SelectConnToPc(TfrmSettingValues &Form, size_t Index);
  // Typing: the password (port) goes, and "Delete" hides.
  static void TypeGroup(TfrmSettingValues &Form, const std::string &Text);
  static void TypeConnToPc(TfrmSettingValues &Form, const std::string &Text);
  static void DeleteGroup(TfrmSettingValues &Form, TSettingNetworkOps &Network);
  static void DeleteConnToPc(TfrmSettingValues &Form, TSettingNetworkOps &Network);
};

// ---- the dialog -----------------------------------------------------------

// What the dialog's buttons and its start-up entries do, over its values.
class TfrmSettingApi {
public:
  static constexpr const char *Caption = "Settings - Vaultmoor";
  // Reads the "SendEmail" and "ShowHint" sections of "setting.ini".
  TfrmSettingApi(TfrmSettingValues &Form, TSettingParts &Parts);

  void LoadIni();
  // False, after a warning naming the file, when it was not written.
  bool SaveIni();
  void SetFirstApplySettings();
  void SetApplySettings();
  void SetCancelSettings();
  void ReloadIpList();
  // The LAN IP box lists the address in use and, when it shows no address
  // of the list, shows that one.
  static void ShowLanIpInUse(TfrmSettingValues &Form, const std::string &InUse);

  // "Apply" disables itself, the "(Required)" mark hides and the free
  // space of the shared folders is measured afresh. A dialog that was
  // closed shows the live storage folders, and this computer's addresses
  // as they are now with the one in use shown.
  void FormShow();
  // FormShow without the measuring, for a window that measures away from
  // its UI thread.
  void ResetShowState();
  // The free space of each shown folder; a folder whose volume does not
  // answer shows an empty text. Each probe is bounded, yet a window runs
  // this away from its UI thread.
  using TFreeSpace = std::function<int64_t(const std::string &)>;
  static std::map<std::string, std::string>
  getSharePathSpace(const std::vector<std::string> &PathList, const TFreeSpace &FreeSpace);
  // FormShow, on the page of the security ID with the ID field focused.
  void ShowResetCloudID();
  void FocusCloudID();
  // False, after the warning, when the check failed.
  bool ApplyClick();
  // True when the form closes: at once with "Apply" disabled, else after
  // a successful apply.
  bool OkClick();
  void CancelClick();

  // Any change of a setting.
  void SetChanged() { Form.IsApplyEnabled = true; }
  void SetIsCloudID(bool IsCloudID);
  // Written to "setting.ini" at once.
  void ShowHintCheckboxClick(bool IsShow);
  // A folder from "Add Folder", "Manually Input" or a drop.
  bool AddSharePath(const std::string &Path);
  void RemoveSharePaths(const std::vector<std::string> &PathList);

  static std::string getWriteErrorText(const std::string &FilePath);

private:
  TfrmSettingValues &Form;
  TSettingParts &Parts;
};

} // namespace vm
