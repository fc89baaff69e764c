/*
 * Moves the settings between the ini file, the dialog's form values and the live back-end objects.
 * Loading, saving, applying and cancelling are step objects that share one fixed walk and differ
 * in what each step does. TfrmSettingApi makes a fresh one for each action. An apply checks the
 * form, changes the live objects and then writes the file, so a failed write leaves the changes in
 * effect. Cancel copies the live values back over the form. Shared folders and the network mode
 * have small handles of their own, run from within the apply and cancel steps.
 */
#include "app/SettingHandle.h"

#include "backup/model/BackupItemDialogUtil.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyFileUtil.h"
#include "foundation/MySize.h"
#include "network/Addresses.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vm {

namespace {

bool Contains(const std::vector<std::string> &List, const std::string &Value) {
  return std::find(List.begin(), List.end(), Value) != List.end();
}

} // namespace

// ---- step objects ---------------------------------------------------------

void TSettingHandle::Update() {
  // In an apply this order puts the computer fields in place before CloudSafeHandle goes on to the
  // network mode.
  PcInfoHandle();
  CloudSafeHandle();
  CloudPathHandle();
  HintHandle();
  ApplicationHandle();
}

void TFormSettingLoadIni::CloudSafeHandle() {
  using namespace FormSettingIni;
  Form.chkIsCloudID = IniFile.ReadBool(Section, IsCloudID, false);
  Form.edtCloudIDNum = MyEncrypt::DecodeStr(IniFile.ReadString(Section, CloudIDNum, ""));
}

void TFormSettingLoadIni::HintHandle() {
  using namespace FormSettingIni;
  Form.chkBackupingHint = IniFile.ReadBool(Section, BackupingHint, true);
  Form.chkBackupedHint = IniFile.ReadBool(Section, BackupedHint, true);
  Form.chkRestoringHint = IniFile.ReadBool(Section, RestoringHint, true);
  Form.chkRestoredHint = IniFile.ReadBool(Section, RestoredHint, true);
  // A stored time outside HintTimeMin to HintTimeMax, such as one edited by hand, is pulled to the
  // nearer bound.
  Form.seHintTime = std::clamp(IniFile.ReadInteger(Section, HintTime, HintTimeDefault),
                               HintTimeMin, HintTimeMax);
}

void TFormSettingLoadIni::ApplicationHandle() {
  using namespace FormSettingIni;
  // Without a stored choice the box shows what the session does now.
  if (IniFile.ValueExists(Section, RunAppStartup))
    Form.chkRunAppStartup = IniFile.ReadBool(Section, RunAppStartup, true);
  else
    Form.chkRunAppStartup = Autostart.getIsEntryExist();
  Form.chkShowAppExistDialog = IniFile.ReadBool(Section, ShowAppExistDialog, true);
  Form.chkSendReport = IniFile.ReadBool(Section, SendReport, false);
}

void TFormSettingSaveIni::Update() {
  // Cleared first, so a refused write counts as not saved and SaveIni warns about it.
  IsSaved = false;
  if (!MyIniFile::ConfirmWriteIni())
    return;
  TSettingHandle::Update();
  IsSaved = IniFile.UpdateFile();
}

void TFormSettingSaveIni::CloudSafeHandle() {
  using namespace FormSettingIni;
  IniFile.WriteBool(Section, IsCloudID, Form.chkIsCloudID);
  // EncodeStr throws before WriteString is called, so an entry already in the file keeps its old
  // value. The flag above is written either way, and the later steps still run.
  try {
    IniFile.WriteString(Section, CloudIDNum, MyEncrypt::EncodeStr(Form.edtCloudIDNum));
  } catch (const EDesError &) {
    // A text the cipher cannot carry is not written at all.
  }
}

