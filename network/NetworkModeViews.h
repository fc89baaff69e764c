#pragma once
// The headless views of the network mode: the toolbar's network menu with
// its button caption, the network page of the settings dialog (mode, group
// and address combos, this computer's fields) and the main window's mode
// pane. Only the network mode's view changes edit them, on the UI thread;
// the widgets show them. Each view tells one listener after a change.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vm {

// ---- the network menu -------------------------------------------------------

enum class TNetworkMenuKind { Fixed, Separator, Group, ConnToPc };

struct TNetworkMenuEntry {
  static constexpr int SelectedImage = 3;
  static constexpr int NoImage = -1;
  // The widget's name for the fixed entries, empty for the others.
  std::string Name;
  std::string Caption;
  TNetworkMenuKind Kind = TNetworkMenuKind::Fixed;
  int ImageIndex = NoImage;
  bool IsDefault = false;
  bool getIsSeparator() const { return Caption == "-"; }
};

class TNetworkMenuView {
public:
  static constexpr const char *SeparatorCaption = "-";
  static constexpr const char *ButtonPrefix = "Network Mode: ";

  // The fixed entries of the main window: "Local Network", three separators
  // and the sign-up, join and connect entries.
  TNetworkMenuView();

  const std::vector<TNetworkMenuEntry> &getEntries() const { return Entries; }
  const std::string &getButtonCaption() const { return ButtonCaption; }

  // Position of the n-th separator (0 first), -1 when there are fewer.
  int SeparatorIndex(int N) const;
  // The first entry of a section (0 before the first separator, 1 between
  // the first and the second, ...) with that caption, -1 when none.
  int FindInSection(int Section, const std::string &Caption) const;

  // An entry inserted before the given position (clamped to the ends).
  void Insert(int Index, TNetworkMenuEntry Entry);
  void Remove(int Index);
  TNetworkMenuEntry &Entry(int Index) { return Entries.at(static_cast<size_t>(Index)); }
  void SetButtonCaption(std::string Value);
  // Tells the listener after every edit.
  void Changed();

  std::function<void()> OnChanged;

private:
  std::vector<TNetworkMenuEntry> Entries;
  std::string ButtonCaption;
};

// ---- the settings combos ------------------------------------------------------

// What a group item of the settings combo keeps: the group's password as
// typed, for the dialog's password field.
struct TCbbGroupItemData {
  std::string GroupName;
  std::string Password;
};

// What an address item keeps: the domain or address and the port.
struct TCbbConnToPcItemData {
  std::string Ip;
  std::string Port;
};

// A combo whose items own their object; the object goes with its item.
template <class TData> class TComboView {
public:
  struct TItem {
    std::string Caption;
    std::unique_ptr<TData> Data;
  };

  int Count() const { return static_cast<int>(Items.size()); }
  const TItem &Item(int Index) const { return Items.at(static_cast<size_t>(Index)); }
  TData *Data(int Index) { return Items.at(static_cast<size_t>(Index)).Data.get(); }
  int getItemIndex() const { return ItemIndex; }
  void SetItemIndex(int Value) { ItemIndex = (Value >= 0 && Value < Count()) ? Value : -1; }
  // The first item the test holds for, -1 when none.
  int Find(const std::function<bool(const TItem &)> &Test) const {
    for (int i = 0; i < Count(); ++i)
      if (Test(Items[static_cast<size_t>(i)]))
        return i;
    return -1;
  }
  void Add(std::string Caption, std::unique_ptr<TData> Data) {
    Items.push_back({std::move(Caption), std::move(Data)});
  }
  // Removes the item and its object; the selection is then none.
  void Delete(int Index) {
    Items.erase(Items.begin() + Index);
    ItemIndex = -1;
  }

private:
  std::vector<TItem> Items;
  int ItemIndex = -1;
};

// The network page of the settings dialog and the main window's mode pane.
struct TNetworkSettingsView {
  static constexpr int LocalModeIndex = 0;
  static constexpr int GroupModeIndex = 1;
  static constexpr int ConnPcModeIndex = 2;

  // cbbNetworkMode
  int NetworkModeIndex = LocalModeIndex;
  TComboView<TCbbGroupItemData> CbbGroup;
  TComboView<TCbbConnToPcItemData> CbbConnToPc;
  // This computer: edtPcID, edtPcName, cbbIP, edtPort, edtInternetIp,
  // edtInternetPort.
  std::string PcID, PcName;
  std::vector<std::string> IpList;
  int IpIndex = -1;
  std::string LanPort, InternetIp, InternetPort;
  // sbNetworkMode
  std::string ModePaneCaption = "Local Network";
  int ModePaneImage = 1;

  // The selected LAN address, empty when none.
  std::string getSelectedIp() const;
  // Selects the first address equal to the text; no change when none is.
  void SelectIp(const std::string &Ip);
  void Changed() {
    if (OnChanged)
      OnChanged();
  }
  std::function<void()> OnChanged;
};

// What the settings dialog does after its combos change, and where its
// address list comes from.
class TNetworkSettingsPage {
public:
  virtual ~TNetworkSettingsPage() = default;
  // Fill the group's password field from the selected group item.
  virtual void ResetGroupShow() = 0;
  // Fill the address and port fields from the selected address item.
  virtual void ResetConnToPcShow() = 0;
  // Show the page of the selected mode.
  virtual void ReseConntPage() = 0;
  // This computer's LAN addresses as they are now.
  virtual std::vector<std::string> ReloadIpList() = 0;
};

// The dialogs that hear a group's or the security ID's errors.
class TNetworkErrorDialogs {
public:
  virtual ~TNetworkErrorDialogs() = default;
  virtual void ShowResetPassword(const std::string &AccountName) = 0;
  virtual void ShowGroupNotExist(const std::string &AccountName, const std::string &Password) = 0;
  virtual void ShowResetCloudID() = 0;
};

} // namespace vm
