#include "restore/ui/ExplorerTreeView.h"

namespace vm {

namespace {

// Clears the flag however the base handler leaves.
class TInputScope {
public:
  explicit TInputScope(bool &InInput) : InInput(InInput) { InInput = true; }
  ~TInputScope() { InInput = false; }

private:
  bool &InInput;
};

} // namespace

void TExplorerTreeView::mousePressEvent(QMouseEvent *event) {
  TInputScope scope(IsInUserInput);
  QTreeView::mousePressEvent(event);
}

void TExplorerTreeView::keyPressEvent(QKeyEvent *event) {
  TInputScope scope(IsInUserInput);
  QTreeView::keyPressEvent(event);
}

} // namespace vm
