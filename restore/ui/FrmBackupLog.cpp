/*
 * Builds the backup log dialog and ties its widgets to LogView, which holds the rows, the state
 * and the search history. User actions go to LogView as calls; its callbacks come back here and
 * copy its state onto the tabs, buttons and rows. The trees show LogView's data through adapters
 * that this form owns, so they are detached before the adapters go. The search history is loaded
 * when the form is built and saved when it is destroyed.
 */
#include "restore/ui/FrmBackupLog.h"

#include "backup/model/ui/BackupIndicators.h"
#include "foundation/MyIniFile.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "restore/RestorePreviewWindow.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

constexpr int ClientWidth = 640;
constexpr int ClientHeight = 420;
constexpr int ToolBarHeight = 30;

// A null hint leaves Qt's default tool tip, which comes from the caption. The buttons with an
// empty caption therefore pass a hint.
QAction *AddButton(QToolBar *tb, const char *name, const char *caption, const char *hint,
                   QStyle::StandardPixmap image) {
  QAction *action = tb->addAction(tb->style()->standardIcon(image), caption);
  action->setObjectName(name);
  if (hint)
    action->setToolTip(hint);
  return action;
}

QAction *AddSplit(QToolBar *tb, const char *name) {
  QAction *split = tb->addSeparator();
  split->setObjectName(name);
  return split;
}

// Sets what the three lists share: no editing in place, and selection of several whole rows.
// Uniform heights spare the view from measuring each row, which holds only while the rows are
// equally high.
QTreeView *NewTree(QWidget *parent, const char *name) {
  auto *vst = new QTreeView(parent);
  vst->setObjectName(name);
  vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vst->setSelectionBehavior(QAbstractItemView::SelectRows);
  vst->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vst->setUniformRowHeights(true);
  vst->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  return vst;
}

// Date rows are painted bold.
class TBackupLogDelegate final : public QStyledItemDelegate {
public:
  TBackupLogDelegate(QObject *parent, TViewModelAdapter &Model, const TBackupLogTree &Tree)
      : QStyledItemDelegate(parent), Model(Model), Tree(Tree) {}

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // The index is turned into a tree node, because the bold flag is kept in the row's data and
    // not offered as a model role.
    const TVstBackupLogData *row = Tree.Data(Model.NodeOf(index));
    if (row && row->IsBold)
      option->font.setBold(true);
  }

private:
  TViewModelAdapter &Model;
  const TBackupLogTree &Tree;
};

// Both directions carry the width and height, not the right and bottom edges, so a rectangle
// survives the round trip unchanged.
QRect ToQRect(const TWindowRect &Rect) { return {Rect.Left, Rect.Top, Rect.Width, Rect.Height}; }
TWindowRect ToRect(const QRect &Rect) {
  return {Rect.left(), Rect.top(), Rect.width(), Rect.height()};
}

// Removes the characters without putting a space in their place: "re\r\nport" becomes "report".
std::string StripLineEnds(const QString &Text) {
  std::string text = Text.toStdString();
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

} // namespace

