/*
 * Turns the user's actions on the Backup page into calls on the backup API. A tool button, key,
 * double click or file drop is resolved to tree rows, RowOf copies those rows into plain records
 * of ids and types, and the handlers pass the ids to the static API calls or to a replaceable set
 * of command callbacks. A callback may be empty, so the handlers test it before calling. Attaching
 * or detaching the backup views can give the form another tree, so BindTree has to run after
 * either to move the event filter and the double-click link.
 */
#include "app/MainFormBackup.h"

#include "app/MainForm.h"
#include "app/Vaultmoor.h"
#include "backup/engine/BackupJob.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "backup/model/ui/FrmSelectBackupItem.h"
#include "backup/model/ui/VstBackupView.h"
#include "foundation/MyHardDisk.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

// The rows from the top down to the index, for sorting into tree order.
std::vector<int> RowPath(QModelIndex index) {
  // The walk goes from the row up to the top, so each number is put in front: row 2 below top row
  // 1 gives {1, 2}. An invalid index gives an empty path.
  std::vector<int> path;
  for (; index.isValid(); index = index.parent())
    path.insert(path.begin(), index.row());
  return path;
}

} // namespace

// ---- the page -------------------------------------------------------------------------

TMainFormBackup::TMainFormBackup(TfrmMainForm &form, TBackupPageCommands commands)
    : QObject(&form), Form(form) {
  // These links are made once and the handlers look at Commands when clicked, so SetCommands can
  // swap the callbacks later without reconnecting. tbtnBackupShowLog is absent here because
  // SetCommands makes and drops its link.
  connect(Form.tbtnBackupAdd, &QAction::triggered, this, &TMainFormBackup::NewBackupJob);
  connect(Form.tbtnBackupSelected, &QAction::triggered, this, &TMainFormBackup::RunSelected);
  connect(Form.tbtnBackupAll, &QAction::triggered, this, &TMainFormBackup::RunAll);
  connect(Form.tbtnBackupStop, &QAction::triggered, this, &TMainFormBackup::StopBackup);
  connect(Form.tbtnBackupStart, &QAction::triggered, this, &TMainFormBackup::StartBackup);
  connect(Form.tbtnBackupRemove, &QAction::triggered, this, &TMainFormBackup::RemoveSelected);
  connect(Form.tbtnBackupOptions, &QAction::triggered, this, &TMainFormBackup::JobSettings);
  connect(Form.ToolButton12, &QAction::triggered, this, &TMainFormBackup::AddBackupDestination);
  connect(Form.tbtnBackupExplorer, &QAction::triggered, this, &TMainFormBackup::ExploreFocused);
  connect(Form.tbtnBackupSpeed, &QAction::triggered, this, [this] {
    if (Commands.ShowSpeed)
      Commands.ShowSpeed();
  });
  // The form keeps the drop position apart from the signal, so it is fetched when the signal
  // arrives and handed on with the paths.
  connect(&Form, &TfrmMainForm::FilesDropped, this,
          [this](const QStringList &paths) { DropFiles(paths, Form.getBackupDropPos()); });
  // Adding a job and adding a destination work without a callback, so their buttons are enabled
  // here whatever commands are given.
  Form.tbtnBackupAdd->setEnabled(true);
  Form.ToolButton12->setEnabled(true);
  SetCommands(std::move(commands));
  BindTree();
}

TMainFormBackup::~TMainFormBackup() = default;

void TMainFormBackup::SetCommands(TBackupPageCommands commands) {
  Commands = std::move(commands);
  // "Show Logs" has a handler only while its command is there.
  disconnect(ShowLogLink);
  // The old link is gone by now, so calling SetCommands repeatedly never leaves two links that
  // would open the log twice for one click.
  if (Commands.ShowLog)
    ShowLogLink =
        connect(Form.tbtnBackupShowLog, &QAction::triggered, this, &TMainFormBackup::ShowLog);
  // The form learns which commands are connected only when the views are attached, so views
  // already shown are attached again with the new flags.
  if (Form.IsBackupViewsAttached())
    AttachViews();
  RefreshButtons();
}

