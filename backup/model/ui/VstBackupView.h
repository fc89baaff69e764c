#pragma once
// The backup tree of the main window's backup page: destinations, their
// items and the items' failed files, as the backup faces keep them. The
// widget draws, expands and hints; it never changes the rows.

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QTreeView>

namespace vm {

class TVstBackupView final : public QTreeView {
  Q_OBJECT
public:
  // Shown over the empty part of the tree.
  static constexpr const char *EmptyHint =
      "<font size=\"14\">Drag and drop files here to start backup</font>";

  explicit TVstBackupView(TMyBackupFaceInfo &views, QWidget *parent = nullptr);
  ~TVstBackupView() override;

  TViewModelAdapter &Adapter() { return Model; }
  const TVstBackupData *DataAt(const QModelIndex &index) const;
  // The text a cell shows, with the item count of a collapsed destination.
  QString DisplayText(const QModelIndex &index) const;
  // Whether column 0 of the row is drawn in bold.
  bool IsBoldRow(const QModelIndex &index) const;
  // The hint over a point of the viewport: a job's hint, the drop hint
  // over empty space, else nothing.
  QString HintAt(const QPoint &viewportPos) const;
  // The keys of a row from the top.
  std::vector<std::string> KeyPath(const QModelIndex &index) const;

protected:
  bool viewportEvent(QEvent *event) override;

private:
  void ReportSelection();
  void ApplyHidden(const QModelIndex &parent, int first, int last);

  TMyBackupFaceInfo &Views;
  TViewModelAdapter Model;
};

} // namespace vm
