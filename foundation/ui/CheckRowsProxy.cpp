/*
 * Adds check marks to column 0 by answering the check-state role itself and leaving other roles to
 * the source adapter. No mark is stored here: a row's index is mapped back to its source node,
 * which IsChecked and SetChecked receive.
 */
#include "foundation/ui/CheckRowsProxy.h"

namespace vm {

TCheckRowsProxy::TCheckRowsProxy(TViewModelAdapter &source, TGet isChecked, TSet setChecked,
                                 QObject *parent)
    : QIdentityProxyModel(parent), Source(source), IsChecked(std::move(isChecked)),
      SetChecked(std::move(setChecked)) {
  setSourceModel(&source);
}

QVariant TCheckRowsProxy::data(const QModelIndex &index, int role) const {
  if (role == Qt::CheckStateRole && index.column() == 0)
    return IsChecked(Source.NodeOf(mapToSource(index))) ? Qt::Checked : Qt::Unchecked;
  return QIdentityProxyModel::data(index, role);
}

bool TCheckRowsProxy::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0)
    return false;
  // Only Qt::Checked sets the mark; a partly checked value clears it.
  SetChecked(Source.NodeOf(mapToSource(index)), value.toInt() == static_cast<int>(Qt::Checked));
  return true;
}

Qt::ItemFlags TCheckRowsProxy::flags(const QModelIndex &index) const {
  Qt::ItemFlags flags = QIdentityProxyModel::flags(index);
  if (index.column() == 0)
    flags |= Qt::ItemIsUserCheckable;
  return flags;
}

} // namespace vm
