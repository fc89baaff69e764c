/*
 * Lets the user browse one backup copy in three trees (existing files, deleted files, search
 * results), tick what to restore and preview the focused file. The trees, the page states and the
 * answers live in shared view objects; the dialog sends requests and redraws when those objects
 * change. Every copy and every search gets a new generation number, which goes to the tree and
 * into the request so that the two can be matched. prepare must run before the dialog is shown, as
 * it fills the parameters that later requests are made from. The picks are read from the trees
 * once the dialog is accepted.
 */
#include "restore/ui/FrmRestoreExplorer.h"

#include "foundation/MyIniFile.h"
#include "foundation/MyString.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "restore/ui/ExplorerCheckProxy.h"
#include "restore/ui/ExplorerTreeView.h"
#include "restore/ui/FrmUserConfirm.h"

#include "foundation/ui/FillColumns.h"
#include "foundation/ui/FormUtil.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

constexpr int ClientWidth = 540;
constexpr int ClientHeight = 420;
constexpr int ToolBarHeight = 30;
constexpr int BottomHeight = 41;
constexpr int StatusHeight = 22;
constexpr int ExplorerNameWidth = 262;
constexpr int SearchNameWidth = 236;
constexpr int SizeWidth = 80;
// The least width of the date column. CreateViews measures a sample date in the locale's form and
// adds TimeMargin: a text of 130 pixels needs 146 and widens the column, one of 90 needs 106 and
// leaves it at 120.
constexpr int TimeWidth = 120;
constexpr int SearchFolderWidth = 150;
constexpr int TimeMargin = 16;
constexpr const char *SearchFilesText = "Search Files";
constexpr const char *ShowDeletedText = "Show Deleted Files";

// Runs F on the tree of the page.
template <class F> decltype(auto) OnTree(TRestoreExplorerFaceInfo &Views, TExplorerPage Kind, F &&f) {
  // The three trees are of different types, so F is a generic callable compiled once for each of
  // them, and it must return the same type for all three. Search leaves the switch by break, so
  // that the function ends in a return whatever the value of Kind.
  switch (Kind) {
  case TExplorerPage::Explorer: return f(Views.Explorer);
  case TExplorerPage::Recycled: return f(Views.Recycle);
  case TExplorerPage::Search: break;
  }
  return f(Views.Search);
}

// Lets const methods share the dispatch above. F still receives a tree that is not const, so the
// compiler no longer guards it: a caller from a const method must only read.
template <class F>
decltype(auto) OnTree(const TRestoreExplorerFaceInfo &Views, TExplorerPage Kind, F &&f) {
  return OnTree(const_cast<TRestoreExplorerFaceInfo &>(Views), Kind, std::forward<F>(f));
}

QAction *AddButton(QToolBar *tb, const char *name, const char *caption,
                   QStyle::StandardPixmap image) {
  QAction *action = tb->addAction(tb->style()->standardIcon(image), caption);
  action->setObjectName(name);
  return action;
}

// A separator is an action too, so it can be kept and hidden together with the Preview button it
// sets apart.
QAction *AddSplit(QToolBar *tb, const char *name) {
  QAction *split = tb->addSeparator();
  split->setObjectName(name);
  return split;
}

// A single-shot timer with its interval already set: callers start it without arguments, and it
// has to be started again for another run.
QTimer *NewTimer(QObject *parent, const char *name, int interval) {
  auto *timer = new QTimer(parent);
  timer->setObjectName(name);
  timer->setInterval(interval);
  timer->setSingleShot(true);
  return timer;
}

// The status panel with its label, hidden.
QWidget *NewStatusPanel(QWidget *parent, const char *name, const char *labelName,
                        QLabel *&label) {
  auto *panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setFixedHeight(StatusHeight);
  // The label is handed back through the reference, so the caller's member is set by the time this
  // returns and can be copied into the page.
  label = new QLabel(panel);
  label->setObjectName(labelName);
  auto *layout = new QHBoxLayout(panel);
  layout->setContentsMargins(6, 0, 6, 0);
  layout->addWidget(label);
  panel->hide();
  return panel;
}

QProgressBar *NewProgressBar(QWidget *parent, const char *name) {
  auto *bar = new QProgressBar(parent);
  bar->setObjectName(name);
  bar->setTextVisible(false);
  bar->setFixedHeight(12);
  bar->hide();
  return bar;
}

TExplorerTreeView *NewTree(QWidget *parent, const char *name) {
  auto *vst = new TExplorerTreeView(parent);
  vst->setObjectName(name);
  vst->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Lets the view take one row's height for all rows, which keeps long listings quick; it holds
  // only as long as no row is made taller than the others.
  vst->setUniformRowHeights(true);
  vst->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  // The view does not take ownership of a delegate, so the tree is made its parent and deletes it.
  vst->setItemDelegate(new TExplorerCheckDelegate(vst));
  return vst;
}

QRect ToQRect(const TWindowRect &Rect) { return {Rect.Left, Rect.Top, Rect.Width, Rect.Height}; }
// Width and height are passed on rather than the right and bottom edges, because QRect's right()
// is left + width - 1: a rectangle at 0 that is 540 wide has its right() at 539.
TWindowRect ToRect(const QRect &Rect) { return {Rect.left(), Rect.top(), Rect.width(), Rect.height()}; }

// Text pasted into the search box can carry line ends, which would otherwise reach the search mask
// and the history.
std::string StripLineEnds(const QString &Text) {
  std::string text = Text.toStdString();
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

} // namespace

// What one page shows its tree with, and its own controls.
struct TfrmRestoreExplorer::TPage {
  TExplorerPage Kind = TExplorerPage::Explorer;
  QWidget *Sheet = nullptr;
  TExplorerTreeView *Vst = nullptr;
  std::unique_ptr<TViewModelAdapter> Adapter;
  // Built over *Adapter and declared after it, so it is destroyed first and does not outlive the
  // model it reads.
  std::unique_ptr<TExplorerCheckProxy> Proxy;
  QToolBar *Tb = nullptr;
  QAction *Preview = nullptr;
  QAction *Split = nullptr;
  QAction *SearchFiles = nullptr;
  QAction *Recycle = nullptr;
  QWidget *StatusPanel = nullptr;
  QLabel *StatusLabel = nullptr;
  QProgressBar *Progress = nullptr;
  QTimer *Timer = nullptr;
  // The last refresh count drawn. ApplyPageRecord compares it with the count in the page's state
  // and repaints the tree when they differ.
  int RefreshCount = 0;
};

