/*
 * Builds the main window and runs its life from start to exit. The constructor makes menus, tool
 * bars, four stacked pages and the status bar, then sets the page, filters and button states
 * through the same methods that later callers use. Backup views are attached and detached as a
 * whole, and the trees they bring replace plain ones in the page layouts. The two computer filters
 * live in their menus' ticks and in a string each, and go to the INI file as menu positions.
 * Closing, hiding and exiting share IsHideForm, IsExiting and tiApp, which decide whether the
 * window goes to the tray, is minimised or lets the program end.
 */
#include "app/MainForm.h"

#include "app/TrayBalloon.h"

#include "app/FrmDebug.h"

#include "app/AppTrace.h"
#include "app/FrmAbout.h"
#include "backup/model/ui/BackupIndicators.h"
#include "backup/model/ui/VstBackupView.h"
#include "backup/model/ui/VstStorageView.h"
#include "foundation/MyAppDataUtil.h"
#include "foundation/MyIniFile.h"
#include "foundation/MyString.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/MyMessageBox.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "network/MyUrl.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QMetaObject>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

// What AddButton needs for one button. Hint may be an empty string but not null, since its first
// character is read. The strings are copied into the action, so a temporary TButton is enough.
struct TButton {
  const char *Name;
  const char *Caption;
  const char *Hint;
  QStyle::StandardPixmap Image;
};

// An empty Hint makes the caption the tip: "Storage" with "" shows "Storage" in both places, while
// "" with "Settings" gives a button without a caption whose tip is "Settings". The action belongs
// to the tool bar.
QAction *AddButton(QToolBar *tb, const TButton &button) {
  QAction *action = tb->addAction(
      FormUtil::getFadedWhenDisabled(tb->style()->standardIcon(button.Image)), button.Caption);
  action->setObjectName(button.Name);
  action->setToolTip(button.Hint[0] ? button.Hint : button.Caption);
  return action;
}

QAction *AddSeparator(QToolBar *tb, const char *name) {
  QAction *separator = tb->addSeparator();
  separator->setObjectName(name);
  return separator;
}

QToolBar *NewPageToolBar(QWidget *page, const char *name) {
  return FormUtil::NewToolBar(page, name);
}

// Makes a tree with the settings the pages share. Uniform row heights let the view measure one row
// and use that height for the rest, so a model must not ask for taller rows here and there. With
// no columns given the tree has no model at all.
QTreeView *NewTree(QWidget *page, const char *name, const QStringList &columns) {
  auto *tree = new QTreeView(page);
  tree->setObjectName(name);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  tree->setToolTipDuration(TfrmMainForm::HintPause);
  tree->setUniformRowHeights(true);
  // The columns until the tree's own model comes.
  if (!columns.isEmpty()) {
    // The placeholder model is a child of the tree because setModel takes no ownership; it goes
    // when the tree does, even after another model has replaced it.
    auto *empty = new QStandardItemModel(0, static_cast<int>(columns.size()), tree);
    empty->setHorizontalHeaderLabels(columns);
    tree->setModel(empty);
  }
  return tree;
}

// The button must already be on the bar, because the tool button that gets the popup mode is
// looked up there. With InstantPopup a press opens the menu and the action's own triggered signal
// does not come.
void DropDown(QToolBar *tb, QAction *button, QMenu *menu) {
  button->setMenu(menu);
  if (auto *tool = qobject_cast<QToolButton *>(tb->widgetForAction(button)))
    tool->setPopupMode(QToolButton::InstantPopup);
}

QAction *AddItem(QMenu *menu, const char *name, const QString &caption) {
  QAction *item = menu->addAction(caption);
  item->setObjectName(name);
  return item;
}

// The type is tested before the cast, since the event filter hands over events of other classes
// too.
bool IsCtrlRightClick(QEvent *event) {
  if (event->type() != QEvent::MouseButtonPress)
    return false;
  auto *mouse = static_cast<QMouseEvent *>(event);
  return mouse->button() == Qt::RightButton && (mouse->modifiers() & Qt::ControlModifier);
}

} // namespace

// The order of the steps matters. The menus come first because the tool bars hang them on their
// buttons, and the pages come before the filters and selections because those set page buttons.
// The signals sent by the two filter setters here reach nobody, as no one can have connected to
// the window yet.
TfrmMainForm::TfrmMainForm(QWidget *parent) : QMainWindow(parent) {
  setObjectName(WindowClass);
  setWindowTitle(QString(CaptionText) + QString::fromStdString(MyEditionUtil::get()));
  setWindowIcon(style()->standardIcon(QStyle::SP_DriveHDIcon));
  setAcceptDrops(true);
  MyMessageBox::SetMainWindow(this);
  // The one icon list of every tree; made with the window.
  TMyIcon::Global();

  // Single shot, so that one refresh follows after the mouse has moved on to a new row;
  // OpenRefreshHint starts it.
  tmrRefreshHint = new QTimer(this);
  tmrRefreshHint->setSingleShot(true);
  tmrRefreshHint->setInterval(RefreshHintTime);
  connect(tmrRefreshHint, &QTimer::timeout, this, [] { MyHintUtil::RefreshHint(); });

  CreateMenus();
  CreateMainToolBar();
  CreatePages();
  CreateStatusBar();
  resize(1180, 680);
  EnterMainPage(BackupPage);
  SetBackupPcFilter(0);
  SetRestorePcFilter(0);
  ApplyRestoreShowSelection({});
  ApplyRestoreDownSelection({});
  ApplyMobileSelection(false);
  FormUtil::FitToScreen(this);
  FitBackupToolBar();
  // The network button's caption comes with the network's state, and may
  // be longer than the one the window was first fitted to (the button has
  // its new size by the time the action tells of the change).
  connect(tbtnBackupNetwork, &QAction::changed, this, [this] { FitBackupToolBar(); });
}

// Widens the window so that the whole backup bar fits, and never narrows it. FittedWidth holds the
// width left by the last fit, negative before the first one. If the bar asks for 1240, wanted is
// 1248 and a window of 1180 grows to that. Once the user has dragged it to 1300 the widths differ,
// and later caption changes leave the window alone.
void TfrmMainForm::FitBackupToolBar() {
  if ((FittedWidth >= 0 && width() != FittedWidth) || isMaximized() || isFullScreen())
    return;
  const int wanted = tbBackup->sizeHint().width() + 8;
  if (width() < wanted) {
    resize(wanted, height());
    FormUtil::FitToScreen(this);
  }
  // Read back from the window and not taken from wanted, because FitToScreen may have made it
  // smaller.
  FittedWidth = width();
}

// The views outlive this window and hold callbacks that capture it, so they are detached while the
// trees and buttons still exist. The message box's main window is cleared only if it is still this
// one, which keeps another window's registration intact.
TfrmMainForm::~TfrmMainForm() {
  DetachBackupViews();
  if (MyMessageBox::getMainWindow() == this)
    MyMessageBox::SetMainWindow(nullptr);
}

// ---- building the window ----

