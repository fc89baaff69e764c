/*
 * Lays check marks, radio flags and tool tips over the adapter's rows without changing its
 * structure. Each call maps the proxy index to a tree node and asks the matching rule, so no mark
 * is stored here; other roles go on to the adapter. The delegate reads the radio flag back through
 * the model and paints over the check box.
 */
#include "restore/ui/ExplorerCheckProxy.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace vm {

// The adapter is kept by reference and must outlive the proxy. Apart from hint, the rules are
// called without a test, and an empty std::function throws when called.
TExplorerCheckProxy::TExplorerCheckProxy(TViewModelAdapter &Source, TRules Rules,
                                         QObject *parent)
    : QIdentityProxyModel(parent), Source(Source), Rules(std::move(Rules)) {
  setSourceModel(&Source);
}

TViewNode *TExplorerCheckProxy::NodeOf(const QModelIndex &Index) const {
  return Source.NodeOf(mapToSource(Index));
}

QModelIndex TExplorerCheckProxy::IndexOf(const TViewNode *Node, int Column) const {
  return mapFromSource(Source.IndexOf(Node, Column));
}

QVariant TExplorerCheckProxy::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  // Marks belong to the first column; other columns fall through to the adapter's own answer.
  if (index.column() == 0 && role == Qt::CheckStateRole) {
    switch (Rules.getCheck(NodeOf(index))) {
    case TExplorerCheck::Checked: return Qt::Checked;
    case TExplorerCheck::Mixed: return Qt::PartiallyChecked;
    case TExplorerCheck::Unchecked: return Qt::Unchecked;
    }
  }
  if (role == RadioRole)
    return Rules.isRadio(NodeOf(index));
  if (role == Qt::ToolTipRole && Rules.hint) {
    const std::string hint = Rules.hint(NodeOf(index));
    return hint.empty() ? QVariant() : QVariant(QString::fromStdString(hint));
  }
  return QIdentityProxyModel::data(index, role);
}

// Only Qt::Checked counts as ticking; a partly checked value reaches the rule as false.
bool TExplorerCheckProxy::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0)
    return false;
  Rules.setChecked(NodeOf(index), value.toInt() == static_cast<int>(Qt::Checked));
  return true;
}

// The standard delegate turns a click on the box into setData only when this flag is set.
Qt::ItemFlags TExplorerCheckProxy::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
  if (index.isValid() && index.column() == 0)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

// Loaded children settle the answer first. Otherwise the rule may claim some, so that the view
// offers to expand a node that has no rows yet. The invisible root and the other columns do not
// ask it.
bool TExplorerCheckProxy::hasChildren(const QModelIndex &parent) const {
  if (QIdentityProxyModel::hasChildren(parent))
    return true;
  if (!parent.isValid() || parent.column() != 0)
    return false;
  return Rules.hasChildren(NodeOf(parent));
}

// The usual painting comes first, box included, so that the radio button lands on top of it.
void TExplorerCheckDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
  QStyledItemDelegate::paint(painter, option, index);
  if (index.column() != 0 || !index.data(TExplorerCheckProxy::RadioRole).toBool())
    return;
  QStyleOptionViewItem item = option;
  // Fills in the check state and the indicator feature, which the style needs to find the box's
  // rectangle.
  initStyleOption(&item, index);
  const QWidget *widget = item.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  const QRect mark = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
  // The radio button covers the check box drawn in its place.
  const bool isSelected = item.state & QStyle::State_Selected;
  painter->fillRect(mark, isSelected ? item.palette.highlight() : item.palette.base());
  QStyleOptionButton radio;
  radio.rect = mark;
  radio.palette = item.palette;
  // A mixed mark is drawn as off.
  radio.state = QStyle::State_Enabled |
                (item.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
  style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &radio, painter, widget);
}

} // namespace vm
