#pragma once
// The commands of the main window's Backup page: new jobs (tool bar and
// dropped files), running, stopping and resuming, job settings, removing
// jobs and destinations, and the tree's keys and double-click.
//
// The run, log, speed and mobile-box operations belong to other parts of
// the program; they come in as TBackupPageCommands, and a button whose
// command is missing stays disabled.

#include "app/MainFormUtil.h"
#include "app/MainFormBackupUtil.h"
#include "app/SmallDialogs.h"

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QModelIndex;
class QTreeView;

namespace vm {

class TfrmMainForm;
class TVaultmoor;
class TfrmSelectBackupItem;
class TViewModelAdapter;

struct TBackupPageCommands {
  std::function<void(const std::string &DesItemID)> BackupSelectDes;
  std::function<void(const std::string &DesItemID, const std::string &BackupPath)>
      BackupSelectItem;
  std::function<void()> BackupAllItem;
  // Tells the backup worker to stop the running jobs.
  std::function<void()> StopBackup;
  // Resumes the unfinished jobs.
  std::function<void()> BackupContinus;
  std::function<void(const std::string &DesItemID, const std::string &BackupPath)>
      SetWaitingBackup;
  std::function<void()> AutoBackupNowCheck;
  std::function<void(const std::string &DesItemID, const std::string &BackupPath)> ShowLog;
  std::function<void()> ShowSpeed;
  std::function<void(const std::string &DesItemID)> ShowMobileBox;
  std::function<void(const std::string &FilePath)> AddMobileItem;
};

class TMainFormBackup final : public QObject {
  Q_OBJECT
public:
  explicit TMainFormBackup(TfrmMainForm &Form, TBackupPageCommands Commands = {});
  ~TMainFormBackup() override;

  void SetCommands(TBackupPageCommands Commands);
  const TBackupPageCommands &getCommands() const { return Commands; }
  // The commands of the running program: the backup operations and the
  // backup worker of that back end.
  static TBackupPageCommands ProgramCommands(TVaultmoor &Vaultmoor);
  // Shows the installed backup views on the page and binds the commands
  // to its tree.
  void AttachViews();
  // Binds the commands to the page's current tree (the tree is replaced
  // when the views come and go).
  void BindTree();
  // Before the backup views go: the job dialog (which writes its
  // remembered defaults) and the page's tree let go of them.
  void ReleaseViews();

  TfrmSelectBackupItem &getSelectForm();

  // ---- commands ----
  void NewBackupJob();
  void NewJobFlow(const std::vector<std::string> &DesItemList,
                  const std::vector<std::string> &SourceItemList);
  void RunSelected();
  void RunAll();
  void StopBackup();
  void StartBackup();
  void RemoveSelected();
  void JobSettings();
  void AddBackupDestination();
  void ShowLog();
  void ExploreFocused();
  void DoubleClick();
  // Files dropped on the window; Pos in the tree's viewport, null when the
  // drop was not over the tree.
  void DropFiles(const QStringList &Paths, QPoint Pos);
  void ApplyOptions(const std::string &DesItemID, const std::string &BackupPath,
                    const TBackupConfigInfo &Old, const TBackupConfigInfo &New);

  // ---- rows ----
  std::vector<TBackupRowRef> getSelectedRows() const;
  std::optional<TBackupRowRef> getFocusedRow() const;
  std::optional<TBackupRowRef> getRowAt(QPoint Pos) const;
  std::vector<std::string> getVisibleTopIDs() const;
  void RefreshButtons();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::optional<TBackupRowRef> RowOf(const QModelIndex &Index) const;
  TViewModelAdapter *Adapter() const;

  TfrmMainForm &Form;
  TBackupPageCommands Commands;
  QPointer<TfrmSelectBackupItem> SelectForm;
  std::vector<QMetaObject::Connection> TreeLinks;
  QMetaObject::Connection ShowLogLink;
  QPointer<QTreeView> BoundTree;
};

} // namespace vm