void TfrmMainForm::CreateMenus() {
  pmHelp = new QMenu(this);
  pmHelp->setObjectName("pmHelp");
  Upgrade1 = AddItem(pmHelp, "Upgrade1", "Check For Updates");
  Upgrade1->setEnabled(false);
  pmHelp->addSeparator();
  OnlineManual1 = AddItem(pmHelp, "OnlineManual1", "Online Manual");
  ContactUs1 = AddItem(pmHelp, "ContactUs1", "Contact Us");
  HomePage1 = AddItem(pmHelp, "HomePage1", "Home Page");
  pmHelp->addSeparator();
  miAbout1 = AddItem(pmHelp, "miAbout1", "About");
  Log1 = AddItem(pmHelp, "Log1", "Log");
  // "Log" has no action of its own: the logs are the backup jobs' ("Show
  // Logs" on the Backup page) and the day files in the data folder's "Log".
  Log1->setEnabled(false);
  Log1->setToolTip("The logs are the backup jobs' own: \"Show Logs\" on the Backup page.");
  pmHelp->setToolTipsVisible(true);
  connect(pmHelp, &QMenu::aboutToShow, this, &TfrmMainForm::RefreshWebPages);
  // The same pairs appear in RefreshWebPages, which enables the items. The address is asked for at
  // the moment of the click, so a later SetWebPages needs no new connections; the lambda keeps its
  // own copy of the page because this array is gone by then.
  const std::pair<QAction *, TWebPage> pages[] = {{OnlineManual1, TWebPage::OnlineManual},
                                                  {ContactUs1, TWebPage::ContactUs},
                                                  {HomePage1, TWebPage::Home}};
  for (const auto &[item, page] : pages)
    connect(item, &QAction::triggered, this, [this, page = page] {
      if (WebPages)
        MyInternetExplorer::OpenWeb(WebPages(page));
    });
  connect(miAbout1, &QAction::triggered, this, &TfrmMainForm::ShowAbout);
  // Gives the items their enabled state and tips before the menu is first opened.
  RefreshWebPages();

  PmNetwork = new QMenu(this);
  PmNetwork->setObjectName("PmNetwork");
  miLocalNetwork = AddItem(PmNetwork, "miLocalNetwork", "Local Network");
  for (int i = 0; i < 3; ++i)
    PmNetwork->addSeparator();
  SignupaGroup1 = AddItem(
      PmNetwork, "SignupaGroup1",
      "Sign Up a Group ( Computers can backup files to each other by joining a same group )");
  JoinaGroup1 =
      AddItem(PmNetwork, "JoinaGroup1", "Join a Group ( If you have already signed up a group )");
  ConnecttoaComputer1 = AddItem(PmNetwork, "ConnecttoaComputer1",
                                "Connect to a Computer ( for Advanced Users )");
  for (QAction *item : {miLocalNetwork, SignupaGroup1, JoinaGroup1, ConnecttoaComputer1})
    item->setEnabled(false);

  // An item's position is its filter number: 0 online, 1 group, 2 all, with the separator at 3 and
  // the network status at 4. SetBackupPcFilter and the INI file use these numbers, so a new item
  // put before them would change what saved settings mean.
  pmBackupPcFilter = new QMenu(this);
  pmBackupPcFilter->setObjectName("pmBackupPcFilter");
  OnlineComputers1 = AddItem(pmBackupPcFilter, "OnlineComputers1", "Online Computers");
  GroupComputers1 = AddItem(pmBackupPcFilter, "GroupComputers1", "Group Computers");
  AllComputers1 = AddItem(pmBackupPcFilter, "AllComputers1", "All Computers");
  pmBackupPcFilter->addSeparator();
  NetworkStatus2 = AddItem(pmBackupPcFilter, "NetworkStatus2", "Network Status");
  // The tag -1 marks an item that is a command and not a filter; MarkFilterItem then gives it no
  // tick.
  FormUtil::SetTag(NetworkStatus2, -1);
  // The computer choice and the network status window come with the back
  // end.
  GroupComputers1->setEnabled(false);
  NetworkStatus2->setEnabled(false);
  for (QAction *item : {OnlineComputers1, AllComputers1})
    connect(item, &QAction::triggered, this, [this, item] {
      SetBackupPcFilter(static_cast<int>(pmBackupPcFilter->actions().indexOf(item)));
    });

  // Positions are filter numbers here as well: 0 own files, 1 group, 2 all. There is no separator
  // and no tagged command, so this menu is marked with KeepTagged false.
  pmRestorePcFilter = new QMenu(this);
  pmRestorePcFilter->setObjectName("pmRestorePcFilter");
  ShowMyFiles1 = AddItem(pmRestorePcFilter, "ShowMyFiles1", "My Computer");
  ShowGroupFiles1 = AddItem(pmRestorePcFilter, "ShowGroupFiles1", "Group Computers");
  ShowAllFiles1 = AddItem(pmRestorePcFilter, "ShowAllFiles1", "All Computer");
  ShowGroupFiles1->setEnabled(false);
  for (QAction *item : {ShowMyFiles1, ShowAllFiles1})
    connect(item, &QAction::triggered, this, [this, item] {
      SetRestorePcFilter(static_cast<int>(pmRestorePcFilter->actions().indexOf(item)));
    });
  // The group item does not set the filter directly, because a group has to be chosen first. The
  // filter in force is worked out from the string and not from the ticks, as the click has already
  // changed those. With "All" in force current is 2, and a cancelled choice puts the tick back
  // there.
  connect(GroupComputers1, &QAction::triggered, this, [this] {
    const int current = BackupPcFilter == "Online" ? 0 : BackupPcFilter == "Group" ? 1 : 2;
    ChooseGroupFilter(pmBackupPcFilter, GroupComputers1, BackupPcGroupChooser, current, true,
                      [this](int Index) { SetBackupPcFilter(Index); });
  });
  connect(ShowGroupFiles1, &QAction::triggered, this, [this] {
    const int current = RestorePcFilter == "MyPc" ? 0 : RestorePcFilter == "GroupPc" ? 1 : 2;
    ChooseGroupFilter(pmRestorePcFilter, ShowGroupFiles1, RestorePcGroupChooser, current, false,
                      [this](int Index) { SetRestorePcFilter(Index); });
  });
}

// Runs the chooser behind a group item. A true result makes the item's position the new filter,
// which is 1 in both menus. A false result, or an empty Choose, changes no filter and sends no
// signal.
void TfrmMainForm::ChooseGroupFilter(QMenu *Menu, QAction *GroupItem,
                                     const std::function<bool()> &Choose, int CurrentIndex,
                                     bool KeepTagged, const std::function<void(int)> &SetFilter) {
  if (Choose && Choose()) {
    SetFilter(static_cast<int>(Menu->actions().indexOf(GroupItem)));
    return;
  }
  // The click's tick goes back to the filter in force.
  MarkFilterItem(Menu, CurrentIndex, KeepTagged);
}

// The group item can be used only while there is a chooser; an empty function disables it again.
// The filter in force is not changed by this.
void TfrmMainForm::SetBackupPcGroupChooser(std::function<bool()> Choose) {
  BackupPcGroupChooser = std::move(Choose);
  GroupComputers1->setEnabled(static_cast<bool>(BackupPcGroupChooser));
}

void TfrmMainForm::SetRestorePcGroupChooser(std::function<bool()> Choose) {
  RestorePcGroupChooser = std::move(Choose);
  ShowGroupFiles1->setEnabled(static_cast<bool>(RestorePcGroupChooser));
}

