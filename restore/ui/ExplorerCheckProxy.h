#pragma once
// The check marks of the restore explorer's trees, shown through the
// generic adapter: tri-state boxes, and radio buttons for the kept
// editions below a file. Folders whose content is not loaded yet are
// shown expandable. The marks are the tree's own: the proxy reads and
// sets them through the rules it is given.

#include "foundation/ui/ViewModelAdapter.h"
#include "restore/RestoreExplorerTrees.h"

#include <QIdentityProxyModel>
#include <QStyledItemDelegate>

#include <functional>
#include <string>

namespace vm {

class TExplorerCheckProxy final : public QIdentityProxyModel {
  Q_OBJECT
public:
  // True for a node drawn with a radio button.
  static constexpr int RadioRole = Qt::UserRole + 10;

  struct TRules {
    std::function<TExplorerCheck(const TViewNode *)> getCheck;
    std::function<bool(const TViewNode *)> isRadio;
    // Expandable although no children are loaded.
    std::function<bool(const TViewNode *)> hasChildren;
    // The user clicked the mark.
    std::function<void(const TViewNode *, bool IsChecked)> setChecked;
    // The row's tool tip (HTML); empty for none. Optional.
    std::function<std::string(const TViewNode *)> hint;
  };

  TExplorerCheckProxy(TViewModelAdapter &Source, TRules Rules, QObject *parent = nullptr);

  TViewNode *NodeOf(const QModelIndex &Index) const;
  QModelIndex IndexOf(const TViewNode *Node, int Column = 0) const;

  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  bool hasChildren(const QModelIndex &parent = {}) const override;

private:
  TViewModelAdapter &Source;
  TRules Rules;
};

// Draws the mark of a radio node as a radio button in the place of the
// check box; everything else as usual.
class TExplorerCheckDelegate final : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;
};

} // namespace vm
