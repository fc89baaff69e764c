#pragma once
// A tree view that tells whether the current row is being moved by the
// user (a mouse press or a key) or by code or the model, so that only the
// user's own moves check rows. (A press on a row's check box does not move
// the current row: the box takes the click.)

#include <QTreeView>

namespace vm {

class TExplorerTreeView final : public QTreeView {
  Q_OBJECT
public:
  using QTreeView::QTreeView;
  // While a current-row change runs: the user moved it.
  bool IsUserMoved() const { return IsInUserInput; }

protected:
  void mousePressEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  bool IsInUserInput = false;
};

} // namespace vm
