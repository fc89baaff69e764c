/*
 * Copies the network view's state into the settings record and then has the window redraw from it.
 * The view's change calls first run Copy, which rebuilds the group and computer lists and takes
 * over changed fields, then pick the selected entry by index, and end in Shown. The mode change
 * and the address reload skip Copy and write just their own part of the record.
 */
#include "app/FrmSettingNetworkPage.h"

namespace vm {

TFrmSettingNetworkPage::TFrmSettingNetworkPage(const TNetworkSettingsView &View,
                                               TfrmSettingValues &Values,
                                               TSettingNetworkOps &Network,
                                               std::function<void()> Show)
    : View(View), Values(Values), Network(Network), Show(std::move(Show)) {}

TFrmSettingNetworkPage::TMyPcFields
TFrmSettingNetworkPage::ReadMyPc(const TNetworkSettingsView &View) {
  // The order must follow the members of TMyPcFields, as this is positional initialisation and
  // nearly all of them are strings.
  return {View.PcID,       View.PcName,       View.getSelectedIp(), View.LanPort,
          View.InternetIp, View.InternetPort, View.IpList};
}

void TFrmSettingNetworkPage::CopyView() {
  Copy();
  Shown();
}

void TFrmSettingNetworkPage::Copy() {
  // The lists are rebuilt in the view's order, one entry per item, so an index in the view is also
  // valid in the record.
  Values.cbbGroupItems.clear();
  for (int i = 0; i < View.CbbGroup.Count(); ++i) {
    const auto &item = View.CbbGroup.Item(i);
    Values.cbbGroupItems.push_back({item.Caption, item.Data ? item.Data->Password : ""});
  }
  Values.cbbConnToPcItems.clear();
  for (int i = 0; i < View.CbbConnToPc.Count(); ++i) {
    const auto &item = View.CbbConnToPc.Item(i);
    // An item without data gives its caption as the address and an empty port.
    Values.cbbConnToPcItems.push_back(
        {item.Data ? item.Data->Ip : item.Caption, item.Data ? item.Data->Port : ""});
  }

  const TMyPcFields now = ReadMyPc(View);
  // Compares with the last copied value, not with the record. If 9000 was copied and the user
  // typed 9100, a view still at 9000 leaves 9100 alone; a view that moves to 9200 overwrites it.
  auto copy = [](const std::string &Now, const std::string &Before, std::string &Field) {
    if (Now != Before)
      Field = Now;
  };
  copy(now.PcID, Copied.PcID, Values.edtPcID);
  copy(now.PcName, Copied.PcName, Values.edtPcName);
  copy(now.LanIp, Copied.LanIp, Values.cbbIP);
  copy(now.LanPort, Copied.LanPort, Values.edtPort);
  copy(now.InternetIp, Copied.InternetIp, Values.edtInternetIp);
  copy(now.InternetPort, Copied.InternetPort, Values.edtInternetPort);
  if (now.IpList != Copied.IpList)
    Values.cbbIPItems = now.IpList;
  // Must follow the comparisons above, which need the previous values.
  Copied = now;
  TfrmSettingApi::ShowLanIpInUse(Values, Network.getLanIpInUse());
}

void TFrmSettingNetworkPage::ResetGroupShow() {
  Copy();
  const int index = View.CbbGroup.getItemIndex();
  // A negative index means nothing is selected in the view; the record's selection is then not
  // touched.
  if (index >= 0)
    NetworkConnChangeUtil::SelectGroup(Values, static_cast<size_t>(index));
  Shown();
}

void TFrmSettingNetworkPage::ResetConnToPcShow() {
  Copy();
  const int index = View.CbbConnToPc.getItemIndex();
  if (index >= 0)
    NetworkConnChangeUtil::SelectConnToPc(Values, static_cast<size_t>(index));
  Shown();
}

void TFrmSettingNetworkPage::ReseConntPage() {
  switch (View.NetworkModeIndex) {
  case TNetworkSettingsView::GroupModeIndex:
    Values.cbbNetworkMode = TSettingNetworkMode::AGroup;
    break;
  case TNetworkSettingsView::ConnPcModeIndex:
    Values.cbbNetworkMode = TSettingNetworkMode::AComputer;
    break;
  default:
    Values.cbbNetworkMode = TSettingNetworkMode::LocalNetwork;
    break;
  }
  Shown();
}

std::vector<std::string> TFrmSettingNetworkPage::ReloadIpList() {
  // Copied.IpList stays as it was, so a later Copy replaces this list only when the view's own
  // list has changed.
  Values.cbbIPItems = Network.getIpList();
  return Values.cbbIPItems;
}

void TFrmSettingNetworkPage::Shown() {
  if (Show)
    Show();
}

} // namespace vm
