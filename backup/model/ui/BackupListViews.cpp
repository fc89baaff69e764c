/*
 * Shows the destinations and the computer filter as flat Qt lists with check boxes. In each list
 * an adapter presents the shared view tree as a Qt model, and a proxy on top of it reads and
 * writes the check marks through two callbacks. The marks therefore live in the shared row data,
 * not in the widget. Both widgets keep a reference to the views object, which must outlive them.
 */
#include "backup/model/ui/BackupListViews.h"

#include "backup/model/ui/BackupIcons.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace vm {

namespace {

// Online destinations take taller rows than offline ones.
class TNetworkDesDelegate final : public QStyledItemDelegate {
public:
  TNetworkDesDelegate(TMyBackupFaceInfo &views, TViewModelAdapter &adapter,
                      TCheckRowsProxy &proxy, QObject *parent)
      : QStyledItemDelegate(parent), Views(views), Adapter(adapter), Proxy(proxy) {}

  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The view hands out indexes of the proxy, so they are mapped to the adapter's model before
    // the node can be looked up.
    const TNetworkDesData *d = Views.VstNetworkDes.Data(Adapter.NodeOf(Proxy.mapToSource(index)));
    // A row without data keeps the default height; the width is the default one in either case.
    if (d)
      size.setHeight(FrmNetworkDesUtil::ReadHeight(d->IsOnline));
    return size;
  }

private:
  TMyBackupFaceInfo &Views;
  TViewModelAdapter &Adapter;
  TCheckRowsProxy &Proxy;
};

// The row is addressed by its key under the root, and the edit goes through the tree's Change
// instead of writing to the data directly. A null node is ignored.
template <class TRow>
void EditChecked(TViewTree<TRow> &list, const TViewNode *node, bool checked) {
  if (node)
    list.Change(list.Root(), node->Key(), [checked](TRow &d) { d.IsChecked = checked; });
}

} // namespace

TNetworkDesListView::TNetworkDesListView(TMyBackupFaceInfo &views, QWidget *parent)
    : QTreeView(parent), Views(views), Adapter(views.VstNetworkDes) {
  Adapter.SetIconSource(BackupIconOf);
  Proxy = std::make_unique<TCheckRowsProxy>(
      Adapter,
      [this](const TViewNode *node) {
        const TNetworkDesData *d = Views.VstNetworkDes.Data(node);
        // A node without data reads as unchecked.
        return d && d->IsChecked;
      },
      [this](const TViewNode *node, bool checked) {
        EditChecked(Views.VstNetworkDes, node, checked);
      });
  // setModel does not take ownership; the Proxy member keeps the model alive.
  setModel(Proxy.get());
  // The view does not own its delegate either, so passing this as the parent is what gets it
  // deleted.
  setItemDelegate(new TNetworkDesDelegate(views, Adapter, *Proxy, this));
  setRootIsDecorated(false);
  // Destinations that differ only inside their paths still read apart.
  setTextElideMode(Qt::ElideMiddle);
  header()->resizeSection(0, 300);
}

// Looks only at the rows directly under the root and returns their keys in tree order; the result
// is empty when nothing is checked.
std::vector<std::string> TNetworkDesListView::CheckedDesItemIDs() const {
  std::vector<std::string> ids;
  TViewNode *root = Views.VstNetworkDes.Root();
  for (int row = 0; row < root->ChildCount(); ++row)
    if (Views.VstNetworkDes.Data(root->Child(row))->IsChecked)
      ids.push_back(root->Child(row)->Key());
  return ids;
}

// Built like the destination list, but without a delegate of its own, so its rows keep the default
// height.
TBackupPcFilterListView::TBackupPcFilterListView(TMyBackupFaceInfo &views, QWidget *parent)
    : QTreeView(parent), Views(views), Adapter(views.VstBackupPcFilter) {
  Adapter.SetIconSource(BackupIconOf);
  Proxy = std::make_unique<TCheckRowsProxy>(
      Adapter,
      [this](const TViewNode *node) {
        const TBackupPcFilterData *d = Views.VstBackupPcFilter.Data(node);
        return d && d->IsChecked;
      },
      [this](const TViewNode *node, bool checked) {
        EditChecked(Views.VstBackupPcFilter, node, checked);
      });
  setModel(Proxy.get());
  setRootIsDecorated(false);
  header()->resizeSection(0, 200);
}

} // namespace vm
