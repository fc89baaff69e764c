/*
 * Joins two interfaces: views query through the public model overrides, while the tree reports
 * through the privately inherited listener, so outside code cannot send notices by way of the
 * adapter. The tree is held by reference and is not owned. Only a layout change keeps state
 * between two notices.
 */
#pragma once
// The one Qt item model over a headless view tree. It shows the tree and
// follows its notices; it never changes the tree.

#include "foundation/ViewModel.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <functional>
#include <vector>

namespace vm {

class TViewModelAdapter final : public QAbstractItemModel, private TViewTreeListener {
  Q_OBJECT
public:
  static constexpr int KeyRole = Qt::UserRole + 1;
  using TIconSource = std::function<QIcon(int imageIndex)>;

  explicit TViewModelAdapter(TViewTreeBase &tree, QObject *parent = nullptr);
  ~TViewModelAdapter() override;

  // Emits no change signal, so a source set late shows only when a view asks for the icons again.
  void SetIconSource(TIconSource source) { IconSource = std::move(source); }

  TViewNode *NodeOf(const QModelIndex &index) const;
  QModelIndex IndexOf(const TViewNode *node, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

private:
  void RowsAboutToBeInserted(TViewNode *parent, int first, int last) override;
  void RowsInserted() override;
  void RowsAboutToBeRemoved(TViewNode *parent, int first, int last) override;
  void RowsRemoved() override;
  void RowChanged(TViewNode *node) override;
  void LayoutAboutToBeChanged() override;
  void LayoutChanged() override;

  TViewTreeBase &Tree;
  TIconSource IconSource;
  // Filled by LayoutAboutToBeChanged and emptied by LayoutChanged; entry i here belongs to entry i
  // of PersistentNodes.
  QModelIndexList Persistent;
  std::vector<TViewNode *> PersistentNodes;
};

} // namespace vm
