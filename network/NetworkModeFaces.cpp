/*
 * Carries named changes into the network menu, the settings view and the error dialogs. Post has
 * MakeFace look the name up in a table, check the number of values and build a change object,
 * which Run takes over; what cannot be built goes to Others. The menu and combo changes first find
 * their entry, then edit it and call Changed(). Changes meet only in the views they share, so
 * order counts: selecting a group in the combo works only after the change that added it.
 * NetworkMenuClick runs the other way, from a click to NetworkModeApi.
 */
#include "network/NetworkModeFaces.h"

#include "network/MyNetworkConnInfo.h"
#include "network/MyPcInfoApi.h"
#include "network/NetworkModeApi.h"

#include <algorithm>
#include <map>

namespace vm {

// ---- the network menu's groups ------------------------------------------------

bool TPmGroupWriteFace::FindGroupItem() {
  // Groups live between the first and second separators. Inserting at the second separator pushes
  // it down, so a new group lands last in its section: in the initial menu that separator is at 2,
  // the first group takes 2 and the next one 3.
  GroupIndex = PmNetwork.FindInSection(1, GroupName);
  InseartIndex = PmNetwork.SeparatorIndex(1);
  return GroupIndex >= 0;
}

void TPmGroupAddFace::Update() {
  // A group already in the menu is left as it is, so posting the same add twice gives one entry.
  // The find has to run first because it also sets InseartIndex.
  if (FindGroupItem() || InseartIndex < 0)
    return;
  PmNetwork.Insert(InseartIndex, {"", GroupName, TNetworkMenuKind::Group});
  PmNetwork.Changed();
}

void TPmGroupRemoveFace::Update() {
  if (!FindGroupItem())
    return;
  // GroupIndex holds only until the menu is edited, which is why it is looked up in the same
  // Update that uses it.
  PmNetwork.Remove(GroupIndex);
  PmNetwork.Changed();
}

// ---- the network menu's addresses ---------------------------------------------

bool TPmPcConnWriteFace::FindConnPcItem() {
  // Addresses sit between the second and third separators and are matched by the whole
  // "domain:port" caption, so one domain with two ports makes two entries.
  ConnPcIndex = PmNetwork.FindInSection(2, ShowConnPcStr);
  InseartIndex = PmNetwork.SeparatorIndex(2);
  return ConnPcIndex >= 0;
}

void TPmPcConnAddFace::Update() {
  if (FindConnPcItem() || InseartIndex < 0)
    return;
  // The new entry starts with NoImage; the mark comes only when TPmNetworkModeSelectFace runs over
  // the menu.
  PmNetwork.Insert(InseartIndex, {"", ShowConnPcStr, TNetworkMenuKind::ConnToPc});
  PmNetwork.Changed();
}

void TPmPcConnRemoveFace::Update() {
  if (!FindConnPcItem())
    return;
  PmNetwork.Remove(ConnPcIndex);
  PmNetwork.Changed();
}

// ---- the settings dialog's group combo ------------------------------------------

bool TCbbGroupWriteFace::FindGroupItem() {
  GroupIndex = CbbGroup().Find([this](const auto &Item) { return Item.Caption == GroupName; });
  // Points into the object the combo item owns, so it is valid only while that item exists.
  ItemData = GroupIndex >= 0 ? CbbGroup().Data(GroupIndex) : nullptr;
  return GroupIndex >= 0;
}

void TCbbGroupAddFace::Update() {
  if (!FindGroupItem()) {
    auto data = std::make_unique<TCbbGroupItemData>();
    data->GroupName = GroupName;
    // The raw pointer is taken before the move empties data. It stays good afterwards because the
    // object itself does not move, even when the item list grows.
    ItemData = data.get();
    CbbGroup().Add(GroupName, std::move(data));
  }
  // Runs for found and new items alike, so adding a known group replaces its password instead of
  // making a second item.
  ItemData->Password = Password;
  Settings.Changed();
}

void TCbbGroupSetPasswordFace::Update() {
  if (!FindGroupItem())
    return;
  ItemData->Password = Password;
  Settings.Changed();
}

void TCbbGroupSelectFace::Update() {
  if (!FindGroupItem())
    return;
  // The selection must be set before ResetGroupShow, which fills the password field from the
  // selected item.
  CbbGroup().SetItemIndex(GroupIndex);
  Settings.Changed();
  Page.ResetGroupShow();
}

void TCbbGroupRemoveFace::Update() {
  if (!FindGroupItem())
    return;
  // Frees the object ItemData points to and clears the selection, so from here on only GroupIndex
  // may be used.
  CbbGroup().Delete(GroupIndex);
  if (CbbGroup().Count() > 0) {
    // Selects the item that moved into the gap, or the new last one. Deleting index 2 of three
    // leaves two, and min(2, 1) selects 1; deleting index 0 selects 0 again.
    CbbGroup().SetItemIndex(std::min(GroupIndex, CbbGroup().Count() - 1));
    Settings.Changed();
    Page.ResetGroupShow();
    return;
  }
  Settings.Changed();
}

// ---- the settings dialog's address combo ----------------------------------------

bool TCbbConnToPcWriteFace::FindConnToPcItem() {
  // Compares the stored address and port, not the caption, since the caption holds the address
  // alone and can be the same for two ports. Each item must therefore have a data object.
  ConnToPcIndex = CbbConnToPc().Find(
      [this](const auto &Item) { return Item.Data->Ip == Ip && Item.Data->Port == Port; });
  ItemData = ConnToPcIndex >= 0 ? CbbConnToPc().Data(ConnToPcIndex) : nullptr;
  return ConnToPcIndex >= 0;
}

void TCbbConnToPcAddFace::Update() {
  if (FindConnToPcItem())
    return;
  CbbConnToPc().Add(Ip, std::make_unique<TCbbConnToPcItemData>(TCbbConnToPcItemData{Ip, Port}));
  Settings.Changed();
}

void TCbbConnToPcSelectFace::Update() {
  if (!FindConnToPcItem())
    return;
  CbbConnToPc().SetItemIndex(ConnToPcIndex);
  Settings.Changed();
  Page.ResetConnToPcShow();
}

void TCbbConnToPcRemoveFace::Update() {
  if (!FindConnToPcItem())
    return;
  CbbConnToPc().Delete(ConnToPcIndex);
  // Delete has reset the selection to none, so a neighbour is chosen again: removing index 1 of
  // two gives min(1, 0), which is 0. An emptied combo stays without a selection.
  if (CbbConnToPc().Count() > 0)
    CbbConnToPc().SetItemIndex(std::min(ConnToPcIndex, CbbConnToPc().Count() - 1));
  Settings.Changed();
}

// ---- the selected mode -------------------------------------------------------------

void TPmNetworkModeSelectFace::Update() {
  // Must be built just as TPmPcConnWriteFace builds ShowConnPcStr, or no address entry would
  // match: "host" and "7000" give "host:7000".
  const std::string connPcCaption = SelectValue1 + ":" + SelectValue2;
  int section = 0;
  const int count = static_cast<int>(PmNetwork.getEntries().size());
  for (int i = 0; i < count; ++i) {
    TNetworkMenuEntry &entry = PmNetwork.Entry(i);
    if (entry.getIsSeparator()) {
      // Counts the separators passed so far, which is the section number. The third one ends the
      // loop, so the sign-up, join and connect entries below it keep their image.
      if (++section >= 3)
        break;
      continue;
    }
    bool isSelected = false;
    if (section == 0)
      isSelected = SelectType == NetworkSelectType::Local;
    else if (section == 1)
      isSelected = SelectType == NetworkSelectType::Group && entry.Caption == SelectValue1;
    else
      isSelected = SelectType == NetworkSelectType::ConnPc && entry.Caption == connPcCaption;
    // Written for selected and unselected entries alike, so the mark of the former mode goes in
    // the same pass that sets the new one.
    entry.ImageIndex = isSelected ? TNetworkMenuEntry::SelectedImage : TNetworkMenuEntry::NoImage;
    entry.IsDefault = false;
  }

  // Stays empty for an unknown type; the button then keeps its caption, although the marks above
  // have been cleared.
  std::string shown;
  if (SelectType == NetworkSelectType::Local)
    shown = "Local Network";
  else if (SelectType == NetworkSelectType::Group)
    shown = "Group ( " + SelectValue1 + " )";
  else if (SelectType == NetworkSelectType::ConnPc)
    shown = "Computer ( " + SelectValue1 + " )";
  if (!shown.empty())
    PmNetwork.SetButtonCaption(TNetworkMenuView::ButtonPrefix + shown);
  PmNetwork.Changed();
}

void TCbbNetworkModeSelectFace::Update() {
  if (SelectType == NetworkSelectType::Local) {
    CbbNetwork.NetworkModeIndex = TNetworkSettingsView::LocalModeIndex;
    CbbNetwork.ModePaneCaption = "Local Network";
    CbbNetwork.ModePaneImage = LocalImage;
    CbbNetwork.Changed();
  } else if (SelectType == NetworkSelectType::Group) {
    CbbNetwork.NetworkModeIndex = TNetworkSettingsView::GroupModeIndex;
    // Runs the select at once, inside this Update, rather than through Run. If the group is found,
    // the listener is called here, before the pane's caption is set, and again below. If it is
    // not, the combo keeps its selection and the pane still changes.
    TCbbGroupSelectFace(CbbNetwork, Page, SelectValue1).Update();
    CbbNetwork.ModePaneCaption = "Group: " + SelectValue1;
    CbbNetwork.ModePaneImage = OnlineImage;
    CbbNetwork.Changed();
  } else if (SelectType == NetworkSelectType::ConnPc) {
    CbbNetwork.NetworkModeIndex = TNetworkSettingsView::ConnPcModeIndex;
    // Needs both address and port to find the item, while the pane's caption shows only the
    // address.
    TCbbConnToPcSelectFace(CbbNetwork, Page, SelectValue1, SelectValue2).Update();
    CbbNetwork.ModePaneCaption = "Connect: " + SelectValue1;
    CbbNetwork.ModePaneImage = OnlineImage;
    CbbNetwork.Changed();
  }
  // Comes last because the page shown depends on NetworkModeIndex, set above.
  Page.ReseConntPage();
}

// ---- this computer's fields ----------------------------------------------------------

void TMyPcInfoRaadFace::Update() {
  Settings.PcID = PcID;
  Settings.PcName = PcName;
  Settings.LanPort = LanPort;
  Settings.InternetPort = InternetPort;
  // Searches the list as it stands, without reloading it; an address not in the list leaves the
  // former selection.
  Settings.SelectIp(LanIp);
  Settings.Changed();
}

void TMyPcInfoSetLanIpFace::Update() {
  Settings.IpList = Page.ReloadIpList();
  // The old index belongs to the old list. SelectIp changes nothing when the address is missing,
  // so without this reset the index could point at an unrelated address in the new list.
  Settings.IpIndex = -1;
  Settings.SelectIp(LanIp);
  Settings.Changed();
}

void TMyPcInfoSetLanPortFace::Update() {
  Settings.LanPort = LanPort;
  Settings.Changed();
}

void TMyPcInfoSetInternetPortFace::Update() {
  Settings.InternetPort = InternetPort;
  Settings.Changed();
}

void TInternetSocketChangeInfo::Update() {
  Settings.InternetIp = InternetIp;
  Settings.Changed();
}

// ---- errors for the dialogs ----------------------------------------------------------

void TStandardPasswordError::Update() { Dialogs.ShowResetPassword(AccountName); }

void TStandardAccountError::Update() { Dialogs.ShowGroupNotExist(AccountName, Password); }

void TAdvanceSecurityIDError::Update() { Dialogs.ShowResetCloudID(); }

// ---- from the posted names to the changes --------------------------------------------

std::unique_ptr<TFaceChangeInfo> TNetworkModeFaces::MakeFace(const TNetworkFace &Face) const {
  using TMake = std::unique_ptr<TFaceChangeInfo> (*)(const TNetworkModeViews &,
                                                     const std::vector<std::string> &);
  struct TMaker {
    // The least number of values Make needs. The makers index the values unchecked, so this must
    // be the highest index used plus one: reading v[4] needs 5. Extra values are ignored.
    size_t ValueCount;
    TMake Make;
  };
  using V = std::vector<std::string>;
  using W = TNetworkModeViews;
  // Built once, on the first call, and shared by every TNetworkModeFaces. That works because the
  // lambdas capture nothing and receive the views on each call.
  static const std::map<std::string, TMaker> makers = {
      {NetworkModeFace::PmGroupAdd,
       {1,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TPmGroupAddFace>(w.PmNetwork, v[0]);
        }}},
      {NetworkModeFace::PmGroupRemove,
       {1,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TPmGroupRemoveFace>(w.PmNetwork, v[0]);
        }}},
      {NetworkModeFace::PmPcConnAdd,
       {2,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TPmPcConnAddFace>(w.PmNetwork, v[0], v[1]);
        }}},
      {NetworkModeFace::PmPcConnRemove,
       {2,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TPmPcConnRemoveFace>(w.PmNetwork, v[0], v[1]);
        }}},
      {NetworkModeFace::PmNetworkModeSelect,
       {3,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          // All three values are required even for the local mode, which reads only the first.
          return std::make_unique<TPmNetworkModeSelectFace>(w.PmNetwork, v[0], v[1], v[2]);
        }}},
      {NetworkModeFace::CbbGroupAdd,
       {2,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TCbbGroupAddFace>(w.Settings, w.Page, v[0], v[1]);
        }}},
      {NetworkModeFace::CbbGroupSetPassword,
       {2,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TCbbGroupSetPasswordFace>(w.Settings, w.Page, v[0], v[1]);
        }}},
      {NetworkModeFace::CbbGroupRemove,
       {1,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TCbbGroupRemoveFace>(w.Settings, w.Page, v[0]);
        }}},
      {NetworkModeFace::CbbConnToPcAdd,
       {2,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TCbbConnToPcAddFace>(w.Settings, w.Page, v[0], v[1]);
        }}},
      {NetworkModeFace::CbbConnToPcRemove,
       {2,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TCbbConnToPcRemoveFace>(w.Settings, w.Page, v[0], v[1]);
        }}},
      {NetworkModeFace::CbbNetworkModeSelect,
       {3,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TCbbNetworkModeSelectFace>(w.Settings, w.Page, v[0], v[1], v[2]);
        }}},
      {NetworkModeFace::StandardAccountError,
       {2,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TStandardAccountError>(w.Dialogs, v[0], v[1]);
        }}},
      {NetworkModeFace::StandardPasswordError,
       {1,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TStandardPasswordError>(w.Dialogs, v[0]);
        }}},
      {NetworkModeFace::AdvanceSecurityIDError,
       {0,
        [](const W &w, const V &) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TAdvanceSecurityIDError>(w.Dialogs);
        }}},
      {MyPcInfoFace::Read,
       {5,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          // The order is ID, name, LAN address, LAN port, internet port. All are strings, so the
          // compiler would not notice a swap.
          return std::make_unique<TMyPcInfoRaadFace>(w.Settings, v[0], v[1], v[2], v[3], v[4]);
        }}},
      {MyPcInfoFace::SetLanIp,
       {1,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TMyPcInfoSetLanIpFace>(w.Settings, w.Page, v[0]);
        }}},
      {MyPcInfoFace::SetLanPort,
       {1,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TMyPcInfoSetLanPortFace>(w.Settings, v[0]);
        }}},
      {MyPcInfoFace::SetInternetPort,
       {1,
        [](const W &w, const V &v) -> std::unique_ptr<TFaceChangeInfo> {
          return std::make_unique<TMyPcInfoSetInternetPortFace>(w.Settings, v[0]);
        }}},
      {MyPcInfoFace::InternetSocketChange,
       {1,
        [](const W &w, const V &v) -> std::
                                       unique_ptr<TFaceChangeInfo> {
                                         return std::make_unique<TInternetSocketChangeInfo>(
                                             w.Settings, v[0]);
                                       }}},
  };
  auto found = makers.find(Face.Name);
  // The end test must come first, as found may be dereferenced only after it.
  if (found == makers.end() || Face.Values.size() < found->second.ValueCount)
    return nullptr;
  return found->second.Make(Views, Face.Values);
}

void TNetworkModeFaces::Post(TNetworkFace Face) {
  // MakeFace only reads Face and the change gets copies of its values, so Face is still whole when
  // it is moved on to Others. The change refers to the views directly, so they must outlive any
  // change still waiting to run.
  if (auto change = MakeFace(Face))
    Run(std::move(change));
  else
    Others.Post(std::move(Face));
}

// ---- the menu's clicks ---------------------------------------------------------------

void NetworkMenuClick(TNetworkOps &Ops, const TNetworkMenuEntry &Entry) {
  // A copy of caption and image is passed on, so the operation does not depend on the menu entry
  // staying in place.
  const TNetworkMenuItem sender{Entry.Caption, Entry.ImageIndex};
  if (Entry.Kind == TNetworkMenuKind::Group)
    NetworkModeApi::PmSelectGroupFace(Ops, sender);
  else if (Entry.Kind == TNetworkMenuKind::ConnToPc)
    NetworkModeApi::PmSelectConnToPcFace(Ops, sender);
}

} // namespace vm
