/*
 * Handles Space and the right-click itself and leaves other keys to QTreeView. Space writes the
 * opposite check state through the model; the right-click refills one lasting menu from the tool
 * bar's actions, so picking an entry triggers the button's own action.
 */
#include "restore/ui/ExplorerTreeView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>

namespace vm {

TExplorerTreeView::TExplorerTreeView(QWidget *parent) : QTreeView(parent) {
  Menu = new QMenu(this);
  Menu->setObjectName("pmExplorerTree");
}

void TExplorerTreeView::keyPressEvent(QKeyEvent *event) {
  const QModelIndex current = currentIndex();
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
      current.isValid()) {
    const QModelIndex mark = current.siblingAtColumn(0);
    if (mark.flags() & Qt::ItemIsUserCheckable) {
      // A partly checked row counts as not checked, so Space ticks it.
      const bool isChecked = mark.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      model()->setData(mark, isChecked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      update(mark);
      event->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(event);
}

void TExplorerTreeView::contextMenuEvent(QContextMenuEvent *event) {
  // The actions belong to the tool bar; clearing takes them off the menu without deleting them.
  Menu->clear();
  if (MenuBar && MenuBar->isVisibleTo(MenuBar->parentWidget()))
    for (QAction *button : MenuBar->actions())
      if (!button->isSeparator() && button->isVisible() && button->isEnabled())
        Menu->addAction(button);
  event->accept();
  if (!Menu->isEmpty())
    Menu->popup(event->globalPos());
}

} // namespace vm