// Fills in the callbacks that the backup engine can serve. ShowLog, ShowSpeed, ShowMobileBox and
// AddMobileItem stay empty in the returned set, and their features stay off until a caller sets
// them.
TBackupPageCommands TMainFormBackup::ProgramCommands(TVaultmoor &vaultmoor) {
  TBackupPageCommands commands;
  commands.BackupSelectDes = [](const std::string &des) { DesItemUserApi::BackupSelectItem(des); };
  commands.BackupSelectItem = [](const std::string &des, const std::string &path) {
    BackupItemUserApi::BackupSelectItem(des, path);
  };
  commands.BackupAllItem = [] { BackupItemUserApi::BackupAllItem(); };
  // The program object is captured by reference and must outlive the commands. The handler is
  // looked up at each call, so a stop while none is registered does nothing.
  commands.StopBackup = [&vaultmoor] {
    if (auto *handler = vaultmoor.Objects().Get<TMyBackupHandler>("MyBackupHandler"))
      handler->SetBackupRun(false);
  };
  commands.BackupContinus = [] { BackupItemAppApi::BackupContinus(); };
  commands.SetWaitingBackup = [](const std::string &des, const std::string &path) {
    BackupItemAppApi::SetWaitingBackup(des, path);
  };
  commands.AutoBackupNowCheck = [] { BackupItemAppApi::AutoBackupNowCheck(); };
  return commands;
}

// The presence of BackupAllItem stands for all the run commands, and ShowLog for the log button.
// Without installed views the form is left as it is, but the tree is still bound.
void TMainFormBackup::AttachViews() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed())
    Form.AttachBackupViews(*views, {static_cast<bool>(Commands.BackupAllItem),
                                    static_cast<bool>(Commands.ShowLog)});
  BindTree();
}

// Moves the double-click link and the key filter to the tree the form has now. The old ones are
// removed first, so binding the same tree again does not make one double click count twice.
void TMainFormBackup::BindTree() {
  for (const auto &link : TreeLinks)
    disconnect(link);
  TreeLinks.clear();
  if (BoundTree)
    BoundTree->removeEventFilter(this);
  BoundTree = Form.VstBackup;
  if (!BoundTree)
    return;
  BoundTree->installEventFilter(this);
  TreeLinks.push_back(
      connect(BoundTree, &QTreeView::doubleClicked, this, &TMainFormBackup::DoubleClick));
  RefreshButtons();
}

// Call this before the backup views are freed. The tree is bound again only after the detach,
// since the form may then hold a different one.
void TMainFormBackup::ReleaseViews() {
  delete SelectForm;
  Form.DetachBackupViews();
  BindTree();
}

// The dialog is made at first use and reused by the new-job and settings commands. The form is its
// parent and frees it if ReleaseViews has not done so before.
TfrmSelectBackupItem &TMainFormBackup::getSelectForm() {
  if (!SelectForm)
    SelectForm = new TfrmSelectBackupItem(&Form);
  return *SelectForm;
}

// ---- rows ------------------------------------------------------------------------------

TViewModelAdapter *TMainFormBackup::Adapter() const {
  // Null when the form's tree is not a backup view or no views are installed. RowOf and
  // getVisibleTopIDs then report no rows, so callers need no check of their own.
  auto *view = qobject_cast<TVstBackupView *>(Form.VstBackup);
  if (!view || !TMyBackupFaceInfo::Installed())
    return nullptr;
  return &view->Adapter();
}

std::optional<TBackupRowRef> TMainFormBackup::RowOf(const QModelIndex &index) const {
  TViewModelAdapter *adapter = Adapter();
  if (!adapter || !index.isValid())
    return std::nullopt;
  TViewTree<TVstBackupData> &tree = TMyBackupFaceInfo::Installed()->VstBackup;
  // Moving to column 0 lets an index from another cell of the same row find the same node.
  TViewNode *node = adapter->NodeOf(index.siblingAtColumn(0));
  const TVstBackupData *data = tree.Data(node);
  if (!data)
    return std::nullopt;
  // Climbs to the node just below the root, whose key is the destination's id. For file F in job J
  // under destination D, DesItemID becomes D's key, ItemID F's key and JobItemID, further down,
  // J's key. For a destination row the loop does not move, so DesItemID equals ItemID.
  TViewNode *top = node;
  while (top->Parent() && top->Parent() != tree.Root())
    top = top->Parent();
  TBackupRowRef row;
  row.NodeType = data->NodeType;
  row.DesItemID = top->Key();
  row.ItemID = node->Key();
  row.IsFile = data->IsFile;
  row.IsBackuping = data->IsBackuping;
  row.DeviceType = data->DeviceType;
  row.DesName = data->DesName;
  row.MainName = data->MainName;
  // Only a top-level row may count as a destination. A deeper row that carries a destination type
  // loses it, so commands such as removal do not take it for one.
  if (node->Parent() != tree.Root() && row.IsDes())
    row.NodeType.clear();
  // Records the direct parent only, not a farther ancestor. This must follow the clearing above,
  // because IsDes and IsJob are asked about the corrected type.
  if (!row.IsDes() && !row.IsJob() && node->Parent() && node->Parent() != tree.Root())
    if (const TVstBackupData *job = tree.Data(node->Parent())) {
      row.JobNodeType = job->NodeType;
      row.JobItemID = node->Parent()->Key();
    }
  return row;
}

