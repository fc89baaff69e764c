/*
 * Puts two view models on existing tree widgets and reports selection, focus and row changes
 * through one optional callback. The copies binder also keeps hidden and expanded rows in step
 * with their data through ApplyRows, and draws destination rows with a delegate that asks the
 * binder for text, image and boldness. The jobs binder needs no such drawing and just installs its
 * model. Both remember the tree's earlier model to put it back, and watch whether the tree still
 * exists, since it may be destroyed first.
 */
#include "restore/ui/VstRestoreViews.h"

#include "foundation/ui/MyIcon.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace vm {

namespace {

// The rows from the top down to the index, for sorting into tree order.
std::vector<int> RowPath(QModelIndex index) {
  // The third child of the second top row gives {1, 2}. Vectors compare element by element and a
  // prefix comes first, so the parent {1} sorts before its children and they before the next top
  // row {2}.
  std::vector<int> path;
  for (; index.isValid(); index = index.parent())
    path.insert(path.begin(), index.row());
  return path;
}

// Answers empty when the tree has no selection model or shows another model, whose indexes this
// adapter could not turn into nodes.
std::vector<TViewNode *> SelectedNodes(const QTreeView &Tree, const TViewModelAdapter &Model) {
  std::vector<TViewNode *> nodes;
  QItemSelectionModel *selection = Tree.selectionModel();
  if (!selection || Tree.model() != &Model)
    return nodes;
  // A row counts here when all its columns are selected. Qt returns the rows in the order of the
  // selection ranges, not of the tree, hence the sort.
  QModelIndexList rows = selection->selectedRows(0);
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex &a, const QModelIndex &b) { return RowPath(a) < RowPath(b); });
  for (const QModelIndex &row : rows)
    nodes.push_back(Model.NodeOf(row));
  return nodes;
}

// The focus may sit in any column; the node is looked up through column 0 of the same row.
TViewNode *FocusedNode(const QTreeView &Tree, const TViewModelAdapter &Model) {
  QModelIndex current = Tree.currentIndex();
  if (!current.isValid() || Tree.model() != &Model)
    return nullptr;
  return Model.NodeOf(current.siblingAtColumn(0));
}

// Changes the drawing of top-level rows while the model stays as it is; what to show is decided by
// the binder.
class TVstRestoreShowDelegate final : public QStyledItemDelegate {
public:
  explicit TVstRestoreShowDelegate(TVstRestoreShowBinder &Binder, QObject *Parent)
      : QStyledItemDelegate(Parent), Binder(Binder) {}

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    // The base class fills the option from the model, so it must run first or it would overwrite
    // the changes below.
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == 0 && Binder.IsBoldRow(index)) {
      option->font.setBold(true);
      option->font.setPointSize(10);
    }
    // The count shown here depends on whether the row is expanded, which the tree knows and the
    // model does not.
    if (index.column() == 2 && !index.parent().isValid())
      option->text = Binder.DisplayText(index);
    if (index.column() == 0 && !index.parent().isValid()) {
      QIcon image = Binder.DesImage(index);
      if (!image.isNull()) {
        option->icon = image;
        // Without this feature flag the style would not draw the icon when the model gave none
        // itself.
        option->features |= QStyleOptionViewItem::HasDecoration;
      }
    }
  }

private:
  // The binder is the QObject parent of the delegate, so the delegate does not outlive it.
  TVstRestoreShowBinder &Binder;
};

} // namespace

// ---- restorable copies ------------------------------------------------------------------