void TfrmMainForm::CreateMainToolBar() {
  tbMainForm = new QToolBar(this);
  tbMainForm->setObjectName("tbMainForm");
  tbMainForm->setMovable(false);
  tbMainForm->setFloatable(false);
  tbMainForm->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  tbMainForm->setIconSize(QSize(32, 32));
  addToolBar(Qt::TopToolBarArea, tbMainForm);

  tbtnBackupPage = AddButton(tbMainForm, {"tbtnBackupPage", "Backup", "", QStyle::SP_DriveHDIcon});
  tbtnRestorePage =
      AddButton(tbMainForm, {"tbtnRestorePage", "Restore", "", QStyle::SP_BrowserReload});
  tbtnMobileBox = AddButton(tbMainForm, {"tbtnMobileBox", "Mobile", "", QStyle::SP_DriveCDIcon});
  tbtnStorage = AddButton(tbMainForm, {"tbtnStorage", "Storage", "", QStyle::SP_DirIcon});
  tbMainForm->addSeparator();
  tbtnSettings = AddButton(tbMainForm, {"tbtnSettings", "", "Settings",
                                        QStyle::SP_FileDialogDetailedView});
  tbtnHelp = AddButton(tbMainForm, {"tbtnHelp", "", "Help", QStyle::SP_DialogHelpButton});
  tbtnExit = AddButton(tbMainForm, {"tbtnExit", "", "Exit", QStyle::SP_DialogCloseButton});

  // The tag is the page's index in PcMain, which the click handler below reads back.
  FormUtil::SetTag(tbtnBackupPage, BackupPage);
  FormUtil::SetTag(tbtnRestorePage, RestorePage);
  FormUtil::SetTag(tbtnMobileBox, MobilePage);
  FormUtil::SetTag(tbtnStorage, StoragePage);
  PageGroup = new QActionGroup(this);
  // The optional kind of exclusion lets all the group's buttons be up at once, which EnterMainPage
  // needs for the Mobile page, whose button is outside the group. It also lets a click release the
  // pressed button, so the handler below checks it again.
  PageGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (QAction *button : {tbtnBackupPage, tbtnRestorePage, tbtnStorage}) {
    button->setCheckable(true);
    PageGroup->addAction(button);
    connect(button, &QAction::triggered, this, [this, button] {
      // A page button stays down once pressed.
      button->setChecked(true);
      tbtnMobileBox->setChecked(false);
      PcMain->setCurrentIndex(FormUtil::getTag(button));
    });
  }
  // Not a member of PageGroup, so the group never releases it: the page buttons and EnterMainPage
  // do that by hand.
  tbtnMobileBox->setCheckable(true);
  // Hidden until EnterMainPage first goes to the Mobile page. After that nothing here hides it
  // again.
  tbtnMobileBox->setVisible(false);
  // The Mobile page holds the files shared with mobile devices; a device's
  // own folder opens from its row on the Backup page.
  connect(tbtnMobileBox, &QAction::triggered, this, [this] { EnterMainPage(MobilePage); });
  tbtnStorage->setVisible(false);
  // Enabled by the settings window once the back end runs.
  tbtnSettings->setEnabled(false);
  DropDown(tbMainForm, tbtnHelp, pmHelp);
  connect(tbtnExit, &QAction::triggered, this, &TfrmMainForm::ExitApp);
  // The filter has to sit on the tool button, because an action gets no mouse events. eventFilter
  // looks up the same widget to recognise the press.
  tbMainForm->widgetForAction(tbtnBackupPage)->installEventFilter(this);
}

// Permanent widgets line up in the order they are added, so each icon must be made just before the
// text it belongs to. The texts given here stand until the real state is set.
void TfrmMainForm::CreateStatusBar() {
  auto pane = [this](const char *name, const char *hint, const char *text) {
    auto *label = new QLabel(text, statusBar());
    label->setObjectName(name);
    label->setToolTip(hint);
    label->setToolTipDuration(HintPause);
    label->setMinimumWidth(110);
    statusBar()->addPermanentWidget(label);
    return label;
  };
  statusBar()->setObjectName("SbMainForm");
  statusBar()->setSizeGripEnabled(true);
  auto icon = [this](const char *name) {
    auto *label = new QLabel(statusBar());
    label->setObjectName(name);
    statusBar()->addPermanentWidget(label);
    return label;
  };
  sbNetworkModeIcon = icon("sbNetworkModeIcon");
  sbNetworkMode = pane("sbNetworkMode", "Network Mode", "LAN");
  sbDownSpeed = pane("sbDownSpeed", "Network Download Speed", "0 B/S");
  sbUpSpeed = pane("sbUpSpeed", "Network Upload Speed", "0 B/S");
  sbMyStatusIcon = icon("sbMyStatusIcon");
  sbMyStatus = pane("sbMyStatus", "My Computer Status", "Not Connected");
  // Ctrl and a right click on this pane opens the debug window, as on the Backup page button.
  sbMyStatus->installEventFilter(this);
}

// Swaps the board below the backup tree; null leaves the place empty. The former board is taken
// out and loses its parent but is not deleted, so whoever holds it must delete it or give it
// another parent. Deleting the layout item does not delete its widget.
void TfrmMainForm::SetNetworkBoard(QWidget *Board) {
  QLayout *layout = plBackupBoard->layout();
  while (QLayoutItem *item = layout->takeAt(0)) {
    if (QWidget *old = item->widget())
      old->setParent(nullptr);
    delete item;
  }
  if (Board) {
    Board->setParent(plBackupBoard);
    layout->addWidget(Board);
  }
}

void TfrmMainForm::CreatePages() {
  PcMain = new QStackedWidget(this);
  PcMain->setObjectName("PcMain");
  tsBackup = CreateBackupPage();
  tsRestore = CreateRestorePage();
  tsMoblie = CreateMobilePage();
  tsStorage = CreateStoragePage();
  // The order gives each page its index in the stack. It has to agree with the page constants,
  // which are also the buttons' tags and the number saved in the INI file.
  for (QWidget *page : {tsBackup, tsRestore, tsMoblie, tsStorage})
    PcMain->addWidget(page);
  setCentralWidget(PcMain);
  // These three trees stay for the life of the window. The backup and storage trees are replaced,
  // so SetBackupTree and SetStorageTree make this connection for each new one.
  for (QTreeView *tree : {vstRestoreShow, vstRestoreDown, vstMobileBox})
    connect(tree, &QTreeView::entered, this, [this] { OpenRefreshHint(); });
  SetStorageTree(vstStorage);
}