std::vector<TBackupRowRef> TMainFormBackup::getSelectedRows() const {
  QItemSelectionModel *selection = Form.VstBackup->selectionModel();
  if (!selection)
    return {};
  QModelIndexList indexes = selection->selectedRows(0);
  // The selection model does not promise tree order. Paths compare number by number, so {0} comes
  // before {0, 2} and that before {1}: a parent precedes its children.
  std::sort(indexes.begin(), indexes.end(),
            [](const QModelIndex &a, const QModelIndex &b) { return RowPath(a) < RowPath(b); });
  std::vector<TBackupRowRef> rows;
  for (const QModelIndex &index : indexes)
    if (auto row = RowOf(index))
      rows.push_back(*row);
  return rows;
}

std::optional<TBackupRowRef> TMainFormBackup::getFocusedRow() const {
  return RowOf(Form.VstBackup->currentIndex());
}

std::optional<TBackupRowRef> TMainFormBackup::getRowAt(QPoint pos) const {
  // A null point, (0, 0), is what the form gives for a drop outside the tree, so it must not be
  // looked up as a place in it.
  if (pos.isNull())
    return std::nullopt;
  return RowOf(Form.VstBackup->indexAt(pos));
}

std::vector<std::string> TMainFormBackup::getVisibleTopIDs() const {
  std::vector<std::string> ids;
  QAbstractItemModel *model = Form.VstBackup->model();
  if (!Adapter())
    return ids;
  // Only top-level rows are visited. Hidden ones, such as those a filter has taken out, are
  // skipped so that a drop does not consider a row the user cannot see.
  for (int row = 0; row < model->rowCount(); ++row)
    if (!Form.VstBackup->isRowHidden(row, {}))
      ids.push_back(model->index(row, 0).data(TViewModelAdapter::KeyRole).toString().toStdString());
  return ids;
}

// The selection rules of the buttons are kept by the backup views; only
// the buttons of commands that are not there are held down here.
void TMainFormBackup::RefreshButtons() {
  if (!Commands.BackupAllItem)
    Form.tbtnBackupAll->setEnabled(false);
  if (!Commands.BackupContinus)
    Form.tbtnBackupStart->setEnabled(false);
  // Unlike the other buttons here, this one is switched both ways, as it depends on its command
  // alone. The others are only ever switched off here; the views must switch them on.
  Form.tbtnBackupSpeed->setEnabled(static_cast<bool>(Commands.ShowSpeed));
  if (!Commands.StopBackup)
    Form.tbtnBackupStop->setEnabled(false);
  if (!Commands.ShowLog)
    Form.tbtnBackupShowLog->setEnabled(false);
}

// ---- commands -------------------------------------------------------------------------------

void TMainFormBackup::NewBackupJob() {
  // Selected destinations are preselected in the dialog; selected jobs and files are ignored. With
  // none selected the dialog gets an empty list.
  std::vector<std::string> des;
  for (const auto &row : getSelectedRows())
    if (row.IsDes())
      des.push_back(row.ItemID);
  NewJobFlow(des, {});
}

void TMainFormBackup::NewJobFlow(const std::vector<std::string> &DesItemList,
                                 const std::vector<std::string> &SourceItemList) {
  // Shared by the Add button, which passes no sources, and by drops, which pass the dropped paths.
  // Nothing is stored unless the dialog is confirmed.
  TfrmSelectBackupItem &form = getSelectForm();
  if (!form.ShowAddItem(DesItemList, SourceItemList))
    return;
  // One configuration is read from the dialog and given to every new item.
  TBackupConfigInfo config = form.getBackupConfigInfo();
  for (const auto &item :
       MainFormBackupUtil::getNewItems(form.getLocalDesList(), form.getNetworkDesList(),
                                       form.getSourcePathList(), form.getBackupImmediately())) {
    // The item is added first, because the calls after it refer to it by destination and path. It
    // is then either started or marked as waiting, never both.
    BackupItemUserApi::AddItem(item.DesItemID, item.BackupPath, config);
    if (item.IsStartNow) {
      if (Commands.BackupSelectItem)
        Commands.BackupSelectItem(item.DesItemID, item.BackupPath);
    } else if (Commands.SetWaitingBackup) {
      Commands.SetWaitingBackup(item.DesItemID, item.BackupPath);
    }
  }
}

