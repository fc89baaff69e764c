#pragma once
// The backup-log window of one backup item: the files each day's runs
// backed up, grouped by date ("Completed"), and the files that failed
// ("Incompleted", a page that shows only when there are any). From it the
// user searches the logged names, previews a logged version beside the
// window, restores versions that are no longer the file on disk, and
// opens the folder of the current file.
//
// What it shows and does lives in TBackupLogView, the window the log
// refresh fills; this form shows that view. Non-modal; Escape closes it.
// Made once at program start (the search texts are read from the INI
// file) and freed at exit (they are written back when the file may be
// written). UI thread only.

#include "restore/BackupLogView.h"

#include <QDialog>

#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QTreeView;

namespace vm {

class TBackupLogStatus;
class TMyBackupFaceInfo;
class TRestorePreviewWindow;
class TViewModelAdapter;

class TfrmBackupLog final : public QDialog {
  Q_OBJECT
public:
  static constexpr const char *FormName = "frmBackupLog";
  static constexpr const char *HistoryKey = "cbbFileName";

  // IniPath: the settings file of the search texts (the program's own
  // when empty).
  TfrmBackupLog(TMyBackupFaceInfo &Views, TRestorePreviewWindow &PreviewWindow,
                QWidget *parent = nullptr, std::string IniPath = {});
  ~TfrmBackupLog() override;

  // The window the log refresh fills.
  TBackupLogView &View() { return LogView; }

  void SetItemInfo(const std::string &DesItemID, const std::string &SourcePath);
  // The pages as the log asks, then the window shown.
  void ShowLog();
  // The preview window closed: centred again in the work area.
  void ClosePreviewForm();

  // ---- what the buttons do ----
  void tbtnPreviewClick();
  void tbtnRestoreClick();
  void tbtnExplorerClick();
  void btnSearchClick();

  // ---- controls ----
  QTabWidget *PcMain = nullptr;
  QWidget *tsCompleted = nullptr, *tsInCompleted = nullptr, *tsLinks = nullptr;
  QToolBar *tbCompleted = nullptr;
  QAction *tbtnSearch = nullptr, *spBtn1 = nullptr, *tbtnPreview = nullptr,
          *tbtnRestore = nullptr, *tbtnExplorer = nullptr, *spBtn2 = nullptr,
          *tbtnExpand = nullptr, *tbtnCollapse = nullptr;
  QWidget *plSearch = nullptr;
  QLabel *lbFileName = nullptr;
  QComboBox *cbbFileName = nullptr;
  QPushButton *btnSearch = nullptr;
  QTreeView *vstBackupLog = nullptr;
  QTreeView *vstIncompleted = nullptr;
  QTreeView *vstLinks = nullptr;
  QMenu *PmCompleted = nullptr;
  TBackupLogStatus *plStatus = nullptr;

protected:
  void showEvent(QShowEvent *Event) override;
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  void ApplyState();
  void ApplyRowsShown();
  void ApplyHistory();
  void Placed(const TPreviewPlacement &Placement);
  void FocusChanged(const QModelIndex &Current);
  void FormClose();

  TBackupLogView LogView;
  std::string IniPath;
  std::unique_ptr<TViewModelAdapter> CompletedModel;
  std::unique_ptr<TViewModelAdapter> IncompletedModel;
  std::unique_ptr<TViewModelAdapter> LinksModel;
};

} // namespace vm
