#pragma once
// A check box in column 0 of a view tree's rows, shown through the generic
// adapter. The check marks are the list's own row values: the proxy reads
// and sets them through the two functions it is given.

#include "foundation/ui/ViewModelAdapter.h"

#include <QIdentityProxyModel>

#include <functional>

namespace vm {

class TCheckRowsProxy final : public QIdentityProxyModel {
  Q_OBJECT
public:
  using TGet = std::function<bool(const TViewNode *)>;
  using TSet = std::function<void(const TViewNode *, bool)>;
  TCheckRowsProxy(TViewModelAdapter &source, TGet isChecked, TSet setChecked,
                  QObject *parent = nullptr);

  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  TViewModelAdapter &Source;
  TGet IsChecked;
  TSet SetChecked;
};

} // namespace vm
