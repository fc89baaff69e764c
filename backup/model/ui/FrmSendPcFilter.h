#pragma once
// "Select directories you want to show": the destination list behind the
// Backup page's "Group Computers" view. The user ticks the network backup
// destinations the backup tree shows; OK keeps the ticks, Cancel (or
// closing) puts back the ones of the last OK. The rows are the backup
// views' filter list, which the backup UI changes fill. The choice is read
// from the settings when the window is made and written when it goes,
// only when the settings file may be written. UI thread only; the window
// goes before the backup views it was made for.
//
// getIsSelectPc is prepare, then the modal window; a test prepares, shows
// the window, acts on its controls and reads the answer instead.

#include "backup/model/ui/FrmSendPcFilterInfo.h"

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

class TfrmSendPcFilter final : public QDialog {
public:
  static constexpr const char *FormName = "frmSendPcFilter";
  static constexpr const char *Caption = "Select directories you want to show";

  // IniPath: the settings file, the program's "MyConfig.dat" by default.
  explicit TfrmSendPcFilter(TMyBackupFaceInfo &Views, QWidget *parent = nullptr,
                            std::string IniPath = {});
  ~TfrmSendPcFilter() override;

  // Shows the window modally; true when closed with OK.
  bool getIsSelectPc();
  // Before showing: the answer starts as Cancel.
  void prepare();

  bool getIsChecked(const std::string &DesItemID) const {
    return PcFilter.getIsChecked(DesItemID);
  }
  const std::vector<std::string> &getSelectItemList() const {
    return PcFilter.getSelectItemList();
  }

  TSendPcFilterInfo PcFilter;

  // ---- controls ----
  QToolBar *tbMain = nullptr;
  QAction *tbtnSelectOnline = nullptr, *tbtnSelectAll = nullptr, *tbtnRemoveAll = nullptr;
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