// The widgets come first, then the signals, then LogView's callbacks, and last the saved history
// and the first display. An empty iniPath selects the program's usual settings file.
TfrmBackupLog::TfrmBackupLog(TMyBackupFaceInfo &Views, TRestorePreviewWindow &PreviewWindow,
                             QWidget *parent, std::string iniPath)
    : QDialog(parent), LogView(PreviewWindow),
      IniPath(iniPath.empty() ? MyIniFile::getIniFilePath() : std::move(iniPath)) {
  setObjectName(FormName);
  setModal(false);
  resize(ClientWidth, ClientHeight);

  // ---- the Completed page ----
  tsCompleted = new QWidget;
  tsCompleted->setObjectName("tsCompleted");
  tbCompleted = FormUtil::NewToolBar(tsCompleted, "tbCompleted", ToolBarHeight);
  tbtnSearch = AddButton(tbCompleted, "tbtnSearch", "Search", nullptr,
                         QStyle::SP_FileDialogDetailedView);
  tbtnSearch->setCheckable(true);
  spBtn1 = AddSplit(tbCompleted, "spBtn1");
  tbtnPreview = AddButton(tbCompleted, "tbtnPreview", "Preview", nullptr,
                          QStyle::SP_FileDialogContentsView);
  tbtnPreview->setCheckable(true);
  tbtnRestore =
      AddButton(tbCompleted, "tbtnRestore", "Restore", nullptr, QStyle::SP_BrowserReload);
  tbtnExplorer = AddButton(tbCompleted, "tbtnExplorer", "", "Explorer", QStyle::SP_DirOpenIcon);
  spBtn2 = AddSplit(tbCompleted, "spBtn2");
  tbtnExpand = AddButton(tbCompleted, "tbtnExpand", "", "Expand All", QStyle::SP_ArrowDown);
  tbtnCollapse = AddButton(tbCompleted, "tbtnCollapse", "", "Collapse All", QStyle::SP_ArrowUp);

  plSearch = new QWidget(tsCompleted);
  plSearch->setObjectName("plSearch");
  lbFileName = new QLabel("FileName: ", plSearch);
  cbbFileName = new QComboBox(plSearch);
  cbbFileName->setObjectName("cbbFileName");
  cbbFileName->setEditable(true);
  cbbFileName->setInsertPolicy(QComboBox::NoInsert);
  btnSearch = FormUtil::NewButton(plSearch, "btnSearch", "Search");
  auto *searchRow = new QHBoxLayout(plSearch);
  searchRow->setContentsMargins(6, 4, 6, 4);
  searchRow->addWidget(lbFileName);
  searchRow->addWidget(cbbFileName, 1);
  searchRow->addWidget(btnSearch);
  plSearch->hide();

  vstBackupLog = NewTree(tsCompleted, "vstBackupLog");
  // The adapter refers to LogView's tree and copies nothing into the view, so the view, the
  // delegate and the commands can all go from an index to the same node.
  CompletedModel = std::make_unique<TViewModelAdapter>(LogView.VstBackupLog);
  CompletedModel->SetIconSource(TMyIcon::Global().getIconSource());
  vstBackupLog->setModel(CompletedModel.get());
  vstBackupLog->setItemDelegate(
      new TBackupLogDelegate(vstBackupLog, *CompletedModel, LogView.VstBackupLog));
  vstBackupLog->header()->resizeSection(0, 360);
  vstBackupLog->header()->resizeSection(1, 170);
  vstBackupLog->header()->resizeSection(2, 100);
  // Makes a right-click arrive as a signal, which the handler below answers with the tool bar's
  // menu.
  vstBackupLog->setContextMenuPolicy(Qt::CustomContextMenu);
  PmCompleted = FormUtil::getPopMenu(tbCompleted);

  plStatus = new TBackupLogStatus(Views, tsCompleted);
  plStatus->setObjectName("plStatus");
  plStatus->tmrProgress->setObjectName("tmrProgress");

  auto *completed = new QVBoxLayout(tsCompleted);
  completed->setContentsMargins(0, 0, 0, 0);
  completed->setSpacing(0);
  completed->addWidget(tbCompleted);
  completed->addWidget(plSearch);
  completed->addWidget(vstBackupLog, 1);
  completed->addWidget(plStatus);

  // ---- the Incompleted page ----
  tsInCompleted = new QWidget;
  tsInCompleted->setObjectName("tsInCompleted");
  vstIncompleted = NewTree(tsInCompleted, "vstIncompleted");
  IncompletedModel = std::make_unique<TViewModelAdapter>(LogView.VstIncompleted);
  IncompletedModel->SetIconSource(TMyIcon::Global().getIconSource());
  vstIncompleted->setModel(IncompletedModel.get());
  // This list is shown flat, without expand marks at the top level.
  vstIncompleted->setRootIsDecorated(false);
  vstIncompleted->header()->resizeSection(0, 216);
  vstIncompleted->header()->resizeSection(1, 250);
  auto *incompleted = new QVBoxLayout(tsInCompleted);
  incompleted->setContentsMargins(0, 0, 0, 0);
  incompleted->addWidget(vstIncompleted);

  // ---- the Links page ----
  tsLinks = new QWidget;
  tsLinks->setObjectName("tsLinks");
  vstLinks = NewTree(tsLinks, "vstLinks");
  LinksModel = std::make_unique<TViewModelAdapter>(LogView.VstLinks);
  LinksModel->SetIconSource(TMyIcon::Global().getIconSource());
  vstLinks->setModel(LinksModel.get());
  vstLinks->setRootIsDecorated(false);
  vstLinks->header()->resizeSection(0, 160);
  vstLinks->header()->resizeSection(1, 200);
  vstLinks->header()->resizeSection(2, 200);
  auto *links = new QVBoxLayout(tsLinks);
  links->setContentsMargins(0, 0, 0, 0);
  links->addWidget(vstLinks);

  PcMain = new QTabWidget(this);
  PcMain->setObjectName("PcMain");
  // ApplyState addresses the second and third page by the indexes 1 and 2, so this order must stay
  // in step with it.
  PcMain->addTab(tsCompleted, "Completed");
  PcMain->addTab(tsInCompleted, "Incompleted");
  PcMain->addTab(tsLinks, "Links");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PcMain);

  // ---- what the controls do ----
  connect(tbtnSearch, &QAction::triggered, this,
          [this](bool checked) { LogView.SetSearchDown(checked); });
  connect(tbtnPreview, &QAction::triggered, this, &TfrmBackupLog::tbtnPreviewClick);
  connect(tbtnRestore, &QAction::triggered, this, &TfrmBackupLog::tbtnRestoreClick);
  connect(tbtnExplorer, &QAction::triggered, this, &TfrmBackupLog::tbtnExplorerClick);
  connect(tbtnExpand, &QAction::triggered, this, [this] { LogView.ExpandAll(true); });
  connect(tbtnCollapse, &QAction::triggered, this, [this] { LogView.ExpandAll(false); });
  connect(btnSearch, &QPushButton::clicked, this, &TfrmBackupLog::btnSearchClick);
  // setModel gives the view a new selection model, so this connection has to come after it and
  // would be lost if the model were set again.
  connect(vstBackupLog->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &current) { FocusChanged(current); });
  connect(vstBackupLog, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
    FormUtil::PmPopup(PmCompleted);
    // The position is relative to the viewport, so the viewport and not the tree maps it to the
    // screen.
    PmCompleted->popup(vstBackupLog->viewport()->mapToGlobal(pos));
  });
  // A user's expanding and collapsing is what the rows keep.
  auto keepExpanded = [this](const QModelIndex &index, bool isExpanded) {
    LogView.VstBackupLog.Edit(CompletedModel->NodeOf(index), [isExpanded](TVstBackupLogData &row) {
      row.IsExpanded = isExpanded;
    });
  };
  connect(vstBackupLog, &QTreeView::expanded, this,
          [keepExpanded](const QModelIndex &index) { keepExpanded(index, true); });
  connect(vstBackupLog, &QTreeView::collapsed, this,
          [keepExpanded](const QModelIndex &index) { keepExpanded(index, false); });
  connect(plStatus, &TBackupLogStatus::CloseRequested, this, &QWidget::close);
  // The status panel's request and the user's closing of the dialog both end in this signal, so
  // LogView hears of the closing in one place.
  connect(this, &QDialog::finished, this, &TfrmBackupLog::FormClose);
  // Enter in the search text: caught once, wherever it arrives first.
  cbbFileName->installEventFilter(this);
  cbbFileName->lineEdit()->installEventFilter(this);

  // These callbacks capture the form, and the destructor clears them again.
  LogView.OnStateChanged = [this] { ApplyState(); };
  LogView.OnRowsShownChanged = [this] { ApplyRowsShown(); };
  LogView.OnPlaced = [this](const TPreviewPlacement &placement) { Placed(placement); };
  LogView.OnPreviewClosed = [this] { ClosePreviewForm(); };

  // A history that cannot be read does not keep the form from opening.
  try {
    LogView.getHistory().Load(TMyIniFile(IniPath), FormName, HistoryKey);
  } catch (...) {
  }
  // The callbacks were set only just now, so the state LogView already had is shown by hand.
  ApplyHistory();
  ApplyState();
}

