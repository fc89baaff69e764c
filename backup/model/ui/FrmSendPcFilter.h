#pragma once
// "Select directories you want to show": the destination list behind the
// Backup page's "Group Computers" view. The user ticks the network backup
// destinations the backup tree shows, with " Select Online Targets" besides
// the buttons every computer filter has. The rows are the backup views'
// filter list, which the backup UI changes fill. UI thread only; the window
// goes before the backup views it was made for.

#include "backup/model/ui/FrmSendPcFilterInfo.h"
#include "foundation/ui/FrmPcFilter.h"

#include <string>
#include <vector>

namespace vm {

class TfrmSendPcFilter final : public TFrmPcFilter {
public:
  static constexpr const char *FormName = "frmSendPcFilter";
  static constexpr const char *Caption = "Select directories you want to show";

  // IniPath: the settings file, the program's "MyConfig.dat" by default.
  explicit TfrmSendPcFilter(TMyBackupFaceInfo &Views, QWidget *parent = nullptr,
                            std::string IniPath = {});
  ~TfrmSendPcFilter() override;

  bool getIsChecked(const std::string &DesItemID) const {
    return PcFilter.getIsChecked(DesItemID);
  }
  const std::vector<std::string> &getSelectItemList() const {
    return PcFilter.getSelectItemList();
  }

  TSendPcFilterInfo PcFilter;

  QAction *tbtnSelectOnline = nullptr;
};

} // namespace vm
