#pragma once
// The notice of a finished backup job: a small borderless window that
// stays on top in the bottom-right corner of the screen's available area,
// with the files the run backed up (at most ten, then a "..." row that
// opens the job's log). It closes by itself after ten seconds, unless the
// mouse rests on it. Made once and reused.

#include "app/HintPopup.h"
#include "backup/model/MyBackupFaceInfo.h"


#include <functional>
#include <string>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vm {

class TfrmBackupHint final : public THintPopup {
  Q_OBJECT
public:
  static constexpr int CloseTimeMs = 10000;
  static constexpr int ShortHeight = 80;
  static constexpr int ListHeight = 180;
  static constexpr int MaxListedFiles = 10;
  static constexpr const char *MoreRowCaption = "...";
  // The row's path (empty for the "..." row) under this role of column 0.
  static constexpr int PathRole = Qt::UserRole + 1;

  // Opens the backup-log viewer on one job's log.
  using TOpenBackupLog =
      std::function<void(const std::string &DesItemID, const std::string &BackupPath)>;

  explicit TfrmBackupHint(QWidget *Parent = nullptr);

  void SetOpenBackupLog(TOpenBackupLog Open) { OpenBackupLog = std::move(Open); }
  void ShowBackupCompleted(const THintParams &Params);
  // "Show Logs": errors of the viewer are not the notice's.
  void btnShowLogClick();

  const std::string &getDesItemID() const { return DesItemID; }
  const std::string &getBackupPath() const { return BackupPath; }

  QLabel *lbBackupTo = nullptr, *lbFileName = nullptr, *ilShowFile = nullptr,
         *lbBackupFiles = nullptr;
  QWidget *plBackupFiles = nullptr;
  QTreeWidget *lvFileBackup = nullptr;
  QPushButton *btnShowLog = nullptr;

private:
  void FillFiles(const std::vector<std::string> &Files);
  void RowDoubleClicked(QTreeWidgetItem *Row);

  TOpenBackupLog OpenBackupLog;
  std::string DesItemID, BackupPath;
};

} // namespace vm