// Rows put in or taken out of a tree may change whether anything is
// checked.
class TfrmRestoreExplorer::TTreeWatch final : public TViewTreeListener {
public:
  // Reacts once a change is complete, when the tree can be read again; the calls made before a
  // change do nothing. The OK button is refreshed later rather than here, so a listing that
  // arrives in many steps costs one pass over the trees.
  explicit TTreeWatch(TfrmRestoreExplorer &Form) : Form(Form) {}
  void RowsAboutToBeInserted(TViewNode *, int, int) override {}
  void RowsInserted() override { Form.LaterRefreshOkButton(); }
  void RowsAboutToBeRemoved(TViewNode *, int, int) override {}
  void RowsRemoved() override { Form.LaterRefreshOkButton(); }
  void RowChanged(TViewNode *) override {}
  void LayoutAboutToBeChanged() override {}
  void LayoutChanged() override { Form.LaterRefreshOkButton(); }

private:
  TfrmRestoreExplorer &Form;
};

TfrmRestoreExplorer::TfrmRestoreExplorer(TRestoreExplorerViews &Shown,
                                         TRestoreExplorerRequests &Requests,
                                         TRestorePreviewRequests &PreviewRequests,
                                         TRestorePreviewWindow &PreviewWindow, QWidget *parent,
                                         std::string IniPath)
    : QDialog(parent), PageRecord(Shown.PageRecord), Views(Shown.Views), Requests(Requests),
      PreviewRequests(PreviewRequests), PreviewWindow(PreviewWindow),
      IniPath(IniPath.empty() ? MyIniFile::getIniFilePath() : std::move(IniPath)) {
  // The rows show their times in the same form that CreateViews measures for the width of the date
  // column.
  Shown.TimeText = TfrmUserConfirm::LocaleTimeText;
  setObjectName(FormName);
  setWindowTitle(Caption);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(ClientWidth, ClientHeight);
  // A page's place in Pages is the number of its TExplorerPage value, which is how Page finds it.
  // The stacked widget below must be filled in that same order, since ShowPage and CurrentPage
  // convert between its index and the enum.
  for (int i = 0; i < 3; ++i) {
    Pages[i] = std::make_unique<TPage>();
    Pages[i]->Kind = static_cast<TExplorerPage>(i);
  }

  PcMain = new QStackedWidget(this);
  PcMain->setObjectName("PcMain");
  PcMain->addWidget(CreateExplorerPage());
  PcMain->addWidget(CreateRecycledPage());
  PcMain->addWidget(CreateSearchPage());
  // Needs the trees, buttons and timers' pages made above. FitSearchColumns comes after it because
  // a header has no columns to measure until its view has a model.
  CreateViews();
  FitSearchColumns();

  plBottom = new QWidget(this);
  plBottom->setObjectName("plBottom");
  plBottom->setFixedHeight(BottomHeight);
  btnOK = FormUtil::NewButton(plBottom, "btnOK", "OK");
  btnCancel = FormUtil::NewButton(plBottom, "btnCancel", "Cancel");
  btnOK->setEnabled(false);
  // The two buttons stay centred, whatever the width.
  FormUtil::CentreButtons(plBottom, {btnOK, btnCancel});

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(PcMain, 1);
  layout->addWidget(plBottom);

  tmrStop = NewTimer(this, "tmrStop", StopDelayMs);
  connect(tmrStop, &QTimer::timeout, this, &TfrmRestoreExplorer::tmrStopTimer);
  // The kind is captured by value, as the loop variable is gone when the timer fires.
  for (auto &page : Pages) {
    const TExplorerPage kind = page->Kind;
    connect(page->Timer, &QTimer::timeout, this, [this, kind] { StatusTimerFired(kind); });
  }

  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // finished is emitted for OK, Cancel and closing by Escape alike, so the clean-up in FormClose
  // runs however the dialog ends.
  connect(this, &QDialog::finished, this, &TfrmRestoreExplorer::FormClose);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmRestoreExplorer::btnSearchClick);
  connect(btnStopSearch, &QPushButton::clicked, this, &TfrmRestoreExplorer::btnStopSearchClick);
  // Enter in the search text: caught once, wherever it arrives first.
  cbbSearchName->installEventFilter(this);
  cbbSearchName->lineEdit()->installEventFilter(this);

  // Page buttons: "Search Files" and "Show Deleted Files" open their page;
  // the pressed button of the page shown returns to the Explorer page.
  for (QAction *action : {tbtnSearch, tbtnRecycleSearch})
    connect(action, &QAction::triggered, this, [this] { ShowPage(TExplorerPage::Search); });
  for (QAction *action : {tbtnRecycle, tbtnSearchRecycle})
    connect(action, &QAction::triggered, this, [this] { ShowPage(TExplorerPage::Recycled); });
  for (QAction *action : {tbtnSearchSearch, tbtnRecycleRecycle})
    connect(action, &QAction::triggered, this, [this] { ShowPage(TExplorerPage::Explorer); });

  // Whichever page changed, the states of all three are applied again; ApplyPageRecord can be
  // repeated without harm to a running timer.
  PageRecord.OnChanged = [this](TExplorerPage) { ApplyPageRecord(); };
  PreviewWindow.SetClosedNotice([this] { ClosePreviewForm(); });
  // Modal to the main window only: the preview window beside it, which
  // has no owner, takes the user's clicks and keys meanwhile.
  setWindowModality(Qt::WindowModal);

  // The member is named through this because the parameter of the same name hides it and may have
  // been moved from. A failure to read the settings is swallowed: the history is a convenience and
  // must not keep the dialog from being built.
  try {
    History.Load(TMyIniFile(this->IniPath), FormName, HistoryKey);
  } catch (...) {
  }
  ApplyHistory();
  ApplyPageRecord();
}

