#pragma once
// The destination list of the "Add Backup Items" dialog and the computer
// list of the backup computer filter: flat lists with a check box per row,
// as their faces keep them.

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QIdentityProxyModel>
#include <QTreeView>

#include <functional>
#include <memory>

namespace vm {

// Adds a check box to column 0 of a view tree's rows; the check marks are
// the list's own row values.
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

class TNetworkDesListView final : public QTreeView {
  Q_OBJECT
public:
  explicit TNetworkDesListView(TMyBackupFaceInfo &views, QWidget *parent = nullptr);
  TCheckRowsProxy &Model() { return *Proxy; }
  // The checked destinations, in list order.
  std::vector<std::string> CheckedDesItemIDs() const;

private:
  TMyBackupFaceInfo &Views;
  TViewModelAdapter Adapter;
  std::unique_ptr<TCheckRowsProxy> Proxy;
};

class TBackupPcFilterListView final : public QTreeView {
  Q_OBJECT
public:
  explicit TBackupPcFilterListView(TMyBackupFaceInfo &views, QWidget *parent = nullptr);
  TCheckRowsProxy &Model() { return *Proxy; }

private:
  TMyBackupFaceInfo &Views;
  TViewModelAdapter Adapter;
  std::unique_ptr<TCheckRowsProxy> Proxy;
};

} // namespace vm