void TMainFormBackup::RunSelected() {
  // The button goes down at once and is not raised again here; that is left to the views'
  // selection rules. The stop and start handlers do the same with theirs.
  Form.tbtnBackupSelected->setEnabled(false);
  for (const auto &target : MainFormBackupUtil::getRunTargets(getSelectedRows())) {
    // An empty path means the whole destination is to run; otherwise just the one item.
    if (target.BackupPath.empty()) {
      if (Commands.BackupSelectDes)
        Commands.BackupSelectDes(target.DesItemID);
    } else if (Commands.BackupSelectItem) {
      Commands.BackupSelectItem(target.DesItemID, target.BackupPath);
    }
  }
}

void TMainFormBackup::RunAll() {
  if (Commands.BackupAllItem)
    Commands.BackupAllItem();
}

void TMainFormBackup::StopBackup() {
  Form.tbtnBackupStop->setEnabled(false);
  if (Commands.StopBackup)
    Commands.StopBackup();
}

void TMainFormBackup::StartBackup() {
  Form.tbtnBackupStart->setEnabled(false);
  if (Commands.BackupContinus)
    Commands.BackupContinus();
}

void TMainFormBackup::RemoveSelected() {
  // The rows are copies taken before the dialog opens, so the loop below does not depend on tree
  // nodes that may change while the user decides or as items are removed.
  std::vector<TBackupRowRef> rows = MainFormBackupUtil::getRemoveTargets(getSelectedRows());
  if (rows.empty())
    return;
  // Jobs have copies to delete: a local one's at its destination, a network
  // one's by its storage computer.
  bool isDeleteOffered = std::any_of(rows.begin(), rows.end(),
                                     [](const TBackupRowRef &row) { return row.IsJob(); });
  QStringList names;
  for (const std::string &name : MainFormBackupUtil::getRemoveNames(rows))
    names.push_back(QString::fromStdString(name));
  TfrmBackupDelete confirm(&Form);
  if (!confirm.getIsRemove(isDeleteOffered, names))
    return;
  // The answer matters for jobs only; the calls that remove a destination do not take it.
  bool isDelete = confirm.getIsDelete();
  for (const auto &row : rows) {
    // A destination is named by its own id, a job by destination and path together. Rows of
    // another type match no branch and are left alone.
    if (row.NodeType == BackupNodeType::LocalDes)
      DesItemUserApi::RemoveLocalItem(row.ItemID);
    else if (row.NodeType == BackupNodeType::NetworkDes)
      DesItemUserApi::RemoveNetworkItem(row.ItemID);
    else if (row.NodeType == BackupNodeType::Backup)
      BackupItemUserApi::RemoveLocalItem(row.DesItemID, row.ItemID, isDelete);
    else if (row.NodeType == BackupNodeType::NetworkBackup)
      BackupItemUserApi::RemoveNetworkItem(row.DesItemID, row.ItemID, isDelete);
  }
}

void TMainFormBackup::JobSettings() {
  std::optional<TBackupRowRef> row = getFocusedRow();
  if (!row || !row->IsJob())
    return;
  // The settings come from the stored job, not from the tree row. If they can't be read, the
  // dialog is not opened, as there would be nothing to compare the new values with.
  std::optional<TBackupConfigInfo> old =
      BackupItemInfoReadUtil::ReadConfigInfo(row->DesItemID, row->ItemID);
  if (!old)
    return;
  TfrmSelectBackupItem &form = getSelectForm();
  if (!form.ShowItemProperies(row->ItemID, row->IsFile, *old))
    return;
  ApplyOptions(row->DesItemID, row->ItemID, *old, form.getBackupConfigInfo());
}