void TFormSettingSaveIni::HintHandle() {
  using namespace FormSettingIni;
  IniFile.WriteBool(Section, BackupingHint, Form.chkBackupingHint);
  IniFile.WriteBool(Section, BackupedHint, Form.chkBackupedHint);
  IniFile.WriteBool(Section, RestoringHint, Form.chkRestoringHint);
  IniFile.WriteBool(Section, RestoredHint, Form.chkRestoredHint);
  IniFile.WriteInteger(Section, HintTime, Form.seHintTime);
}

void TFormSettingSaveIni::ApplicationHandle() {
  using namespace FormSettingIni;
  IniFile.WriteBool(Section, RunAppStartup, Form.chkRunAppStartup);
  IniFile.WriteBool(Section, ShowAppExistDialog, Form.chkShowAppExistDialog);
  IniFile.WriteBool(Section, SendReport, Form.chkSendReport);
}

// Sets the live values without asking for a network restart; TSetApplyHandle adds the comparison
// that does.
void TSetApplyHandleBase::CloudSafeHandle() {
  Parts.CloudSafeSetting.SetCloudSafe(Form.chkIsCloudID, Form.edtCloudIDNum);
}

void TSetApplyHandleBase::HintHandle() {
  THintSettingInfo &hint = Parts.HintSetting;
  hint.IsShowBackuping = Form.chkBackupingHint;
  hint.IsShowBackupCompleted = Form.chkBackupedHint;
  hint.IsShowRestoring = Form.chkRestoringHint;
  hint.IsShowRestorCompleted = Form.chkRestoredHint;
  hint.ShowHintTime = Form.seHintTime;
  Parts.Shell.SetShowHintTime(Form.seHintTime);
}

void TSetApplyHandleBase::ApplicationHandle() {
  TApplicationSettingInfo &app = Parts.ApplicationSetting;
  // Taken before the record is overwritten: it is what the new choice is compared with and what a
  // failure goes back to.
  const bool wasRun = app.IsRunAppStartUp;
  const bool isRun = Form.chkRunAppStartup;
  app.IsShowDialogBeforeExist = Form.chkShowAppExistDialog;
  app.IsSendReport = Form.chkSendReport;
  app.IsRunAppStartUp = isRun;
  // A first apply only copies the loaded choice into the record and leaves the autostart entry
  // alone, as does a choice that did not change.
  if (IsFirstApply || wasRun == isRun)
    return;
  // The elevated way is tried only when the plain one failed; one success is enough.
  if (Parts.Autostart.Startup(isRun) || Parts.Autostart.StartupElevated(isRun))
    return;
  // Both ways failed, so the record and the box return to the old choice. ApplyClick saves after
  // this, so the file gets the old choice too: off, ticked by the user and refused ends as off in
  // all three.
  app.IsRunAppStartUp = wasRun;
  Form.chkRunAppStartup = wasRun;
}

void TSetApplyHandle::Update() {
  // The steps only raise this flag. However many of them find a change, one restart follows, after
  // all the new values are in place.
  IsRestartNetwork = false;
  TSetApplyHandleBase::Update();
  if (IsRestartNetwork)
    Parts.Network.RestartNetwork();
}

void TSetApplyHandle::PcInfoHandle() {
  const TMyPcInfoSetParams live = Parts.Network.getMyPcInfo();
  TMyPcInfoSetParams shown = Form.getPcInfo();
  // The ID is not changed from here: whatever the form holds, the live one is passed on.
  shown.PcID = live.PcID;
  // The LAN IP box shows no address, or the one in use, when the user chose
  // none: the chosen one stays (it is the one in use whenever it is on an
  // adapter).
  if (shown.LanIp.empty() || shown.LanIp == Parts.Network.getLanIpInUse())
    shown.LanIp = live.LanIp;
  // Compared after the substitutions above, so an IP box that merely shows the address in use
  // causes no restart.
  if (shown.PcName == live.PcName && shown.LanIp == live.LanIp &&
      shown.LanPort == live.LanPort && shown.InternetPort == live.InternetPort)
    return;
  IsRestartNetwork = true;
  Parts.Network.SetMyPcInfo(shown);
}