TfrmRestoreExplorer::~TfrmRestoreExplorer() {
  // Both callbacks capture this but are kept by objects the form merely refers to, so they are
  // taken back first; a change or a closing preview would otherwise call into a destroyed form.
  PreviewWindow.SetClosedNotice(nullptr);
  PageRecord.OnChanged = nullptr;
  try {
    TMyIniFile ini(IniPath);
    History.Save(ini, FormName, HistoryKey);
    // Writes only when the settings file may be written.
    ini.UpdateFile();
  } catch (...) {
  }
  // The proxies and adapters are members and go before the child widgets, which the base class
  // deletes later, so the views must let go of their models here. The listener and OnExpand are
  // withdrawn from the shared trees for the same reason as the callbacks above.
  for (auto &page : Pages) {
    page->Vst->setModel(nullptr);
    OnTree(Views, page->Kind, [this](auto &tree) { tree.Vst.RemoveListener(Watch.get()); });
    OnTree(Views, page->Kind, [](auto &tree) { tree.OnExpand = nullptr; });
  }
}

// Enter in the search box starts a search instead of pressing the dialog's default button. The key
// is consumed even when the Search button is hidden or disabled, so Enter during a running search
// does not close the dialog.
bool TfrmRestoreExplorer::eventFilter(QObject *Watched, QEvent *Event) {
  if (Event->type() == QEvent::KeyPress &&
      (Watched == cbbSearchName || Watched == cbbSearchName->lineEdit())) {
    const int key = static_cast<QKeyEvent *>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (btnSearch->isEnabled() && !btnSearch->isHidden())
        btnSearchClick();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// ---- layout ------------------------------------------------------------------------

QWidget *TfrmRestoreExplorer::CreateExplorerPage() {
  TPage &page = Page(TExplorerPage::Explorer);
  tsExplorer = page.Sheet = new QWidget;
  tsExplorer->setObjectName("tsExplorer");
  tsExplorer->setWindowTitle("Explorer");
  tbExplorer = page.Tb = FormUtil::NewToolBar(tsExplorer, "tbExplorer", ToolBarHeight);
  tbtnPreview = page.Preview = AddButton(tbExplorer, "tbtnPreview", "Preview", QStyle::SP_FileDialogContentsView);
  tbtnSplit = page.Split = AddSplit(tbExplorer, "tbtnSplit");
  tbtnSearch = page.SearchFiles =
      AddButton(tbExplorer, "tbtnSearch", SearchFilesText, QStyle::SP_FileDialogDetailedView);
  tbtnRecycle = page.Recycle =
      AddButton(tbExplorer, "tbtnRecycle", ShowDeletedText, QStyle::SP_TrashIcon);
  vstExplorer = page.Vst = NewTree(tsExplorer, "vstExplorer");
  plStatus = page.StatusPanel = NewStatusPanel(tsExplorer, "plStatus", "lbStatus", lbStatus);
  page.StatusLabel = lbStatus;
  pbExplorer = page.Progress = NewProgressBar(tsExplorer, "pbExplorer");
  // The page's timer belongs to the form, not to the sheet. It measures how long a listing may run
  // before the progress bar appears.
  tmrExploring = page.Timer = NewTimer(this, "tmrExploring", StatusDelayMs);

  return LayOutPage(page);
}

// A page from top to bottom: its tool bar, what stands above the tree
// (the search row), the tree, the status panel and the progress bar.
QWidget *TfrmRestoreExplorer::LayOutPage(TPage &Page, QWidget *AboveTree) {
  Page.Vst->SetMenuBar(Page.Tb);
  auto *layout = new QVBoxLayout(Page.Sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Page.Tb);
  if (AboveTree)
    layout->addWidget(AboveTree);
  layout->addWidget(Page.Vst, 1);
  layout->addWidget(Page.StatusPanel);
  layout->addWidget(Page.Progress);
  return Page.Sheet;
}

QWidget *TfrmRestoreExplorer::CreateRecycledPage() {
  TPage &page = Page(TExplorerPage::Recycled);
  tsDeletedFile = page.Sheet = new QWidget;
  tsDeletedFile->setObjectName("tsDeletedFile");
  tsDeletedFile->setWindowTitle("Recycled");
  tbRecycled = page.Tb = FormUtil::NewToolBar(tsDeletedFile, "tbRecycled", ToolBarHeight);
  tbtnRecyclePreview = page.Preview = AddButton(tbRecycled, "tbtnRecyclePreview", "Preview",
                                                QStyle::SP_FileDialogContentsView);
  tbtnRecycleSplit = page.Split = AddSplit(tbRecycled, "tbtnRecycleSplit");
  tbtnRecycleSearch = page.SearchFiles = AddButton(tbRecycled, "tbtnRecycleSearch",
                                                   SearchFilesText, QStyle::SP_FileDialogDetailedView);
  tbtnRecycleRecycle = page.Recycle =
      AddButton(tbRecycled, "tbtnRecycleRecycle", ShowDeletedText, QStyle::SP_TrashIcon);
  // On its own page this button is a pressed toggle: clicking it goes back to the Explorer page,
  // and ShowPage presses it again for the next visit.
  tbtnRecycleRecycle->setCheckable(true);
  tbtnRecycleRecycle->setChecked(true);
  vstDeleteFile = page.Vst = NewTree(tsDeletedFile, "vstDeleteFile");
  plDeletedStatus = page.StatusPanel =
      NewStatusPanel(tsDeletedFile, "plDeletedStatus", "lbDeleteStatus", lbDeleteStatus);
  page.StatusLabel = lbDeleteStatus;
  pbExplorerDelete = page.Progress = NewProgressBar(tsDeletedFile, "pbExplorerDelete");
  tmrExploringDeleted = page.Timer = NewTimer(this, "tmrExploringDeleted", StatusDelayMs);

  return LayOutPage(page);
}

QWidget *TfrmRestoreExplorer::CreateSearchPage() {
  TPage &page = Page(TExplorerPage::Search);
  tsSearchFile = page.Sheet = new QWidget;
  tsSearchFile->setObjectName("tsSearchFile");
  tsSearchFile->setWindowTitle("Search");
  tbSearch = page.Tb = FormUtil::NewToolBar(tsSearchFile, "tbSearch", ToolBarHeight);
  tbtnSearchPreview = page.Preview = AddButton(tbSearch, "tbtnSearchPreview", "Preview",
                                               QStyle::SP_FileDialogContentsView);
  tbtnSearchSplit = page.Split = AddSplit(tbSearch, "tbtnSearchSplit");
  tbtnSearchSearch = page.SearchFiles =
      AddButton(tbSearch, "tbtnSearchSearch", SearchFilesText, QStyle::SP_FileDialogDetailedView);
  tbtnSearchSearch->setCheckable(true);
  tbtnSearchSearch->setChecked(true);
  tbtnSearchRecycle = page.Recycle =
      AddButton(tbSearch, "tbtnSearchRecycle", ShowDeletedText, QStyle::SP_TrashIcon);

  plSearch = new QWidget(tsSearchFile);
  plSearch->setObjectName("plSearch");
  cbbSearchName = new QComboBox(plSearch);
  cbbSearchName->setObjectName("cbbSearchName");
  cbbSearchName->setEditable(true);
  // The list is filled from History through ApplyHistory alone; the combo box must not add entries
  // of its own.
  cbbSearchName->setInsertPolicy(QComboBox::NoInsert);
  btnSearch = FormUtil::NewButton(plSearch, "btnSearch", "Search");
  btnStopSearch = FormUtil::NewButton(plSearch, "btnStopSearch", "Stop");
  btnStopSearch->hide();
  auto *searchRow = new QHBoxLayout(plSearch);
  searchRow->setContentsMargins(6, 4, 6, 4);
  searchRow->addWidget(cbbSearchName, 1);
  searchRow->addWidget(btnSearch);
  searchRow->addWidget(btnStopSearch);

  vstSearchFile = page.Vst = NewTree(tsSearchFile, "vstSearchFile");
  plSearchStatus = page.StatusPanel =
      NewStatusPanel(tsSearchFile, "plSearchStatus", "lbSearchStatus", lbSearchStatus);
  page.StatusLabel = lbSearchStatus;
  pbSearch = page.Progress = NewProgressBar(tsSearchFile, "pbSearch");
  tmrSearching = page.Timer = NewTimer(this, "tmrSearching", StatusDelayMs);

  return LayOutPage(page, plSearch);
}

// The Search page's names take what its other columns leave: the window
// opens wide enough that this is the width meant for them, so that long
// names of one kind still read apart.
void TfrmRestoreExplorer::FitSearchColumns() {
  // The name column stretches, so its present width says nothing and SearchNameWidth is counted in
  // its place; the others are summed as they stand. With the date column at its least, 236 + 80 +
  // 120 + 150 makes 586 before the mark column, the frame and the scroll bar, which is more than
  // the 540 the dialog starts with. The window is only ever widened here.
  const QHeaderView *header = vstSearchFile->header();
  int columns = SearchNameWidth;
  for (int column = 1; column < header->count(); ++column)
    columns += header->sectionSize(column);
  const int chrome = 2 * vstSearchFile->frameWidth() +
                     style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, vstSearchFile);
  resize(std::max(width(), columns + chrome), height());
}

void TfrmRestoreExplorer::CreateViews() {
  Watch = std::make_unique<TTreeWatch>(*this);
  // The sample date has two digits in its month, day, hour, minute and second, so that its text is
  // about as long as the locale's form gets.
  const int timeWidth =
      fontMetrics().horizontalAdvance(QString::fromStdString(
          TfrmUserConfirm::LocaleTimeText(TDateTime::Encode(2024, 12, 28, 23, 58, 58)))) +
      TimeMargin;
  for (auto &pagePtr : Pages) {
    TPage &page = *pagePtr;
    const TExplorerPage kind = page.Kind;
    // The rules capture the tree by reference and the proxy calls them while painting and on
    // clicks, so the shared trees must outlive the proxy. Reads go straight to the tree, while a
    // changed box goes through CheckNode, which also keeps the edition choice and the OK button in
    // step.
    OnTree(Views, kind, [&](auto &tree) {
      tree.Vst.AddListener(Watch.get());
      page.Adapter = std::make_unique<TViewModelAdapter>(tree.Vst);
      page.Adapter->SetIconSource(TMyIcon::Global().getIconSource());
      TExplorerCheckProxy::TRules rules;
      rules.getCheck = [&tree](const TViewNode *node) { return tree.getCheckState(node); };
      rules.isRadio = [&tree](const TViewNode *node) {
        const auto *data = tree.Data(node);
        return data && data->IsRadio;
      };
      rules.hasChildren = [&tree](const TViewNode *node) {
        const auto *data = tree.Data(node);
        return data && !data->IsFile && data->HasChildren;
      };
      rules.setChecked = [this, kind](const TViewNode *node, bool checked) {
        CheckNode(kind, node, checked);
      };
      using TTree = std::decay_t<decltype(tree)>;
      // The hints read fields that depend on the type of the tree, so they are chosen at compile
      // time. A result row names its full path, and says so when the file is a deleted one.
      if constexpr (std::is_same_v<TTree, TRestoreSearchTree>)
        rules.hint = [&tree](const TViewNode *node) {
          const auto *data = tree.Data(node);
          if (!data)
            return std::string();
          std::vector<std::string> rows = {MyHtmlHintShowStr::getHintRow("File Path", data->FilePath)};
          if (data->IsDeleted)
            rows.push_back(MyHtmlHintShowStr::getHintRow("File Type", "Deleted File"));
          return MyHtmlHintShowStr::getStrListHint(rows);
        };
      if constexpr (std::is_same_v<TTree, TRestoreRecycleTree>)
        rules.hint = [&tree](const TViewNode *node) {
          const auto *data = tree.Data(node);
          if (!data || !data->IsFile)
            return std::string();
          return "Edition: " + std::to_string(data->EditionNum);
        };
      page.Proxy = std::make_unique<TExplorerCheckProxy>(*page.Adapter, std::move(rules));
      // The tree calls this to have a node opened in the view. The view emits expanded before
      // expand returns, so the flag is set while Expanded runs, which then records the open state
      // but does not ask for the folder's content.
      tree.OnExpand = [this, &page](const TViewNode *node) {
        IsAnswerExpanding = true;
        page.Vst->expand(page.Proxy->IndexOf(node));
        IsAnswerExpanding = false;
      };
    });
    page.Vst->setModel(page.Proxy.get());
    connect(page.Vst, &QTreeView::expanded, this,
            [this, kind](const QModelIndex &index) { Expanded(kind, index); });
    connect(page.Vst, &QTreeView::collapsed, this,
            [this, kind](const QModelIndex &index) { Collapsed(kind, index); });
    // Must follow setModel: that call gives the view a new selection model, and a connection made
    // earlier would stay on the old one.
    connect(page.Vst->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, kind](const QModelIndex &current) { FocusChanged(kind, current); });
    connect(page.Preview, &QAction::triggered, this, [this, kind] { PreviewClick(kind); });
    // Hidden and disabled until FocusChanged finds a row that can be previewed.
    page.Preview->setCheckable(true);
    page.Preview->setVisible(false);
    page.Preview->setEnabled(false);
    page.Split->setVisible(false);

    QHeaderView *header = page.Vst->header();
    // "File Name" takes what the dialog's width leaves. A long date-time
    // form of the locale widens the date column.
    header->resizeSection(0, kind == TExplorerPage::Search ? SearchNameWidth : ExplorerNameWidth);
    header->resizeSection(1, SizeWidth);
    header->resizeSection(2, std::max(TimeWidth, timeWidth));
    // Long names and folders keep both their ends, so that two of them
    // never read the same.
    page.Vst->setTextElideMode(Qt::ElideMiddle);
    // On the Search page the name column itself stretches instead of the last one. The minimum
    // section size is lowered to the mark's width so that the narrow mark column can be as small
    // as intended.
    if (kind == TExplorerPage::Search) {
      header->setStretchLastSection(false);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
      header->setMinimumSectionSize(RestoreExplorerColumn::MarkWidth);
      header->resizeSection(RestoreExplorerColumn::SearchFolder, SearchFolderWidth);
      header->resizeSection(RestoreExplorerColumn::SearchMark, RestoreExplorerColumn::MarkWidth);
    } else {
      TFillColumns::Install(page.Vst, {{0, ExplorerNameWidth}});
    }
  }

  // A double click does what the Preview button does, and just when that button could be clicked.
  // As the button is a toggle, a double click while the preview is open closes it.
  connect(vstExplorer, &QTreeView::doubleClicked, this, [this] {
    if (tbtnPreview->isEnabled() && tbtnPreview->isVisible())
      tbtnPreview->trigger();
  });
  connect(vstSearchFile, &QTreeView::doubleClicked, this, [this] {
    if (tbtnSearchPreview->isEnabled() && tbtnSearchPreview->isVisible())
      tbtnSearchPreview->trigger();
  });
}

