#pragma once
// The Owner Filter of the restorable-copies tree without its widgets: the
// filter the main window's menu chose, the owner list of the "Select
// computers you want to show" dialog and the computers chosen there. One
// TRestorePcFilterInfo belongs to one computer's Restore page; only UI
// changes and the main window edit it, on the UI thread.
//
// The owner list grows as other computers announce copies and is not
// stored; the chosen IDs are kept by the dialog (also for computers not
// announced yet), so an owner chosen earlier starts ticked.

#include "foundation/ChangeInfo.h"
#include "foundation/MyIniFile.h"
#include "foundation/PcFilterChecks.h"
#include "foundation/ViewModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vm {

// The filter texts of the Owner Filter menu.
namespace RestorePcFilter {
// Only this computer's own copies.
inline constexpr const char *MyPc = "MyPc";
// The copies of the owners chosen in the dialog.
inline constexpr const char *GroupPc = "GroupPc";
inline constexpr const char *AllPc = "AllPc";
} // namespace RestorePcFilter

// One owner of the dialog's list.
struct TRestorePcFilterData {
  std::string PcID;
  std::string PcName;
  int32_t MainIcon = 1;
  // The row's tick, as the user leaves it until OK or Cancel.
  bool IsChecked = false;
};

class TRestorePcFilterInfo final : public TPcFilterChecks {
public:
  // Answers this computer's ID, whose copies "MyPc" shows; asked at each
  // verdict, as the start-up read may give the computer its stored ID.
  using TReadMyPcID = std::function<std::string()>;
  explicit TRestorePcFilterInfo(TReadMyPcID ReadMyPcID);
  explicit TRestorePcFilterInfo(std::string MyPcID)
      : TRestorePcFilterInfo([MyPcID] { return MyPcID; }) {}

  const TReadMyPcID ReadMyPcID;

  // The dialog's owner list ("Computer Name"), one row per owner keyed by
  // its ID.
  TViewTree<TRestorePcFilterData> VstGroupPc;

  // The menu's choice, one of RestorePcFilter; "MyPc" until the main window
  // sets another.
  const std::string &getRestorePcFilter() const { return Filter; }
  void SetRestorePcFilter(std::string Value) { Filter = std::move(Value); }

  // The IDs of the chosen owners (loaded from the settings when the dialog
  // is made; OK replaces them with the ticked rows).
  const std::vector<std::string> &getSelectItemList() const { return SelectItemList; }
  void SetSelectItemList(std::vector<std::string> Value) { SelectItemList = std::move(Value); }
  // The owner is chosen.
  bool getIsChecked(const std::string &PcID) const;

  // What the dialog does with the ticks. SetChecked is false (nothing
  // done) for a node that is not a row of the list.
  bool SetChecked(const TViewNode *Node, bool IsChecked) override;
  TViewTreeBase &getRows() override { return VstGroupPc; }
  bool getIsTicked(const TViewNode *Node) const override {
    const TRestorePcFilterData *row = VstGroupPc.Data(Node);
    return row && row->IsChecked;
  }
  // "Select All" / "Unselect All".
  void SelectAll() override { SetAllChecked(true); }
  void UnselectAll() override { SetAllChecked(false); }
  // OK: the chosen owners become the ticked rows, in row order.
  void ConfirmChecks() override;
  // Cancel: every row's tick goes back to whether its owner is chosen.
  void ResetChecks() override;

  // The chosen owners in the settings: section "frmRestorePcFilter", keys
  // "vstGroupPc.Count" and "vstGroupPc.0", "vstGroupPc.1", ... Loading
  // skips empty IDs and ticks the rows after them; saving replaces the
  // section.
  static constexpr const char *IniSection = "frmRestorePcFilter";
  static constexpr const char *IniListName = "vstGroupPc";
  void LoadSelectItemList(const TMyIniFile &Ini) override;
  void SaveSelectItemList(TMyIniFile &Ini) const override;

  // The filter's verdict on a copy row (its node type and owner): a copy in
  // a local destination always shows; another under "MyPc" when this
  // computer owns it, under "AllPc" always, under "GroupPc" when its owner
  // is chosen.
  bool getRestorePcIsShow(const std::string &NodeType, const std::string &OwnerID) const;

private:
  void SetAllChecked(bool IsChecked);

  std::string Filter = RestorePcFilter::MyPc;
  std::vector<std::string> SelectItemList;
};

// Adds an owner to the list, ticked when it is chosen, or renames it.
class TFrmRestorePcFilterAdd final : public TFaceChangeInfo {
public:
  TFrmRestorePcFilterAdd(TRestorePcFilterInfo &PcFilter, std::string PcID)
      : PcFilter(PcFilter), PcID(std::move(PcID)) {}
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  void Update() override;

private:
  TRestorePcFilterInfo &PcFilter;
  std::string PcID, PcName;
};

} // namespace vm