void TMainFormBackup::ApplyOptions(const std::string &des, const std::string &path,
                                   const TBackupConfigInfo &o, const TBackupConfigInfo &n) {
  // Only the groups that differ are written. If just the exclude list was edited,
  // SetExcludeFilterList is the only setter called.
  TBackupOptionChanges changes = MainFormBackupUtil::getOptionChanges(o, n);
  if (changes.BackupNow)
    BackupItemUserApi::SetIsBackupNow(des, path, n.IsBackupupNow);
  if (changes.Schedule) {
    // The new schedule is stored before the check is asked for, so that the check can see it.
    BackupItemUserApi::SetScheduleInfo({des, path, n.ScheduleType, n.ScheduleValue1,
                                        n.ScheduleValue2});
    if (Commands.AutoBackupNowCheck)
      Commands.AutoBackupNowCheck();
  }
  if (changes.Encrypt)
    BackupItemUserApi::SetEncryptInfo({des, path, n.IsEncrypt, n.Password, n.PasswordHint});
  if (changes.KeepDeleted)
    BackupItemUserApi::SetSaveDeletedInfo({des, path, n.IsKeepDeleted, n.KeepEditionCount});
  if (changes.Include)
    BackupItemUserApi::SetIncludeFilterList(des, path, n.IncludeFilterList);
  if (changes.Exclude)
    BackupItemUserApi::SetExcludeFilterList(des, path, n.ExcludeFilterList);
  if (changes.Email)
    BackupItemUserApi::SetSendEmailInfo({des, path, n.IsSendEmail, n.EmailAddress});
  // Comes last, so that a backup started by the change runs with all the new settings in place.
  if (changes.IsRunAgain() && Commands.BackupSelectItem)
    Commands.BackupSelectItem(des, path);
}

void TMainFormBackup::AddBackupDestination() {
  // The chooser opens at the disk that getBiggestHardDisk names. An empty result means the user
  // cancelled, and nothing is added.
  QString folder = MyBackupDialogs::ChooseFolder(
      &Form, TfrmSelectBackupItem::AddDesTitle,
      QString::fromStdString(MyHardDisk::getBiggestHardDisk()));
  if (!folder.isEmpty())
    DesItemUserApi::AddLocalItem(QFileInfo(folder).absoluteFilePath().toStdString());
}

void TMainFormBackup::ShowLog() {
  std::optional<TBackupRowRef> row = getFocusedRow();
  if (!row || !row->IsJob() || !Commands.ShowLog)
    return;
  // A failing log command is ignored, since an exception must not escape from a slot into Qt's
  // event loop.
  try {
    Commands.ShowLog(row->DesItemID, row->ItemID);
  } catch (...) {
  }
}

void TMainFormBackup::ExploreFocused() {
  if (std::optional<TBackupRowRef> row = getFocusedRow())
    MyExplore::OpenFolderOrWarn(row->ItemID);
}

void TMainFormBackup::DoubleClick() {
  // The enabled state of the Options button decides whether a double click opens the settings, so
  // the rule is the same as for a click on the button.
  if (Form.tbtnBackupOptions->isEnabled())
    MyButton::Click(Form.tbtnBackupOptions);
  // The row is read after the click above, as the settings dialog may have been open in between
  // and the focus may have moved.
  std::optional<TBackupRowRef> row = getFocusedRow();
  if (MainFormBackupUtil::IsMobileBoxRow(row) && Commands.ShowMobileBox)
    Commands.ShowMobileBox(row->DesItemID);
}

void TMainFormBackup::DropFiles(const QStringList &Paths, QPoint Pos) {
  // On the Mobile page a drop shares the files with the mobile devices.
  if (Form.getPageIndex() == TfrmMainForm::MobilePage)
    return;
  try {
    // The drag usually starts in another program, so this window is brought forward before a
    // dialog opens over it.
    FormUtil::ForceForegroundWindow(&Form);
    std::vector<std::string> paths;
    for (const QString &path : Paths)
      paths.push_back(path.toStdString());
    // The target is chosen from the row under the drop, which may be none, and the top-level rows
    // in sight.
    TBackupDropTarget target =
        MainFormBackupUtil::getDropTarget(getRowAt(Pos), getVisibleTopIDs());
    if (target.IsMobileBox) {
      if (!Commands.AddMobileItem)
        return;
      // Only plain files are passed on: two files and a folder give two calls. The Mobile page is
      // then opened even if no path was a file.
      for (const auto &path : paths)
        if (QFileInfo(QString::fromStdString(path)).isFile())
          Commands.AddMobileItem(path);
      Form.EnterMainPage(TfrmMainForm::MobilePage);
      return;
    }
    NewJobFlow(target.PreselectedDes, paths);
  } catch (...) {
  }
}

// Sees the tree's events because BindTree installed it there. Returning true ends a key press that
// triggered Remove or Backup Selected, so the tree does not act on it as well; other keys reach
// the tree as usual.
bool TMainFormBackup::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Form.VstBackup && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (MyKeyBorad::CheckDeleteAndEnter(Form.tbtnBackupRemove, Form.tbtnBackupSelected,
                                        key->key()))
      return true;
  }
  return QObject::eventFilter(watched, event);
}

} // namespace vm
