/*
 * Catches tool-tip events on a view's viewport and, over a cell too narrow for its text, shows the
 * whole text. The filter is a child of the view and is deleted with it. Whether a cell is cut is
 * worked out anew at each event, so later changes of column width or font need no notice.
 */
#include "foundation/ui/ElidedCellTip.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace vm {

TElidedCellTip::TElidedCellTip(QAbstractItemView *view)
    : QObject(view), View(view), Viewport(view->viewport()) {}

void TElidedCellTip::Install(QAbstractItemView *view) {
  auto *tip = new TElidedCellTip(view);
  tip->Viewport->installEventFilter(tip);
}

QString TElidedCellTip::WholeTextAt(const QAbstractItemView *view, QPoint pos) {
  const QModelIndex index = view->indexAt(pos);
  if (!index.isValid() || !index.data(Qt::ToolTipRole).toString().isEmpty())
    return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  const QRect cell = view->visualRect(index);
  if (text.isEmpty() || cell.isEmpty())
    return {};
  // What the cell would need to show all of it: its text, icon, check box
  // and margins, as its delegate lays them out.
  QStyleOptionViewItem option;
  option.initFrom(view->viewport());
  option.font = view->font();
  option.fontMetrics = view->fontMetrics();
  const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
  option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
  option.textElideMode = view->textElideMode();
  const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
  // A hint of 120 in a cell 80 wide gives the text; in a cell 120 wide it fits and gives nothing.
  return needed > cell.width() ? text : QString();
}

bool TElidedCellTip::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::ToolTip || watched != Viewport)
    return false;
  auto *help = static_cast<QHelpEvent *>(event);
  const QString text = WholeTextAt(View, help->pos());
  // Not consumed, so the view still gets the event and can show the model's own tip.
  if (text.isEmpty())
    return false;
  // The rectangle makes the tip vanish once the pointer leaves the cell.
  QToolTip::showText(help->globalPos(), text, View->viewport(),
                     View->visualRect(View->indexAt(help->pos())));
  return true;
}

} // namespace vm
