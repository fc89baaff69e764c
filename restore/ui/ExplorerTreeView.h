#pragma once
// A tree of the restore explorer. Its check boxes change only when the
// user clicks a box or presses Space (which ticks or unticks the current
// row whichever of its columns is current); a click elsewhere on a row
// only selects it. A right-click opens the menu of the page's tool bar:
// the buttons that can be pressed now.

#include <QTreeView>

class QMenu;
class QToolBar;

namespace vm {

class TExplorerTreeView final : public QTreeView {
  Q_OBJECT
public:
  explicit TExplorerTreeView(QWidget *parent = nullptr);
  // The tool bar whose buttons the right-click menu offers.
  void SetMenuBar(QToolBar *Bar) { MenuBar = Bar; }
  // The menu of the last right-click; null before the first one.
  QMenu *getMenu() const { return Menu; }

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

private:
  QToolBar *MenuBar = nullptr;
  QMenu *Menu = nullptr;
};

} // namespace vm