// Needs CreateMenus to have run, for the View and Network menus. The page is returned and not yet
// stored in tsBackup, so nothing called from here may count on that field.
QWidget *TfrmMainForm::CreateBackupPage() {
  auto *page = new QWidget(this);
  page->setObjectName("tsBackup");
  tbBackup = NewPageToolBar(page, "tbBackup");
  tbtnBackupOptions = AddButton(
      tbBackup, {"tbtnBackupOptions", "Job Settings", "", QStyle::SP_FileDialogDetailedView});
  tbtnBackupSelected = AddButton(
      tbBackup, {"tbtnBackupSelected", "Run This Job", "Run this job", QStyle::SP_MediaPlay});
  tbtnJobSetSplit = AddSeparator(tbBackup, "tbtnJobSetSplit");
  tbtnBackupAdd = AddButton(
      tbBackup, {"tbtnBackupAdd", "New Backup Job", "", QStyle::SP_FileDialogNewFolder});
  tbtnBackupAll = AddButton(tbBackup, {"tbtnBackupAll", "Run All Jobs", "Run All Backup Jobs",
                                       QStyle::SP_MediaSeekForward});
  tbtnBackupStop = AddButton(tbBackup, {"tbtnBackupStop", "Stop", "", QStyle::SP_MediaStop});
  tbtnBackupStart = AddButton(tbBackup, {"tbtnBackupStart", "Start", "", QStyle::SP_MediaPlay});
  tbtnBackupRemove =
      AddButton(tbBackup, {"tbtnBackupRemove", "", "Remove this job", QStyle::SP_TrashIcon});
  tbtnBackupExplorer =
      AddButton(tbBackup, {"tbtnBackupExplorer", "", "Explorer", QStyle::SP_DirOpenIcon});
  tbtnBackupSpeed =
      AddButton(tbBackup, {"tbtnBackupSpeed", "Speed", "", QStyle::SP_ArrowUp});
  tbtnBackupCollapse = AddButton(
      tbBackup, {"tbtnBackupCollapse", "", "Collapse All", QStyle::SP_TitleBarShadeButton});
  tbtnBackupExpandAll = AddButton(
      tbBackup, {"tbtnBackupExpandAll", "", "Expand All", QStyle::SP_TitleBarUnshadeButton});
  tbtnBackupShowLog = AddButton(
      tbBackup, {"tbtnBackupShowLog", "", "Show Logs", QStyle::SP_FileDialogContentsView});
  tbtnBackupPcFilter =
      AddButton(tbBackup, {"tbtnBackupPcFilter", "View", "", QStyle::SP_DesktopIcon});
  tbtnBackupNetwork =
      AddButton(tbBackup, {"tbtnBackupNetwork", "Network", "", QStyle::SP_DriveNetIcon});
  ToolButton12 = AddButton(
      tbBackup, {"ToolButton12", "Add Backup Destination", "", QStyle::SP_DriveHDIcon});
  DropDown(tbBackup, tbtnBackupPcFilter, pmBackupPcFilter);
  DropDown(tbBackup, tbtnBackupNetwork, PmNetwork);
  // The commands of the backup jobs come with their own part.
  for (QAction *button : {tbtnBackupAdd, tbtnBackupAll, tbtnBackupStop, tbtnBackupStart,
                          tbtnBackupSpeed, ToolButton12, tbtnBackupShowLog})
    button->setEnabled(false);
  // Its menu's commands come with the network's windows.
  tbtnBackupNetwork->setEnabled(false);
  // Until the backup views come the bar shows their first state.
  TBackupToolbarBinder::Apply(TBackupToolbarState(), BackupToolbarActions({}));

  // No columns are given, so the tree stays without a header until the views come.
  VstBackup = NewTree(page, "VstBackup", {});
  // The place of the network's warning board: empty until the board comes.
  plBackupBoard = new QWidget(page);
  plBackupBoard->setObjectName("plBackupBoard");
  auto *boardLayout = new QVBoxLayout(plBackupBoard);
  boardLayout->setContentsMargins(0, 0, 0, 0);

  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbBackup);
  layout->addWidget(VstBackup, 1);
  layout->addWidget(plBackupBoard);
  // The tree is already the current one, so nothing is replaced and just its connections are made.
  SetBackupTree(VstBackup);
  return page;
}

// The tree's own connections; the tree is replaced when the backup views
// come and go.
void TfrmMainForm::SetBackupTree(QTreeView *Tree) {
  // A different tree takes the old one's place in the page layout. replaceWidget hands back the
  // old layout item, which the caller has to delete, and the old tree is deleted after it. Its
  // connections end with it, so the collapse and expand buttons act on one tree at a time.
  if (VstBackup && VstBackup != Tree) {
    if (QLayout *layout = tsBackup ? tsBackup->layout() : VstBackup->parentWidget()->layout())
      delete layout->replaceWidget(VstBackup, Tree);
    delete VstBackup;
  }
  VstBackup = Tree;
  connect(tbtnBackupCollapse, &QAction::triggered, VstBackup, &QTreeView::collapseAll);
  connect(tbtnBackupExpandAll, &QAction::triggered, VstBackup, &QTreeView::expandAll);
  connect(VstBackup, &QTreeView::entered, this, [this] { OpenRefreshHint(); });
  BindTree(VstBackup, tbBackup);
}

// Gathers the actions the toolbar binder may switch, as plain pointers that stay owned by the bar.
// tbtnBackupAdd and ToolButton12 are not among them. A default Connected means that neither the
// run commands nor the log command has anything behind it, which is the state before the views
// come and after they go.
TBackupToolbarActions TfrmMainForm::BackupToolbarActions(TBackupCommandsConnected Connected) const {
  TBackupToolbarActions actions;
  actions.tbtnBackupOptions = tbtnBackupOptions;
  actions.tbtnBackupSelected = tbtnBackupSelected;
  actions.tbtnBackupAll = tbtnBackupAll;
  actions.tbtnBackupStop = tbtnBackupStop;
  actions.tbtnBackupStart = tbtnBackupStart;
  actions.tbtnBackupRemove = tbtnBackupRemove;
  actions.tbtnBackupExplorer = tbtnBackupExplorer;
  actions.tbtnBackupSpeed = tbtnBackupSpeed;
  actions.tbtnBackupCollapse = tbtnBackupCollapse;
  actions.tbtnBackupExpandAll = tbtnBackupExpandAll;
  // Without their commands these stay disabled.
  actions.tbtnBackupShowLog = Connected.IsShowLog ? tbtnBackupShowLog : nullptr;
  actions.IsRunCommandsConnected = Connected.IsRun;
  return actions;
}

// Detaching first drops the binder and callbacks of earlier views, so attaching twice is allowed.
// Views is kept by pointer and not owned: it must live until DetachBackupViews runs or this window
// is destroyed.
void TfrmMainForm::AttachBackupViews(TMyBackupFaceInfo &Views, TBackupCommandsConnected Connected) {
  DetachBackupViews();
  auto *tree = new TVstBackupView(Views, VstBackup->parentWidget());
  tree->setObjectName("VstBackup");
  tree->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  tree->setToolTipDuration(HintPause);
  SetBackupTree(tree);
  BackupToolbarBinder = std::make_unique<TBackupToolbarBinder>(Views, BackupToolbarActions(Connected));
  // This callback and the one for the storage button capture the window, which is why
  // DetachBackupViews has to clear them.
  Views.EnterMainPage = [this](int page) { EnterMainPage(page); };
  // The Storage page shows where the backups are kept; its button appears
  // with the first of them.
  SetStorageTree(AttachStorageView(Views, vstStorage, tbtnStorageExplorer));
  Views.ShowStorageBtn = [this] { tbtnStorage->setVisible(true); };
  // A non-null BackupViews is the mark that there is something to detach.
  BackupViews = &Views;
}

// Unlike SetBackupTree this does not swap or delete anything: the caller has already put the tree
// in its place. It is called once for each tree, since a second call would open the context menu
// twice for one click.
void TfrmMainForm::SetStorageTree(QTreeView *Tree) {
  vstStorage = Tree;
  BindTree(vstStorage, tbStorage);
  connect(vstStorage, &QTreeView::entered, this, [this] { OpenRefreshHint(); });
}

// Brings the page back to its state without views. The binder goes first because it works on the
// views, then the callbacks, and then the trees built over them give way to plain ones. Without
// attached views it does nothing, so the destructor and AttachBackupViews can call it freely.
void TfrmMainForm::DetachBackupViews() {
  if (!BackupViews)
    return;
  BackupToolbarBinder.reset();
  BackupViews->EnterMainPage = nullptr;
  BackupViews->ShowStorageBtn = nullptr;
  BackupViews = nullptr;
  {
    // The plain tree is in the layout before the old one is deleted, so the page keeps its shape.
    // The old tree's parent and layout are reached through it and must be read before the delete.
    auto *plain = NewTree(vstStorage->parentWidget(), "vstStorage", {"Storage", "Size"});
    delete vstStorage->parentWidget()->layout()->replaceWidget(vstStorage, plain);
    delete vstStorage;
    tbtnStorageExplorer->setEnabled(false);
    SetStorageTree(plain);
  }
  // The backup tree needs no such steps, as SetBackupTree swaps and deletes by itself.
  SetBackupTree(NewTree(VstBackup->parentWidget(), "VstBackup", {}));
  TBackupToolbarBinder::Apply(TBackupToolbarState(), BackupToolbarActions({}));
}

