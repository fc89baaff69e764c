/*
 * Shows a list model in a bare tree view inside a tool window: the names go into List, the adapter
 * presents its tree as a Qt model and the view paints that, so filling List is enough to change
 * what is shown.
 */
#include "restore/ui/FrmRestoreChildTo.h"

#include "foundation/ui/MyIcon.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QHeaderView>
#include <QTreeView>
#include <QVBoxLayout>

namespace vm {

TfrmRestoreChildTo::TfrmRestoreChildTo(QWidget *parent) : QWidget(parent, Qt::Tool) {
  setObjectName(FormName);
  resize(ClientWidth, 170);

  Adapter = std::make_unique<TViewModelAdapter>(List.LvFiles);
  Adapter->SetIconSource(TMyIcon::Global().getIconSource());
  lvFiles = new QTreeView(this);
  lvFiles->setObjectName("lvFiles");
  lvFiles->setModel(Adapter.get());
  lvFiles->setRootIsDecorated(false);
  lvFiles->setHeaderHidden(true);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  lvFiles->setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  // The one column fills the width.
  lvFiles->header()->setStretchLastSection(true);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lvFiles);
}

TfrmRestoreChildTo::~TfrmRestoreChildTo() {
  // The view lets go of the model before it goes.
  lvFiles->setModel(nullptr);
}

void TfrmRestoreChildTo::SetTitle(const std::string &FolderPath) {
  List.SetTitle(FolderPath);
  setWindowTitle(QString::fromStdString(FolderPath));
}

void TfrmRestoreChildTo::ShowChild(const std::vector<std::string> &ChildList) {
  List.ShowChild(ChildList);
}

// Without a window to stand beside, the panel is neither moved nor shown.
void TfrmRestoreChildTo::SetIniPosition(const QWidget *Window) {
  if (!Window)
    return;
  // The frame geometry counts the window's borders, so the panel starts just outside them: a frame
  // at x 100 and 400 wide puts it at x 500.
  const QRect beside = Window->frameGeometry();
  move(beside.x() + beside.width(), beside.y());
  show();
}

} // namespace vm
