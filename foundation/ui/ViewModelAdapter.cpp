/*
 * Maps a view tree onto Qt's model indexes: an index carries its node as internal pointer, and the
 * tree's root corresponds to the invalid index. Qt's queries go through NodeOf and read the tree
 * at that moment, so no rows or texts are cached here. Changes flow the other way: the tree calls
 * the listener methods, in before and after pairs for rows and layout, and these become Qt's begin
 * and end calls or signals.
 */
#include "foundation/ui/ViewModelAdapter.h"

namespace vm {

TViewModelAdapter::TViewModelAdapter(TViewTreeBase &tree, QObject *parent)
    : QAbstractItemModel(parent), Tree(tree) {
  // The tree must outlive the adapter, since the destructor still calls it to unregister.
  Tree.AddListener(this);
}

TViewModelAdapter::~TViewModelAdapter() { Tree.RemoveListener(this); }

TViewNode *TViewModelAdapter::NodeOf(const QModelIndex &index) const {
  if (!index.isValid())
    return Tree.Root();
  return static_cast<TViewNode *>(index.internalPointer());
}

QModelIndex TViewModelAdapter::IndexOf(const TViewNode *node, int column) const {
  if (!node || node == Tree.Root())
    return {};
  return createIndex(node->Row(), column, const_cast<TViewNode *>(node));
}

QModelIndex TViewModelAdapter::index(int row, int column, const QModelIndex &parent) const {
  // Only column 0 has children; rowCount keeps the same rule, so the two agree for every parent.
  if (column < 0 || column >= Tree.ColumnCount() || (parent.isValid() && parent.column() != 0))
    return {};
  TViewNode *child = NodeOf(parent)->Child(row);
  return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TViewModelAdapter::parent(const QModelIndex &child) const {
  if (!child.isValid())
    return {};
  // A top-level node's parent is the root, which IndexOf turns into the invalid index Qt expects
  // there.
  return IndexOf(NodeOf(child)->Parent());
}

int TViewModelAdapter::rowCount(const QModelIndex &parent) const {
  if (parent.isValid() && parent.column() != 0)
    return 0;
  return NodeOf(parent)->ChildCount();
}

int TViewModelAdapter::columnCount(const QModelIndex &) const { return Tree.ColumnCount(); }

QVariant TViewModelAdapter::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  const TViewNode *node = NodeOf(index);
  switch (role) {
  case Qt::DisplayRole:
    return QString::fromStdString(Tree.Cell(node, index.column()).Text);
  case Qt::ToolTipRole: {
    std::string hint = Tree.Cell(node, index.column()).Hint;
    return hint.empty() ? QVariant() : QVariant(QString::fromStdString(hint));
  }
  case Qt::DecorationRole: {
    int image = Tree.Cell(node, index.column()).ImageIndex;
    if (image < 0 || !IconSource)
      return {};
    return IconSource(image);
  }
  case KeyRole:
    return QString::fromStdString(node->Key());
  default:
    return {};
  }
}

QVariant TViewModelAdapter::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= Tree.ColumnCount())
    return {};
  if (role == Qt::DisplayRole)
    return QString::fromStdString(Tree.ColumnCaption(section));
  if (role == Qt::ToolTipRole && !Tree.ColumnHint(section).empty())
    return QString::fromStdString(Tree.ColumnHint(section));
  return {};
}

void TViewModelAdapter::RowsAboutToBeInserted(TViewNode *parent, int first, int last) {
  beginInsertRows(IndexOf(parent), first, last);
}

void TViewModelAdapter::RowsInserted() { endInsertRows(); }

void TViewModelAdapter::RowsAboutToBeRemoved(TViewNode *parent, int first, int last) {
  beginRemoveRows(IndexOf(parent), first, last);
}

void TViewModelAdapter::RowsRemoved() { endRemoveRows(); }

void TViewModelAdapter::RowChanged(TViewNode *node) {
  emit dataChanged(IndexOf(node, 0), IndexOf(node, Tree.ColumnCount() - 1));
}

void TViewModelAdapter::LayoutAboutToBeChanged() {
  // Sent before the indexes are collected, because a view or proxy may make persistent indexes in
  // its slot, and those must be saved too.
  emit layoutAboutToBeChanged();
  // Rows move among their siblings only: keep every persistent index on
  // its node.
  Persistent = persistentIndexList();
  PersistentNodes.clear();
  for (const auto &index : Persistent)
    PersistentNodes.push_back(NodeOf(index));
}

void TViewModelAdapter::LayoutChanged() {
  QModelIndexList moved;
  // IndexOf asks each node for its present row, so a node moved from row 4 to row 1 turns index
  // (4, 2) into (1, 2). The new list must be in place before layoutChanged is emitted, as views
  // then use their persistent indexes.
  for (int i = 0; i < Persistent.size(); ++i)
    moved.push_back(IndexOf(PersistentNodes[i], Persistent[i].column()));
  changePersistentIndexList(Persistent, moved);
  Persistent.clear();
  PersistentNodes.clear();
  emit layoutChanged();
}

} // namespace vm