// Builds two panels in a splitter: the stored backups above, the history of restore jobs below.
// Each panel has its own bar and tree, and BindTree ties them together at the end.
QWidget *TfrmMainForm::CreateRestorePage() {
  auto *page = new QWidget(this);
  page->setObjectName("tsRestore");
  splRestoreDown = new QSplitter(Qt::Vertical, page);
  splRestoreDown->setObjectName("splRestoreDown");
  // A drag cannot shrink a panel to nothing. The lower one is folded with btnHide or hidden with
  // tbtnRestoreHistory, so that the buttons keep telling its state.
  splRestoreDown->setChildrenCollapsible(false);

  auto *upper = new QWidget(splRestoreDown);
  tbRestore = NewPageToolBar(upper, "tbRestore");
  tbtnRestoreSelected = AddButton(
      tbRestore, {"tbtnRestoreSelected", "New Restore Job", "", QStyle::SP_ArrowDown});
  tbtnRestorePcFilter =
      AddButton(tbRestore, {"tbtnRestorePcFilter", "Owner Filter", "", QStyle::SP_DesktopIcon});
  tbtnRestoreRemove = AddButton(
      tbRestore, {"tbtnRestoreRemove", "Delete Backuped Files", "", QStyle::SP_TrashIcon});
  tbtnRestoreExplorer =
      AddButton(tbRestore, {"tbtnRestoreExplorer", "Explorer", "", QStyle::SP_DirOpenIcon});
  tbtnRestoreCollapse = AddButton(
      tbRestore, {"tbtnRestoreCollapse", "", "Collapse All", QStyle::SP_TitleBarShadeButton});
  tbtnRestoreExpand = AddButton(
      tbRestore, {"tbtnRestoreExpand", "", "Expand All", QStyle::SP_TitleBarUnshadeButton});
  tbtnRestoreHistory = AddButton(
      tbRestore, {"tbtnRestoreHistory", "History", "", QStyle::SP_FileDialogListView});
  // Rebuilt and dropped down by the command when it does not act on the
  // selection.
  pmNewRestore = new QMenu(this);
  pmNewRestore->setObjectName("pmNewRestore");
  tbtnRestoreSelected->setEnabled(false);
  DropDown(tbRestore, tbtnRestorePcFilter, pmRestorePcFilter);
  tbtnRestoreHistory->setCheckable(true);
  // Stays the same widget for the life of the window, so its collapse and expand connections are
  // made once here; a model is put in later by SetTreeModel.
  vstRestoreShow = NewTree(upper, "vstRestoreShow",
                           {"Backup Storage", "Owner", "File Count", "Total File Size",
                            "Last Backup"});
  connect(tbtnRestoreCollapse, &QAction::triggered, vstRestoreShow, &QTreeView::collapseAll);
  connect(tbtnRestoreExpand, &QAction::triggered, vstRestoreShow, &QTreeView::expandAll);
  auto *upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->setSpacing(0);
  upperLayout->addWidget(tbRestore);
  upperLayout->addWidget(vstRestoreShow, 1);

  plRestoreDown = new QWidget(splRestoreDown);
  plRestoreDown->setObjectName("plRestoreDown");
  plMyDownloadTitle = new QWidget(plRestoreDown);
  plMyDownloadTitle->setObjectName("plMyDownloadTitle");
  auto *title = new QLabel("  History", plMyDownloadTitle);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  btnHide = new QToolButton(plMyDownloadTitle);
  btnHide->setObjectName("btnHide");
  btnHide->setText("<< Hide ");
  btnHide->setAutoRaise(true);
  auto *titleLayout = new QHBoxLayout(plMyDownloadTitle);
  titleLayout->setContentsMargins(2, 2, 2, 2);
  titleLayout->addWidget(title);
  titleLayout->addStretch(1);
  titleLayout->addWidget(btnHide);
  connect(btnHide, &QToolButton::clicked, this, &TfrmMainForm::ToggleHistoryHeight);

  tbRestoreDown = NewPageToolBar(plRestoreDown, "tbRestoreDown");
  tbtnRestoreStop =
      AddButton(tbRestoreDown, {"tbtnRestoreStop", "Stop Restore", "", QStyle::SP_MediaStop});
  tbtnRestoreStart =
      AddButton(tbRestoreDown, {"tbtnRestoreStart", "Start Restore", "", QStyle::SP_MediaPlay});
  tbtnRestoreDownSplit = AddSeparator(tbRestoreDown, "tbtnRestoreDownSplit");
  tbtnRestoreDownExplorer = AddButton(
      tbRestoreDown, {"tbtnRestoreDownExplorer", "Explorer", "", QStyle::SP_DirOpenIcon});
  tbtnRestoreDownRun =
      AddButton(tbRestoreDown, {"tbtnRestoreDownRun", "Run", "", QStyle::SP_FileIcon});
  tbtnRestoreDownRemove = AddButton(
      tbRestoreDown, {"tbtnRestoreDownRemove", "", "Remove this job", QStyle::SP_TrashIcon});
  tbtnRestoreDownAgain = AddButton(
      tbRestoreDown, {"tbtnRestoreDownAgain", "", "Run this job again", QStyle::SP_BrowserReload});
  tbtnRestoreDownClear = AddButton(tbRestoreDown, {"tbtnRestoreDownClear", "",
                                                   "clear success records",
                                                   QStyle::SP_DialogResetButton});
  tbtnRestoreSpeed =
      AddButton(tbRestoreDown, {"tbtnRestoreSpeed", "Speed", "", QStyle::SP_ArrowUp});
  // The bar's other three commands, Run, Remove and Again, follow the selection and get their
  // state from ApplyRestoreDownSelection.
  for (QAction *button : {tbtnRestoreStop, tbtnRestoreStart, tbtnRestoreDownExplorer,
                          tbtnRestoreDownClear, tbtnRestoreSpeed})
    button->setEnabled(false);
  vstRestoreDown = NewTree(plRestoreDown, "vstRestoreDown",
                           {"Restored Item", "Restore To", "Owner", "File Count", "Total File Size",
                            "Percentage", "Status"});
  auto *downLayout = new QVBoxLayout(plRestoreDown);
  downLayout->setContentsMargins(0, 0, 0, 0);
  downLayout->setSpacing(0);
  downLayout->addWidget(plMyDownloadTitle);
  downLayout->addWidget(tbRestoreDown);
  downLayout->addWidget(vstRestoreDown, 1);

  // The upper panel is index 0 and the history index 1. ToggleHistoryHeight relies on that for the
  // sizes and for the handle between them.
  splRestoreDown->addWidget(upper);
  splRestoreDown->addWidget(plRestoreDown);
  splRestoreDown->setStretchFactor(0, 3);
  splRestoreDown->setStretchFactor(1, 2);
  connect(tbtnRestoreHistory, &QAction::toggled, this, &TfrmMainForm::SetHistoryVisible);
  // Comes after the connection on purpose: checking the button sends toggled, which shows the
  // panel through SetHistoryVisible.
  tbtnRestoreHistory->setChecked(true);

  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splRestoreDown);
  BindTree(vstRestoreShow, tbRestore);
  BindTree(vstRestoreDown, tbRestoreDown);
  return page;
}