void TSetApplyHandle::CloudSafeHandle() {
  TCloudSafeSettingInfo &live = Parts.CloudSafeSetting;
  // Has to come before the base step, which makes the live values equal to the form's and would
  // hide the change.
  if (live.getIsCloudSafe() != Form.chkIsCloudID || live.getCloudIDNum() != Form.edtCloudIDNum)
    IsRestartNetwork = true;
  TSetApplyHandleBase::CloudSafeHandle();
  TNetworkConnSettingApplyHandle(Form, Parts.Network).Update();
}

void TSetApplyHandle::CloudPathHandle() {
  TCloudPathSettingApplyHandle(Form, Parts.Storage).Update();
}

void TSetCancelHandle::PcInfoHandle() {
  const TMyPcInfoSetParams live = Parts.Network.getMyPcInfo();
  Form.edtPcID = live.PcID;
  Form.edtPcName = live.PcName;
  // This is the chosen address; when the dialog next opens, ShowLanIpInUse may replace it with the
  // one in use.
  Form.cbbIP = live.LanIp;
  Form.edtPort = live.LanPort;
  Form.edtInternetPort = live.InternetPort;
}

void TSetCancelHandle::CloudSafeHandle() {
  Form.chkIsCloudID = Parts.CloudSafeSetting.getIsCloudSafe();
  Form.edtCloudIDNum = Parts.CloudSafeSetting.getCloudIDNum();
  TNetworkConnSettingCancelHandle(Form, Parts.Network).Update();
}

void TSetCancelHandle::CloudPathHandle() {
  TCloudPathSettingCancelHandle(Form, Parts.Storage).Update();
}

void TSetCancelHandle::HintHandle() {
  const THintSettingInfo &hint = Parts.HintSetting;
  Form.chkBackupingHint = hint.IsShowBackuping;
  Form.chkBackupedHint = hint.IsShowBackupCompleted;
  Form.chkRestoringHint = hint.IsShowRestoring;
  Form.chkRestoredHint = hint.IsShowRestorCompleted;
  Form.seHintTime = hint.ShowHintTime;
}

void TSetCancelHandle::ApplicationHandle() {
  const TApplicationSettingInfo &app = Parts.ApplicationSetting;
  Form.chkRunAppStartup = app.IsRunAppStartUp;
  Form.chkShowAppExistDialog = app.IsShowDialogBeforeExist;
  Form.chkSendReport = app.IsSendReport;
}

// ---- the apply check ------------------------------------------------------

bool TCheckApplyClick::Fail(const char *Text, TSettingPage Page, const char *Focus) {
  // The conversion picks the other overload; passing the pointer on would make this one call
  // itself without end.
  return Fail(std::string(Text), Page, Focus);
}

// Always gives false, so a check can record its text, page and control and leave in one statement.
bool TCheckApplyClick::Fail(std::string Text, TSettingPage Page, const char *Focus) {
  ShowErrorStr = std::move(Text);
  ErrorPage = Page;
  ErrorFocus = Focus;
  return false;
}