TfrmRestoreExplorer::TPage &TfrmRestoreExplorer::Page(TExplorerPage Kind) {
  return *Pages[static_cast<int>(Kind)];
}
const TfrmRestoreExplorer::TPage &TfrmRestoreExplorer::Page(TExplorerPage Kind) const {
  return *Pages[static_cast<int>(Kind)];
}

// An invalid index, as the view reports when nothing is current, gives null, and callers test for
// that.
TViewNode *TfrmRestoreExplorer::NodeOf(TExplorerPage Kind, const QModelIndex &Index) const {
  if (!Index.isValid())
    return nullptr;
  return Page(Kind).Proxy->NodeOf(Index);
}

QModelIndex TfrmRestoreExplorer::IndexOf(TExplorerPage Kind, const TViewNode *Node,
                                         int Column) const {
  return Page(Kind).Proxy->IndexOf(Node, Column);
}

TExplorerPage TfrmRestoreExplorer::CurrentPage() const {
  return static_cast<TExplorerPage>(PcMain->currentIndex());
}

// A click on a pressed toggle has already released it when this runs, so both are pressed again.
// setChecked does not emit triggered, so this does not lead back into ShowPage.
void TfrmRestoreExplorer::ShowPage(TExplorerPage Kind) {
  PcMain->setCurrentIndex(static_cast<int>(Kind));
  // The button of the page shown stays pressed.
  tbtnSearchSearch->setChecked(true);
  tbtnRecycleRecycle->setChecked(true);
}