// The callbacks are cut first, so that nothing LogView does from here on reaches a form that is
// being taken down.
TfrmBackupLog::~TfrmBackupLog() {
  LogView.OnStateChanged = nullptr;
  LogView.OnRowsShownChanged = nullptr;
  LogView.OnPlaced = nullptr;
  LogView.OnPreviewClosed = nullptr;
  // An exception must not leave a destructor, so a failed save is dropped.
  try {
    TMyIniFile ini(IniPath);
    LogView.getHistory().Save(ini, FormName, HistoryKey);
    // Writes only when the settings file may be written.
    ini.UpdateFile();
  } catch (...) {
  }
  // The adapters are members and go before the base class deletes the child views. Without this
  // step the views would outlive their models.
  vstBackupLog->setModel(nullptr);
  vstIncompleted->setModel(nullptr);
  vstLinks->setModel(nullptr);
}

void TfrmBackupLog::SetItemInfo(const std::string &DesItemID, const std::string &SourcePath) {
  LogView.SetItemInfo(DesItemID, SourcePath);
}

void TfrmBackupLog::ShowLog() {
  // Opened again while it stands: it starts over as when it is shown.
  if (isVisible()) {
    // show() on a visible window brings no show event, so the close and show steps that LogView
    // would otherwise get are run by hand.
    LogView.FormClose();
    LogView.FormShow();
  }
  LogView.ShowLog();
  // The page opens as the log asks; later the user's choice stands.
  PcMain->setCurrentWidget(LogView.State.IsIncompletedPage ? tsInCompleted : tsCompleted);
  show();
  FormUtil::ForceForegroundWindow(this);
}