// The first failing field ends the check, so the user sees one warning at a time. Group and
// computer fields are checked only in their own mode: a bad port left in the computer box does not
// block a change to the local network.
bool TCheckApplyClick::get() {
  using P = TSettingPage;
  if (Form.edtPcName.empty())
    return Fail(PcNameEmpty, P::Genernal, "edtPcName");
  if (!MyParseHost::IsPortStr(Form.edtPort))
    return Fail(PortError, P::Network, "edtPort");
  if (!MyParseHost::IsPortStr(Form.edtInternetPort))
    return Fail(PortError, P::Network, "edtInternetPort");
  // An empty number is refused only while the box is ticked. The character check below runs either
  // way, because the number is also saved when the box is off.
  if (Form.chkIsCloudID && Form.edtCloudIDNum.empty())
    return Fail(CloudIDEmpty, P::Security, "edtCloudIDNum");
  // The stored form keeps one byte per character.
  if (!BackupPasswordUtil::IsPrintableAscii(Form.edtCloudIDNum))
    return Fail(BackupPasswordUtil::NotAsciiText, P::Security, "edtCloudIDNum");
  if (Form.cbbNetworkMode == TSettingNetworkMode::AGroup) {
    if (Form.cbbGroup.empty())
      return Fail(GroupNameEmpty, P::Network, "cbbGroup");
    if (Form.edtGroupPassword.empty())
      return Fail(PasswordEmpty, P::Network, "edtGroupPassword");
    if (!BackupPasswordUtil::IsPrintableAscii(Form.edtGroupPassword))
      return Fail(BackupPasswordUtil::NotAsciiText, P::Network, "edtGroupPassword");
  }
  if (Form.cbbNetworkMode == TSettingNetworkMode::AComputer) {
    if (Form.cbbConnToPc.empty())
      return Fail(DomainEmpty, P::Network, "cbbConnToPc");
    if (!MyParseHost::IsPortStr(Form.edtConnToPcPort))
      return Fail(PortError, P::Network, "edtConnToPcPort");
  }
  return true;
}

// ---- shared folders -------------------------------------------------------

void TCloudPathSettingApplyHandle::Update() {
  // New folders are added before old ones are withdrawn. With A, B and C live, A and D in the form
  // and B removed by the user, D is added, B is withdrawn and C gets its row back.
  for (const std::string &path : NewPathList)
    if (!Contains(OldPathList, path))
      Storage.AddItem(path);
  for (const std::string &path : OldPathList) {
    if (Contains(NewPathList, path))
      continue;
    // A live folder that the form lacks but the user did not remove came from elsewhere while the
    // dialog was open, so it is kept and shown again.
    if (Contains(SharePathRemoved, path))
      Storage.RemoveItem(path);
    else
      lvSharePath.push_back(path);
  }
  // These removals are done; left here, they could withdraw a folder of the same name at a later
  // apply.
  SharePathRemoved.clear();
}

void TCloudPathSettingCancelHandle::Update() {
  lvSharePath = OldPathList;
  SharePathRemoved.clear();
}

bool SharePathChangeUtil::AddPath(TfrmSettingValues &Form, const std::string &Path) {
  std::error_code error;
  // With the error code given, a path that cannot be examined yields false instead of an
  // exception, and so counts as no folder.
  if (Path.empty() || !std::filesystem::is_directory(Path, error))
    return false;
  if (!Contains(Form.lvSharePath, Path))
    Form.lvSharePath.push_back(Path);
  // Adding a folder again takes back its pending removal, even when its row was already there.
  std::erase(Form.SharePathRemoved, Path);
  return true;
}

void SharePathChangeUtil::RemovePath(TfrmSettingValues &Form, const std::string &Path) {
  // Only a row that was really in the list is noted as removed, and only once; an unknown path
  // changes nothing.
  if (std::erase(Form.lvSharePath, Path) != 0 && !Contains(Form.SharePathRemoved, Path))
    Form.SharePathRemoved.push_back(Path);
}

// ---- network mode ---------------------------------------------------------

TNetworkConnSettingChangeHandle::TNetworkConnSettingChangeHandle(TfrmSettingValues &Form,
                                                                 TSettingNetworkOps &Network)
    : Form(Form), Network(Network) {
  // Both sides are read once, here. Update works on this snapshot, so a handle should be made just
  // before it is run.
  const TNetworkModeInfo live = Network.getNetworkMode();
  OldSelectType = live.SelectType;
  OldSelectValue1 = live.SelectValue1;
  OldSelectValue2 = live.SelectValue2;
  const TNetworkModeInfo shown = Form.getNetworkMode();
  NewSelectType = shown.SelectType;
  NewSelectValue1 = shown.SelectValue1;
  NewSelectValue2 = shown.SelectValue2;
}