TVstRestoreShowBinder::TVstRestoreShowBinder(QTreeView &tree, TMyRestoreFaceInfo &views)
    : Tree(tree), TreeAlive(&tree), Views(views), Model(views.VstRestoreShow) {
  Model.SetIconSource(TMyIcon::Global().getIconSource());
  // Taken before the replacements below; setModel and setItemDelegate do not take ownership, so
  // the destructor can put the old ones back.
  OldModel = Tree.model();
  OldDelegate = Tree.itemDelegate();
  // Comes before the connections below: setModel creates a new selection model, and the tree
  // connects its own slots to the model here, so it has taken in inserted rows before ApplyRows
  // touches them.
  Tree.setModel(&Model);
  Tree.setItemDelegate(new TVstRestoreShowDelegate(*this, this));
  Tree.setMouseTracking(true);
  // Destinations and copies that differ only inside their paths still
  // read apart.
  Tree.setTextElideMode(Qt::ElideMiddle);
  Tree.viewport()->installEventFilter(this);
  Tree.header()->resizeSection(0, 320);

  connect(&Model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &parent, int first, int last) {
            ApplyRows(parent, first, last, true);
          });
  connect(&Model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            ApplyRows(topLeft.parent(), topLeft.row(), bottomRight.row(), false);
          });
  // After a new layout a row number may stand for another row, so both levels are applied again.
  // Nothing counts as new, so destinations the user closed stay closed.
  connect(&Model, &QAbstractItemModel::layoutChanged, this, [this] {
    for (int row = 0; row < Model.rowCount(); ++row) {
      QModelIndex des = Model.index(row, 0);
      ApplyRows(des, 0, Model.rowCount(des) - 1, false);
    }
    ApplyRows({}, 0, Model.rowCount() - 1, false);
  });
  // Removed rows may have been selected or focused, so the listener is told to look again.
  connect(&Model, &QAbstractItemModel::rowsRemoved, this, [this] { Changed(); });
  // A collapsed destination row counts its rows.
  connect(&Tree, &QTreeView::collapsed, Tree.viewport(), qOverload<>(&QWidget::update));
  connect(&Tree, &QTreeView::expanded, Tree.viewport(), qOverload<>(&QWidget::update));
  connect(Tree.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Changed(); });
  connect(Tree.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Changed(); });
  // Rows that were in the model before the binder came sent no insertion signal, so they are
  // applied here as new ones.
  ApplyRows({}, 0, Model.rowCount() - 1, true);
  for (int row = 0; row < Model.rowCount(); ++row) {
    QModelIndex des = Model.index(row, 0);
    ApplyRows(des, 0, Model.rowCount(des) - 1, true);
  }
}

TVstRestoreShowBinder::~TVstRestoreShowBinder() {
  // When the tree went first, the reference Tree is dangling and must not be touched.
  if (!TreeAlive)
    return;
  Tree.viewport()->removeEventFilter(this);
  // If someone has set another model since, the tree keeps that one.
  if (Tree.model() == &Model) {
    Tree.setItemDelegate(OldDelegate);
    Tree.setModel(OldModel);
  }
}

// Indexes in any column of a row lead to the same node; an index of another model gives null, as
// its contents mean nothing to this adapter.
TViewNode *TVstRestoreShowBinder::NodeOf(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != &Model)
    return nullptr;
  return Model.NodeOf(index.siblingAtColumn(0));
}

const TVstRestoreData *TVstRestoreShowBinder::DataOf(const QModelIndex &index) const {
  return Views.VstRestoreShow.Data(NodeOf(index));
}

QString TVstRestoreShowBinder::DisplayText(const QModelIndex &index) const {
  const TVstRestoreData *d = DataOf(index);
  if (!d)
    return {};
  // A collapsed destination with three rows reads "3 Items", with one "1 Item"; an open or empty
  // one reads as blank. Top-level copy rows take the model's text instead.
  if (index.column() == 2 && !RestoreFaceReadUtil::ReadIsRestoreNode(Views, NodeOf(index))) {
    const int count = NodeOf(index)->ChildCount();
    if (Tree.isExpanded(index.siblingAtColumn(0)) || count == 0)
      return {};
    return QString::number(count) + (count > 1 ? " Items" : " Item");
  }
  return Model.data(index, Qt::DisplayRole).toString();
}

// A null icon means "no override": the delegate then keeps the icon the model supplied. That is
// the answer for copy rows, child rows and kinds not listed below.
QIcon TVstRestoreShowBinder::DesImage(const QModelIndex &index) const {
  const TVstRestoreData *d = DataOf(index);
  if (!d || index.parent().isValid() || RestoreFaceReadUtil::ReadIsRestoreNode(Views, NodeOf(index)))
    return {};
  QStyle::StandardPixmap image;
  switch (d->MainIcon) {
  case RestoreShowImage::MyComputer:
    image = QStyle::SP_ComputerIcon;
    break;
  case RestoreShowImage::NetworkFolder:
    image = QStyle::SP_DirLinkIcon;
    break;
  case RestoreShowImage::LanPc:
    image = QStyle::SP_DesktopIcon;
    break;
  case RestoreShowImage::InternetPc:
    image = QStyle::SP_DriveNetIcon;
    break;
  default:
    return {};
  }
  return Tree.style()->standardIcon(image);
}

// Being at the top level is not enough, since a restore node may stand there too and is then drawn
// in the normal font.
bool TVstRestoreShowBinder::IsBoldRow(const QModelIndex &index) const {
  const TVstRestoreData *d = DataOf(index);
  return d && !index.parent().isValid() &&
         !RestoreFaceReadUtil::ReadIsRestoreNode(Views, NodeOf(index));
}

QString TVstRestoreShowBinder::HintAt(const QPoint &viewportPos) const {
  QModelIndex index = Tree.indexAt(viewportPos);
  TViewNode *node = NodeOf(index);
  // Rows that are not restore nodes get whatever the adapter answers for the tooltip role.
  if (!RestoreFaceReadUtil::ReadIsRestoreNode(Views, node))
    return Model.data(index, Qt::ToolTipRole).toString();
  return QString::fromStdString(RestoreFaceReadUtil::ReadHintStr(Views, node));
}

