/*
 * Shows the storage rows as a tree and opens the folder of a chosen one. A double click triggers
 * the explorer action, the action calls Explore, and Explore passes the path from getExplorePath
 * to the opener. The delegate takes bold type and icons from the view, because top rows and
 * entries draw their images from different sources. AttachStorageView puts such a view in the
 * place of a plain tree and wires up its opener and action.
 */
#include "backup/model/ui/VstStorageView.h"

#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyIcon.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QStyledItemDelegate>

namespace vm {

namespace {

// The top rows' images of the main window's state list: 5 this computer,
// 9 the network.
QIcon RootIconOf(int imageIndex) {
  if (!QApplication::style())
    return {};
  return QApplication::style()->standardIcon(imageIndex == 5 ? QStyle::SP_ComputerIcon
                                                             : QStyle::SP_DriveNetIcon);
}

class TVstStorageDelegate final : public QStyledItemDelegate {
public:
  explicit TVstStorageDelegate(TVstStorageView *view) : QStyledItemDelegate(view), View(view) {}

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0)
      return;
    if (View->IsBoldRow(index)) {
      option->font.setBold(true);
      option->font.setPointSize(10);
    }
    // The model's icon is overridden because its source is the file icon list, while a top row's
    // number means a system picture. A style draws an icon only when HasDecoration is set, so the
    // flag goes with it.
    option->icon = View->IconAt(index);
    if (!option->icon.isNull())
      option->features |= QStyleOptionViewItem::HasDecoration;
  }

private:
  TVstStorageView *View;
};

} // namespace

TVstStorageView::TVstStorageView(TMyBackupFaceInfo &views, QWidget *parent)
    : QTreeView(parent), Views(views), Model(views.VstStorage) {
  Model.SetIconSource([](int imageIndex) { return TMyIcon::Global().getIcon(imageIndex); });
  setModel(&Model);
  setItemDelegate(new TVstStorageDelegate(this));
  setIconSize(QSize(TMyIcon::SmallSize, TMyIcon::SmallSize));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformRowHeights(true);
  // Copies that differ only inside their paths still read apart.
  setTextElideMode(Qt::ElideMiddle);
  header()->setStretchLastSection(true);
  header()->resizeSection(0, 420);
  // An empty opener installs the default one, so Opener can be called from the start.
  SetFolderOpener({});
  // A top row opens when an entry arrives below it.
  connect(&Model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &parent, int, int) {
            if (parent.isValid())
              expand(parent);
          });
  // Going through the action rather than calling Explore directly means that a disabled or absent
  // action also turns off the double click.
  connect(this, &QAbstractItemView::doubleClicked, this, [this] {
    if (ExplorerAction && ExplorerAction->isEnabled())
      ExplorerAction->trigger();
  });
}

const TVstStorageData *TVstStorageView::DataAt(const QModelIndex &index) const {
  if (!index.isValid())
    return nullptr;
  return Views.VstStorage.Data(Model.NodeOf(index));
}

bool TVstStorageView::IsBoldRow(const QModelIndex &index) const {
  return index.isValid() && !index.parent().isValid();
}

QIcon TVstStorageView::IconAt(const QModelIndex &index) const {
  const TVstStorageData *d = DataAt(index);
  if (!d || index.column() != 0)
    return {};
  return index.parent().isValid() ? TMyIcon::Global().getIcon(d->ShowIcon)
                                  : RootIconOf(d->ShowIcon);
}

// The search goes from top to bottom, each top row before its entries, so the order of clicking
// does not matter: selecting the third entry and then the first gives the first. It covers top
// rows and their direct children.
std::string TVstStorageView::getExplorePath() const {
  // The first selected row in the tree's order.
  const QItemSelectionModel *selection = selectionModel();
  for (int top = 0; top < Model.rowCount(); ++top) {
    const QModelIndex topIndex = Model.index(top, 0);
    if (selection->isSelected(topIndex))
      return DataAt(topIndex)->ItemPath;
    for (int row = 0; row < Model.rowCount(topIndex); ++row)
      if (const QModelIndex entry = Model.index(row, 0, topIndex); selection->isSelected(entry))
        return DataAt(entry)->ItemPath;
  }
  // With nothing selected, the first entry under the first top row is used. If there is no top
  // row, or it has no entries, the index is invalid and the path is empty, which makes Explore do
  // nothing.
  const QModelIndex first = Model.index(0, 0, Model.index(0, 0));
  return first.isValid() ? DataAt(first)->ItemPath : std::string();
}

void TVstStorageView::Explore() {
  const std::string path = getExplorePath();
  if (!path.empty())
    Opener(path);
}

// The default opener asks for window() when it is called, so its warning belongs to the window the
// view sits in at that moment.
void TVstStorageView::SetFolderOpener(TFolderOpener NewOpener) {
  Opener = NewOpener ? std::move(NewOpener)
                     : [this](const std::string &Path) { MyExplore::OpenFolderOrWarn(Path, window()); };
}

void TVstStorageView::SetExplorerAction(QAction *Action) {
  // Drops this view's connections to the old action first; otherwise setting the same action twice
  // would open the folder twice per click. Other receivers of the action stay connected.
  if (ExplorerAction)
    disconnect(ExplorerAction, nullptr, this, nullptr);
  ExplorerAction = Action;
  if (!Action)
    return;
  Action->setEnabled(true);
  connect(Action, &QAction::triggered, this, [this] { Explore(); });
}

// Name, menu policy and parent are read from PlainTree before it is deleted, so callers must use
// the returned view and drop their old pointer. The view is owned by that parent, if there is one.
TVstStorageView *AttachStorageView(TMyBackupFaceInfo &Views, QTreeView *PlainTree,
                                   QAction *ExplorerAction,
                                   TVstStorageView::TFolderOpener Opener) {
  QWidget *parent = PlainTree->parentWidget();
  auto *view = new TVstStorageView(Views, parent);
  view->setObjectName(PlainTree->objectName());
  view->setContextMenuPolicy(PlainTree->contextMenuPolicy());
  // replaceWidget hands back the old layout item, which the caller has to delete. It does not
  // delete the replaced widget, hence the separate delete below.
  if (parent && parent->layout())
    delete parent->layout()->replaceWidget(PlainTree, view);
  delete PlainTree;
  view->SetFolderOpener(std::move(Opener));
  view->SetExplorerAction(ExplorerAction);
  return view;
}

} // namespace vm