// Sharing starts disabled, while Remove is left to ApplyMobileSelection, which the constructor
// calls with false once the pages exist.
QWidget *TfrmMainForm::CreateMobilePage() {
  auto *page = new QWidget(this);
  page->setObjectName("tsMoblie");
  tbMobileBox = NewPageToolBar(page, "tbMobileBox");
  tbtnShareMobileFile =
      AddButton(tbMobileBox, {"tbtnShareMobileFile", "Share File", "", QStyle::SP_FileIcon});
  tbtnShareMobileFolder =
      AddButton(tbMobileBox, {"tbtnShareMobileFolder", "Share Folder", "", QStyle::SP_DirIcon});
  tbtnRemoveMobile =
      AddButton(tbMobileBox, {"tbtnRemoveMobile", "Remove", "", QStyle::SP_TrashIcon});
  tbtnShareMobileFile->setEnabled(false);
  tbtnShareMobileFolder->setEnabled(false);
  vstMobileBox = NewTree(page, "vstMobileBox", {"Path"});
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbMobileBox);
  layout->addWidget(vstMobileBox, 1);
  BindTree(vstMobileBox, tbMobileBox);
  return page;
}

// The tree gets no menu or hint connection here; CreatePages makes them through SetStorageTree,
// the way later trees get theirs.
QWidget *TfrmMainForm::CreateStoragePage() {
  auto *page = new QWidget(this);
  page->setObjectName("tsStorage");
  tbStorage = NewPageToolBar(page, "tbStorage");
  tbtnStorageExplorer =
      AddButton(tbStorage, {"tbtnStorageExplorer", "Explorer", "", QStyle::SP_DirOpenIcon});
  tbtnStorageExplorer->setEnabled(false);
  vstStorage = NewTree(page, "vstStorage", {"Storage", "Size"});
  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbStorage);
  layout->addWidget(vstStorage, 1);
  return page;
}

// Gives the tree a context menu taken from its bar, so a right click offers the bar's commands.
// The position arrives in the viewport's coordinates and has to be mapped from there: mapping from
// the tree itself would be off by the height of the header.
void TfrmMainForm::BindTree(QTreeView *Tree, QToolBar *ToolBar) {
  QMenu *menu = FormUtil::getPopMenu(ToolBar);
  Tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Tree, &QTreeView::customContextMenuRequested, menu, [Tree, menu](const QPoint &at) {
    menu->popup(Tree->viewport()->mapToGlobal(at));
  });
}

// The icon source is set before the tree sees the model, so the first painting already finds the
// icons. The tree does not own the model, and the caller must keep it alive while it is shown. A
// null tree or model is ignored.
void TfrmMainForm::SetTreeModel(QTreeView *Tree, TViewModelAdapter *Model) {
  if (!Tree || !Model)
    return;
  Model->SetIconSource(TMyIcon::Global().getIconSource());
  Tree->setModel(Model);
}

namespace {

// One function for the whole program, created at first use and empty until SetTrayAvailable fills
// it.
std::function<bool()> &TrayAvailable() {
  static std::function<bool()> isAvailable;
  return isAvailable;
}

} // namespace

// Has an effect only on a later CreateTray. An empty function goes back to asking the system.
void TfrmMainForm::SetTrayAvailable(std::function<bool()> IsAvailable) {
  TrayAvailable() = std::move(IsAvailable);
}

// Empty without a tray icon, which the notices take to mean that there is nothing to keep clear
// of.
QRect TfrmMainForm::getTrayArea() const { return tiApp ? tiApp->geometry() : QRect(); }

// Without a tray tiApp stays null, and that is what closeEvent and ShowAtStart test to avoid
// hiding the window for good. A call after the icon exists does nothing, while one that found no
// tray can be repeated later.
void TfrmMainForm::CreateTray() {
  const bool isAvailable =
      TrayAvailable() ? TrayAvailable()() : QSystemTrayIcon::isSystemTrayAvailable();
  if (tiApp || !isAvailable)
    return;
  pmTrayIcon = new QMenu(this);
  pmTrayIcon->setObjectName("pmTrayIcon");
  miShow1 = AddItem(pmTrayIcon, "miShow1", "Restore");
  connect(miShow1, &QAction::triggered, this, &TfrmMainForm::ShowYourself);
  pmTrayIcon->addSeparator();
  Exit1 = AddItem(pmTrayIcon, "Exit1", "Exit");
  // Goes through the tool bar's Exit button, so the menu and the button end the program by one
  // path.
  connect(Exit1, &QAction::triggered, this, [this] { MyButton::Click(tbtnExit); });

  tiApp = new QSystemTrayIcon(windowIcon(), this);
  tiApp->setObjectName("tiApp");
  tiApp->setToolTip("Vaultmoor");
  tiApp->setContextMenu(pmTrayIcon);
  // A messenger that was set beforehand is kept; otherwise the message comes from the icon itself.
  // Either way it is filled once tiApp exists, and closeEvent calls it without a test.
  if (!TrayMessenger)
    TrayMessenger = [this](const QString &Title, const QString &Text) {
      tiApp->showMessage(Title, Text, QSystemTrayIcon::Information);
    };
  connect(tiApp, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            // A click or a double click brings the window back. Other reasons, such as the request
            // for the context menu, are left to the icon's own menu.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
              ShowYourself();
          });
  tiApp->show();
}

void TfrmMainForm::CreateVaultmoor() { CreateTray(); }

// ---- pages ----

void TfrmMainForm::EnterMainPage(int Index) {
  // The number may come straight from the INI file, where a missing key reads as -1, so it is
  // passed through getPageIndex before the switch and the stack use it.
  Index = MainFormUtil::getPageIndex(Index);
  tbtnMobileBox->setChecked(false);
  switch (Index) {
  case BackupPage:
    tbtnBackupPage->setChecked(true);
    break;
  case RestorePage:
    tbtnRestorePage->setChecked(true);
    break;
  case MobilePage:
    // The Mobile button is outside the group, so the pressed page button has to be released here.
    // There may be none, when this page is already open.
    if (QAction *down = PageGroup->checkedAction())
      down->setChecked(false);
    tbtnMobileBox->setVisible(true);
    tbtnMobileBox->setChecked(true);
    break;
  case StoragePage:
    tbtnStorage->setVisible(true);
    tbtnStorage->setChecked(true);
    break;
  }
  // Checking a button from code sends no triggered signal, so the click handlers do not run and
  // the page is changed here.
  PcMain->setCurrentIndex(Index);
}

int TfrmMainForm::getPageIndex() const { return PcMain->currentIndex(); }

// Works in both directions: the button's toggled signal calls it, and a direct call sets the
// button. The comparison ends the round, because the second pass finds the button already in the
// wanted state.
void TfrmMainForm::SetHistoryVisible(bool Visible) {
  plRestoreDown->setVisible(Visible);
  if (tbtnRestoreHistory->isChecked() != Visible)
    tbtnRestoreHistory->setChecked(Visible);
}

// Folds the history down to its title and unfolds it again. HistoryHeight is 0 while it is open
// and keeps the old height while it is folded. With sizes 400 and 250 and a title of 28, folding
// sets 622 and 28 and keeps 250; the next click sets 650 - 250 = 400 and 250 and clears it.
void TfrmMainForm::ToggleHistoryHeight() {
  QList<int> sizes = splRestoreDown->sizes();
  if (sizes.size() != 2)
    return;
  const int total = sizes[0] + sizes[1];
  if (HistoryHeight == 0) {
    HistoryHeight = sizes[1];
    const int titleHeight = plMyDownloadTitle->sizeHint().height();
    // Only the title stays: the bar and the list would hold the panel
    // above its title's height.
    tbRestoreDown->hide();
    vstRestoreDown->hide();
    plRestoreDown->setMinimumHeight(0);
    splRestoreDown->setSizes({total - titleHeight, titleHeight});
    btnHide->setText("Show >>");
    // With the handle disabled a drag cannot open the folded panel, which would leave btnHide with
    // the wrong caption.
    splRestoreDown->handle(1)->setEnabled(false);
  } else {
    // The bar and the list are shown before the sizes are set, so that the splitter shares out the
    // height with their needs counted.
    tbRestoreDown->show();
    vstRestoreDown->show();
    splRestoreDown->setSizes({total - HistoryHeight, HistoryHeight});
    HistoryHeight = 0;
    btnHide->setText("<< Hide ");
    splRestoreDown->handle(1)->setEnabled(true);
  }
}

