#pragma once
// The Storage page's tree: under "Backups stored on My Computer" the copies
// this computer holds, under "My Backups stored on Network Computer" this
// computer's backups kept elsewhere, each with its size. The widget draws
// and expands; only the storage page's UI changes edit the rows.

#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QTreeView>

#include <functional>
#include <string>

class QAction;

namespace vm {

class TVstStorageView final : public QTreeView {
  Q_OBJECT
public:
  // Opens a folder (by default with the desktop's file manager, and a
  // folder it cannot open is named in a warning).
  using TFolderOpener = std::function<void(const std::string &Path)>;

  explicit TVstStorageView(TMyBackupFaceInfo &views, QWidget *parent = nullptr);

  TViewModelAdapter &Adapter() { return Model; }
  const TVstStorageData *DataAt(const QModelIndex &index) const;
  // The top rows' first column is drawn in bold.
  bool IsBoldRow(const QModelIndex &index) const;
  // The picture of a row's first column: a top row's own image, an
  // entry's icon from the shared list.
  QIcon IconAt(const QModelIndex &index) const;

  // The folder "Explorer" opens: the first selected row's, or with none
  // selected the first entry below the first top row's; empty for none.
  std::string getExplorePath() const;
  // "Explorer": opens that folder, nothing when there is none.
  void Explore();
  void SetFolderOpener(TFolderOpener Opener);

  // The button that double-clicks press; enabled here, and pressed only
  // while enabled.
  void SetExplorerAction(QAction *Action);

private:
  TMyBackupFaceInfo &Views;
  TViewModelAdapter Model;
  TFolderOpener Opener;
  QAction *ExplorerAction = nullptr;
};

// Puts a storage view in place of the page's plain tree (same parent,
// layout place, object name and menu policy; the plain tree is deleted,
// with the connections made to it), makes ExplorerAction its enabled
// "Explorer" button and returns the new view. An empty Opener opens
// folders with the desktop's file manager.
TVstStorageView *AttachStorageView(TMyBackupFaceInfo &Views, QTreeView *PlainTree,
                                   QAction *ExplorerAction,
                                   TVstStorageView::TFolderOpener Opener = {});

} // namespace vm
