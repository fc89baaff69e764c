/*
 * Runs one dialog in two modes: choosing sources and destinations for new backup jobs, and editing
 * the settings of one existing item. A Prepare method sets the mode, shows the matching tabs and
 * buttons and loads values into the controls. accept then checks the input, and the get methods
 * read the results from those same controls. The source tree holds the checked paths and the
 * destination model the checked IDs. In add mode an accepted dialog also supplies the new
 * defaults, which the destructor writes to the ini file.
 */
#include "backup/model/ui/FrmSelectBackupItem.h"

#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "backup/model/ui/CheckFileTree.h"
#include "backup/model/ui/FrameFilter.h"
#include "foundation/MyFileUtil.h"
#include "foundation/MyHardDisk.h"
#include "foundation/MyIniFile.h"
#include "foundation/MyString.h"
#include "foundation/MySystemPath.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MountChangeNotifier.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/MyMessageBox.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace vm {

namespace {

// A button shown by its icon alone passes an empty caption and a hint, which becomes the tool tip.
// Neither text may be null, as hint's first character is read.
QAction *AddButton(QToolBar *tb, const char *name, const char *caption, const char *hint,
                   QStyle::StandardPixmap image) {
  QAction *action = tb->addAction(tb->style()->standardIcon(image), caption);
  action->setObjectName(name);
  action->setToolTip(hint[0] ? hint : caption);
  return action;
}

QComboBox *NewCombo(QWidget *parent, const char *name, const QStringList &items) {
  auto *combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->addItems(items);
  return combo;
}

// Gives "0:00" to "23:00", so an item's index is its hour. The schedule values depend on that.
QStringList HourItems() {
  QStringList hours;
  for (int h = 0; h < 24; ++h)
    hours << QString("%1:00").arg(h);
  return hours;
}

bool IsExistingFolder(const std::string &path) { return QFileInfo(QString::fromStdString(path)).isDir(); }

bool IsExistingPath(const std::string &path) {
  return !path.empty() && QFileInfo::exists(QString::fromStdString(path));
}

// The index can come from saved settings; one outside the list is ignored and the combo keeps its
// present item.
void SetIndex(QComboBox *combo, int index) {
  if (index >= 0 && index < combo->count())
    combo->setCurrentIndex(index);
}

// The shown first values of the schedule controls.
constexpr int FirstMinute = 5;  // "30"
constexpr int FirstHour = 0;    // "1"
constexpr int FirstClock = 9;   // "9:00"

} // namespace

// ---- the destination list ------------------------------------------------------------

TDesCheckModel::TDesCheckModel(TViewTree<TNetworkDesData> &tree, QObject *parent)
    : QIdentityProxyModel(parent), Tree(tree) {
  // The checks are kept in this model by DesItemID and not written to the tree, so they do not
  // depend on row numbers and last through updates of a row.
  Adapter = new TViewModelAdapter(tree, this);
  Adapter->SetIconSource(TMyIcon::Global().getIconSource());
  setSourceModel(Adapter);
  connect(this, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &, int first, int last) { TakeMarks(first, last); });
  connect(this, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &from, const QModelIndex &to) {
            TakeMarks(from.row(), to.row());
          });
  // Rows that were there before the connections raise no signal, so they are gone through here. An
  // empty model passes 0 and -1, and the loop does not run.
  TakeMarks(0, rowCount() - 1);
}

TDesCheckModel::~TDesCheckModel() = default;

// The index is moved to column 0 first, so a cell in another column gives the data of its row. An
// invalid index gives null.
const TNetworkDesData *TDesCheckModel::RowData(const QModelIndex &index) const {
  if (!index.isValid())
    return nullptr;
  return Tree.Data(Adapter->NodeOf(mapToSource(index.siblingAtColumn(0))));
}

// Looks among the children of the root only, as the list is flat. An unknown ID gives an invalid
// index.
QModelIndex TDesCheckModel::IndexOfKey(const std::string &DesItemID) const {
  TViewNode *node = Tree.FindChild(Tree.Root(), DesItemID);
  return node ? mapFromSource(Adapter->IndexOf(node)) : QModelIndex();
}

// Takes over a row's own IsChecked mark once per ID. After that the user's choice stands: a box
// cleared by hand stays clear when the row is updated with IsChecked still set. A row without the
// mark is not recorded, so a mark that arrives later still counts.
void TDesCheckModel::TakeMarks(int first, int last) {
  for (int row = std::max(first, 0); row <= last && row < rowCount(); ++row) {
    const TNetworkDesData *data = RowData(index(row, 0));
    if (!data || MarkTaken.count(data->DesItemID))
      continue;
    if (data->IsChecked) {
      // Recorded before SetChecked, because that emits dataChanged, which runs TakeMarks for this
      // row again.
      MarkTaken.insert(data->DesItemID);
      SetChecked(data->DesItemID, true);
    }
  }
}

Qt::ItemFlags TDesCheckModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
  if (index.column() == 0)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

// The box comes from Checked by ID. An offline network destination is grey, while a local or
// online one has a bold name; a local one counts as usable whatever its IsOnline says.
QVariant TDesCheckModel::data(const QModelIndex &index, int role) const {
  const TNetworkDesData *row = RowData(index);
  if (row && role == Qt::CheckStateRole && index.column() == 0)
    return Checked.count(row->DesItemID) ? Qt::Checked : Qt::Unchecked;
  if (row && role == Qt::ForegroundRole && !row->IsLocal && !row->IsOnline)
    return QColor(Qt::gray);
  if (row && role == Qt::FontRole && index.column() == 0 && (row->IsLocal || row->IsOnline)) {
    QFont font;
    font.setBold(true);
    font.setPointSize(10);
    return font;
  }
  return QIdentityProxyModel::data(index, role);
}

QVariant TDesCheckModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
    return section == 0 ? "Backup Destination" : "Available Space";
  return QIdentityProxyModel::headerData(section, orientation, role);
}

// Handles the check box role and leaves other roles to the base class. SetChecked sends the change
// signal, so none is sent here.
bool TDesCheckModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  const TNetworkDesData *row = RowData(index);
  if (!row || role != Qt::CheckStateRole)
    return QIdentityProxyModel::setData(index, value, role);
  SetChecked(row->DesItemID, value.toInt() == Qt::Checked);
  return true;
}

