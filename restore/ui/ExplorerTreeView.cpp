#include "restore/ui/ExplorerTreeView.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace vm {

namespace {

// Resets the flags however the base handler leaves.
class TInputScope {
public:
  TInputScope(bool &InInput, bool &OnCheck, bool IsOnCheck) : InInput(InInput), OnCheck(OnCheck) {
    InInput = true;
    OnCheck = IsOnCheck;
  }
  ~TInputScope() {
    InInput = false;
    OnCheck = false;
  }

private:
  bool &InInput;
  bool &OnCheck;
};

} // namespace

void TExplorerTreeView::mousePressEvent(QMouseEvent *event) {
  TInputScope scope(IsInUserInput, IsPressOnCheck, IsOnCheckBox(event->position().toPoint()));
  QTreeView::mousePressEvent(event);
}

void TExplorerTreeView::keyPressEvent(QKeyEvent *event) {
  TInputScope scope(IsInUserInput, IsPressOnCheck, false);
  QTreeView::keyPressEvent(event);
}

bool TExplorerTreeView::IsOnCheckBox(const QPoint &Pos) const {
  const QModelIndex index = indexAt(Pos);
  if (!index.isValid() || index.column() != 0 || !(model()->flags(index) & Qt::ItemIsUserCheckable))
    return false;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  if (!index.data(Qt::DecorationRole).isNull())
    option.features |= QStyleOptionViewItem::HasDecoration;
  if (!index.data(Qt::DisplayRole).toString().isEmpty())
    option.features |= QStyleOptionViewItem::HasDisplay;
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).contains(Pos);
}

} // namespace vm
