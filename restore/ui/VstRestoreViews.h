#pragma once
// The two trees of the Restore page shown on their views: the restorable
// copies (destinations with their copies) and the restore jobs (jobs with
// their failed files). A binder puts its view's model, drawing and hints on
// an existing tree widget and takes them off again when it goes; it never
// changes the rows. A binder is not owned by its tree; it may outlive it.

#include "foundation/ui/ViewModelAdapter.h"
#include "restore/MyRestoreDownFaceInfo.h"
#include "restore/MyRestoreFaceInfo.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <vector>

class QAbstractItemModel;

namespace vm {

class TVstRestoreShowBinder final : public QObject {
public:
  TVstRestoreShowBinder(QTreeView &Tree, TMyRestoreFaceInfo &Views);
  ~TVstRestoreShowBinder() override;

  TViewModelAdapter &Adapter() { return Model; }
  TMyRestoreFaceInfo &getViews() const { return Views; }
  // The row of an index; null for none.
  TViewNode *NodeOf(const QModelIndex &Index) const;
  const TVstRestoreData *DataOf(const QModelIndex &Index) const;
  // The text a cell shows: a collapsed destination row counts its rows in
  // column 2.
  QString DisplayText(const QModelIndex &Index) const;
  // The image of a destination row (its kind: this computer, a network
  // share, a computer of the local network or one outside it); none for
  // a copy row, whose icon is the shared list's.
  QIcon DesImage(const QModelIndex &Index) const;
  // Destination rows draw their name bold.
  bool IsBoldRow(const QModelIndex &Index) const;
  // The hint of a copy row; empty elsewhere.
  QString HintAt(const QPoint &ViewportPos) const;

  // The selected rows in tree order, and the focused row.
  std::vector<TViewNode *> getSelectedNodes() const;
  TViewNode *getFocusedNode() const;
  // Called on every selection and focus change.
  void SetSelectionChanged(std::function<void()> Value) { SelectionChanged = std::move(Value); }

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  // Shows, hides and opens rows as their data says; IsNew for rows just
  // shown on the tree.
  void ApplyRows(const QModelIndex &Parent, int First, int Last, bool IsNew);
  void Changed();

  QTreeView &Tree;
  QPointer<QTreeView> TreeAlive;
  TMyRestoreFaceInfo &Views;
  TViewModelAdapter Model;
  QPointer<QAbstractItemModel> OldModel;
  QAbstractItemDelegate *OldDelegate = nullptr;
  std::function<void()> SelectionChanged;
};

class TVstRestoreDownBinder final : public QObject {
public:
  TVstRestoreDownBinder(QTreeView &Tree, TMyRestoreDownFaceInfo &Views);
  ~TVstRestoreDownBinder() override;

  TViewModelAdapter &Adapter() { return Model; }
  TViewNode *NodeOf(const QModelIndex &Index) const;
  const TVstRestoreDownData *DataOf(const QModelIndex &Index) const;
  // The selected rows in tree order, and the focused row.
  std::vector<TViewNode *> getSelectedNodes() const;
  TViewNode *getFocusedNode() const;
  // Opens the job row of a row key.
  void ExpandJob(const std::string &RowKey);
  void SetSelectionChanged(std::function<void()> Value) { SelectionChanged = std::move(Value); }

private:
  void Changed();

  QTreeView &Tree;
  QPointer<QTreeView> TreeAlive;
  TMyRestoreDownFaceInfo &Views;
  TViewModelAdapter Model;
  QPointer<QAbstractItemModel> OldModel;
  std::function<void()> SelectionChanged;
};

} // namespace vm