// An ID that has no row yet is remembered too, and its box shows checked once the row appears. The
// signal goes out only when the set changed and there is a row to repaint.
void TDesCheckModel::SetChecked(const std::string &DesItemID, bool IsChecked) {
  bool changed = IsChecked ? Checked.insert(DesItemID).second : Checked.erase(DesItemID) > 0;
  QModelIndex at = IndexOfKey(DesItemID);
  if (changed && at.isValid())
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

void TDesCheckModel::UncheckAll() {
  Checked.clear();
  // Counts the marks of the present rows as taken before dataChanged goes out. That signal runs
  // TakeMarks, which would otherwise check a row marked IsChecked straight away again.
  for (int row = 0; row < rowCount(); ++row)
    if (const TNetworkDesData *data = RowData(index(row, 0)))
      MarkTaken.insert(data->DesItemID);
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

// Goes by rows, so the result is in list order and an ID in Checked that has no row is left out.
std::vector<std::string> TDesCheckModel::getCheckedList(bool IsLocal) const {
  std::vector<std::string> list;
  for (int row = 0; row < rowCount(); ++row) {
    const TNetworkDesData *data = RowData(index(row, 0));
    if (data && data->IsLocal == IsLocal && Checked.count(data->DesItemID))
      list.push_back(data->DesItemID);
  }
  return list;
}

// ---- the form ---------------------------------------------------------------------------

TfrmSelectBackupItem::TfrmSelectBackupItem(QWidget *parent, std::string iniPath)
    : QDialog(parent), IniPath(std::move(iniPath)) {
  setObjectName(FormName);
  setWindowTitle("Add Backup Items");
  setAcceptDrops(true);
  resize(680, 520);
  FormUtil::FitToScreen(this);
  if (IniPath.empty())
    IniPath = MyIniFile::getIniFilePath();

  PcMain = new QTabWidget(this);
  PcMain->setObjectName("PcMain");
  TsSelectFile = CreateFilesPage();
  tsSelectDes = CreateDesPage();
  tsSchedule = CreateSchedulePage();
  tsGenernal = CreateAdvancedPage();
  // ShowPage and accept address the tabs by position, so this order has to agree with FilesPage,
  // BackupToPage, SchedulePage and AdvancedPage.
  PcMain->addTab(TsSelectFile, " Files");
  PcMain->addTab(tsSelectDes, "Backup to");
  PcMain->addTab(tsSchedule, "Schedule");
  PcMain->addTab(tsGenernal, "Advanced");
  // The filter works on the chosen sources, which may have changed on the first tab, so it is
  // brought up to date each time its tab is entered.
  connect(PcMain, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == AdvancedPage)
      EnterAdvancedPage();
  });

  tsAdd = new QWidget(this);
  tsAdd->setObjectName("tsAdd");
  btnNext = new QPushButton("Next", tsAdd);
  btnNext->setObjectName("btnNext");
  btnOK = new QPushButton("OK", tsAdd);
  btnOK->setObjectName("btnOK");
  auto *addRow = new QHBoxLayout(tsAdd);
  addRow->setContentsMargins(0, 0, 0, 0);
  addRow->addStretch(1);
  addRow->addWidget(btnNext);
  addRow->addWidget(btnOK);
  tsPro = new QWidget(this);
  tsPro->setObjectName("tsPro");
  btnCancel = new QPushButton("Cancel", tsPro);
  btnCancel->setObjectName("btnCancel");
  btnProOK = new QPushButton("OK", tsPro);
  btnProOK->setObjectName("btnProOK");
  auto *proRow = new QHBoxLayout(tsPro);
  proRow->setContentsMargins(0, 0, 0, 0);
  proRow->addStretch(1);
  proRow->addWidget(btnCancel);
  proRow->addWidget(btnProOK);
  // Push buttons in a QDialog are auto-default, so Enter in a field could press one. Turned off,
  // Enter in a password field just moves the focus on.
  for (QPushButton *button : {btnNext, btnOK, btnCancel, btnProOK})
    button->setAutoDefault(false);
  // Goes to the next visible tab; on the last one the button does nothing.
  connect(btnNext, &QPushButton::clicked, this, [this] {
    for (int next = PcMain->currentIndex() + 1; next < PcMain->count(); ++next)
      if (PcMain->isTabVisible(next)) {
        ShowPage(next);
        return;
      }
  });
  connect(btnOK, &QPushButton::clicked, this, &TfrmSelectBackupItem::accept);
  connect(btnProOK, &QPushButton::clicked, this, &TfrmSelectBackupItem::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmSelectBackupItem::reject);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(PcMain, 1);
  layout->addWidget(tsAdd);
  layout->addWidget(tsPro);

  // The source tree: drive roots, then the other paths.
  OtherPathList = {MySystemPath::getDesktop(), MySystemPath::getNetworkFolder(),
                   MySystemPath::getMyDoc()};
  // These folders get top nodes of their own below, so they are left out when a drive is listed
  // and do not appear twice. It has to be set before a folder is listed, since the filter works at
  // listing time.
  vstSelectPath->SetSkipPaths(OtherPathList);
  // Comes after the pages are built: it fills the source tree and the destination menu, and
  // changes in the tree lead to RefreshButtons, which reads controls of both pages.
  RefreshDrives();
  // A drive plugged in or taken out while the dialog shows; a hidden one
  // reads the drives when it is shown again.
  connect(new TMountChangeNotifier(this), &TMountChangeNotifier::Changed, this, [this] {
    if (isVisible())
      RefreshDrives();
  });
  const char *otherNames[] = {"Desktop", "Home", "Documents"};
  // otherNames goes with OtherPathList index by index. A folder that does not exist gets no node,
  // and one that is also a drive keeps its drive node.
  for (size_t i = 0; i < OtherPathList.size(); ++i)
    if (IsExistingFolder(OtherPathList[i]) && !vstSelectPath->FindTopNode(OtherPathList[i]))
      vstSelectPath->AddTopNode(OtherPathList[i], otherNames[i]);

  try {
    // A failure while reading is swallowed, so the dialog still opens, with whatever DefaultParams
    // holds by then.
    DefaultParams.Read(TMyIniFile(IniPath));
  } catch (...) {
  }
  SetSchedule(0, 0, 0);
  RefreshButtons();
}

// Writes the defaults once, when the form goes away, and only if accept took new ones in add mode.
// Exceptions are caught because one leaving a destructor would end the program.
TfrmSelectBackupItem::~TfrmSelectBackupItem() {
  if (!IsDefaultsChanged)
    return;
  try {
    TMyIniFile ini(IniPath);
    DefaultParams.Write(ini);
    ini.UpdateFile();
  } catch (...) {
  }
}