void TNetworkConnSettingApplyHandle::Update() {
  // A chosen group or computer is passed on at every apply, changed or not, so a new password or
  // port under the same name gets through. The local network is entered only when the live mode
  // was another one.
  if (NewSelectType == NetworkSelectType::Group)
    Network.JoinAGroup(NewSelectValue1, NewSelectValue2);
  else if (NewSelectType == NetworkSelectType::ConnPc)
    Network.ConnToAPc(NewSelectValue1, NewSelectValue2);
  else if (OldSelectType != NetworkSelectType::Local)
    Network.EnterLan();
}

void TNetworkConnSettingCancelHandle::Update() {
  NetworkConnChangeUtil::ShowNetworkMode(Form, {OldSelectType, OldSelectValue1, OldSelectValue2});
}

void NetworkConnChangeUtil::ShowNetworkMode(TfrmSettingValues &Form, const TNetworkModeInfo &Mode) {
  if (Mode.SelectType == NetworkSelectType::Group) {
    Form.cbbNetworkMode = TSettingNetworkMode::AGroup;
    // Shows the name with no password and no delete button first. If the group is among the
    // remembered ones, SelectGroup fills in both; otherwise the password stays empty, since the
    // one in Mode is not used here.
    TypeGroup(Form, Mode.SelectValue1);
    for (size_t i = 0; i < Form.cbbGroupItems.size(); ++i)
      if (Form.cbbGroupItems[i].GroupName == Mode.SelectValue1) {
        SelectGroup(Form, i);
        break;
      }
  } else if (Mode.SelectType == NetworkSelectType::ConnPc) {
    Form.cbbNetworkMode = TSettingNetworkMode::AComputer;
    Form.cbbConnToPc = Mode.SelectValue1;
    Form.edtConnToPcPort = Mode.SelectValue2;
    Form.btnDeleteConnToPcVisible = false;
    // The delete button belongs to a remembered entry, so the domain and the port must both match;
    // the same domain with another port leaves it hidden.
    for (const TNetworkPcConnInfo &item : Form.cbbConnToPcItems)
      if (item.Domain == Mode.SelectValue1 && item.Port == Mode.SelectValue2)
        Form.btnDeleteConnToPcVisible = true;
  } else {
    // Only the mode changes; the texts in the group and computer boxes stay for when the user
    // switches back.
    Form.cbbNetworkMode = TSettingNetworkMode::LocalNetwork;
  }
}

void NetworkConnChangeUtil::SelectGroup(TfrmSettingValues &Form, size_t Index) {
  // This also catches a combo box's -1 for no selection, which becomes the largest size_t value.
  if (Index >= Form.cbbGroupItems.size())
    return;
  Form.cbbGroup = Form.cbbGroupItems[Index].GroupName;
  Form.edtGroupPassword = Form.cbbGroupItems[Index].Password;
  Form.btnDeleteGroupVisible = true;
}

void NetworkConnChangeUtil::SelectConnToPc(TfrmSettingValues &Form, size_t Index) {
  if (Index >= Form.cbbConnToPcItems.size())
    return;
  Form.cbbConnToPc = Form.cbbConnToPcItems[Index].Domain;
  Form.edtConnToPcPort = Form.cbbConnToPcItems[Index].Port;
  Form.btnDeleteConnToPcVisible = true;
}

void NetworkConnChangeUtil::TypeGroup(TfrmSettingValues &Form, const std::string &Text) {
  Form.cbbGroup = Text;
  // The password belonged to the entry shown before, so it must not stay beside a newly typed
  // name.
  Form.edtGroupPassword.clear();
  Form.btnDeleteGroupVisible = false;
}

void NetworkConnChangeUtil::TypeConnToPc(TfrmSettingValues &Form, const std::string &Text) {
  Form.cbbConnToPc = Text;
  Form.edtConnToPcPort.clear();
  Form.btnDeleteConnToPcVisible = false;
}

void NetworkConnChangeUtil::DeleteGroup(TfrmSettingValues &Form, TSettingNetworkOps &Network) {
  // With remembered groups the network does the removal and the form is not touched here. With
  // none there is nothing to remove, so only the boxes are cleared.
  if (!Form.cbbGroupItems.empty())
    Network.RemoveGroup(Form.cbbGroup);
  else
    TypeGroup(Form, "");
}