// ---- opening -----------------------------------------------------------------------

void TfrmRestoreExplorer::prepare(const TRestoreSelectParams &NewParams) {
  // The edition choices are keyed by the ids of nodes in the trees that are emptied below, so they
  // mean nothing for the new copy.
  RestoreOtherEditionHash.clear();
  Params = NewParams;
  const bool isFolder = !Params.IsFile;

  // A copy of a single file has nothing to search or unfold, so the search buttons and the root's
  // expander are shown for folders alone. Preview waits for a focused row.
  for (auto &page : Pages) {
    page->Preview->setVisible(false);
    page->Preview->setEnabled(false);
    page->Split->setVisible(false);
    page->SearchFiles->setVisible(isFolder);
    SetIsShowRoot(page->Vst, isFolder);
  }
  ShowPreiveBtn(false);
  PageRecord.SetRecycleButtonsVisible(false);
  PageRecord.SetToolbarsVisible(isFolder);
  vstSearchFile->setColumnHidden(RestoreExplorerColumn::SearchMark, !Params.HasDeleted);

  // A new generation: answers still arriving for an earlier copy are
  // dropped.
  const uint64_t generation = ++LastGeneration;
  // The trees get the new number before any request is sent, so an answer that comes quickly
  // already finds its tree expecting it.
  Views.Explorer.SetGeneration(generation);
  Views.Recycle.SetGeneration(generation);
  Views.Search.SetGeneration(generation);
  Views.SetCopy(Params.OwnerID, Params.RestoreFrom);
  Views.IsSearchRunning = false;

  Views.Explorer.Clear();
  // The root is marked as requested because ReadFolder asks for its content below; opening the
  // root in the view would otherwise send the same request a second time.
  if (isFolder)
    Views.Explorer.MarkRequested(Views.Explorer.AddCopyRoot(Params.RestorePath, Params.FileSize));
  Views.Recycle.Clear();
  if (isFolder && Params.HasDeleted)
    Views.Recycle.MarkRequested(Views.Recycle.AddCopyRoot(Params.RestorePath));

  // A template for the listing requests of this copy: ReadFolder copies it and adds the folder,
  // the flags and the generation.
  ExplorerParams = {};
  ExplorerParams.OwnerID = Params.OwnerID;
  ExplorerParams.RestoreFrom = Params.RestoreFrom;
  ExplorerParams.IsFile = Params.IsFile;
  ExplorerParams.IsEncrypted = Params.IsEncrypted;
  ExplorerParams.PasswordExt = Params.PasswordExt;
  ReadFolder(Params.RestorePath, false, false, generation);
  // Deleted files are asked for even when the copy is a single file; the Recycled tree then has no
  // root of its own above them.
  if (Params.HasDeleted)
    ReadFolder(Params.RestorePath, true, false, generation);

  Views.Search.Clear();
  cbbSearchName->setEditText({});
  SearchParams = {};
  SearchParams.RestorePath = Params.RestorePath;
  SearchParams.OwnerID = Params.OwnerID;
  SearchParams.RestoreFrom = Params.RestoreFrom;
  SearchParams.IsFile = Params.IsFile;
  SearchParams.HasDeleted = Params.HasDeleted;
  SearchParams.IsEncrypted = Params.IsEncrypted;
  SearchParams.PasswordExt = Params.PasswordExt;
  // ShowPreview completes these with the file, its edition and the preview's generation. Of the
  // three parameter sets this is the one that is also given Password.
  PreviewParams = {};
  PreviewParams.OwnerID = Params.OwnerID;
  PreviewParams.RestoreFrom = Params.RestoreFrom;
  PreviewParams.IsEncrypted = Params.IsEncrypted;
  PreviewParams.Password = Params.Password;
  PreviewParams.PasswordExt = Params.PasswordExt;

  ShowPage(TExplorerPage::Explorer);
  btnOK->setEnabled(false);
  setResult(QDialog::Rejected);
}

