#pragma once
// "Select computers you want to show": the owner list behind the Owner
// Filter's "Group Computers". The user ticks the computers whose copies
// the restorable-copies tree shows; OK keeps the ticks, Cancel (or
// closing) puts back the ones of the last OK. The list is the Restore
// page's owner model, which the announcements of copies fill. The choice
// is read from the settings when the window is made and written when it
// goes, only when the settings file may be written. UI thread only.
//
// getIsSelectPc is prepare, then the modal window; a test prepares, shows
// the window, acts on its controls and reads the model instead.

#include "restore/RestorePcFilterInfo.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QPushButton;
class QToolBar;
class QTreeView;

namespace vm {

class TCheckRowsProxy;
class TViewModelAdapter;

class TfrmRestorePcFilter final : public QDialog {
public:
  static constexpr const char *FormName = "frmRestorePcFilter";
  static constexpr const char *Caption = "Select computers you want to show";
  static constexpr int NameColumnWidth = 387;

  // IniPath: the settings file, the program's "MyConfig.dat" by default.
  explicit TfrmRestorePcFilter(TRestorePcFilterInfo &PcFilter, QWidget *parent = nullptr,
                               std::string IniPath = {});
  ~TfrmRestorePcFilter() override;

  // Shows the window modally; true when closed with OK.
  bool getIsSelectPc();
  // Before showing: the answer starts as Cancel.
  void prepare();

  const std::vector<std::string> &getSelectItemList() const {
    return PcFilter.getSelectItemList();
  }
  bool getIsChecked(const std::string &PcID) const { return PcFilter.getIsChecked(PcID); }

  TRestorePcFilterInfo &PcFilter;

  // ---- controls ----
  QToolBar *tbMain = nullptr;
  QAction *tbtnSelectAll = nullptr, *tbtnRemoveAll = nullptr;
  QTreeView *vstGroupPc = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void Finished(int Result);

  std::string IniPath;
  std::unique_ptr<TViewModelAdapter> Adapter;
  std::unique_ptr<TCheckRowsProxy> CheckModel;
};

} // namespace vm
