#pragma once
// A cell of an item view whose column is too narrow for its text shows the
// whole text as its tool tip, so that a name cut short can still be read
// in full. A tool tip the model gives for the cell is left to the view.

#include <QObject>
#include <QPoint>
#include <QString>

class QAbstractItemView;
class QWidget;

namespace vm {

class TElidedCellTip final : public QObject {
public:
  // Gives `view`'s cut cells their whole text as a tool tip, for the
  // view's life.
  static void Install(QAbstractItemView *view);

  // The whole text of the cell at `pos` of `view`'s viewport when its
  // column cuts it and the model has no tool tip for it; else empty.
  static QString WholeTextAt(const QAbstractItemView *view, QPoint pos);

  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit TElidedCellTip(QAbstractItemView *view);

  QAbstractItemView *View;
  // The view's viewport when installed, whose events are looked at.
  QWidget *Viewport;
};

} // namespace vm