// Blocks until the dialog is closed. The trees keep their rows and checks afterwards, so the
// caller can read getSelectPathList and getFileEditionList until the next prepare clears them.
bool TfrmRestoreExplorer::getIsRestore(const TRestoreSelectParams &NewParams) {
  prepare(NewParams);
  return exec() == QDialog::Accepted;
}

void TfrmRestoreExplorer::SetIsShowRoot(QTreeView *Vst, bool IsShow) {
  Vst->setRootIsDecorated(IsShow);
}

// ---- picks -------------------------------------------------------------------------

TRestoreSelectList TfrmRestoreExplorer::getSelectPathList() {
  // The three trees append to one list in turn: existing files, deleted files, then search
  // results.
  TRestoreSelectList list;
  Views.Explorer.ReadSelectList(list);
  Views.Recycle.ReadSelectList(list);
  Views.Search.ReadSelectList(list);
  return list;
}

TFileEditionList TfrmRestoreExplorer::getFileEditionList() {
  TFileEditionList list;
  // An edition choice stays in the hash when its file is unchecked again, so the present check
  // decides: choose edition 3 of a file and then clear its box, and the entry is still there but
  // is left out of the list.
  for (const auto &[key, edition] : RestoreOtherEditionHash) {
    // A file node no longer in its tree reads as unchecked.
    const bool isChecked = OnTree(Views, key.first, [&key](auto &tree) {
      return tree.getCheckState(key.second) == TExplorerCheck::Checked;
    });
    if (isChecked)
      list.push_back({edition.FilePath, edition.EditionNum});
  }
  return list;
}

// Every click on a box ends here. If the tree refuses the change, the return leaves just the
// lambda, and the repaint and the OK button below still follow, which costs little and changes
// nothing.
void TfrmRestoreExplorer::CheckNode(TExplorerPage Kind, const TViewNode *Node, bool IsChecked) {
  OnTree(Views, Kind, [&](auto &tree) {
    if (!tree.SetChecked(Node, IsChecked))
      return;
    const auto *data = tree.Data(Node);
    // The Explorer tree is left out at compile time, as it has no edition rows to choose from.
    if constexpr (!std::is_same_v<std::decay_t<decltype(tree)>, TRestoreExplorerTree>) {
      if (IsChecked && data->IsRadio) {
        // The file node shows the chosen edition and is checked; the
        // choice is kept by the file node's id.
        const TViewNode *file = tree.SelectEdition(Node);
        if (file) {
          // One entry for each file and page: choosing edition 2 and then edition 5 of the same
          // file overwrites the number, so 5 is what getFileEditionList reports. The path comes
          // from the file node and the number from the edition row.
          TRestoreOtherEdition &edition = RestoreOtherEditionHash[{Kind, tree.ReadNodeId(file)}];
          edition.FilePath = tree.Data(file)->FilePath;
          edition.EditionNum = data->EditionNum;
        }
      }
    }
  });
  // A check can change the boxes of parents and children as well, so the whole visible area is
  // repainted and not just the clicked row.
  Page(Kind).Vst->viewport()->update();
  RefreshOkButton();
}

// Clearing the flag also cancels a refresh still waiting in the event queue, which would find
// nothing left to do.
void TfrmRestoreExplorer::RefreshOkButton() {
  IsOkRefreshPosted = false;
  btnOK->setEnabled(Views.Explorer.HasChecked() || Views.Recycle.HasChecked() ||
                    Views.Search.HasChecked());
}

// Joins many changes into one refresh: if 500 rows arrive in 500 steps, the first step posts the
// call and the other 499 return at once. The zero timer runs after the current work, and Qt drops
// it if the form is destroyed first.
void TfrmRestoreExplorer::LaterRefreshOkButton() {
  if (IsOkRefreshPosted)
    return;
  IsOkRefreshPosted = true;
  QTimer::singleShot(0, this, [this] {
    if (IsOkRefreshPosted)
      RefreshOkButton();
  });
}

// ---- listings ----------------------------------------------------------------------

void TfrmRestoreExplorer::ReadFolder(std::string_view FolderPath, bool IsDeleted, bool IsSearch,
                                     uint64_t Generation) {
  // The generation is passed in because the trees can differ: after a new search the Search tree
  // has a later number than the other two, and an answer must carry the number of the tree it is
  // meant for.
  TRestoreExplorerParams request = ExplorerParams;
  request.RestorePath = FolderPath;
  request.IsDeleted = IsDeleted;
  request.IsSerach = IsSearch;
  request.Generation = Generation;
  Requests.ReadExplorer(request, Params.IsLocal);
}

