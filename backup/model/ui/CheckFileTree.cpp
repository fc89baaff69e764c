/*
 * Shows files and folders as checkable nodes and reads a folder from disk when its node is first
 * expanded. Each node carries its path, a folder mark and a listed mark as item data, and the
 * methods work from these roles. ListChildren fills a folder, CheckPath walks down through the
 * folders to check a given path, and Collect turns the check states back into a list of paths. A
 * caller sets one box, and Qt's auto-tristate flag brings parents and children into line.
 */
#include "backup/model/ui/CheckFileTree.h"

#include "foundation/MyFilePath.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"
#include "foundation/ui/FillColumns.h"
#include "foundation/ui/MyIcon.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

#include <algorithm>

namespace vm {

namespace {

// Holds a modification time such as "2026-12-17 20:33:10".
constexpr int TimeWidth = 150;

// With ItemIsAutoTristate Qt works out a parent's box from its children and copies a checked or
// unchecked state down to them.
constexpr Qt::ItemFlags NodeFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                    Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate;

// A root such as "/" has no file name part, so its whole path is shown; "/data/a.txt" gives
// "a.txt".
QString NameOf(const std::string &path) {
  QString name = QFileInfo(QString::fromStdString(path)).fileName();
  return name.isEmpty() ? QString::fromStdString(path) : name;
}

} // namespace

TCheckFileTree::TCheckFileTree(QWidget *parent) : QTreeWidget(parent) {
  setColumnCount(3);
  setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  // Names take the room the window has and keep both their ends (a
  // node's tool tip is its whole path); the time keeps its own width.
  setTextElideMode(Qt::ElideMiddle);
  setColumnWidth(2, TimeWidth);
  TFillColumns::Install(this, {{0, 280}});
  connect(this, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem *item) { ListChildren(item); });
  // Column 0 also holds the text, icon and data roles, which raise the same signal, so
  // CheckChanged can come without a box having changed.
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *, int column) {
    if (column == 0)
      emit CheckChanged();
  });
}

std::string TCheckFileTree::PathOf(const QTreeWidgetItem *Item) {
  return Item ? Item->data(0, PathRole).toString().toStdString() : std::string();
}

bool TCheckFileTree::IsFolder(const QTreeWidgetItem *Item) {
  return Item && Item->data(0, IsFolderRole).toBool();
}

void TCheckFileTree::FillNode(QTreeWidgetItem *Item, const std::string &Path,
                              const QString &Display) {
  QFileInfo info(QString::fromStdString(Path));
  bool isFolder = info.isDir();
  Item->setFlags(NodeFlags);
  Item->setText(0, Display.isEmpty() ? NameOf(Path) : Display);
  Item->setToolTip(0, QString::fromStdString(Path));
  Item->setData(0, PathRole, QString::fromStdString(Path));
  Item->setData(0, IsFolderRole, isFolder);
  Item->setData(0, IsListedRole, false);
  TMyIcon &icons = TMyIcon::Global();
  Item->setIcon(0, icons.getIcon(icons.getIconByFilePath(Path)));
  if (!isFolder)
    Item->setText(1, QString::fromStdString(MySize::getFileSizeStr(info.size())));
  if (info.exists())
    Item->setText(2, info.lastModified().toString("yyyy-MM-dd hh:mm:ss"));
  // The expand arrow has to show before the children are known, since expanding is what lists
  // them.
  Item->setChildIndicatorPolicy(isFolder && MyFilePath::getHasChild(Path)
                                    ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// The node is filled before it joins the tree, so this raises no itemChanged. Setting a first
// state is what gives the node a box.
QTreeWidgetItem *TCheckFileTree::NewNode(const std::string &Path, const QString &Display) {
  auto *item = new QTreeWidgetItem;
  FillNode(item, Path, Display);
  item->setCheckState(0, Qt::Unchecked);
  return item;
}

QTreeWidgetItem *TCheckFileTree::AddTopNode(const std::string &Path, const QString &Display) {
  if (QTreeWidgetItem *found = FindTopNode(Path))
    return found;
  QTreeWidgetItem *item = NewNode(Path, Display);
  addTopLevelItem(item);
  return item;
}

QTreeWidgetItem *TCheckFileTree::FindTopNode(const std::string &Path) const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (PathOf(topLevelItem(i)) == Path)
      return topLevelItem(i);
  return nullptr;
}

// Deleting null does nothing, so an unknown path changes no node. The signal is sent by hand
// because deleting a checked node raises no itemChanged.
void TCheckFileTree::RemoveTopNode(const std::string &Path) {
  delete FindTopNode(Path);
  emit CheckChanged();
}

bool TCheckFileTree::IsSkipped(const std::string &Path) const {
  return std::find(SkipPaths.begin(), SkipPaths.end(), Path) != SkipPaths.end();
}

void TCheckFileTree::ListChildren(QTreeWidgetItem *Item, bool Refresh) {
  if (!Item || !IsFolder(Item))
    return;
  if (Item->data(0, IsListedRole).toBool() && !Refresh)
    return;
  try {
    Qt::CheckState state = Item->checkState(0);
    bool expanded = Item->isExpanded();
    // Blocked so that filling a large folder does not send CheckChanged child by child.
    bool wasBlocked = blockSignals(true);
    // A partly checked node keeps its checked children when listed again.
    std::vector<std::string> keep;
    if (state == Qt::PartiallyChecked)
      Collect(Item, keep);
    qDeleteAll(Item->takeChildren());
    // New children start unchecked here; the paths saved in keep, taken before the old nodes were
    // deleted, are checked again below.
    if (state == Qt::PartiallyChecked)
      state = Qt::Unchecked;
    Item->setCheckState(0, state);
    QDir folder(QString::fromStdString(PathOf(Item)));
    QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
      std::string path = entry.absoluteFilePath().toStdString();
      if (IsSkipped(path))
        continue;
      QTreeWidgetItem *child = NewNode(path, {});
      child->setCheckState(0, state);
      Item->addChild(child);
    }
    Item->setData(0, IsListedRole, true);
    Item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    blockSignals(wasBlocked);
    // Runs after the listed mark is set, so the ListChildren call inside CheckPath returns at once
    // for this node instead of listing it again.
    for (const auto &path : keep)
      if (path != PathOf(Item))
        CheckPath(path, {Item});
    Item->setExpanded(expanded);
  } catch (...) {
    // A folder that cannot be listed shows no children.
  }
}