void NetworkConnChangeUtil::DeleteConnToPc(TfrmSettingValues &Form, TSettingNetworkOps &Network) {
  if (!Form.cbbConnToPcItems.empty())
    Network.RemoveConnToPc(Form.cbbConnToPc, Form.edtConnToPcPort);
  else
    TypeConnToPc(Form, "");
}

// ---- the dialog -----------------------------------------------------------

TfrmSettingApi::TfrmSettingApi(TfrmSettingValues &Form, TSettingParts &Parts)
    : Form(Form), Parts(Parts) {
  // The load and cancel steps do not cover these three, so they are read here.
  // ShowHintCheckboxClick writes the first one, ApplyClick the other two.
  Form.ShowHintCheckbox = MyBackupSettingIni::ReadIsShowJobFinish();
  Form.CheckBoxEmail = MyBackupSettingIni::ReadIsSendEmail();
  Form.EditEmail = MyBackupSettingIni::ReadEmailAddress();
}

std::string TfrmSettingApi::getWriteErrorText(const std::string &FilePath) {
  return "The settings could not be written to \"" + FilePath +
         "\". They stay in effect until the program ends.";
}

void TfrmSettingApi::LoadIni() {
  TFormSettingLoadIni(Form, Parts.IniPath, Parts.Autostart).Update();
}

bool TfrmSettingApi::SaveIni() {
  TFormSettingSaveIni save(Form, Parts.IniPath);
  save.Update();
  if (!save.getIsSaved()) {
    // The live values are not rolled back; the warning tells the user that they last only until
    // the program ends.
    Parts.Shell.ShowWarnning(getWriteErrorText(Parts.IniPath));
    return false;
  }
  MyHideFile::Hide(Parts.IniPath);
  return true;
}

void TfrmSettingApi::SetFirstApplySettings() { TSetFirstApplyHandle(Form, Parts).Update(); }

void TfrmSettingApi::SetApplySettings() { TSetApplyHandle(Form, Parts).Update(); }

void TfrmSettingApi::SetCancelSettings() { TSetCancelHandle(Form, Parts).Update(); }

void TfrmSettingApi::ReloadIpList() { Form.cbbIPItems = Parts.Network.getIpList(); }

void TfrmSettingApi::ShowLanIpInUse(TfrmSettingValues &Form, const std::string &InUse) {
  // With no address in use there is nothing better to offer, so the list and the box stay as they
  // are.
  if (InUse.empty())
    return;
  std::vector<std::string> &listed = Form.cbbIPItems;
  if (std::find(listed.begin(), listed.end(), InUse) == listed.end())
    listed.insert(listed.begin(), InUse);
  // A chosen address that is not listed gives way to the one in use, in the box only. PcInfoHandle
  // takes that address as no choice made, so the stored choice survives an apply.
  if (std::find(listed.begin(), listed.end(), Form.cbbIP) == listed.end())
    Form.cbbIP = InUse;
}

void TfrmSettingApi::FormShow() {
  // Comes first because it may replace the folder list, and the space has to be measured for the
  // folders that will be shown.
  ResetShowState();
  Form.SharePathSpace = getSharePathSpace(Form.lvSharePath, Parts.FreeSpace);
}

void TfrmSettingApi::ResetShowState() {
  // A closed dialog keeps no edit of its own (Cancel put the live values
  // back, OK applied them): it opens on the live storage folders.
  if (!Form.IsShown) {
    TCloudPathSettingCancelHandle(Form, Parts.Storage).Update();
    ReloadIpList();
    ShowLanIpInUse(Form, Parts.Network.getLanIpInUse());
  }
  // Set only after the test above, which needs the old value. From now on, row changes from
  // outside refresh the window.
  Form.IsShown = true;
  Form.IsApplyEnabled = false;
  Form.lbReqCloudIDNumVisible = false;
}

