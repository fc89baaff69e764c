#pragma once
// "Select computers you want to show": the owner list behind the Owner
// Filter's "Group Computers". The user ticks the computers whose copies
// the restorable-copies tree shows. The list is the Restore page's owner
// model, which the announcements of copies fill and which outlives the
// window. UI thread only.

#include "foundation/ui/FrmPcFilter.h"
#include "restore/RestorePcFilterInfo.h"

#include <string>
#include <vector>

namespace vm {

class TfrmRestorePcFilter final : public TFrmPcFilter {
public:
  static constexpr const char *FormName = "frmRestorePcFilter";
  static constexpr const char *Caption = "Select computers you want to show";
  static constexpr int NameColumnWidth = 387;

  // IniPath: the settings file, the program's "MyConfig.dat" by default.
  explicit TfrmRestorePcFilter(TRestorePcFilterInfo &PcFilter, QWidget *parent = nullptr,
                               std::string IniPath = {});

  const std::vector<std::string> &getSelectItemList() const {
    return PcFilter.getSelectItemList();
  }
  bool getIsChecked(const std::string &PcID) const { return PcFilter.getIsChecked(PcID); }

  TRestorePcFilterInfo &PcFilter;
};

} // namespace vm