void TfrmBackupLog::showEvent(QShowEvent *Event) {
  QDialog::showEvent(Event);
  LogView.FormShow();
}

// Takes Return and the keypad's Enter from both the combo box and its line edit. Returning true
// ends the key there, so it does not reach the dialog, where Enter can press a default button.
bool TfrmBackupLog::eventFilter(QObject *Watched, QEvent *Event) {
  if (Event->type() == QEvent::KeyPress &&
      (Watched == cbbFileName || Watched == cbbFileName->lineEdit())) {
    const int key = static_cast<QKeyEvent *>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnSearchClick();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// ---- showing the view ----------------------------------------------------------------------

void TfrmBackupLog::ApplyState() {
  const TBackupLogFormState &state = LogView.State;
  setWindowTitle(QString::fromStdString(state.Caption));
  PcMain->tabBar()->setVisible(state.IsTabsVisible);
  // Without tabs the page frame goes too.
  PcMain->setDocumentMode(!state.IsTabsVisible);
  PcMain->setTabText(1, QString::fromStdString(state.IncompletedCaption));
  PcMain->setTabVisible(1, state.IsIncompletedTabVisible);
  PcMain->setTabText(2, QString::fromStdString(state.LinksCaption));
  PcMain->setTabVisible(2, state.IsLinksPageVisible);
  // A button that is off is hidden as well as disabled, so the bar shows just the commands that
  // apply now.
  auto showButton = [](QAction *button, bool isOn) {
    button->setEnabled(isOn);
    button->setVisible(isOn);
  };
  showButton(tbtnPreview, state.IsPreviewEnabled);
  spBtn1->setVisible(state.IsPreviewEnabled);
  showButton(tbtnRestore, state.IsRestoreEnabled);
  showButton(tbtnExplorer, state.IsExplorerEnabled);
  showButton(tbtnExpand, state.IsExpandEnabled);
  showButton(tbtnCollapse, state.IsExpandEnabled);
  spBtn2->setVisible(false);
  tbtnPreview->setChecked(state.IsPreviewDown);
  tbtnSearch->setChecked(state.IsSearchDown);
  plSearch->setVisible(state.IsSearchPanelVisible);
}

// Walks the two levels of the tree, dates and the rows below them, and sets hiding and expansion
// in the view. Hiding is addressed by row number under a parent: row 0 of the third date is row 0
// below the index of child 2, while the date itself is row 2 below the invalid index, the root.
// Each node must have row data, since it is used without a test.
void TfrmBackupLog::ApplyRowsShown() {
  const TBackupLogTree &tree = LogView.VstBackupLog;
  TViewNode *root = tree.Root();
  for (int d = 0; d < root->ChildCount(); ++d) {
    TViewNode *date = root->Child(d);
    const QModelIndex dateIndex = CompletedModel->IndexOf(date);
    const TVstBackupLogData &dateRow = *tree.Data(date);
    vstBackupLog->setRowHidden(d, QModelIndex(), !dateRow.IsVisible);
    for (int f = 0; f < date->ChildCount(); ++f)
      vstBackupLog->setRowHidden(f, dateIndex, !tree.Data(date->Child(f))->IsVisible);
    // A change here emits expanded or collapsed, and the handler writes back the value that was
    // just read.
    vstBackupLog->setExpanded(dateIndex, dateRow.IsExpanded);
  }
  vstBackupLog->viewport()->update();
}

void TfrmBackupLog::ApplyHistory() {
  // Clearing and refilling an editable combo box changes its edit text, so what the user typed is
  // put aside and set again at the end.
  const QString text = cbbFileName->currentText();
  cbbFileName->clear();
  for (const auto &entry : LogView.getHistory().Texts())
    cbbFileName->addItem(QString::fromStdString(entry));
  cbbFileName->setEditText(text);
}

void TfrmBackupLog::FocusChanged(const QModelIndex &Current) {
  LogView.SetFocusedRow(CompletedModel->NodeOf(Current));
}

// ---- commands ------------------------------------------------------------------------------

void TfrmBackupLog::tbtnPreviewClick() {
  LogView.Preview(ToRect(screen()->availableGeometry()), ToRect(frameGeometry()),
                  static_cast<TWindowHandle>(winId()));
  ApplyState();
}

// The placement's width includes the window frame, but resize takes the width without it. With a
// frame 656 wide around a form of 640, the extra is 16, and a placement of 700 resizes the form to
// 684. The height stays as it is.
void TfrmBackupLog::Placed(const TPreviewPlacement &Placement) {
  const QRect frame = frameGeometry();
  const int frameExtra = frame.width() - width();
  resize(Placement.Dialog.Width - frameExtra, height());
  move(Placement.Dialog.Left, Placement.Dialog.Top);
}

// Only the position of the returned rectangle is used; the form keeps its present size.
void TfrmBackupLog::ClosePreviewForm() {
  const TWindowRect centred = RestoreExplorerPlacement::ClosePreview(
      ToRect(screen()->availableGeometry()), ToRect(frameGeometry()));
  move(ToQRect(centred).topLeft());
}

// selectedRows gives one index for a fully selected row, so a row is not collected once per
// column. The nodes still belong to the tree, and the list may be empty.
void TfrmBackupLog::tbtnRestoreClick() {
  std::vector<const TViewNode *> rows;
  for (const QModelIndex &index : vstBackupLog->selectionModel()->selectedRows(0))
    if (const TViewNode *node = CompletedModel->NodeOf(index))
      rows.push_back(node);
  LogView.Restore(rows);
}

// An empty path means there is nothing to open, and the click does nothing.
void TfrmBackupLog::tbtnExplorerClick() {
  const std::string path = LogView.getExplorerPath();
  if (!path.empty())
    MyExplore::OpenFolderOrWarn(path, this);
}

// Serves both the button and the Enter key. The list is refilled after the search so that it shows
// the history as the search left it. ApplyHistory puts back the text as typed, so the text without
// line ends is set last.
void TfrmBackupLog::btnSearchClick() {
  const std::string text = StripLineEnds(cbbFileName->currentText());
  LogView.Search(text);
  ApplyHistory();
  cbbFileName->setEditText(QString::fromStdString(text));
}

void TfrmBackupLog::FormClose() { LogView.FormClose(); }

} // namespace vm
