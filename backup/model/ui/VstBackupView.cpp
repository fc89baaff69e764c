/*
 * Shows the backup rows as a tree and reports the user's selection back to the shared views. Rows
 * arrive through the adapter model, whose signals expand parents and re-apply the hidden flag of
 * top rows. Painting goes through a delegate that asks the view which rows are bold and what the
 * item count cell says, and tooltips go through HintAt. The model is set before the signals are
 * connected, because setModel creates the selection model that two of the connections use.
 */
#include "backup/model/ui/VstBackupView.h"

#include "backup/model/ui/BackupIcons.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace vm {

namespace {

class TVstBackupDelegate final : public QStyledItemDelegate {
public:
  explicit TVstBackupDelegate(TVstBackupView *view) : QStyledItemDelegate(view), View(view) {}

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == 0 && View->IsBoldRow(index)) {
      option->font.setBold(true);
      option->font.setPointSize(10);
    }
    // The base call has already filled in the model's text; for top rows the third column is
    // replaced, since its text depends on whether the row is expanded, which the view knows and
    // the model does not.
    if (index.column() == 2 && !index.parent().isValid())
      option->text = View->DisplayText(index);
  }

private:
  TVstBackupView *View;
};

} // namespace

TVstBackupView::TVstBackupView(TMyBackupFaceInfo &views, QWidget *parent)
    : QTreeView(parent), Views(views), Model(views.VstBackup) {
  Model.SetIconSource(BackupIconOf);
  setModel(&Model);
  setItemDelegate(new TVstBackupDelegate(this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformRowHeights(true);
  setMouseTracking(true);
  // Destinations that differ only inside their paths still read apart.
  setTextElideMode(Qt::ElideMiddle);
  header()->setStretchLastSection(true);
  header()->resizeSection(0, 320);
  for (int column = 1; column < 6; ++column)
    header()->resizeSection(column, 90);

  // A destination opens when an item arrives below it, an item when a
  // failed file does.
  connect(&Model, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &parent, int first, int last) {
            // Rows below a parent open that parent; top rows have none, so their hidden flag is
            // applied instead.
            if (parent.isValid())
              expand(parent);
            else
              ApplyHidden(parent, first, last);
          });
  connect(&Model, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            if (!topLeft.parent().isValid())
              ApplyHidden({}, topLeft.row(), bottomRight.row());
          });
  // An empty model gives a last row of -1, and the loop in ApplyHidden then does nothing.
  connect(&Model, &QAbstractItemModel::layoutChanged, this, [this] {
    ApplyHidden({}, 0, Model.rowCount() - 1);
  });
  connect(&Model, &QAbstractItemModel::rowsRemoved, this, [this] { ReportSelection(); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ReportSelection(); });
  // The current row can move without the selection changing, for example with Ctrl and an arrow
  // key, and the reported key path follows the current row.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ReportSelection(); });
}

TVstBackupView::~TVstBackupView() {
  // Leave no stale selection behind in the shared state.
  Views.SetBackupSelection(false, {});
}

const TVstBackupData *TVstBackupView::DataAt(const QModelIndex &index) const {
  if (!index.isValid())
    return nullptr;
  return Views.VstBackup.Data(Model.NodeOf(index));
}

QString TVstBackupView::DisplayText(const QModelIndex &index) const {
  const TVstBackupData *d = DataAt(index);
  if (!d)
    return {};
  if (index.column() == 2 && VstBackupUtil::getIsDesNode(d->NodeType)) {
    // Expansion belongs to the row's first column, so the sibling there is asked. An expanded
    // destination shows no count; collapsed, 1 child gives "1 Item" and 3 give "3 Items".
    if (isExpanded(index.siblingAtColumn(0)))
      return {};
    int count = Model.NodeOf(index)->ChildCount();
    return QString::number(count) + (count > 1 ? " Items" : " Item");
  }
  return Model.data(index, Qt::DisplayRole).toString();
}

bool TVstBackupView::IsBoldRow(const QModelIndex &index) const {
  const TVstBackupData *d = DataAt(index);
  return d && !index.parent().isValid() &&
         (d->NodeType == BackupNodeType::LocalDes ||
          (d->NodeType == BackupNodeType::NetworkDes && d->IsOnline));
}

QString TVstBackupView::HintAt(const QPoint &viewportPos) const {
  QModelIndex index = indexAt(viewportPos);
  if (!index.isValid())
    return EmptyHint;
  std::string hint =
      VstBackupUtil::getBackupHintStr(Views.VstBackup, Model.NodeOf(index), Views.Clock);
  // Rows without a backup hint fall back to the model's own tooltip text.
  if (hint.empty())
    return Model.data(index, Qt::ToolTipRole).toString();
  return QString::fromStdString(hint);
}

std::vector<std::string> TVstBackupView::KeyPath(const QModelIndex &index) const {
  std::vector<std::string> keys;
  // Climbs from the row to the invisible root, which is left out, and puts each key in front, so a
  // file under an item gives destination, item, file. An invalid index gives an empty path.
  for (const TViewNode *node = index.isValid() ? Model.NodeOf(index) : nullptr;
       node && node != Views.VstBackup.Root(); node = node->Parent())
    keys.insert(keys.begin(), node->Key());
  return keys;
}

bool TVstBackupView::viewportEvent(QEvent *event) {
  if (event->type() == QEvent::ToolTip) {
    auto *help = static_cast<QHelpEvent *>(event);
    QString hint = HintAt(help->pos());
    if (hint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), hint, viewport());
    // Returning true ends the handling here, so the base class does not show its own tooltip over
    // this one.
    return true;
  }
  return QTreeView::viewportEvent(event);
}

void TVstBackupView::ReportSelection() {
  QItemSelectionModel *selection = selectionModel();
  if (!selection)
    return;
  // The two values are independent: the path is that of the current row, which need not be among
  // the selected ones.
  Views.SetBackupSelection(selection->hasSelection(), KeyPath(selection->currentIndex()));
}

void TVstBackupView::ApplyHidden(const QModelIndex &parent, int first, int last) {
  for (int row = first; row <= last; ++row)
    if (const TVstBackupData *d = DataAt(Model.index(row, 0, parent)))
      if (isRowHidden(row, parent) != d->IsHidden)
        setRowHidden(row, parent, d->IsHidden);
}

} // namespace vm