// ---- button states ----

void TfrmMainForm::ApplyRestoreShowSelection(const TRestoreShowSelection &Selection) {
  TRestoreShowButtons buttons = MainFormUtil::getRestoreShowButtons(Selection);
  // The answer for New Restore Job travels as the button's tag, for its command to read. Whether
  // that button is enabled is not decided here.
  FormUtil::SetTag(tbtnRestoreSelected, buttons.NewRestoreTag);
  tbtnRestoreRemove->setEnabled(buttons.Delete);
  tbtnRestoreExplorer->setEnabled(buttons.Explorer);
}

void TfrmMainForm::ApplyRestoreDownSelection(const TRestoreDownSelection &Selection) {
  TRestoreDownButtons buttons = MainFormUtil::getRestoreDownButtons(Selection);
  // Stop and Start are left as they are; the selection given here decides just these three.
  tbtnRestoreDownAgain->setEnabled(buttons.Again);
  tbtnRestoreDownRun->setEnabled(buttons.Run);
  tbtnRestoreDownRemove->setEnabled(buttons.Remove);
}

void TfrmMainForm::ApplyMobileSelection(bool IsSelected) {
  tbtnRemoveMobile->setEnabled(IsSelected);
}

// ---- computer filters ----

void TfrmMainForm::MarkFilterItem(QMenu *Menu, int Index, bool KeepTagged) {
  // Ticks the item at Index and makes it the menu's default. Positions count separators and tagged
  // commands too, though these get no tick. In the backup menu Index 1 ticks the group item and
  // passes over 3 and 4. The ticks are then the stored filter number, which getMarkedItem reads
  // back.
  QList<QAction *> items = Menu->actions();
  QAction *marked = nullptr;
  for (qsizetype i = 0; i < items.size(); ++i) {
    QAction *item = items[i];
    if (item->isSeparator() || (KeepTagged && FormUtil::getTag(item) == -1))
      continue;
    item->setCheckable(true);
    item->setChecked(i == Index);
    if (i == Index)
      marked = item;
  }
  Menu->setDefaultAction(marked);
}

// Gives the first ticked position. With no tick the answer is 0, the first filter in either menu.
int TfrmMainForm::getMarkedItem(const QMenu *Menu) {
  QList<QAction *> items = Menu->actions();
  for (qsizetype i = 0; i < items.size(); ++i)
    if (items[i]->isChecked())
      return static_cast<int>(i);
  return 0;
}

int TfrmMainForm::getBackupPcFilter() const { return getMarkedItem(pmBackupPcFilter); }

int TfrmMainForm::getRestorePcFilter() const { return getMarkedItem(pmRestorePcFilter); }

// A number outside the menu falls back to 0: with five entries, 7 becomes 0 and "Online". The
// ticks and the string are set before the signal, so a listener reads the new filter from either.
// The signal comes on every call, even if the filter is the same as before.
void TfrmMainForm::SetBackupPcFilter(int Index) {
  if (Index < 0 || Index >= pmBackupPcFilter->actions().size())
    Index = 0;
  MarkFilterItem(pmBackupPcFilter, Index, true);
  BackupPcFilter = Index == 0 ? "Online" : Index == 1 ? "Group" : "All";
  emit BackupPcFilterChanged();
}

// Follows the same order as the backup filter, with the range taken from this menu's three
// entries.
void TfrmMainForm::SetRestorePcFilter(int Index) {
  if (Index < 0 || Index >= pmRestorePcFilter->actions().size())
    Index = 0;
  MarkFilterItem(pmRestorePcFilter, Index, false);
  RestorePcFilter = Index == 0 ? "MyPc" : Index == 1 ? "GroupPc" : "AllPc";
  emit RestorePcFilterChanged();
}

// ---- INI keys ----

void TfrmMainForm::LoadIni(const TMyIniFile &Ini) {
  // The window's size is restored before the splitter, whose parts are shares of that size. The
  // filters are set through their setters, so listeners hear of the loaded values.
  MyFormIni::LoadSize(Ini, FormName, this);
  MyFormIni::Load(Ini, FormName, {splRestoreDown});
  // The default of -1 stands for no saved page.
  EnterMainPage(Ini.ReadInteger(FormName, "PcMain", -1));
  int backup = Ini.ReadInteger(FormName, "pmBackupPcFilter", 0);
  if (backup < 0 || backup >= pmBackupPcFilter->actions().size())
    backup = 0;
  SetBackupPcFilter(backup);
  int restore = Ini.ReadInteger(FormName, "pmRestorePcFilter", 0);
  if (restore < 0 || restore >= pmRestorePcFilter->actions().size())
    restore = 0;
  SetRestorePcFilter(restore);
}

// Writes under the names LoadIni reads, so the two have to change together. The filters are saved
// as positions in their menus and the page as its index in the stack.
void TfrmMainForm::SaveIni(TMyIniFile &Ini) const {
  Ini.WriteInteger(FormName, "PcMain", getPageIndex());
  Ini.WriteInteger(FormName, "pmBackupPcFilter", getBackupPcFilter());
  Ini.WriteInteger(FormName, "pmRestorePcFilter", getRestorePcFilter());
  MyFormIni::SaveSize(Ini, FormName, this);
  MyFormIni::Save(Ini, FormName, {splRestoreDown});
}

// A file that cannot be opened or read must not stop the start. Whatever was applied before the
// failure stays, and the rest keeps the constructor's values.
void TfrmMainForm::LoadIniFile() {
  try {
    TMyIniFile ini(MyIniFile::getIniFilePath());
    LoadIni(ini);
  } catch (...) {
  }
}

// A failure is dropped here as well: the settings are lost, but the caller goes on.
void TfrmMainForm::SaveIniFile() const {
  try {
    TMyIniFile ini(MyIniFile::getIniFilePath());
    SaveIni(ini);
    ini.UpdateFile();
  } catch (...) {
  }
}

// ---- hints, web pages, debug window ----

bool TfrmMainForm::getIsShowHint() const {
  // True while the user cannot see the window because it is minimised or hidden. A hidden window
  // whose exit has begun no longer counts, but a minimised one still does.
  return isMinimized() || (IsHideForm && !IsExiting);
}

// Starting a running timer sets it back, so a mouse that crosses ten rows quickly causes one
// refresh after the last of them.
void TfrmMainForm::OpenRefreshHint() { tmrRefreshHint->start(); }

// The menu items are refreshed at once, so they are right even before the Help menu is opened.
void TfrmMainForm::SetWebPages(std::function<QString(TWebPage)> pages) {
  WebPages = std::move(pages);
  RefreshWebPages();
}

// Without the addresses the answer is an empty string, as it is for a page the switch does not
// know.
QString TfrmMainForm::WebPageOf(const MyProductUrl *Urls, TWebPage Page) {
  if (!Urls)
    return {};
  switch (Page) {
  case TWebPage::OnlineManual:
    return QString::fromStdString(Urls->OnlineManual());
  case TWebPage::ContactUs:
    return QString::fromStdString(Urls->ContactUs());
  case TWebPage::Home:
    return QString::fromStdString(Urls->Home());
  }
  return {};
}