QWidget *TfrmSelectBackupItem::CreateFilesPage() {
  auto *page = new QWidget(this);
  page->setObjectName("TsSelectFile");
  // The tree's menu holds every source button, the shown tool bar all but
  // "Refresh". A hidden action is a disabled one, so the buttons live on a
  // bar that is never shown, and the shown bar carries the others too.
  tbSelectFileButtons = FormUtil::NewToolBar(page, "tbSelectFileButtons");
  tbtnNetworkFolder = AddButton(tbSelectFileButtons, "tbtnNetworkFolder",
                                "Network Drive or Shared Folders", "", QStyle::SP_DriveNetIcon);
  tbtnSelectFile =
      AddButton(tbSelectFileButtons, "tbtnSelectFile", "Select Files", "", QStyle::SP_FileIcon);
  tbtnSelectFolder = AddButton(tbSelectFileButtons, "tbtnSelectFolder", "Select Folders", "",
                               QStyle::SP_DirIcon);
  tbtnManuallyInput = AddButton(tbSelectFileButtons, "tbtnManuallyInput", "", "Manually Input",
                                QStyle::SP_FileDialogDetailedView);
  tbtnUnselectAll = AddButton(tbSelectFileButtons, "tbtnUnselectAll", "", "Unselect All",
                              QStyle::SP_DialogResetButton);
  tbtnRefresh =
      AddButton(tbSelectFileButtons, "tbtnRefresh", "Refresh", "", QStyle::SP_BrowserReload);
  tbSelectFileButtons->setVisible(false);
  tbSelectFile = FormUtil::NewToolBar(page, "tbSelectFile");
  tbSelectFile->addActions(
      {tbtnNetworkFolder, tbtnSelectFile, tbtnSelectFolder, tbtnManuallyInput, tbtnUnselectAll});

  vstSelectPath = new TCheckFileTree(page);
  vstSelectPath->setObjectName("vstSelectPath");
  vstSelectPath->setHeaderLabels({"File Name", "File Size", "Date Modified"});
  QMenu *menu = FormUtil::getPopMenu(tbSelectFileButtons, new QMenu(page));
  menu->setObjectName("PmtbSelectFile");
  vstSelectPath->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(vstSelectPath, &QWidget::customContextMenuRequested, menu, [this, menu](QPoint at) {
    menu->popup(vstSelectPath->viewport()->mapToGlobal(at));
  });
  connect(vstSelectPath, &TCheckFileTree::CheckChanged, this,
          &TfrmSelectBackupItem::RefreshButtons);
  // "Refresh" depends on the current node, so moving the focus has to update the buttons just as a
  // changed box does.
  connect(vstSelectPath, &QTreeWidget::currentItemChanged, this,
          &TfrmSelectBackupItem::RefreshButtons);

  connect(tbtnNetworkFolder, &QAction::triggered, this, [this] {
    QString folder = MyBackupDialogs::ChooseFolder(this, "Network Drive or Shared Folders", {});
    if (folder.isEmpty())
      return;
    // Nodes are found by comparing path strings, so a path is brought to one form first: "/data/"
    // becomes "/data".
    std::string path = QDir::cleanPath(folder).toStdString();
    // The folder gets a top node of its own with no search through the drives. If there is one for
    // this path already, AddTopNode returns it and it is just checked.
    vstSelectPath->SetChecked(vstSelectPath->AddTopNode(path), true);
  });
  connect(tbtnSelectFile, &QAction::triggered, this, [this] {
    for (const QString &file : MyBackupDialogs::ChooseFiles(this, "Select Files"))
      CheckSourcePath(QDir::cleanPath(file).toStdString());
  });
  connect(tbtnSelectFolder, &QAction::triggered, this, [this] {
    QString folder =
        MyBackupDialogs::ChooseFolder(this, "Select your backup folder", LastSelectFolder);
    if (folder.isEmpty())
      return;
    // Remembered after a real choice only, so a cancelled dialog keeps the earlier starting
    // folder.
    LastSelectFolder = folder;
    CheckSourcePath(QDir::cleanPath(folder).toStdString());
  });
  connect(tbtnManuallyInput, &QAction::triggered, this,
          &TfrmSelectBackupItem::ManuallyInputSource);
  connect(tbtnUnselectAll, &QAction::triggered, this, [this] { vstSelectPath->UncheckAll(); });
  connect(tbtnRefresh, &QAction::triggered, this, [this] {
    // Passing true lists the folder again even though it was listed before. A null or file node is
    // ignored by ListChildren.
    vstSelectPath->ListChildren(vstSelectPath->currentItem(), true);
  });

  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbSelectFile);
  layout->addWidget(vstSelectPath, 1);
  return page;
}

QWidget *TfrmSelectBackupItem::CreateDesPage() {
  auto *page = new QWidget(this);
  page->setObjectName("tsSelectDes");
  // The shown tool bar holds "Add Backup Destination" only, the list's menu
  // the other two; they live on a bar that is never shown, as above.
  tbDesButtons = FormUtil::NewToolBar(page, "tbDesButtons");
  tbtnAddDes = AddButton(tbDesButtons, "tbtnAddDes", "Add Backup Destination", "",
                         QStyle::SP_DriveHDIcon);
  FormUtil::SetTag(tbtnAddDes, -1);
  tbtnDesManually = AddButton(tbDesButtons, "tbtnDesManually", "", "Manually Input",
                              QStyle::SP_FileDialogDetailedView);
  tbtnDesRemove = AddButton(tbDesButtons, "tbtnDesRemove", "Remove", "", QStyle::SP_TrashIcon);
  tbDesButtons->setVisible(false);
  tbDes = FormUtil::NewToolBar(page, "tbDes");
  tbDes->addAction(tbtnAddDes);
  pmAddDes = new QMenu(this);
  pmAddDes->setObjectName("pmAddDes");
  tbtnAddDes->setMenu(pmAddDes);
  // Splits the button: a click opens the folder dialog, and the arrow opens pmAddDes, which
  // RefreshDrives fills.
  if (auto *tool = qobject_cast<QToolButton *>(tbDes->widgetForAction(tbtnAddDes)))
    tool->setPopupMode(QToolButton::MenuButtonPopup);
  connect(tbtnAddDes, &QAction::triggered, this, [this] {
    QString folder = MyBackupDialogs::ChooseFolder(
        this, AddDesTitle, QString::fromStdString(MyHardDisk::getBiggestHardDisk()));
    if (!folder.isEmpty())
      AddDestination(QDir::cleanPath(folder).toStdString());
  });
  connect(tbtnDesManually, &QAction::triggered, this, &TfrmSelectBackupItem::ManuallyInputDes);
  connect(tbtnDesRemove, &QAction::triggered, this, &TfrmSelectBackupItem::RemoveDestinations);

  vstNetworkDes = new QTreeView(page);
  vstNetworkDes->setObjectName("vstNetworkDes");
  vstNetworkDes->setRootIsDecorated(false);
  // Destinations that differ only inside their paths still read apart.
  vstNetworkDes->setTextElideMode(Qt::ElideMiddle);
  vstNetworkDes->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstNetworkDes->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  // Without an installed face there is no destination tree to show and no model is made, which is
  // why the other methods test DesModel before using it.
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    DesModel = new TDesCheckModel(views->VstNetworkDes, this);
    vstNetworkDes->setModel(DesModel);
    vstNetworkDes->header()->resizeSection(0, 420);
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would have nothing to listen to.
    connect(vstNetworkDes->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmSelectBackupItem::RefreshButtons);
  }
  QMenu *menu = FormUtil::getPopMenu(tbDesButtons, new QMenu(page));
  menu->setObjectName("PmtbDes");
  vstNetworkDes->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(vstNetworkDes, &QWidget::customContextMenuRequested, menu, [this, menu](QPoint at) {
    menu->popup(vstNetworkDes->viewport()->mapToGlobal(at));
  });

  auto *layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tbDes);
  layout->addWidget(vstNetworkDes, 1);
  return page;
}