std::vector<TViewNode *> TVstRestoreShowBinder::getSelectedNodes() const {
  return SelectedNodes(Tree, Model);
}

TViewNode *TVstRestoreShowBinder::getFocusedNode() const { return FocusedNode(Tree, Model); }

// Tooltip events arrive at the viewport, not at the tree, so the filter sits there. Returning true
// keeps the tree from showing its own tooltip over this one; an empty hint takes down the one left
// from the previous row.
bool TVstRestoreShowBinder::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Tree.viewport() && event->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(event);
    QString hint = HintAt(help->pos());
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint, Tree.viewport());
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Shows, hides and opens rows as their data says.
void TVstRestoreShowBinder::ApplyRows(const QModelIndex &parent, int first, int last, bool IsNew) {
  // An empty range, such as 0 to -1 for a destination without rows, touches nothing but still
  // reports a change at the end.
  for (int row = first; row <= last; ++row) {
    QModelIndex index = Model.index(row, 0, parent);
    const TVstRestoreData *d = DataOf(index);
    if (!d)
      continue;
    // A destination opens as it is shown; one the user closed stays
    // closed while it is shown.
    const bool wasHidden = Tree.isRowHidden(row, parent);
    // Hidden equal to visible means the tree and the data disagree: a hidden row that should show,
    // or a shown row that should hide. Rows already right are left alone.
    if (wasHidden == d->IsVisible)
      Tree.setRowHidden(row, parent, !d->IsVisible);
    // A data change on a shown destination has wasHidden and IsNew both false, so it never
    // reopens. Hiding it and showing it again makes wasHidden true and opens it once more.
    if (!parent.isValid() && d->IsExpanded && d->IsVisible && (wasHidden || IsNew) &&
        !Tree.isExpanded(index))
      Tree.expand(index);
  }
  Changed();
}

void TVstRestoreShowBinder::Changed() {
  if (SelectionChanged)
    SelectionChanged();
}

// ---- restore jobs --------------------------------------------------------------------------

TVstRestoreDownBinder::TVstRestoreDownBinder(QTreeView &tree, TMyRestoreDownFaceInfo &views)
    : Tree(tree), TreeAlive(&tree), Views(views), Model(views.VstRestoreDown) {
  Model.SetIconSource(TMyIcon::Global().getIconSource());
  OldModel = Tree.model();
  Tree.setModel(&Model);
  Tree.setMouseTracking(true);
  Tree.setTextElideMode(Qt::ElideMiddle);
  // The item and its target share the width the item had alone.
  Tree.header()->resizeSection(0, 240);
  Tree.header()->resizeSection(1, 200);
  connect(&Model, &QAbstractItemModel::rowsRemoved, this, [this] { Changed(); });
  connect(&Model, &QAbstractItemModel::rowsInserted, this, [this] { Changed(); });
  connect(&Model, &QAbstractItemModel::dataChanged, this, [this] { Changed(); });
  // Connected after setModel, which replaced the tree's selection model; a connection to the
  // earlier one would hear nothing.
  connect(Tree.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { Changed(); });
  connect(Tree.selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { Changed(); });
}

// Restores the earlier model only if the tree still exists and still shows this binder's model.
TVstRestoreDownBinder::~TVstRestoreDownBinder() {
  if (TreeAlive && Tree.model() == &Model)
    Tree.setModel(OldModel);
}

TViewNode *TVstRestoreDownBinder::NodeOf(const QModelIndex &index) const {
  if (!index.isValid() || index.model() != &Model)
    return nullptr;
  return Model.NodeOf(index.siblingAtColumn(0));
}

const TVstRestoreDownData *TVstRestoreDownBinder::DataOf(const QModelIndex &index) const {
  return Views.VstRestoreDown.Data(NodeOf(index));
}

std::vector<TViewNode *> TVstRestoreDownBinder::getSelectedNodes() const {
  return SelectedNodes(Tree, Model);
}

TViewNode *TVstRestoreDownBinder::getFocusedNode() const { return FocusedNode(Tree, Model); }

// Searches directly below the root; a key without a row does nothing.
void TVstRestoreDownBinder::ExpandJob(const std::string &RowKey) {
  if (TViewNode *job = Views.VstRestoreDown.FindChild(Views.VstRestoreDown.Root(), RowKey))
    Tree.expand(Model.IndexOf(job));
}

void TVstRestoreDownBinder::Changed() {
  if (SelectionChanged)
    SelectionChanged();
}

} // namespace vm
