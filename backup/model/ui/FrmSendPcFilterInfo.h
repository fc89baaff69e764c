#pragma once
// The computer filter of the Backup page without its widgets: the rows of
// the "Select directories you want to show" dialog (the network backup
// destinations, as the backup views list them) and the destinations chosen
// there. Only UI changes and the dialog edit it, on the UI thread.
//
// While a filter lives it tells the backup views which destinations are
// chosen, so a destination listed later starts ticked exactly when it was
// chosen before. The filter goes before the views it was made for.

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/MyIniFile.h"
#include "foundation/PcFilterChecks.h"
#include "foundation/ViewModel.h"

#include <string>
#include <vector>

namespace vm {

class TSendPcFilterInfo final : public TPcFilterChecks {
public:
  explicit TSendPcFilterInfo(TMyBackupFaceInfo &Views);
  ~TSendPcFilterInfo() override;
  TSendPcFilterInfo(const TSendPcFilterInfo &) = delete;
  TSendPcFilterInfo &operator=(const TSendPcFilterInfo &) = delete;

  // The dialog's rows ("Computer", "Directory"), keyed by destination ID.
  TViewTree<TBackupPcFilterData> &VstGroupPc;

  // The chosen destination IDs (loaded from the settings when the dialog
  // is made; OK replaces them with the ticked rows).
  const std::vector<std::string> &getSelectItemList() const { return SelectItemList; }
  void SetSelectItemList(std::vector<std::string> Value);
  // The destination is chosen.
  bool getIsChecked(const std::string &DesItemID) const;

  // What the dialog does with the ticks. SetChecked is false (nothing
  // done) for a node that is not a row of the list.
  bool SetChecked(const TViewNode *Node, bool IsChecked) override;
  TViewTreeBase &getRows() override { return VstGroupPc; }
  bool getIsTicked(const TViewNode *Node) const override {
    const TBackupPcFilterData *row = VstGroupPc.Data(Node);
    return row && row->IsChecked;
  }
  // " Select Online Targets": the rows of online computers ticked, the
  // others not.
  void SelectOnline();
  // "Select All" and the button that clears every tick.
  void SelectAll() override;
  void UnselectAll() override;
  // OK: the chosen destinations become the ticked rows, in row order.
  void ConfirmChecks() override;
  // Cancel: every row's tick goes back to whether it is chosen.
  void ResetChecks() override;

  // The chosen destinations in the settings: section "frmSendPcFilter",
  // keys "vstGroupPc.Count" and "vstGroupPc.0", "vstGroupPc.1", ...
  // Loading skips empty IDs and never reads past the section's keys; it
  // re-ticks the rows. Saving replaces the section.
  static constexpr const char *IniSection = "frmSendPcFilter";
  static constexpr const char *IniListName = "vstGroupPc";
  void LoadSelectItemList(const TMyIniFile &Ini) override;
  void SaveSelectItemList(TMyIniFile &Ini) const override;

private:
  template <typename TTick> void TickRows(TTick Tick);

  TMyBackupFaceInfo &Views;
  std::vector<std::string> SelectItemList;
};

} // namespace vm