// Goes down one level per round: for "/a/b/c" starting at "/a" it lists "/a", then "/a/b", and
// checks "/a/b/c". The first node that contains the path is taken and its siblings are not tried,
// so the order of Start matters.
bool TCheckFileTree::CheckPath(const std::string &Path,
                               const std::vector<QTreeWidgetItem *> &Start) {
  std::vector<QTreeWidgetItem *> items = Start;
  if (items.empty())
    for (int i = 0; i < topLevelItemCount(); ++i)
      items.push_back(topLevelItem(i));
  bool descended = true;
  while (descended) {
    descended = false;
    for (QTreeWidgetItem *item : items) {
      std::string itemPath = PathOf(item);
      if (itemPath == Path) {
        SetChecked(item, true);
        return true;
      }
      if (IsFolder(item) && MyMatchMask::CheckChild(Path, itemPath)) {
        ListChildren(item);
        // The loop is running over items while they are replaced, so the break below has to come
        // before its next step.
        items.clear();
        for (int i = 0; i < item->childCount(); ++i)
          items.push_back(item->child(i));
        descended = true;
        break;
      }
    }
  }
  if (!QFileInfo::exists(QString::fromStdString(Path)))
    return false;
  SetChecked(AddTopNode(Path), true);
  return true;
}

void TCheckFileTree::SetChecked(QTreeWidgetItem *Item, bool Checked) {
  if (Item)
    Item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TCheckFileTree::UncheckAll() {
  for (int i = 0; i < topLevelItemCount(); ++i)
    SetChecked(topLevelItem(i), false);
}

bool TCheckFileTree::HasChecked() const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (topLevelItem(i)->checkState(0) != Qt::Unchecked)
      return true;
  return false;
}

// A checked node gives its own path and nothing below it. With children a checked and b unchecked
// the result is a; with both checked Qt reports the folder as checked, and the result is the
// folder.
void TCheckFileTree::Collect(const QTreeWidgetItem *Item, std::vector<std::string> &Paths) {
  switch (Item->checkState(0)) {
  case Qt::Checked:
    Paths.push_back(PathOf(Item));
    break;
  case Qt::PartiallyChecked:
    for (int i = 0; i < Item->childCount(); ++i)
      Collect(Item->child(i), Paths);
    break;
  default:
    break;
  }
}

std::vector<std::string> TCheckFileTree::getCheckedPaths() const {
  std::vector<std::string> paths;
  for (int i = 0; i < topLevelItemCount(); ++i)
    Collect(topLevelItem(i), paths);
  return paths;
}

} // namespace vm