// Records the open state of every expanded node, but asks for content just once for a folder.
// MarkRequested stands last in the test because it changes the node: a file, or an expansion made
// by an answer, must not count as requested.
void TfrmRestoreExplorer::Expanded(TExplorerPage Kind, const QModelIndex &Index) {
  const TViewNode *node = NodeOf(Kind, Index);
  if (!node)
    return;
  OnTree(Views, Kind, [&](auto &tree) {
    tree.SetExpanded(node, true);
    const auto *data = tree.Data(node);
    // Only the user's first opening of a folder asks for its content.
    if (IsAnswerExpanding || !data || data->IsFile || !tree.MarkRequested(node))
      return;
    // On the first two pages the page itself tells whether a folder is a deleted one; search
    // results mix both kinds, so there the row decides.
    bool isDeleted = Kind == TExplorerPage::Recycled;
    if constexpr (std::is_same_v<std::decay_t<decltype(tree)>, TRestoreSearchTree>)
      isDeleted = data->IsDeleted;
    ReadFolder(data->FilePath, isDeleted, Kind == TExplorerPage::Search, tree.getGeneration());
  });
}

// Just the open state is recorded. The folder stays marked as requested, so opening it again shows
// the rows it has without a new request.
void TfrmRestoreExplorer::Collapsed(TExplorerPage Kind, const QModelIndex &Index) {
  const TViewNode *node = NodeOf(Kind, Index);
  OnTree(Views, Kind, [&](auto &tree) { tree.SetExpanded(node, false); });
}

// ---- focus and previews ------------------------------------------------------------

void TfrmRestoreExplorer::FocusChanged(TExplorerPage Kind, const QModelIndex &Current) {
  TPage &page = Page(Kind);
  const TViewNode *node = NodeOf(Kind, Current);
  if (!node)
    return;
  // While the preview is open its button stays usable even on a folder, as it is the way to close
  // the window. With the preview closed, a file shows the button and a folder hides it.
  const bool isOpen = PreviewWindow.isOpen();
  std::string filePath;
  const bool isFile = OnTree(Views, Kind, [&](auto &tree) {
    const auto *data = tree.Data(node);
    if (data)
      filePath = data->FilePath;
    return data && data->IsFile;
  });
  const bool canPreview = PreviewWindow.IsAvailable() && (isOpen || isFile);
  page.Preview->setEnabled(canPreview);
  page.Preview->setVisible(canPreview);
  page.Split->setVisible(canPreview);
  // The focus only selects: a row's box changes by its own click or Space.
  if (isOpen && isFile) {
    // With the window open, moving to another file previews that one at once; moving to a folder
    // leaves the last preview standing.
    const auto [isDeleted, editionNum] = PreviewEdition(Kind, node);
    ShowPreview(filePath, isDeleted, editionNum);
  }
}

// Which version of the file the preview should read, as the deleted flag and the edition number.
// Existing files give false and 0, deleted ones give true and the row's edition, and a search
// result takes both from its row. A node without data counts as edition 0.
std::pair<bool, int32_t> TfrmRestoreExplorer::PreviewEdition(TExplorerPage Kind,
                                                             const TViewNode *Node) const {
  switch (Kind) {
  case TExplorerPage::Explorer: return {false, 0};
  case TExplorerPage::Recycled: {
    const auto *data = Views.Recycle.Data(Node);
    return {true, data ? data->EditionNum : 0};
  }
  case TExplorerPage::Search: break;
  }
  const auto *data = Views.Search.Data(Node);
  return {data && data->IsDeleted, data ? data->EditionNum : 0};
}

void TfrmRestoreExplorer::PreviewClick(TExplorerPage Kind) {
  // The click has already toggled the button, so its own state is no guide: the window is asked
  // whether it is open, and asked again after closing to set the buttons by the outcome.
  if (PreviewWindow.isOpen()) {
    PreviewWindow.Close();
    ShowPreiveBtn(PreviewWindow.isOpen());
    return;
  }
  TPage &page = Page(Kind);
  const TViewNode *node = NodeOf(Kind, page.Vst->currentIndex());
  if (!node) {
    // The click pressed its button; the window stays closed.
    ShowPreiveBtn(false);
    return;
  }
  std::string filePath;
  OnTree(Views, Kind, [&](auto &tree) {
    if (const auto *data = tree.Data(node))
      filePath = data->FilePath;
  });
  const auto [isDeleted, editionNum] = PreviewEdition(Kind, node);
  // The file is set and requested before the window is placed and shown, so it opens on this file
  // and not on the one previewed before.
  ShowPreview(filePath, isDeleted, editionNum);
  ShowPreviewForm();
}

void TfrmRestoreExplorer::ShowPreview(const std::string &FilePath, bool IsDeleted,
                                      int32_t EditionNum) {
  // SetPreviewFile comes first because it returns the generation under which the window will
  // expect the answer; the request must carry that number. The copy's own fields were filled in by
  // prepare.
  PreviewParams.Generation = PreviewWindow.SetPreviewFile(FilePath);
  PreviewParams.RestorePath = FilePath;
  PreviewParams.IsDeleted = IsDeleted;
  PreviewParams.EditionNum = EditionNum;
  if (Params.IsLocal)
    PreviewRequests.PreviewLocal(PreviewParams);
  else
    PreviewRequests.PreviewNetwork(PreviewParams);
}

void TfrmRestoreExplorer::ShowPreviewForm() {
  const QRect workArea = screen()->availableGeometry();
  const QRect frame = frameGeometry();
  const TPreviewPlacement placement =
      RestoreExplorerPlacement::ShowPreview(ToRect(workArea), ToRect(frame));
  // The placement is worked out for the whole frame, but resize takes the size without it. A frame
  // of 556 around a width of 540 has 16 extra, so a placement 600 wide becomes resize(584). The
  // height is left as it is.
  const int frameExtra = frame.width() - width();
  resize(placement.Dialog.Width - frameExtra, height());
  move(placement.Dialog.Left, placement.Dialog.Top);
  // The window is shared with the backup-log window: the one that shows
  // it is told when it closes.
  PreviewWindow.SetClosedNotice([this] { ClosePreviewForm(); });
  PreviewWindow.SetIniPosition(placement.Preview, static_cast<TWindowHandle>(winId()));
  // The buttons show whether the window did open.
  ShowPreiveBtn(PreviewWindow.isOpen());
}

