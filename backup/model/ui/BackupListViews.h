#pragma once
// The destination list of the "Add Backup Items" dialog and the computer
// list of the backup computer filter: flat lists with a check box per row,
// as their faces keep them.

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/ui/CheckRowsProxy.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QIdentityProxyModel>
#include <QTreeView>

#include <functional>
#include <memory>

namespace vm {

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