// Runs each time the Help menu is about to open, so an address that has changed since then is
// noticed. With no WebPages function the items are disabled without calling it.
void TfrmMainForm::RefreshWebPages() {
  const std::pair<QAction *, TWebPage> pages[] = {{OnlineManual1, TWebPage::OnlineManual},
                                                  {ContactUs1, TWebPage::ContactUs},
                                                  {HomePage1, TWebPage::Home}};
  for (const auto &[item, page] : pages) {
    item->setEnabled(WebPages && MyInternetExplorer::IsWebUrl(WebPages(page)));
    item->setToolTip(item->isEnabled() ? item->text() : QString(MyUrl::NotSetHint));
  }
  Upgrade1->setToolTip(Upgrade1->isEnabled() ? Upgrade1->text()
                                             : QString(MyUrl::NotSetHint));
}

// One window is made at the first use and kept as a child of this one. Its texts are set again at
// each opening, because the home page may have changed. open() returns at once, so the trace line
// is written while the window is still up.
void TfrmMainForm::ShowAbout() {
  if (!AboutWindow)
    AboutWindow = new TfrmAbout(this);
  AboutWindow->SetAboutInfo(QString::fromStdString(MyEditionUtil::get()),
                            QString::fromStdString(MyAppDataUtil::getPath()),
                            WebPages ? WebPages(TWebPage::Home) : QString());
  AboutWindow->open();
  MyAppTrace::Line("about shown");
}

void TfrmMainForm::SetDebugWindow(TfrmDebugForm *Window) { DebugWindow = Window; }

void TfrmMainForm::ShowDebugWindow() {
  if (!DebugWindow) {
    MyAppTrace::Line("no debug window");
    return;
  }
  DebugWindow->ShowCentred(this);
  MyAppTrace::Line("debug window shown");
}

// Takes the press when it hits one of the two watched places. Returning true keeps it from the
// widget, so no other action follows from the same press.
bool TfrmMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (IsCtrlRightClick(event) &&
      (watched == sbMyStatus || watched == tbMainForm->widgetForAction(tbtnBackupPage))) {
    ShowDebugWindow();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- showing, hiding and the exit ----

void TfrmMainForm::ShowYourself() {
  MyAppTrace::Line("show requested");
  // Once an exit has begun, and also while the user is being asked about it, the window is not
  // brought back.
  if (IsExiting)
    return;
  if (isMinimized())
    setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  raise();
  activateWindow();
  // From here on closing and hints treat the window as visible again.
  IsHideForm = false;
  MyAppTrace::Line("window shown");
}

// IsHideForm says whether a hidden start is wanted, and CreateTray has to have run, since tiApp
// decides if that is possible. A hidden start with a tray shows nothing but the icon.
void TfrmMainForm::ShowAtStart() {
  if (!IsHideForm) {
    show();
    MyAppTrace::Line("started shown");
    return;
  }
  MyAppTrace::Line("started hidden");
  if (tiApp)
    return;
  // Nothing would bring a hidden window back without a tray: it starts
  // minimised instead.
  IsHideForm = false;
  showMinimized();
  MyAppTrace::Line(isVisible() && isMinimized() ? "window minimized" : "window not minimized");
}

// The flag is kept apart from the widget's visibility because an exit hides the window too,
// without setting it.
void TfrmMainForm::HideToTray() {
  hide();
  IsHideForm = true;
}

void TfrmMainForm::ShowWarnning(const std::string &ShowStr) {
  // The text is copied before the call is queued, so the caller's string may go at once. The box
  // is made in the window's own thread, which lets other threads call this, and the call is
  // dropped if the window is destroyed first. The box deletes itself when it is closed.
  QString text = QString::fromStdString(ShowStr);
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        auto *box = new QMessageBox(QMessageBox::Warning, "Warning", text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        MyAppTrace::Line("warning shown");
      },
      Qt::QueuedConnection);
}

void TfrmMainForm::ExitApp() { RunExit(true); }

void TfrmMainForm::ExitWithoutAsking() { RunExit(false); }

// The common path of both exits. IsExiting is set before the question, so a second request finds
// it and does not ask again. Suppose the user is being asked and ExitWithoutAsking comes:
// IsExitForced is set, and the exit goes on even if the answer is no. With no ConfirmExit there is
// no question.
void TfrmMainForm::RunExit(bool ask) {
  if (IsExiting) {
    // An exit that nobody may refuse, while the user is being asked: it
    // goes on whatever the answer.
    if (!ask && IsConfirming)
      IsExitForced = true;
    return;
  }
  IsExiting = true;
  if (ask && ConfirmExit) {
    IsConfirming = true;
    // Cleared for each question, so that a forced exit during one cannot decide a later one.
    IsExitForced = false;
    bool confirmed = ConfirmExit();
    IsConfirming = false;
    if (!confirmed && !IsExitForced) {
      IsExiting = false;
      return;
    }
  }
  MyAppTrace::Line("exit requested");
  // The windows vanish at once, but the program does not end here: whoever listens to
  // ExitRequested does the rest.
  hide();
  if (DebugWindow)
    DebugWindow->hide();
  emit ExitRequested();
}

// A close is accepted only after an exit has begun. Otherwise the event is refused and the window
// goes to the tray, where the note that the program keeps running is given once for the life of
// this window.
void TfrmMainForm::closeEvent(QCloseEvent *event) {
  if (IsExiting) {
    event->accept();
    return;
  }
  event->ignore();
  if (tiApp) {
    HideToTray();
    MyAppTrace::Line("window hidden to tray");
    if (!IsKeepsRunningTold) {
      IsKeepsRunningTold = true;
      TrayMessenger(TTrayBalloon::AppName, KeepsRunningText);
    }
    return;
  }
  // Without a tray a hidden window could not be found again: the user
  // chooses between ending the program and a minimised window.
  if (MyMessageBox::ShowConfirm(NoTrayCloseText)) {
    // Queued, so the exit starts after this event has been dealt with. The user has just agreed,
    // so the exit that does not ask is used.
    QMetaObject::invokeMethod(this, &TfrmMainForm::ExitWithoutAsking, Qt::QueuedConnection);
    return;
  }
  showMinimized();
  MyAppTrace::Line("window minimized");
}

// Drags without files or addresses are refused here, so no drop follows from them; during an exit
// all are.
void TfrmMainForm::dragEnterEvent(QDragEnterEvent *event) {
  if (!IsExiting && event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TfrmMainForm::dropEvent(QDropEvent *event) {
  TDropFileHandle drop(event->mimeData());
  event->acceptProposedAction();
  // The drop comes in the window's coordinates, while the tree finds its rows by those of its
  // viewport.
  QPoint at = VstBackup->viewport()->mapFrom(this, event->position().toPoint());
  bool onTree = PcMain->currentIndex() == BackupPage && VstBackup->isVisible() &&
                VstBackup->viewport()->rect().contains(at);
  // A null point means that the files were not dropped on the backup tree. The first pixel row and
  // column count as outside: a drop at 0, 12 gives a null point, one at 1, 12 is kept. It is set
  // before the signal, so the listener can read it while handling the files.
  BackupDropPos = onTree && at.x() > 0 && at.y() > 0 ? at : QPoint();
  if (!drop.FilePathList.isEmpty())
    emit FilesDropped(drop.FilePathList);
}

} // namespace vm