// Called when the preview window has closed, by its own button or by the dialog. It does not close
// anything itself: it centres the dialog again in the work area and releases the Preview buttons.
void TfrmRestoreExplorer::ClosePreviewForm() {
  const QRect frame = frameGeometry();
  const TWindowRect centred =
      RestoreExplorerPlacement::ClosePreview(ToRect(screen()->availableGeometry()), ToRect(frame));
  move(ToQRect(centred).topLeft());
  ShowPreiveBtn(false);
}

// The buttons of all three pages are set together, so switching pages shows the same state.
// setChecked does not emit triggered, so PreviewClick is not called again.
void TfrmRestoreExplorer::ShowPreiveBtn(bool IsDown) {
  for (auto &page : Pages)
    page->Preview->setChecked(IsDown);
}

// ---- search ------------------------------------------------------------------------

void TfrmRestoreExplorer::btnSearchClick() {
  const std::string text = StripLineEnds(cbbSearchName->currentText());
  // A new number for the Search tree alone: answers to the previous search no longer match, while
  // listings of the other two pages go on. The tree is reset before the request is sent, so that
  // the first results have a place to go.
  const uint64_t generation = ++LastGeneration;
  Views.StartSearch(generation);
  SearchParams.SerachName = RestoreExplorerTextUtil::getSearchMask(text);
  SearchParams.Generation = generation;
  Requests.ReadSearch(SearchParams, Params.IsLocal);
  // An empty text is still searched for, with the mask made from it, but is not kept in the
  // history.
  if (!text.empty()) {
    History.Add(text);
    ApplyHistory();
  }
  // Puts back the text with its line ends removed, so the box shows what was searched for.
  cbbSearchName->setEditText(QString::fromStdString(text));
  RefreshOkButton();
}

void TfrmRestoreExplorer::btnStopSearchClick() {
  // Disabled at once so that a second click cannot send another stop while the first is being
  // carried out; ApplyPageRecord enables it the next time it is shown.
  btnStopSearch->setEnabled(false);
  Requests.StopSearch();
  Views.StopSearch();
}

void TfrmRestoreExplorer::ApplyHistory() {
  // Clearing the list also empties the edit field, and the first item added to an empty combo box
  // becomes the current one and fills it, so what the user typed is saved here and put back at the
  // end.
  const QString text = cbbSearchName->currentText();
  cbbSearchName->clear();
  for (const auto &entry : History.Texts())
    cbbSearchName->addItem(QString::fromStdString(entry));
  cbbSearchName->setEditText(text);
}

// ---- page states and timers --------------------------------------------------------

void TfrmRestoreExplorer::ApplyPageRecord() {
  for (auto &pagePtr : Pages) {
    TPage &page = *pagePtr;
    // Copies the recorded state onto the widgets. A timer already running is left alone: starting
    // it again would restart its delay, and a steady flow of changes could then keep the progress
    // bar from ever appearing.
    const TExplorerPageState &state = PageRecord.Page(page.Kind);
    if (!state.IsTimerEnabled)
      page.Timer->stop();
    else if (!page.Timer->isActive())
      page.Timer->start();
    // Shown only by the timer, in marquee style; hidden in normal style.
    if (state.IsProgressShown)
      page.Progress->setRange(0, 0);
    else
      page.Progress->setRange(0, 100);
    page.Progress->setVisible(state.IsProgressShown);
    page.StatusLabel->setText(QString::fromStdString(state.StatusText));
    page.StatusPanel->setVisible(state.IsStatusPanelShown);
    // The count is compared for difference and not for order, so any change in it leads to one
    // repaint, even when several refreshes were counted since the last call.
    if (state.RefreshCount != page.RefreshCount) {
      page.RefreshCount = state.RefreshCount;
      page.Vst->viewport()->update();
    }
    page.Recycle->setVisible(PageRecord.IsRecycleButtonsVisible);
    page.Tb->setVisible(PageRecord.IsToolbarsVisible);
  }
  // "Show Deleted Files" on the Recycled page is its pressed own button.
  btnSearch->setVisible(PageRecord.IsSearchShown);
  // Stop is enabled each time it shows; a click disables it until then.
  if (PageRecord.IsStopShown && btnStopSearch->isHidden())
    btnStopSearch->setEnabled(true);
  btnStopSearch->setVisible(PageRecord.IsStopShown);
}

void TfrmRestoreExplorer::StatusTimerFired(TExplorerPage Kind) {
  TExplorerPageState *state = &PageRecord.Explorer;
  if (Kind == TExplorerPage::Recycled)
    state = &PageRecord.Recycled;
  else if (Kind == TExplorerPage::Search)
    state = &PageRecord.Search;
  // The single-shot timer has run out, so the flag is cleared before the state is applied;
  // ApplyPageRecord would otherwise see an enabled timer that is not active and start it again.
  state->IsTimerEnabled = false;
  // A listing still running after the delay shows the marquee bar.
  state->IsProgressShown = true;
  ApplyPageRecord();
}

void TfrmRestoreExplorer::FormClose() {
  // Closing the preview is reported back through the closed notice, which centres the dialog and
  // releases its buttons.
  if (PreviewWindow.isOpen())
    PreviewWindow.Close();
  // A search still running ends shortly after the dialog closed.
  tmrStop->start();
}

void TfrmRestoreExplorer::tmrStopTimer() {
  tmrStop->stop();
  // The dialog is closed by now, so isVisible would be false for every control in it; isHidden
  // tells whether the Stop button itself was hidden. A disabled button means the stop was already
  // asked for. Going through click runs the same steps as the user's own stop.
  if (!btnStopSearch->isHidden() && btnStopSearch->isEnabled())
    btnStopSearch->click();
}

} // namespace vm
