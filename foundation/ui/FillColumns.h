#pragma once
// Name columns of a tree that take the width its other columns leave, so
// that long names and paths show as much as the window has room for.
// Each keeps at least its own width; the spare width is shared in
// proportion to those widths. The last column is no longer stretched.

#include <QObject>

#include <utility>
#include <vector>

class QTreeView;
class QWidget;

namespace vm {

class TFillColumns final : public QObject {
public:
  // A column and the least width it keeps.
  using TColumn = std::pair<int, int>;
  // `columns` of `view` fill its spare width, for the view's life.
  static void Install(QTreeView *view, std::vector<TColumn> columns);

  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  TFillColumns(QTreeView *view, std::vector<TColumn> columns);
  void Fit();

  QTreeView *View;
  QWidget *Viewport;
  std::vector<TColumn> Columns;
  bool IsFitting = false;
};

} // namespace vm
