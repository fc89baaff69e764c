#include "app/ProgramSettings.h"

#include "foundation/DayLog.h"

namespace vm {

// ---- the shell ----------------------------------------------------------------

void TSettingShell::ShowWarnning(const std::string &ShowStr) {
  TXmlStoreWarner *warner = nullptr;
  {
    std::lock_guard guard(Lock);
    if (!Warner) {
      Waiting.push_back(ShowStr);
      return;
    }
    warner = Warner;
  }
  warner->ShowWarnning(ShowStr);
}

void TSettingShell::SetShowHintTime(int Seconds) {
  MyDayLog::WriteDayLog("hints show for " + std::to_string(Seconds) + " s");
}

void TSettingShell::SetWarner(TXmlStoreWarner *NewWarner) {
  std::vector<std::string> waiting;
  {
    std::lock_guard guard(Lock);
    Warner = NewWarner;
    if (Warner)
      waiting.swap(Waiting);
  }
  for (const std::string &text : waiting)
    NewWarner->ShowWarnning(text);
}

// ---- the settings -------------------------------------------------------------------

TProgramSettings::TProgramSettings(TProgramSettingParts P)
    : NetworkView(P.NetworkViews.Settings), NetworkLink(P.Network, P.Environment),
      StorageLink(P.Cloud), AutostartLink(P.ProgramPath),
      Parts{P.ApplicationSetting,
            P.CloudSafeSetting,
            P.HintSetting,
            NetworkLink,
            StorageLink,
            AutostartLink,
            Shell,
            P.IniPath},
      Api(Form, Parts) {
  P.NetworkViews.Page.Attach(this);
  P.NetworkViews.AddSettingsListener([this] { NetworkViewChanged(); });
  // The address list as it is when the program starts; the network's
  // changes of the LAN address load it again.
  NetworkView.IpList = NetworkLink.getIpList();
  CopyNetworkView(NetworkView, Form);
}

void TProgramSettings::LoadAtStart() {
  Api.LoadIni();
  Api.SetFirstApplySettings();
}

void TProgramSettings::CopyNetworkView(const TNetworkSettingsView &View, TfrmSettingValues &Form) {
  switch (View.NetworkModeIndex) {
  case TNetworkSettingsView::GroupModeIndex:
    Form.cbbNetworkMode = TSettingNetworkMode::AGroup;
    break;
  case TNetworkSettingsView::ConnPcModeIndex:
    Form.cbbNetworkMode = TSettingNetworkMode::AComputer;
    break;
  default:
    Form.cbbNetworkMode = TSettingNetworkMode::LocalNetwork;
    break;
  }
  Form.cbbGroupItems.clear();
  for (int i = 0; i < View.CbbGroup.Count(); ++i) {
    const auto &item = View.CbbGroup.Item(i);
    Form.cbbGroupItems.push_back({item.Caption, item.Data ? item.Data->Password : ""});
  }
  Form.cbbConnToPcItems.clear();
  for (int i = 0; i < View.CbbConnToPc.Count(); ++i) {
    const auto &item = View.CbbConnToPc.Item(i);
    if (item.Data)
      Form.cbbConnToPcItems.push_back({item.Data->Ip, item.Data->Port});
  }
  Form.edtPcID = View.PcID;
  Form.edtPcName = View.PcName;
  Form.cbbIPItems = View.IpList;
  Form.cbbIP = View.getSelectedIp();
  Form.edtPort = View.LanPort;
  Form.edtInternetPort = View.InternetPort;
  Form.edtInternetIp = View.InternetIp;
}

void TProgramSettings::NetworkViewChanged() {
  CopyNetworkView(NetworkView, Form);
  if (OnFormChanged)
    OnFormChanged();
}

void TProgramSettings::ResetGroupShow() {
  CopyNetworkView(NetworkView, Form);
  const int index = NetworkView.CbbGroup.getItemIndex();
  if (index >= 0)
    NetworkConnChangeUtil::SelectGroup(Form, static_cast<size_t>(index));
  if (OnFormChanged)
    OnFormChanged();
}

void TProgramSettings::ResetConnToPcShow() {
  CopyNetworkView(NetworkView, Form);
  const int index = NetworkView.CbbConnToPc.getItemIndex();
  if (index >= 0)
    NetworkConnChangeUtil::SelectConnToPc(Form, static_cast<size_t>(index));
  if (OnFormChanged)
    OnFormChanged();
}

void TProgramSettings::ReseConntPage() { NetworkViewChanged(); }

std::vector<std::string> TProgramSettings::ReloadIpList() {
  Api.ReloadIpList();
  return Form.cbbIPItems;
}

} // namespace vm
