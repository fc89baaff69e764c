/*
 * Lets the user edit the include and exclude rules of a backup. A TFrameFilter keeps its rules in
 * Rows, and a change to Rows ends in ShowRows, which rebuilds the visible list from them. The
 * buttons open small dialogs or menus, and an accepted result goes through FilterRowUtil::AddRule
 * into Rows. TFrameFilterPage holds one include and one exclude frame and passes its calls on to
 * them. The root paths have to be set before the file picker opens, because they become its top
 * nodes.
 */
#include "backup/model/ui/FrameFilter.h"

#include "backup/model/BackupItemDialogUtil.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "backup/model/ui/CheckFileTree.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"
#include "foundation/ui/MyIcon.h"
#include "foundation/ui/MyMessageBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace vm {

namespace {

// accept and reject are virtual, so a dialog that overrides accept, as TFrmEnterMask does, can
// refuse OK and stay open.
QDialogButtonBox *OkCancel(QDialog *dialog) {
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// What FilterStr holds depends on the kind: a mask is looked up by its extension, and a kind not
// named here is looked up as a path.
int RowIcon(const TFileFilterInfo &rule) {
  TMyIcon &icons = TMyIcon::Global();
  const std::string &kind = rule.FilterType;
  if (kind == FilterType::SmallThan)
    return icons.getOwnIcon(TOwnIcon::SmallThen);
  if (kind == FilterType::LargerThan)
    return icons.getOwnIcon(TOwnIcon::BigThen);
  if (kind == FilterType::SystemFile || kind == FilterType::HiddenFile)
    return icons.getOwnIcon(TOwnIcon::System);
  if (kind == FilterType::Mask)
    return icons.getIconByFileExt(rule.FilterStr);
  return icons.getIconByFilePath(rule.FilterStr);
}

} // namespace

// ---- Files Select ----------------------------------------------------------------

TfrmFileSelect::TfrmFileSelect(QWidget *parent) : QDialog(parent) {
  setObjectName("frmFileSelect");
  setWindowTitle("Files Select");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(560, 420);
  vstFileSelect = new TCheckFileTree(this);
  vstFileSelect->setObjectName("vstFileSelect");
  vstFileSelect->setHeaderLabels({"File Name", "File Size", "File Date"});
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(vstFileSelect, 1);
  layout->addWidget(OkCancel(this));
}

// The roots are handed to CheckPath as its starting nodes, so a preselected path is looked for
// below them first. One that exists but lies outside them becomes an extra checked top node.
void TfrmFileSelect::AddRootFolder(const std::vector<std::string> &RootPaths,
                                   const std::vector<std::string> &SelectPaths) {
  std::vector<QTreeWidgetItem *> roots;
  for (const auto &path : RootPaths) {
    QTreeWidgetItem *item = vstFileSelect->AddTopNode(path, QString::fromStdString(path));
    roots.push_back(item);
  }
  for (const auto &path : SelectPaths)
    vstFileSelect->CheckPath(path, roots);
  // Expanding runs the tree's itemExpanded handler, which lists a root that the walk above has not
  // listed yet.
  for (QTreeWidgetItem *item : roots)
    item->setExpanded(true);
}

// A partly checked root is left alone, so the paths preselected by AddRootFolder survive. This has
// to run after it, or each root would still look unchecked.
void TfrmFileSelect::AddDefaultRoot() {
  for (int i = 0; i < vstFileSelect->topLevelItemCount(); ++i) {
    QTreeWidgetItem *item = vstFileSelect->topLevelItem(i);
    if (item->checkState(0) == Qt::Unchecked)
      vstFileSelect->SetChecked(item, true);
  }
}

std::vector<std::string> TfrmFileSelect::getSelectFileList() const {
  return vstFileSelect->getCheckedPaths();
}

// ---- Enter a File Type ------------------------------------------------------------

TFrmEnterMask::TFrmEnterMask(QWidget *parent) : QDialog(parent) {
  setObjectName("FrmEnterMask");
  setWindowTitle("Enter a File Type");
  auto *examples = new QLabel(
      "For example:\n  *.doc  Word documents\n  *.xls  Excel workbooks\n  *.htm  Web pages", this);
  auto *label = new QLabel(" Mask", this);
  edtMask = new QLineEdit("*.doc", this);
  edtMask->setObjectName("edtMask");
  label->setBuddy(edtMask);
  auto *row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(edtMask, 1);
  auto *layout = new QVBoxLayout(this);
  layout->addWidget(examples);
  layout->addLayout(row);
  layout->addWidget(OkCancel(this));
  edtMask->setFocus();
  edtMask->selectAll();
}

// accept and SelectType both read the mask through here, so the text that is tested is the trimmed
// text that is stored.
std::string TFrmEnterMask::getMaskStr() const {
  return std::string(MyString::Trim(edtMask->text().toStdString()));
}

// Returning without QDialog::accept is what keeps the dialog open.
void TFrmEnterMask::accept() {
  if (!MyMatchMask::IsValid(getMaskStr())) {
    MyMessageBox::ShowWarnning(this, BadMaskText);
    edtMask->setFocus();
    return;
  }
  QDialog::accept();
}

// ---- Space Limit -------------------------------------------------------------------

TfrmSpaceLimit::TfrmSpaceLimit(QWidget *parent) : QDialog(parent) {
  setObjectName("frmSpaceLimit");
  setWindowTitle("Space Limit");
  lbSpace = new QLabel("Smaller than", this);
  lbSpace->setObjectName("lbSpace");
  seValue = new QSpinBox(this);
  seValue->setObjectName("seValue");
  seValue->setRange(0, std::numeric_limits<int32_t>::max());
  seValue->setValue(1);
  cbbUnit = new QComboBox(this);
  cbbUnit->setObjectName("cbbUnit");
  cbbUnit->addItems({"B", "KB", "MB", "GB"});
  // Index 2 is "MB", so the dialog opens at 1 MB.
  cbbUnit->setCurrentIndex(2);
  auto *row = new QHBoxLayout;
  row->addWidget(lbSpace);
  row->addWidget(seValue, 1);
  row->addWidget(cbbUnit);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(OkCancel(this));
  seValue->setFocus();
}

void TfrmSpaceLimit::AddSmallerThan() { lbSpace->setText("Smaller than"); }

void TfrmSpaceLimit::AddLargerThan() { lbSpace->setText("Larger than"); }

// The text of the unit box is passed on as the unit, so changing an item's wording changes what
// MySize is asked to convert.
int64_t TfrmSpaceLimit::getSpaceValue() const {
  return MySize::getSpaceValue(seValue->value(), cbbUnit->currentText().toStdString());
}

// ---- one frame -----------------------------------------------------------------------

TFrameFilter::TFrameFilter(QWidget *parent) : QWidget(parent) {
  LvMask = new QListWidget(this);
  LvMask->setObjectName("LvMask");
  LvMask->setSelectionMode(QAbstractItemView::ExtendedSelection);
  LvMask->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  btnSelectFile = new QPushButton(this);
  btnSelectFile->setObjectName("btnSelectFile");
  btnSelectType = new QPushButton(this);
  btnSelectType->setObjectName("btnSelectType");
  btnExcludeMore = new QPushButton("...", this);
  btnExcludeMore->setObjectName("btnExcludeMore");
  btnExcludeMore->setMaximumWidth(28);
  btnSelectSize = new QPushButton(this);
  btnSelectSize->setObjectName("btnSelectSize");
  btnRemove = new QPushButton("Remove", this);
  btnRemove->setObjectName("btnRemove");
  btnRemove->setEnabled(false);

  pmSize = new QMenu(this);
  pmSize->setObjectName("pmSize");
  connect(pmSize->addAction("Add smaller than"), &QAction::triggered, this,
          [this] { SelectSize(true); });
  connect(pmSize->addAction("Add larger than"), &QAction::triggered, this,
          [this] { SelectSize(false); });
  // A push button with a menu opens it when pressed, which is why this button and btnExcludeMore
  // have no clicked handler below.
  btnSelectSize->setMenu(pmSize);
  pmExcludeMore = new QMenu(this);
  pmExcludeMore->setObjectName("pmExcludeMore");
  connect(pmExcludeMore->addAction("Exclude hidden files"), &QAction::triggered, this,
          [this] { AddAttribute(FilterType::HiddenFile); });
  connect(pmExcludeMore->addAction("Exclude system files"), &QAction::triggered, this,
          [this] { AddAttribute(FilterType::SystemFile); });
  btnExcludeMore->setMenu(pmExcludeMore);

  connect(btnSelectFile, &QPushButton::clicked, this, &TFrameFilter::SelectFiles);
  connect(btnSelectType, &QPushButton::clicked, this, &TFrameFilter::SelectType);
  connect(btnRemove, &QPushButton::clicked, this, &TFrameFilter::RemoveSelected);
  connect(LvMask, &QListWidget::itemSelectionChanged, this,
          [this] { btnRemove->setEnabled(!LvMask->selectedItems().isEmpty()); });

  auto *buttons = new QVBoxLayout;
  buttons->addWidget(btnSelectFile);
  auto *typeRow = new QHBoxLayout;
  typeRow->setSpacing(0);
  typeRow->addWidget(btnSelectType, 1);
  typeRow->addWidget(btnExcludeMore);
  buttons->addLayout(typeRow);
  buttons->addWidget(btnSelectSize);
  buttons->addWidget(btnRemove);
  buttons->addStretch(1);
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(LvMask, 1);
  layout->addLayout(buttons);
  // Gives the file, type and size buttons their captions, so it has to come after they are
  // created.
  SetIsInclude(true);
}

// Changes the captions and the "..." button but not the rules in Rows. SetDefaultStatus picks its
// list by this flag, so the flag has to be set first.
void TFrameFilter::SetIsInclude(bool value) {
  IsInclude = value;
  btnSelectFile->setText(IsInclude ? "Include Files" : "Exclude Files");
  btnSelectType->setText(IsInclude ? "Include Type" : "Exclude Type");
  btnSelectSize->setText(IsInclude ? "Include Size" : "Exclude Size");
  btnExcludeMore->setVisible(!IsInclude);
}

// Row n of the list shows Rows[n], and RemoveSelected relies on that. Clearing the list also drops
// the selection, so "Remove" is disabled again at the end.
void TFrameFilter::ShowRows() {
  LvMask->clear();
  TMyIcon &icons = TMyIcon::Global();
  for (const auto &rule : Rows) {
    auto *row = new QListWidgetItem(icons.getIcon(RowIcon(rule)),
                                    QString::fromStdString(FilterRowUtil::getRowText(rule)));
    row->setToolTip(QString::fromStdString(rule.FilterStr));
    LvMask->addItem(row);
  }
  btnRemove->setEnabled(false);
}

void TFrameFilter::SetDefaultStatus() {
  Rows = IsInclude ? TFileFilterList{} : FilterRowUtil::getDefaultExclude();
  ShowRows();
}

void TFrameFilter::ClearMask() {
  Rows.clear();
  ShowRows();
}

std::vector<std::string> TFrameFilter::ReadPathList() const {
  return FilterRowUtil::getPathList(Rows);
}

void TFrameFilter::AddPath(const std::string &Path) { AddRule({FilterType::Path, Path}); }

void TFrameFilter::AddRule(const TFileFilterInfo &Rule) {
  FilterRowUtil::AddRule(Rows, Rule);
  ShowRows();
}

// Adds to the rules already held. A caller that wants to replace them calls ClearMask first.
void TFrameFilter::SetFilterList(const TFileFilterList &FilterList) {
  for (const auto &rule : FilterList)
    FilterRowUtil::AddRule(Rows, rule);
  ShowRows();
}

// The path rules are replaced as a group: the present ones are preselected, and one unchecked in
// the dialog is gone after OK. Rules of other kinds stay, and Cancel leaves Rows untouched.
void TFrameFilter::SelectFiles() {
  TfrmFileSelect select(window());
  select.AddRootFolder(RootPathList, ReadPathList());
  // An include frame offers whole roots by default. With roots "/a" and "/b" and a rule for
  // "/a/x", "/a" stays partly checked and "/b" becomes checked.
  if (IsInclude)
    select.AddDefaultRoot();
  if (!MyBackupDialogs::Run(select))
    return;
  FilterRowUtil::RemoveMaskType(Rows, FilterType::Path);
  for (const auto &path : select.getSelectFileList())
    FilterRowUtil::AddRule(Rows, {FilterType::Path, path});
  ShowRows();
}

void TFrameFilter::SelectType() {
  TFrmEnterMask enter(window());
  if (!MyBackupDialogs::Run(enter))
    return;
  std::string mask = enter.getMaskStr();
  // Tested here as well as in the dialog's accept, so a bad mask adds no rule however Run came to
  // return true.
  if (!MyMatchMask::IsValid(mask))
    return;
  AddRule({FilterType::Mask, mask});
}

void TFrameFilter::SelectSize(bool IsSmaller) {
  TfrmSpaceLimit limit(window());
  if (IsSmaller)
    limit.AddSmallerThan();
  else
    limit.AddLargerThan();
  if (!MyBackupDialogs::Run(limit))
    return;
  // FilterStr is text, so the size is stored as its decimal digits.
  AddRule({IsSmaller ? FilterType::SmallThan : FilterType::LargerThan,
           std::to_string(limit.getSpaceValue())});
}

// The kind says everything about an attribute rule, so its FilterStr stays empty.
void TFrameFilter::AddAttribute(const char *Kind) { AddRule({Kind, ""}); }

void TFrameFilter::RemoveSelected() {
  std::vector<int> rows;
  for (QListWidgetItem *item : LvMask->selectedItems())
    rows.push_back(LvMask->row(item));
  // Sorts from the highest row down, because erasing a row moves the later ones up. With rows 1
  // and 3 selected, 3 goes first and 1 still points at the right rule; the other way round, the
  // old row 3 would be at 2.
  std::sort(rows.rbegin(), rows.rend());
  for (int row : rows)
    if (row >= 0 && row < static_cast<int>(Rows.size()))
      Rows.erase(Rows.begin() + row);
  ShowRows();
}

// ---- the page --------------------------------------------------------------------------

TFrameFilterPage::TFrameFilterPage(QWidget *parent) : QWidget(parent) {
  setObjectName("FrameFilter");
  FrameInclude = new TFrameFilter(this);
  FrameInclude->setObjectName("FrameInclude");
  FrameExclude = new TFrameFilter(this);
  FrameExclude->setObjectName("FrameExclude");
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel("Include", this));
  layout->addWidget(FrameInclude, 1);
  layout->addWidget(new QLabel("Exclude", this));
  layout->addWidget(FrameExclude, 1);
  IniFrame();
}

// A new frame starts as an include frame, so the exclude frame gets its captions and its "..."
// button here.
void TFrameFilterPage::IniFrame() {
  FrameInclude->SetIsInclude(true);
  FrameExclude->SetIsInclude(false);
}

void TFrameFilterPage::SetDefaultStatus() {
  FrameInclude->SetDefaultStatus();
  FrameExclude->SetDefaultStatus();
}

// Loading another rule set needs this first, since the calls that set the include and exclude
// lists append.
void TFrameFilterPage::SetClearMask() {
  FrameInclude->ClearMask();
  FrameExclude->ClearMask();
}

// Both frames get the same roots, so their file pickers show the same tree.
void TFrameFilterPage::SetRootPathList(const std::vector<std::string> &Paths) {
  FrameInclude->SetRootPathList(Paths);
  FrameExclude->SetRootPathList(Paths);
}

} // namespace vm