std::map<std::string, std::string>
TfrmSettingApi::getSharePathSpace(const std::vector<std::string> &PathList,
                                  const TFreeSpace &FreeSpace) {
  std::map<std::string, std::string> space;
  for (const std::string &path : PathList) {
    // A negative size means unknown, also when there is no FreeSpace to ask; the folder then gets
    // an empty text. Zero bytes is a real answer and is shown as a size.
    const int64_t size = FreeSpace ? FreeSpace(path) : -1;
    space[path] = size < 0 ? std::string() : MySize::getFileSizeStr(size);
  }
  return space;
}

void TfrmSettingApi::ShowResetCloudID() {
  FormShow();
  FocusCloudID();
}

void TfrmSettingApi::FocusCloudID() {
  Form.ActivePage = TSettingPage::Security;
  Form.FocusControl = "edtCloudIDNum";
}

bool TfrmSettingApi::ApplyClick() {
  TCheckApplyClick check(Form);
  if (!check.get()) {
    // Nothing live has changed yet; the dialog is only pointed at the page and control that
    // failed.
    Parts.Shell.ShowWarnning(check.ShowErrorStr);
    Form.ActivePage = check.ErrorPage;
    Form.FocusControl = check.ErrorFocus;
    return false;
  }
  Form.IsApplyEnabled = false;
  // Applying comes before saving because it can correct the form, for instance when the autostart
  // change is refused, and the file should hold the outcome.
  SetApplySettings();
  // The result is not needed: SaveIni has already warned, and the values are in effect, so the
  // apply still counts as done.
  SaveIni();
  Form.lbReqCloudIDNumVisible = false;
  if (!MyBackupSettingIni::WriteSendEmail(Form.CheckBoxEmail, Form.EditEmail))
    Parts.Shell.ShowWarnning(getWriteErrorText(MyBackupSettingIni::getFilePath()));
  return true;
}

bool TfrmSettingApi::OkClick() {
  // Nothing is waiting to be applied, so the dialog closes without a check, a restart or a write.
  if (!Form.IsApplyEnabled) {
    Form.IsShown = false;
    return true;
  }
  // A failed check keeps IsShown set, so the dialog stays open with the user's edits.
  if (!ApplyClick())
    return false;
  Form.IsShown = false;
  return true;
}

void TfrmSettingApi::CancelClick() {
  Form.IsShown = false;
  // After an earlier Apply the live values are the applied ones, so this undoes only the edits
  // made since.
  SetCancelSettings();
}

void TfrmSettingApi::SetIsCloudID(bool IsCloudID) {
  Form.chkIsCloudID = IsCloudID;
  // The reminder that a number is required appears when the box is ticked and goes away with an
  // apply or the next opening.
  Form.lbReqCloudIDNumVisible = IsCloudID;
  SetChanged();
}

void TfrmSettingApi::ShowHintCheckboxClick(bool IsShow) {
  Form.ShowHintCheckbox = IsShow;
  // Written at once and not marked as a change, so this box does not wait for Apply and Cancel
  // does not take it back.
  if (!MyBackupSettingIni::WriteIsShowJobFinish(IsShow))
    Parts.Shell.ShowWarnning(getWriteErrorText(MyBackupSettingIni::getFilePath()));
}

bool TfrmSettingApi::AddSharePath(const std::string &Path) {
  if (!SharePathChangeUtil::AddPath(Form, Path)) {
    Parts.Shell.ShowWarnning(Path + SharePathChangeUtil::NotExistSuffix);
    return false;
  }
  SetChanged();
  return true;
}

void TfrmSettingApi::RemoveSharePaths(const std::vector<std::string> &PathList) {
  for (const std::string &path : PathList)
    SharePathChangeUtil::RemovePath(Form, path);
  // An empty selection changes nothing, so it must not mark the dialog as changed.
  if (!PathList.empty())
    SetChanged();
}

} // namespace vm