QWidget *TfrmSelectBackupItem::CreateSchedulePage() {
  auto *page = new QWidget(this);
  page->setObjectName("tsSchedule");
  auto *question = new QLabel("How often do you want to back up files again ?", page);
  // The item's index is the schedule type, from 0 for "Manually" to 5 for "Once a month". The
  // pages added below and the cases in SetSchedule and getSchedule follow the same order.
  cbbSchedule = NewCombo(page, "cbbSchedule",
                         {"Manually", "Every few minutes", "Every few hours", "Once a day",
                          "Once a week", "Once a month"});
  pcAutoBackup = new QStackedWidget(page);
  pcAutoBackup->setObjectName("pcAutoBackup");
  // Builds one row of labels and controls as the next page of the stack. An empty label or a null
  // control is left out, and a control is moved from the outer page to the new one.
  auto addPage = [this](std::initializer_list<std::pair<const char *, QWidget *>> parts) {
    auto *sub = new QWidget(pcAutoBackup);
    auto *row = new QHBoxLayout(sub);
    row->setContentsMargins(0, 0, 0, 0);
    for (const auto &[label, control] : parts) {
      if (label[0])
        row->addWidget(new QLabel(label, sub));
      if (control) {
        control->setParent(sub);
        row->addWidget(control);
      }
    }
    row->addStretch(1);
    pcAutoBackup->addWidget(sub);
  };
  // A schedule keeps the index of an item and not its text, so putting an item in the middle of a
  // list would change what saved settings mean. Index 3 here stands for 15 minutes.
  cbbMin = NewCombo(page, "cbbMin", {"1", "5", "10", "15", "20", "30"});
  cbbHour = NewCombo(page, "cbbHour", {"1", "2", "3", "4", "5", "6", "12"});
  cbbDay = NewCombo(page, "cbbDay", HourItems());
  cbbWeek1 = NewCombo(page, "cbbWeek1",
                      {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                       "Saturday"});
  cbbWeek2 = NewCombo(page, "cbbWeek2", HourItems());
  QStringList days;
  // Day d sits at index d - 1, so the first day of the month is stored as 0.
  for (int d = 1; d <= 31; ++d)
    days << QString::number(d);
  cbbMonth1 = NewCombo(page, "cbbMonth1", days);
  cbbMonth2 = NewCombo(page, "cbbMonth2", HourItems());
  addPage({{"Back up only when you run the job.", nullptr}});
  addPage({{"Every", cbbMin}, {"minutes", nullptr}});
  addPage({{"Every", cbbHour}, {"hours", nullptr}});
  addPage({{"At", cbbDay}, {"every day", nullptr}});
  addPage({{"On", cbbWeek1}, {"at", cbbWeek2}});
  addPage({{"On day", cbbMonth1}, {"at", cbbMonth2}});
  connect(cbbSchedule, &QComboBox::currentIndexChanged, pcAutoBackup,
          &QStackedWidget::setCurrentIndex);

  ChkSyncTime = new QCheckBox("Backup every", page);
  ChkSyncTime->setObjectName("ChkSyncTime");
  seSyncTime = new QSpinBox(page);
  seSyncTime->setObjectName("seSyncTime");
  seSyncTime->setRange(1, 999999);
  cbbSyncTime = NewCombo(page, "cbbSyncTime", {"Minutes", "Hours", "Days", "Weeks", "Months"});
  // Hidden but still filled and read: a job's sync values are loaded into these controls and come
  // out again through getBackupConfigInfo.
  for (QWidget *hidden : std::initializer_list<QWidget *>{ChkSyncTime, seSyncTime, cbbSyncTime})
    hidden->setVisible(false);
  BackupLaterCheckbox = new QCheckBox("Backup Now (Immediately)", page);
  BackupLaterCheckbox->setObjectName("BackupLaterCheckbox");
  BackupLaterCheckbox->setChecked(true);

  auto *how = new QHBoxLayout;
  how->addWidget(new QLabel("How often", page));
  how->addWidget(cbbSchedule);
  how->addStretch(1);
  auto *layout = new QVBoxLayout(page);
  layout->addWidget(question);
  layout->addLayout(how);
  layout->addWidget(pcAutoBackup);
  layout->addWidget(ChkSyncTime);
  layout->addWidget(seSyncTime);
  layout->addWidget(cbbSyncTime);
  layout->addStretch(1);
  layout->addWidget(BackupLaterCheckbox);
  return page;
}

