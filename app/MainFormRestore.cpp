/*
 * Drives the Restore page: the upper tree of restorable copies, the lower list of restore jobs,
 * and the buttons of both. The object is made without a back end and keeps its commands disabled
 * until Attach receives complete links; Release returns it to that state. Tree selections flow
 * through the two binders into the Refresh methods, while changes in the job list arrive through
 * the page state's follower and FollowPage. The commands start, repeat or remove jobs through the
 * operations in Links, and need the askers for questions to the user. The binders double as the
 * test for being attached, so most methods check them first.
 */
#include "app/MainFormRestore.h"

#include "app/MainForm.h"
#include "app/ProgramRestore.h"
#include "app/Vaultmoor.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "foundation/MyFilePath.h"
#include "foundation/MySize.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"
#include "restore/RestoreHandler.h"
#include "restore/RestorePageState.h"
#include "restore/ui/VstRestoreViews.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdint>

namespace vm {

// The connections last as long as this object and do not depend on the back end. Attach and
// Release change only what stands behind them, so each handler has to cope with missing links.
TMainFormRestore::TMainFormRestore(TfrmMainForm &form) : QObject(&form), Form(form) {
  connect(Form.tbtnRestoreSelected, &QAction::triggered, this, &TMainFormRestore::NewRestoreJob);
  connect(Form.tbtnRestoreRemove, &QAction::triggered, this,
          &TMainFormRestore::DeleteBackupFiles);
  connect(Form.tbtnRestoreExplorer, &QAction::triggered, this,
          &TMainFormRestore::ExploreRestoreShow);
  connect(Form.tbtnRestoreStop, &QAction::triggered, this, &TMainFormRestore::StopRestore);
  connect(Form.tbtnRestoreStart, &QAction::triggered, this, &TMainFormRestore::StartRestore);
  connect(Form.tbtnRestoreDownExplorer, &QAction::triggered, this,
          &TMainFormRestore::ExploreRestoreDown);
  connect(Form.tbtnRestoreDownRun, &QAction::triggered, this, &TMainFormRestore::RunRestoreDown);
  connect(Form.tbtnRestoreDownRemove, &QAction::triggered, this,
          &TMainFormRestore::RemoveRestoreDown);
  connect(Form.tbtnRestoreDownAgain, &QAction::triggered, this,
          &TMainFormRestore::AgainRestoreDown);
  connect(Form.tbtnRestoreDownClear, &QAction::triggered, this,
          &TMainFormRestore::ClearRestoreDown);
  connect(Form.tbtnRestoreSpeed, &QAction::triggered, this,
          &TMainFormRestore::SpeedRestoreDown);
  // After the window's own handler has shrunk or grown the panel.
  connect(Form.btnHide, &QToolButton::clicked, this, [this] {
    if (Links.PageState)
      Links.PageState->SetIsHistoryShrunk(Form.IsHistoryShrunk());
  });
  connect(Form.vstRestoreShow, &QTreeView::doubleClicked, this,
          &TMainFormRestore::ShowDoubleClick);
  connect(Form.vstRestoreDown, &QTreeView::doubleClicked, this,
          &TMainFormRestore::DownDoubleClick);
  // The filter lets the Delete and Enter keys in the two trees work the page's buttons.
  Form.vstRestoreShow->installEventFilter(this);
  Form.vstRestoreDown->installEventFilter(this);
  DisableCommands();
}

TMainFormRestore::~TMainFormRestore() { Release(); }

// Gathers pointers into the back end's objects and owns none of them, so the page must be released
// before those objects go. When the restore operations are not there, the links come back empty.
TRestorePageLinks TMainFormRestore::ProgramLinks(TVaultmoor &vaultmoor) {
  TRestorePageLinks links;
  TVaultmoorObjects &objects = vaultmoor.Objects();
  auto *restore = objects.Get<TProgramRestore>(VaultmoorSlot::RestoreOperations);
  if (!restore)
    return links;
  links.ShowViews = &restore->ShowViews;
  links.DownViews = &restore->DownViews;
  links.PageState = &restore->PageState;
  links.DownOps = &restore->DownOps;
  links.Cloud = objects.Get<TMyCloudInfo>(VaultmoorSlot::MyCloudInfo);
  links.MyPcID = [restore] { return restore->ShowOps.PcInfo.ReadMyPcID(); };
  // The job handlers are looked up at the moment of stopping, not captured, so a stop without them
  // does nothing.
  links.StopRestore = [&objects] {
    if (auto *handlers = objects.Get<TRestoreJobHandlers>(VaultmoorSlot::MyRestoreJobHandlers))
      handlers->Down().SetIsRestoreRun(false);
  };
  return links;
}

void TMainFormRestore::Attach(TRestorePageLinks links) {
  // Earlier links go first, so attaching twice leaves no old binder or follower behind. Incomplete
  // links therefore leave the page released and its commands disabled.
  Release();
  if (!links.IsComplete())
    return;
  // Links must be filled before the binders are made, because they are built on the views it
  // points to.
  Links = std::move(links);
  ShowBinder = std::make_unique<TVstRestoreShowBinder>(*Form.vstRestoreShow, *Links.ShowViews);
  DownBinder = std::make_unique<TVstRestoreDownBinder>(*Form.vstRestoreDown, *Links.DownViews);
  ShowBinder->SetSelectionChanged([this] { RefreshShowButtons(); });
  DownBinder->SetSelectionChanged([this] { RefreshDownButtons(); });

  // The run buttons, the panel and the speed hint as the job list's
  // changes have left them so far, then as they change.
  const TRestorePageValues &values = Links.PageState->getValues();
  // Rows expanded before this point count as seen, so FollowPage expands only those added later.
  ExpandedSeen = values.ExpandedRows.size();
  for (auto change : {TRestorePageChange::StartVisible, TRestorePageChange::StopShown,
                      TRestorePageChange::SpeedHint})
    FollowPage(static_cast<int>(change));
  Form.tbtnRestoreDownClear->setEnabled(values.ClearCompletedEnabled);
  if (values.HistoryShown)
    Form.SetHistoryVisible(true);
  // The panel's present height is passed on before the follower is set, so this first hand-over
  // does not come back through FollowPage.
  Links.PageState->SetIsHistoryShrunk(Form.IsHistoryShrunk());
  Links.PageState->SetChangeFollower(
      [this](TRestorePageChange change) { FollowPage(static_cast<int>(change)); });
  RefreshShowButtons();
  RefreshDownButtons();
}

// Undoes Attach and may be called when nothing is attached, as Attach itself and the destructor
// do.
void TMainFormRestore::Release() {
  // The follower captures this object and uses the binders, so it is removed before they go.
  if (Links.PageState)
    Links.PageState->SetChangeFollower(nullptr);
  for (const auto &link : MenuLinks)
    disconnect(link);
  MenuLinks.clear();
  if (Form.pmNewRestore)
    Form.pmNewRestore->clear();
  // The entries belong to the menu just cleared: its tags are looked up in this list.
  TempList.clear();
  // The binders go before Links, through which their views were reached.
  ShowBinder.reset();
  DownBinder.reset();
  Links = {};
  DisableCommands();
}

// May come before or after Attach; without a binder the refresh just keeps the button disabled.
void TMainFormRestore::SetAskers(TRestoreSelectAskers value) {
  Askers = value;
  RefreshShowButtons();
}

void TMainFormRestore::SetSpeedAsker(TRestoreSpeedAsker *value) {
  SpeedAsker = value;
  RefreshDownButtons();
}

void TMainFormRestore::DisableCommands() {
  for (QAction *button :
       {Form.tbtnRestoreSelected, Form.tbtnRestoreRemove, Form.tbtnRestoreExplorer,
        Form.tbtnRestoreStop, Form.tbtnRestoreStart, Form.tbtnRestoreDownExplorer,
        Form.tbtnRestoreDownRun, Form.tbtnRestoreDownRemove, Form.tbtnRestoreDownAgain,
        Form.tbtnRestoreDownClear, Form.tbtnRestoreSpeed})
    button->setEnabled(false);
}

// ---- button states ------------------------------------------------------------------

void TMainFormRestore::RefreshShowButtons() {
  // With nothing attached, an empty selection sets the buttons, and Links must not be used because
  // its pointers are null.
  if (!ShowBinder) {
    Form.ApplyRestoreShowSelection({});
    Form.tbtnRestoreSelected->setEnabled(false);
    return;
  }
  const TMyRestoreFaceInfo &views = *Links.ShowViews;
  TRestoreShowSelection selection;
  selection.IsSelected = !ShowBinder->getSelectedNodes().empty();
  const TViewNode *focus = ShowBinder->getFocusedNode();
  // Without a focused row there is no data, and the selection keeps its default values for
  // everything but IsSelected.
  if (const TVstRestoreData *data = views.VstRestoreShow.Data(focus)) {
    const std::string myPcID = Links.MyPcID();
    const bool isCopy = RestoreFaceReadUtil::ReadIsRestoreNode(views, focus);
    // The destination is the parent of a copy's row; for another row, the row itself is tested.
    const TVstRestoreData *des = isCopy ? views.VstRestoreShow.Data(focus->Parent()) : data;
    selection.FocusType = data->NodeType;
    selection.IsFocusEncrypted = isCopy && data->IsEncrypted;
    // An unknown own ID must not match: without the check for empty, a copy with no owner would
    // count as this computer's.
    selection.IsOwnerThisPc = isCopy && !myPcID.empty() && data->OwnerID == myPcID;
    selection.IsDesThisPc = des && des->NodeType == RestoreShowNodeType::NetworkDes &&
                            !myPcID.empty() &&
                            NetworkDesItemUtil::getPcID(des->ItemID) == myPcID;
  }
  Form.ApplyRestoreShowSelection(selection);
  // Without its questions a new restore job cannot be chosen.
  Form.tbtnRestoreSelected->setEnabled(Askers.IsComplete());
  // A row whose folder is refused has nothing to open.
  if (Form.tbtnRestoreExplorer->isEnabled())
    Form.tbtnRestoreExplorer->setEnabled(
        MainFormUtil::getIsRestoreExplorerPath(views, focus, Links.Cloud, Links.MyPcID())
            .has_value());
}

void TMainFormRestore::RefreshDownButtons() {
  // Also reached through SetSpeedAsker before Attach, when there is no job list to read.
  if (!DownBinder) {
    Form.ApplyRestoreDownSelection({});
    return;
  }
  TRestoreDownSelection selection;
  selection.IsSelected = !DownBinder->getSelectedNodes().empty();
  // The page state is told about the selection as well, since it decides by its own values whether
  // RunAgain is enabled.
  if (Links.PageState)
    Links.PageState->SetHasJobSelection(selection.IsSelected);
  if (const TVstRestoreDownData *job = getFocusedJob()) {
    selection.HasFocus = true;
    selection.IsFocusRestoring = job->IsRestoring;
    selection.IsFocusFile = job->IsFile;
    selection.IsFocusCompleted = job->IsCompleted;
  }
  Form.ApplyRestoreDownSelection(selection);
  // Needs only a job in the list, not a selected one, because ExploreRestoreDown falls back to the
  // first job.
  Form.tbtnRestoreDownExplorer->setEnabled(Links.DownViews->VstRestoreDown.Root()->ChildCount() >
                                           0);
  Form.tbtnRestoreSpeed->setEnabled(SpeedAsker != nullptr);
}

// Applies one change of the page state to the window. The value is read from the state at this
// moment, so Attach can call it with the same change names to set the starting view.
void TMainFormRestore::FollowPage(int change) {
  if (!Links.PageState)
    return;
  const TRestorePageValues &values = Links.PageState->getValues();
  switch (static_cast<TRestorePageChange>(change)) {
  case TRestorePageChange::RunAgain:
    Form.tbtnRestoreDownAgain->setEnabled(values.RunAgainEnabled);
    break;
  // The buttons keep their places: one that does not apply now is
  // disabled where it stands. "Stop Restore" applies only while a job
  // runs.
  case TRestorePageChange::StartVisible:
    Form.tbtnRestoreStart->setEnabled(values.StartVisible);
    break;
  case TRestorePageChange::StopShown:
    Form.tbtnRestoreStop->setEnabled(values.StopShown);
    break;
  case TRestorePageChange::RunSplit:
    // The separator stays with the buttons it separates.
    break;
  case TRestorePageChange::ClearCompleted:
    Form.tbtnRestoreDownClear->setEnabled(values.ClearCompletedEnabled);
    break;
  case TRestorePageChange::HistoryShown:
    // This change only shows the panel; no case here hides it.
    Form.SetHistoryVisible(true);
    break;
  case TRestorePageChange::HistoryUnshrunk:
    // ToggleHistoryHeight works both ways, so without this check a panel at full height would
    // shrink.
    if (Form.IsHistoryShrunk())
      Form.ToggleHistoryHeight();
    break;
  case TRestorePageChange::RowExpanded:
    // ExpandedRows is read as a growing list with ExpandedSeen as the place reached. With 2 seen
    // and 4 in the list, entries 2 and 3 are expanded and the count ends at 4.
    for (; ExpandedSeen < values.ExpandedRows.size(); ++ExpandedSeen)
      if (DownBinder)
        DownBinder->ExpandJob(values.ExpandedRows[ExpandedSeen]);
    break;
  case TRestorePageChange::SpeedHint:
    // An empty hint brings back the button's own text as its tool tip.
    Form.tbtnRestoreSpeed->setToolTip(values.SpeedHint.empty()
                                          ? Form.tbtnRestoreSpeed->text()
                                          : QString::fromStdString(values.SpeedHint));
    break;
  }
}

// ---- rows ------------------------------------------------------------------------------

std::vector<TRestoreCopyRef> TMainFormRestore::getSelectedCopies() const {
  std::vector<TRestoreCopyRef> copies;
  if (!ShowBinder)
    return copies;
  // Selected rows that are not copies, such as destinations, yield nothing from Read and drop out.
  for (const TViewNode *node : ShowBinder->getSelectedNodes())
    if (auto copy = RestoreCopyReadUtil::Read(*Links.ShowViews, node))
      copies.push_back(std::move(*copy));
  return copies;
}

// Returns pointers into the job tree, valid only while its rows stay. Callers that change the list
// or open a dialog first copy what they need.
std::vector<const TVstRestoreDownData *> TMainFormRestore::getSelectedJobs() const {
  std::vector<const TVstRestoreDownData *> jobs;
  if (!DownBinder)
    return jobs;
  const TViewTree<TVstRestoreDownData> &tree = Links.DownViews->VstRestoreDown;
  for (const TViewNode *node : DownBinder->getSelectedNodes()) {
    const TVstRestoreDownData *job = tree.Data(getJobNode(node));
    // Several selected file rows can lead to the same job, which must be listed once, or it would
    // be run or removed twice.
    if (job && std::find(jobs.begin(), jobs.end(), job) == jobs.end())
      jobs.push_back(job);
  }
  return jobs;
}

// Climbs from a row to the one directly below the root. For root > job > file, starting at the
// file gives the job and starting at the job gives the job itself; null and the root give null.
const TViewNode *TMainFormRestore::getJobNode(const TViewNode *Node) const {
  const TViewNode *root = Links.DownViews->VstRestoreDown.Root();
  while (Node && Node->Parent() && Node->Parent() != root)
    Node = Node->Parent();
  return Node && Node->Parent() == root ? Node : nullptr;
}

const TVstRestoreDownData *TMainFormRestore::getFocusedJob() const {
  if (!DownBinder)
    return nullptr;
  const TViewTree<TVstRestoreDownData> &tree = Links.DownViews->VstRestoreDown;
  // A focused file row stands for its job. Without a focus the node is null, and so is the job,
  // which callers test for.
  return tree.Data(getJobNode(DownBinder->getFocusedNode()));
}

// ---- the restorable copies -------------------------------------------------------------

void TMainFormRestore::NewRestoreJob() {
  if (!ShowBinder || !Askers.IsComplete())
    return;
  // The button's tag chooses the way: at 0 a menu of the copies opens, otherwise the selected
  // copies are restored directly.
  if (FormUtil::getTag(Form.tbtnRestoreSelected) == 0) {
    RefreshRestoreBtn();
    // The menu opens at the button's lower left corner, or at the mouse when the tool bar has no
    // widget for the action.
    QWidget *button = Form.tbRestore->widgetForAction(Form.tbtnRestoreSelected);
    QPoint at = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
    Form.pmNewRestore->popup(at);
    return;
  }
  TRestoreAllFileHandle(*Links.DownOps, Askers, getSelectedCopies()).Update();
}

// Rebuilds the menu from the current tree each time it is opened. The same call refills TempList,
// so the tags in the menu and the entries in the list always come from one pass.
void TMainFormRestore::RefreshRestoreBtn() {
  for (const auto &link : MenuLinks)
    disconnect(link);
  MenuLinks.clear();
  Form.pmNewRestore->clear();
  if (!ShowBinder)
    return;
  for (const TRestoreMenuDes &des : MainFormUtil::RefreshRestoreBtn(*Links.ShowViews, TempList)) {
    QMenu *item = Form.pmNewRestore->addMenu(QString::fromStdString(des.Caption));
    for (const TRestoreMenuCopy &copy : des.Copies) {
      QAction *sub = item->addAction(QString::fromStdString(copy.Caption));
      FormUtil::SetTag(sub, copy.Tag);
      // The tag is captured by value, because the loop's copy is gone by the time the entry is
      // clicked.
      MenuLinks.push_back(connect(sub, &QAction::triggered, this,
                                  [this, tag = copy.Tag] { NewRestoreMenuItemClick(tag); }));
    }
  }
}

// Finds the copy behind a menu entry and restores it. The tag leads to a TempList entry and from
// there back to the tree, so a copy that can no longer be read gives false, as does an unknown
// tag.
bool TMainFormRestore::NewRestoreMenuItemClick(int tag) {
  if (!ShowBinder || !Askers.IsComplete())
    return false;
  for (const TRestoreTempInfo &entry : TempList) {
    if (entry.TagIndex != tag)
      continue;
    auto copy = RestoreCopyReadUtil::Read(*Links.ShowViews,
                                          MainFormUtil::getTempCopyNode(*Links.ShowViews, entry));
    if (!copy)
      return false;
    return TRestoreAllFileHandle::RestoreCopy(*Links.DownOps, Askers, *copy);
  }
  return false;
}

// Adds one line per copy below the fixed text, with the path followed by its size in brackets.
std::string TMainFormRestore::DeleteQuestion(const std::vector<TRestoreCopyRef> &Copies) {
  std::string text = DeleteText;
  for (const TRestoreCopyRef &copy : Copies)
    text += "\n" + copy.Copy.ItemID + "  ( " + MySize::getFileSizeStr(copy.Copy.FileSize) + " )";
  return text;
}

void TMainFormRestore::DeleteBackupFiles() {
  // The storage computer deletes the sender's own copy of the path: a copy
  // of another owner is not ours to delete.
  const std::string myPcID = Links.MyPcID ? Links.MyPcID() : std::string();
  std::vector<TRestoreCopyRef> copies = getSelectedCopies();
  // Local copies stay in the list; network copies stay only when this computer's ID is known and
  // equals the owner. The question thus names exactly the copies that will be deleted, and is not
  // asked when none are left.
  std::erase_if(copies, [&](const TRestoreCopyRef &copy) {
    const bool isOurs =
        copy.Copy.NodeType == RestoreShowNodeType::LocalRestore ||
        (copy.Copy.NodeType == RestoreShowNodeType::NetworkRestore && !myPcID.empty() &&
         copy.Copy.OwnerID == myPcID);
    return !isOurs;
  });
  if (copies.empty() || !MyMessageBox::ShowConfirm(QString::fromStdString(DeleteQuestion(copies))))
    return;
  for (const TRestoreCopyRef &copy : copies) {
    // The item backed up there no longer claims the protection it had.
    BackupItemAppApi::SetCopyDeleted(copy.DesItemID, copy.Copy.ItemID);
    if (copy.Copy.NodeType == RestoreShowNodeType::LocalRestore)
      TLocalBackupEvent::Current().RemoveBackupItem(copy.DesItemID, copy.Copy.ItemID);
    else
      TNetworkBackupEvent::Current().RemoveBackupItem(copy.DesItemID, copy.Copy.ItemID);
  }
}

void TMainFormRestore::ExploreRestoreShow() {
  if (!ShowBinder)
    return;
  // Uses the same path check as RefreshShowButtons, repeated here because the row may have changed
  // since the button was set.
  if (auto path = MainFormUtil::getIsRestoreExplorerPath(
          *Links.ShowViews, ShowBinder->getFocusedNode(), Links.Cloud, Links.MyPcID()))
    MyExplore::OpenFolderOrWarn(*path);
}

// ---- the restore jobs ------------------------------------------------------------------

void TMainFormRestore::StopRestore() {
  // Disabled at once so that a second click cannot ask again; the next StopShown change sets the
  // button from the page state.
  Form.tbtnRestoreStop->setEnabled(false);
  if (Links.StopRestore)
    Links.StopRestore();
}

void TMainFormRestore::StartRestore() {
  Form.tbtnRestoreStart->setEnabled(false);
  // Continues the jobs through the down operations; without links only the button changes.
  if (Links.DownOps)
    RestoreDownAppApi::ContinusRestore(*Links.DownOps);
}

void TMainFormRestore::ExploreRestoreDown() {
  if (!DownBinder)
    return;
  std::vector<const TVstRestoreDownData *> jobs = getSelectedJobs();
  const TViewTree<TVstRestoreDownData> &tree = Links.DownViews->VstRestoreDown;
  // Of several selected jobs only the first is opened, and with none selected the first in the
  // list.
  const TVstRestoreDownData *job =
      !jobs.empty() ? jobs.front() : tree.Data(tree.Root()->Child(0));
  if (job)
    MyExplore::OpenFolderOrWarn(job->SavePath);
}

void TMainFormRestore::RunRestoreDown() {
  const TVstRestoreDownData *job = getFocusedJob();
  if (!job)
    return;
  // A finished job has nothing left to restore, so the command opens the restored result instead.
  if (job->IsCompleted) {
    MyExplore::OpenFileOrWarn(job->SavePath);
    return;
  }
  // A job that has not restored everything yet runs (again); the row may
  // change under the start, so the start works on a copy of it.
  TRestoreAgainHandle(*Links.DownOps, Askers, Links.ShowViews, TVstRestoreDownData(*job)).Update();
}

void TMainFormRestore::RemoveRestoreDown() {
  if (!DownBinder)
    return;
  // Keys and names are copied before the question is shown, because the list can change while the
  // dialog is open and the job pointers would then be stale.
  std::vector<TRestoreKeyItemInfo> keys;
  QStringList names;
  for (const TVstRestoreDownData *job : getSelectedJobs()) {
    keys.push_back(job->getKey());
    names.push_back("Restore job: " + QString::fromStdString(job->RestorePath));
  }
  if (keys.empty() || !MyMessageBox::ShowRemoveComfirm(names))
    return;
  for (const TRestoreKeyItemInfo &key : keys)
    RestoreDownUserApi::RemoveItem(*Links.DownOps, key);
}

void TMainFormRestore::AgainRestoreDown() {
  if (!DownBinder)
    return;
  Form.tbtnRestoreDownAgain->setEnabled(false);
  // All selected jobs are copied before the first one starts, since a start may change or replace
  // the rows that the pointers lead to.
  std::vector<TVstRestoreDownData> jobs;
  for (const TVstRestoreDownData *job : getSelectedJobs())
    jobs.push_back(*job);
  for (const TVstRestoreDownData &job : jobs)
    TRestoreAgainHandle(*Links.DownOps, Askers, Links.ShowViews, job).Update();
}

void TMainFormRestore::ClearRestoreDown() {
  if (!DownBinder || !MyMessageBox::ShowClearComfirm())
    return;
  Form.tbtnRestoreDownClear->setEnabled(false);
  const TViewTree<TVstRestoreDownData> &tree = Links.DownViews->VstRestoreDown;
  // Keys are collected in full before anything is removed; removing inside the loop would shift
  // the row numbers and skip jobs.
  std::vector<TRestoreKeyItemInfo> completed;
  for (int row = 0; row < tree.Root()->ChildCount(); ++row)
    if (const TVstRestoreDownData *job = tree.Data(tree.Root()->Child(row)); job->IsCompleted)
      completed.push_back(job->getKey());
  // A cleared record goes from the model and the store too, so it does not
  // come back at the next start.
  for (const TRestoreKeyItemInfo &key : completed)
    RestoreDownUserApi::RemoveItem(*Links.DownOps, key);
}

void TMainFormRestore::SpeedRestoreDown() {
  if (!SpeedAsker || !Links.DownOps)
    return;
  TMyRestoreDownInfo &model = Links.DownOps->Model;
  // The values in force are kept, both to fill the dialog and to see afterwards whether something
  // changed.
  const bool isLimit = RestoreSpeedInfoReadUtil::getIsLimit(model);
  const int32_t limitType = RestoreSpeedInfoReadUtil::getLimitType(model);
  const int32_t limitValue = RestoreSpeedInfoReadUtil::getLimitValue(model);
  // A false result ends the command with the limit as it was. ResetLimit takes the value before
  // the type, while SetLimit below takes the type first.
  if (!SpeedAsker->ResetLimit(isLimit, limitValue, limitType))
    return;
  const bool newIsLimit = SpeedAsker->getIsLimit();
  const int32_t newType = SpeedAsker->getSpeedType();
  const int64_t newValue = SpeedAsker->getSpeedValue();
  if (newIsLimit == isLimit && newType == limitType && newValue == limitValue)
    return;
  // The dialog's 64-bit value is fitted into the model's 32 bits: -5 becomes 0 and 3000000000
  // becomes 2147483647.
  RestoreSpeedApi::SetLimit(*Links.DownOps, newIsLimit, newType,
                            static_cast<int32_t>(std::clamp<int64_t>(newValue, 0, INT32_MAX)));
}

// ---- keys and double-clicks -----------------------------------------------------------

void TMainFormRestore::ShowDoubleClick(const QModelIndex &index) {
  // Only a copy's row reacts; a double-click on another row is left to the tree.
  if (!ShowBinder || !RestoreFaceReadUtil::ReadIsRestoreNode(*Links.ShowViews,
                                                             ShowBinder->NodeOf(index)))
    return;
  // Going through the button keeps its rules: a disabled button does nothing, and its tag still
  // chooses between menu and direct restore.
  if (Form.tbtnRestoreSelected->isEnabled())
    MyButton::Click(Form.tbtnRestoreSelected);
}

void TMainFormRestore::DownDoubleClick() {
  // Running comes first; the folder is opened only when the focused row has nothing to run or
  // open.
  if (Form.tbtnRestoreDownRun->isEnabled())
    MyButton::Click(Form.tbtnRestoreDownRun);
  else if (Form.tbtnRestoreDownExplorer->isEnabled())
    MyButton::Click(Form.tbtnRestoreDownExplorer);
}

bool TMainFormRestore::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Each tree passes its own remove button for Delete and its own button for Enter. Returning
    // true ends the event, so the tree does not handle the same key again.
    if (watched == Form.vstRestoreShow &&
        MyKeyBorad::CheckDeleteAndEnter(Form.tbtnRestoreRemove, Form.tbtnRestoreSelected, key))
      return true;
    if (watched == Form.vstRestoreDown &&
        MyKeyBorad::CheckDeleteAndEnter(Form.tbtnRestoreDownRemove,
                                        Form.tbtnRestoreDownExplorer, key))
      return true;
  }
  // Keys that were not used, and all other events, go on to the trees as usual.
  return QObject::eventFilter(watched, event);
}

} // namespace vm