QWidget *TfrmSelectBackupItem::CreateAdvancedPage() {
  auto *page = new QWidget(this);
  page->setObjectName("tsGenernal");
  rbEncrypt = new QRadioButton("Encryption", page);
  rbKeepDeleted = new QRadioButton("Save Deleted Files", page);
  rbFilter = new QRadioButton("Filter", page);
  rbSendEmail = new QRadioButton("Send Email When Job is Finished", page);
  rbSendEmail->setVisible(false);
  pcAdvance = new QStackedWidget(page);
  pcAdvance->setObjectName("pcAdvance");

  tsEncrypt = new QWidget(pcAdvance);
  tsEncrypt->setObjectName("tsEncrypt");
  chkIsEncrypt = new QCheckBox("Encrypt backup files", tsEncrypt);
  chkIsEncrypt->setObjectName("chkIsEncrypt");
  edtEncPassword = new QLineEdit(tsEncrypt);
  edtEncPassword->setObjectName("edtEncPassword");
  edtEncPassword2 = new QLineEdit(tsEncrypt);
  edtEncPassword2->setObjectName("edtEncPassword2");
  for (QLineEdit *edit : {edtEncPassword, edtEncPassword2}) {
    edit->setEchoMode(QLineEdit::Password);
    // Enter moves on to the next field, so typing the password and pressing Enter leads to the
    // retype field and does not close the dialog.
    connect(edit, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
  }
  edtEncPasswordHint = new QLineEdit(tsEncrypt);
  edtEncPasswordHint->setObjectName("edtEncPasswordHint");
  lbReqPassword = new QLabel("(Required)", tsEncrypt);
  lbReqPassword2 = new QLabel("(Required)", tsEncrypt);
  for (QLabel *mark : {lbReqPassword, lbReqPassword2}) {
    mark->setStyleSheet("color: red");
    mark->setVisible(false);
  }
  auto *encGrid = new QGridLayout(tsEncrypt);
  encGrid->addWidget(chkIsEncrypt, 0, 0, 1, 3);
  encGrid->addWidget(new QLabel("Password", tsEncrypt), 1, 0);
  encGrid->addWidget(edtEncPassword, 1, 1);
  encGrid->addWidget(lbReqPassword, 1, 2);
  encGrid->addWidget(new QLabel("Retype Password", tsEncrypt), 2, 0);
  encGrid->addWidget(edtEncPassword2, 2, 1);
  encGrid->addWidget(lbReqPassword2, 2, 2);
  encGrid->addWidget(new QLabel("Password Hint", tsEncrypt), 3, 0);
  encGrid->addWidget(edtEncPasswordHint, 3, 1);
  encGrid->setRowStretch(4, 1);
  // toggled fires on a change only, so the methods that load settings also set the enabled state
  // themselves.
  connect(chkIsEncrypt, &QCheckBox::toggled, this, [this](bool on) {
    for (QLineEdit *edit : {edtEncPassword, edtEncPassword2, edtEncPasswordHint})
      edit->setEnabled(on);
  });

  tsKeepDelete = new QWidget(pcAdvance);
  tsKeepDelete->setObjectName("tsKeepDelete");
  chkIsKeepDeleted = new QCheckBox("Keep deleted/replaced files with latest", tsKeepDelete);
  chkIsKeepDeleted->setObjectName("chkIsKeepDeleted");
  seKeepEditionCount = new QSpinBox(tsKeepDelete);
  seKeepEditionCount->setObjectName("seKeepEditionCount");
  // QSpinBox clamps a value to its range, so a loaded count of 0 shows as 1.
  seKeepEditionCount->setRange(1, MaxKeepEditionCount);
  auto *keepRow = new QHBoxLayout;
  keepRow->addWidget(chkIsKeepDeleted);
  keepRow->addWidget(seKeepEditionCount);
  keepRow->addWidget(new QLabel("version only", tsKeepDelete));
  keepRow->addStretch(1);
  auto *keepLayout = new QVBoxLayout(tsKeepDelete);
  keepLayout->addLayout(keepRow);
  keepLayout->addStretch(1);
  connect(chkIsKeepDeleted, &QCheckBox::toggled, seKeepEditionCount, &QWidget::setEnabled);

  tsFilter = new QWidget(pcAdvance);
  tsFilter->setObjectName("tsFilter");
  FrameFilter = new TFrameFilterPage(tsFilter);
  auto *filterLayout = new QVBoxLayout(tsFilter);
  filterLayout->setContentsMargins(0, 0, 0, 0);
  filterLayout->addWidget(FrameFilter);

  tsSendEmail = new QWidget(pcAdvance);
  tsSendEmail->setObjectName("tsSendEmail");
  isSendEmail = new QCheckBox("Enable ", tsSendEmail);
  isSendEmail->setObjectName("isSendEmail");
  emailAddress = new QLineEdit(tsSendEmail);
  emailAddress->setObjectName("emailAddress");
  auto *mailLayout = new QGridLayout(tsSendEmail);
  mailLayout->addWidget(isSendEmail, 0, 0, 1, 2);
  mailLayout->addWidget(new QLabel("Email Address", tsSendEmail), 1, 0);
  mailLayout->addWidget(emailAddress, 1, 1);

  // The pages are stacked in the order of the radio buttons, so one index serves both in
  // SetAdvancePage.
  for (QWidget *sub : {tsEncrypt, tsKeepDelete, tsFilter, tsSendEmail})
    pcAdvance->addWidget(sub);
  const QRadioButton *radios[] = {rbEncrypt, rbKeepDeleted, rbFilter, rbSendEmail};
  // clicked is raised by the user and not by setChecked, so SetAdvancePage can check a button
  // without being called again.
  for (int i = 0; i < 4; ++i)
    connect(radios[i], &QRadioButton::clicked, this, [this, i] { SetAdvancePage(i); });

  auto *choices = new QVBoxLayout;
  for (QRadioButton *radio : {rbEncrypt, rbKeepDeleted, rbFilter, rbSendEmail})
    choices->addWidget(radio);
  choices->addStretch(1);
  auto *layout = new QHBoxLayout(page);
  layout->addLayout(choices);
  layout->addWidget(pcAdvance, 1);
  SetAdvancePage(0);
  return page;
}

// ---- showing ------------------------------------------------------------------------------

void TfrmSelectBackupItem::ShowPage(int Index) {
  if (Index >= 0 && Index < PcMain->count())
    PcMain->setCurrentIndex(Index);
}

// Index has to be 0 to 3, as it picks from the array below without a test. 0 is the encryption
// page, which accept opens when a password is required.
void TfrmSelectBackupItem::SetAdvancePage(int Index) {
  pcAdvance->setCurrentIndex(Index);
  QRadioButton *radios[] = {rbEncrypt, rbKeepDeleted, rbFilter, rbSendEmail};
  radios[Index]->setChecked(true);
}

// When editing an item its own path is the single source; otherwise the checked nodes are. The
// sources are added to the include frame only while that frame has no rule of any kind, so rules
// already there are kept as they are.
void TfrmSelectBackupItem::EnterAdvancedPage() {
  std::vector<std::string> sources =
      IsAddItem ? getSourcePathList() : std::vector<std::string>{ItemPath};
  FrameFilter->SetRootPathList(sources);
  if (!FrameFilter->FrameInclude->ReadExistPath())
    for (const auto &source : sources)
      FrameFilter->FrameInclude->AddPath(source);
}

// First puts all the value controls back to their starting items, then sets those of the chosen
// type. SetSchedule(4, 1, 22) shows "Once a week", "Monday" and "22:00", while the minutes are
// back at "30" and the hours at "1". A Type outside the list leaves the present choice and sets no
// values.
void TfrmSelectBackupItem::SetSchedule(int Type, int Value1, int Value2) {
  SetIndex(cbbSchedule, Type);
  // The combo sends no signal when its index stays the same, so the page is set directly to match
  // it.
  pcAutoBackup->setCurrentIndex(cbbSchedule->currentIndex());
  cbbMin->setCurrentIndex(FirstMinute);
  cbbHour->setCurrentIndex(FirstHour);
  for (QComboBox *clock : {cbbDay, cbbWeek2, cbbMonth2})
    clock->setCurrentIndex(FirstClock);
  cbbWeek1->setCurrentIndex(0);
  cbbMonth1->setCurrentIndex(0);
  switch (Type) {
  case 1:
    SetIndex(cbbMin, Value1);
    break;
  case 2:
    SetIndex(cbbHour, Value1);
    break;
  case 3:
    SetIndex(cbbDay, Value1);
    break;
  case 4:
    SetIndex(cbbWeek1, Value1);
    SetIndex(cbbWeek2, Value2);
    break;
  case 5:
    SetIndex(cbbMonth1, Value1);
    SetIndex(cbbMonth2, Value2);
    break;
  default:
    break;
  }
}

// The reverse of SetSchedule, giving indexes and not the shown numbers. Day 15 at 8:00 comes out
// as Type 5, Value1 14 and Value2 8. Values that a type does not use are 0.
void TfrmSelectBackupItem::getSchedule(int &Type, int &Value1, int &Value2) const {
  Type = cbbSchedule->currentIndex();
  Value1 = Value2 = 0;
  switch (Type) {
  case 1:
    Value1 = cbbMin->currentIndex();
    break;
  case 2:
    Value1 = cbbHour->currentIndex();
    break;
  case 3:
    Value1 = cbbDay->currentIndex();
    break;
  case 4:
    Value1 = cbbWeek1->currentIndex();
    Value2 = cbbWeek2->currentIndex();
    break;
  case 5:
    Value1 = cbbMonth1->currentIndex();
    Value2 = cbbMonth2->currentIndex();
    break;
  default:
    break;
  }
}

// Loads the defaults for a new job. Boxes in the tree and the list are cleared first, so callers
// check their sources and destinations after this call.
void TfrmSelectBackupItem::ReadDefaultSettings() {
  vstSelectPath->UncheckAll();
  if (DesModel)
    DesModel->UncheckAll();
  const TBackupParams &p = DefaultParams;
  SetSchedule(p.ScheduleType, p.ScheduleValue1, p.ScheduleValue2);
  ChkSyncTime->setChecked(p.IsAutoSync);
  SetIndex(cbbSyncTime, p.SyncType);
  seSyncTime->setValue(p.SyncValue);
  chkIsKeepDeleted->setChecked(p.IsSaveDeleted);
  seKeepEditionCount->setValue(p.SaveEdition);
  // Set by hand, since the check box sends no toggled signal when it already had this state.
  seKeepEditionCount->setEnabled(p.IsSaveDeleted);
  chkIsEncrypt->setChecked(p.IsEncrypted);
  edtEncPassword->setText(QString::fromStdString(p.Password));
  edtEncPassword2->setText(QString::fromStdString(p.Password));
  edtEncPasswordHint->setText(QString::fromStdString(p.PasswrodHint));
  for (QLineEdit *edit : {edtEncPassword, edtEncPassword2, edtEncPasswordHint})
    edit->setEnabled(p.IsEncrypted);
  lbReqPassword->setVisible(false);
  lbReqPassword2->setVisible(false);
  // The defaults carry no filter rules, so the frames go back to their built-in start.
  FrameFilter->SetDefaultStatus();
  isSendEmail->setChecked(p.IsSendEmailed);
  emailAddress->setText(QString::fromStdString(p.EmailAddress));
}

void TfrmSelectBackupItem::ReadConfigSettings(const TBackupConfigInfo &c) {
  vstSelectPath->UncheckAll();
  if (DesModel)
    DesModel->UncheckAll();
  SetSchedule(c.ScheduleType, c.ScheduleValue1, c.ScheduleValue2);
  ChkSyncTime->setChecked(c.IsAuctoSync);
  SetIndex(cbbSyncTime, c.SyncTimeType);
  seSyncTime->setValue(c.SyncTimeValue);
  chkIsEncrypt->setChecked(c.IsEncrypt);
  edtEncPassword->setText(QString::fromStdString(c.Password));
  edtEncPassword2->setText(QString::fromStdString(c.Password));
  edtEncPasswordHint->setText(QString::fromStdString(c.PasswordHint));
  for (QLineEdit *edit : {edtEncPassword, edtEncPassword2, edtEncPasswordHint})
    edit->setEnabled(c.IsEncrypt);
  lbReqPassword->setVisible(false);
  lbReqPassword2->setVisible(false);
  chkIsKeepDeleted->setChecked(c.IsKeepDeleted);
  seKeepEditionCount->setValue(c.KeepEditionCount);
  seKeepEditionCount->setEnabled(c.IsKeepDeleted);
  // The two calls below append, so rules of the item shown before have to be cleared first.
  FrameFilter->SetClearMask();
  FrameFilter->SetIncludeFilterList(c.IncludeFilterList);
  FrameFilter->SetExcludeFilterList(c.ExcludeFilterList);
  isSendEmail->setChecked(c.IsSendEmail);
  emailAddress->setText(QString::fromStdString(c.EmailAddress));
}

// Sets each control that depends on the mode, because the form may have shown an item's settings
// before: hidden tabs come back and the button rows are swapped.
void TfrmSelectBackupItem::PrepareAddItem(const std::vector<std::string> &DesItemList,
                                          const std::vector<std::string> &SourceItemList) {
  IsAddItem = true;
  ItemPath.clear();
  setWindowTitle("New Backup Job");
  for (int page = 0; page < PcMain->count(); ++page)
    PcMain->setTabVisible(page, true);
  BackupLaterCheckbox->setVisible(true);
  tsAdd->setVisible(true);
  tsPro->setVisible(false);
  RefreshDrives();
  // Clears the earlier boxes, so it has to run before the given sources and destinations are
  // checked below.
  ReadDefaultSettings();
  for (const auto &source : SourceItemList)
    CheckSourcePath(source);
  if (DesModel) {
    for (const auto &des : DesItemList)
      DesModel->SetChecked(des, true);
    // With no destination given, a single usable one is checked for the user. Usable means local
    // or online; with two or more of them none is checked and the user has to choose.
    if (DesItemList.empty()) {
      std::vector<std::string> usable;
      for (int row = 0; row < DesModel->RowCount(); ++row)
        if (const TNetworkDesData *data = DesModel->RowData(DesModel->index(row, 0)))
          if (data->IsLocal || data->IsOnline)
            usable.push_back(data->DesItemID);
      if (usable.size() == 1)
        DesModel->SetChecked(usable[0], true);
    }
  }
  // Opens the first page that still needs input: no sources lead to "Files", no checked
  // destination leads to "Backup to", and with both in place the schedule comes up.
  if (SourceItemList.empty())
    ShowPage(FilesPage);
  else if (getLocalDesList().empty() && getNetworkDesList().empty())
    ShowPage(BackupToPage);
  else
    ShowPage(SchedulePage);
  RefreshButtons();
}

bool TfrmSelectBackupItem::ShowAddItem(const std::vector<std::string> &DesItemList,
                                       const std::vector<std::string> &SourceItemList) {
  PrepareAddItem(DesItemList, SourceItemList);
  return MyBackupDialogs::Run(*this);
}

// The counterpart of PrepareAddItem for one existing item. Source and destination are fixed here,
// so their tabs are hidden, and ItemPath stands in for the checked sources in accept and
// EnterAdvancedPage.
void TfrmSelectBackupItem::PrepareItemProperies(const std::string &SourcePath, bool,
                                                const TBackupConfigInfo &BackupConfigInfo) {
  IsAddItem = false;
  ItemPath = SourcePath;
  setWindowTitle(QString("%1 Settings")
                     .arg(QString::fromStdString(MyFileInfo::getFileName(SourcePath))));
  PcMain->setTabVisible(FilesPage, false);
  PcMain->setTabVisible(BackupToPage, false);
  BackupLaterCheckbox->setVisible(false);
  tsAdd->setVisible(false);
  tsPro->setVisible(true);
  ReadConfigSettings(BackupConfigInfo);
  ShowPage(SchedulePage);
}

bool TfrmSelectBackupItem::ShowItemProperies(const std::string &SourcePath, bool IsFile,
                                             const TBackupConfigInfo &BackupConfigInfo) {
  PrepareItemProperies(SourcePath, IsFile, BackupConfigInfo);
  return MyBackupDialogs::Run(*this);
}

// ---- results --------------------------------------------------------------------------------

TBackupConfigInfo TfrmSelectBackupItem::getBackupConfigInfo() const {
  TBackupConfigInfo config;
  config.SetSyncInfo(ChkSyncTime->isChecked(), cbbSyncTime->currentIndex(), seSyncTime->value());
  // Set whatever the check box says; the user's choice is read separately through
  // getBackupImmediately.
  config.SetIsBackupNow(true);
  int type = 0, value1 = 0, value2 = 0;
  getSchedule(type, value1, value2);
  config.SetScheduleInfo(type, value1, value2);
  bool isEncrypt = chkIsEncrypt->isChecked();
  // Without encryption no password goes anywhere.
  config.SetEncryptInfo(isEncrypt, isEncrypt ? edtEncPassword->text().toStdString() : "",
                        isEncrypt ? edtEncPasswordHint->text().toStdString() : "");
  config.SetDeleteInfo(chkIsKeepDeleted->isChecked(), seKeepEditionCount->value());
  config.SetIncludeFilterList(FrameFilter->getIncludeFilterList());
  config.SetExcludeFilterList(FrameFilter->getExcludeFilterList());
  config.SetEmailInfo(isSendEmail->isChecked(), emailAddress->text().toStdString());
  return config;
}

std::vector<std::string> TfrmSelectBackupItem::getSourcePathList() const {
  return vstSelectPath->getCheckedPaths();
}

std::vector<std::string> TfrmSelectBackupItem::getLocalDesList() const {
  return DesModel ? DesModel->getCheckedList(true) : std::vector<std::string>{};
}

std::vector<std::string> TfrmSelectBackupItem::getNetworkDesList() const {
  return DesModel ? DesModel->getCheckedList(false) : std::vector<std::string>{};
}

// Despite its name the box reads "Backup Now", so checked means at once.
bool TfrmSelectBackupItem::getBackupImmediately() const {
  return BackupLaterCheckbox->isChecked();
}

// Goes through getBackupConfigInfo, so the same rules hold for the defaults: with encryption off
// the password and hint are empty. Filter rules are not copied.
TBackupParams TfrmSelectBackupItem::CurrentParams() const {
  TBackupConfigInfo config = getBackupConfigInfo();
  TBackupParams p;
  p.IsAutoSync = config.IsAuctoSync;
  p.SyncType = config.SyncTimeType;
  p.SyncValue = config.SyncTimeValue;
  p.IsBackupNow = true;
  p.ScheduleType = config.ScheduleType;
  p.ScheduleValue1 = config.ScheduleValue1;
  p.ScheduleValue2 = config.ScheduleValue2;
  p.IsSaveDeleted = config.IsKeepDeleted;
  p.SaveEdition = config.KeepEditionCount;
  p.IsEncrypted = config.IsEncrypt;
  p.Password = config.Password;
  p.PasswrodHint = config.PasswordHint;
  p.IsSendEmailed = config.IsSendEmail;
  p.EmailAddress = config.EmailAddress;
  return p;
}

// Collects the input, has SelectBackupItemUtil check it, and closes the dialog only when the check
// passes. A failed check shows its warning, opens the page concerned and returns with the dialog
// still open.
void TfrmSelectBackupItem::accept() {
  TSelectBackupCheck values;
  values.IsAddItem = IsAddItem;
  std::vector<std::string> sources =
      IsAddItem ? getSourcePathList() : std::vector<std::string>{ItemPath};
  values.HasSource = !sources.empty();
  values.HasDestination = !getLocalDesList().empty() || !getNetworkDesList().empty();
  values.IsEncrypt = chkIsEncrypt->isChecked();
  values.Password = edtEncPassword->text().toStdString();
  values.Password2 = edtEncPassword2->text().toStdString();
  // The lists and the lookup for items that already exist are filled for new jobs only; when
  // editing, the item is known to be there.
  if (IsAddItem) {
    values.SourceList = sources;
    values.LocalDesList = getLocalDesList();
    values.NetworkDesList = getNetworkDesList();
    values.IsExistingItem = &BackupItemInfoReadUtil::ReadIsEnable;
  }
  TSelectBackupCheckResult result = SelectBackupItemUtil::Check(values);
  if (!result.IsOk) {
    MyMessageBox::ShowWarnning(this, QString::fromStdString(result.Warning));
    // The result's page number is used as a tab index, so its values have to follow the order of
    // the tabs.
    ShowPage(static_cast<int>(result.Page));
    if (result.ShowRequired) {
      // Brings up the encryption page, so the marks made visible below are in view.
      SetAdvancePage(0);
      lbReqPassword->setVisible(true);
      lbReqPassword2->setVisible(true);
    }
    return;
  }
  TFileFilterList include =
      SelectBackupItemUtil::RepairIncludeList(FrameFilter->getIncludeFilterList(), sources);
  // The repaired list replaces the shown one, so the frame is cleared before the rules are added.
  // Callers that read the config after the dialog closes then get the repaired rules.
  FrameFilter->FrameInclude->ClearMask();
  FrameFilter->SetIncludeFilterList(include);
  if (IsAddItem) {
    // Takes effect in memory at once, so opening this form again for a new job starts from these
    // values; the file is written in the destructor.
    DefaultParams = CurrentParams();
    IsDefaultsChanged = true;
  }
  QDialog::accept();
}

// ---- commands ---------------------------------------------------------------------------------

std::vector<QTreeWidgetItem *> TfrmSelectBackupItem::getCheckStart(const std::string &Path) const {
  // Orders the starting nodes for CheckPath, which takes the first node that contains the path. A
  // drive node would contain a file on the desktop too, but the desktop folder is left out of the
  // drive's children, so the walk would end there without finding it.
  std::vector<std::string> others;
  for (const auto &other : OtherPathList)
    if (!other.empty() && MyMatchMask::CheckEqualsOrChild(Path, other))
      others.push_back(other);
  // The longest path comes first, as it is the closest parent. For "/home/u/Desktop/a.txt" the
  // node "/home/u/Desktop" is tried before "/home/u".
  std::sort(others.begin(), others.end(),
            [](const std::string &a, const std::string &b) { return a.size() > b.size(); });
  std::vector<QTreeWidgetItem *> start;
  for (const auto &other : others)
    if (QTreeWidgetItem *node = vstSelectPath->FindTopNode(other))
      start.push_back(node);
  // The other top nodes follow in tree order, without those already taken.
  for (int i = 0; i < vstSelectPath->topLevelItemCount(); ++i)
    if (std::find(start.begin(), start.end(), vstSelectPath->topLevelItem(i)) == start.end())
      start.push_back(vstSelectPath->topLevelItem(i));
  return start;
}

// Path has to be in the cleaned form the nodes use. One that does not exist checks nothing.
void TfrmSelectBackupItem::CheckSourcePath(const std::string &Path) {
  vstSelectPath->CheckPath(Path, getCheckStart(Path));
  RefreshButtons();
}

// Just asks the API to add the folder. The list is not touched here; a new row shows up when it
// reaches the tree behind DesModel.
void TfrmSelectBackupItem::AddDestination(const std::string &Folder) {
  if (Folder.empty())
    return;
  DesItemUserApi::AddLocalItem(Folder);
}

void TfrmSelectBackupItem::ManuallyInputSource() {
  QString text = QApplication::clipboard()->text().trimmed();
  // The clipboard text is offered as a start value only if it names something that exists;
  // otherwise the field opens empty.
  if (!IsExistingPath(text.toStdString()))
    text.clear();
  if (!MyBackupDialogs::InputText(this, "Manually Input", "File or Folder Name", text))
    return;
  std::string path = text.trimmed().toStdString();
  if (IsExistingPath(path))
    CheckSourcePath(QDir::cleanPath(text.trimmed()).toStdString());
  else
    MyMessageBox::ShowWarnning(this, text + " does not exist.");
}

void TfrmSelectBackupItem::ManuallyInputDes() {
  QString text = QApplication::clipboard()->text().trimmed();
  // Stricter than for sources: a destination has to be a folder, so the path of a file is neither
  // offered nor accepted.
  if (!IsExistingFolder(text.toStdString()))
    text.clear();
  if (!MyBackupDialogs::InputText(this, "Manually Input", "Folder Name", text))
    return;
  if (IsExistingFolder(text.trimmed().toStdString()))
    AddDestination(QDir::cleanPath(text.trimmed()).toStdString());
  else
    MyMessageBox::ShowWarnning(this, text + " does not exist.");
}

void TfrmSelectBackupItem::RemoveDestinations() {
  if (!DesModel || !MyMessageBox::ShowRemoveComfirm())
    return;
  // The IDs are copied before the first removal, because removing a destination can change the
  // rows that the selection and the data pointers refer to.
  std::vector<std::pair<std::string, bool>> chosen;
  for (const QModelIndex &index : vstNetworkDes->selectionModel()->selectedRows())
    if (const TNetworkDesData *data = DesModel->RowData(index))
      chosen.emplace_back(data->DesItemID, data->IsLocal);
  for (const auto &[id, isLocal] : chosen) {
    // Checked outlives the row, so without this a destination added again under the same ID would
    // come back checked.
    DesModel->SetChecked(id, false);
    DesItemUserApi::RemoveItem(id, isLocal);
  }
}

// Brings the drive nodes and the destination menu in line with the mounted drives. Nodes of drives
// that remain are not rebuilt, so their checks and open folders are kept.
void TfrmSelectBackupItem::RefreshDrives() {
  std::vector<std::string> drives;
  try {
    drives = MyHardDisk::getPathList();
  } catch (...) {
    // If the drives cannot be read, the tree, the menu and LastDriverList stay as they were.
    return;
  }
  // Takes out the nodes of drives that were there last time and are gone now, unless the path is
  // also one of the other folders, whose node has to stay. On the first call LastDriverList is
  // empty and nothing is removed.
  for (const auto &gone : LastDriverList)
    if (std::find(drives.begin(), drives.end(), gone) == drives.end() &&
        std::find(OtherPathList.begin(), OtherPathList.end(),
                  QDir::cleanPath(QString::fromStdString(gone)).toStdString()) ==
            OtherPathList.end())
      vstSelectPath->RemoveTopNode(QDir::cleanPath(QString::fromStdString(gone)).toStdString());
  int position = 0;
  for (const auto &drive : drives) {
    std::string path = QDir::cleanPath(QString::fromStdString(drive)).toStdString();
    if (!vstSelectPath->FindTopNode(path)) {
      QTreeWidgetItem *node = vstSelectPath->AddTopNode(path, QString::fromStdString(path));
      // AddTopNode appends, so a new drive is moved up to its place among the drives. With "/"
      // present and "/media/usb" new, the node goes from the end to position 1, ahead of
      // "Desktop". It has to be taken out first, as Qt does not insert an item that is still in a
      // tree.
      vstSelectPath->takeTopLevelItem(vstSelectPath->indexOfTopLevelItem(node));
      vstSelectPath->insertTopLevelItem(position, node);
    }
    ++position;
  }
  LastDriverList = drives;
  // Clearing deletes the actions the menu owns and their connections with them, so refilling it
  // does not pile up entries.
  pmAddDes->clear();
  for (const auto &folder :
       SelectBackupItemUtil::getStorageFolders(drives, SelectBackupItemUtil::IsWritableFolder)) {
    QAction *item = pmAddDes->addAction(QString::fromStdString(folder));
    // folder is captured by value, because the loop variable is gone when the user picks the
    // entry.
    connect(item, &QAction::triggered, this, [this, folder] {
      // The folder is created when it is picked, so merely offering it leaves the drive unchanged.
      QDir().mkpath(QString::fromStdString(folder));
      AddDestination(folder);
    });
  }
}

// Works out the states afresh from the tree and the selection, so it can be called at any time
// once the pages exist.
void TfrmSelectBackupItem::RefreshButtons() {
  tbtnUnselectAll->setEnabled(vstSelectPath->HasChecked());
  tbtnRefresh->setEnabled(TCheckFileTree::IsFolder(vstSelectPath->currentItem()));
  // A view without a model has no selection model, which is the case when no face was installed.
  bool selected = vstNetworkDes->selectionModel() &&
                  vstNetworkDes->selectionModel()->hasSelection();
  tbtnDesRemove->setEnabled(selected);
}

// Without this acceptance Qt sends no drop event, so data that carries no URLs cannot be dropped.
void TfrmSelectBackupItem::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void TfrmSelectBackupItem::dropEvent(QDropEvent *event) {
  TDropFileHandle drop(event->mimeData());
  event->acceptProposedAction();
  DropPaths(drop.FilePathList);
}

// What a drop means depends on the open page: sources on "Files", destinations on "Backup to",
// where a file is passed over. On the other pages the paths are ignored.
void TfrmSelectBackupItem::DropPaths(const QStringList &Paths) {
  int page = PcMain->currentIndex();
  for (const QString &path : Paths) {
    std::string clean = QDir::cleanPath(path).toStdString();
    if (page == FilesPage)
      CheckSourcePath(clean);
    else if (page == BackupToPage && IsExistingFolder(clean))
      AddDestination(clean);
  }
  // A drop comes from another program's window, so the dialog is brought to the front afterwards.
  FormUtil::ForceForegroundWindow(this);
}

} // namespace vm
