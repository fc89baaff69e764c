#pragma once
// "Select Files or Folders to Restore": what to restore from one backup
// copy. Three pages without tabs, switched by tool buttons: the copy's
// current files and folders (Explorer), its kept editions of deleted and
// replaced files (Recycled) and search results over both (Search). The
// user ticks entries, picks a kept edition of a file by its radio button,
// and presses OK; the caller then reads the picks.
//
// Listings and searches are asked through TRestoreExplorerRequests and
// come back as UI changes on the back end's explorer views (the three
// trees and page controls), which the dialog shows while it stands. Previews
// go through TRestorePreviewRequests into the preview window beside it.
//
// Made once at program start (the search texts are read from the INI
// file) and freed at exit (they are written back when the file may be
// written). UI thread only.

#include "backup/model/RestoreLogActions.h"
#include "restore/RestoreExplorerFaces.h"
#include "restore/RestoreExplorerLayout.h"
#include "restore/RestorePreviewWindow.h"
#include "restore/RestoreSelectDialogs.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class QAction;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeView;

namespace vm {

class TExplorerCheckProxy;
class TExplorerTreeView;
class TViewModelAdapter;

// A kept edition chosen below a file of the Recycled or Search tree.
struct TRestoreOtherEdition {
  std::string FilePath;
  int32_t EditionNum = 0;
};

class TfrmRestoreExplorer final : public QDialog, public TRestoreExplorerAsker {
  Q_OBJECT
public:
  static constexpr const char *FormName = "frmRestoreExplorer";
  static constexpr const char *Caption = "Select Files or Folders to Restore";
  static constexpr const char *HistoryKey = "cbbSearchName";
  static constexpr int StatusDelayMs = 1500;
  static constexpr int StopDelayMs = 100;

  // IniPath: the settings file of the search texts (the program's own
  // when empty).
  TfrmRestoreExplorer(TRestoreExplorerViews &Shown, TRestoreExplorerRequests &Requests,
                      TRestorePreviewRequests &PreviewRequests,
                      TRestorePreviewWindow &PreviewWindow, QWidget *parent = nullptr,
                      std::string IniPath = {});
  ~TfrmRestoreExplorer() override;

  // The opening steps for one copy: empty trees and edition choices, the
  // copy's root nodes, the first listings asked for, the Explorer page
  // shown and OK disabled. getIsRestore is prepare and then the modal run.
  void prepare(const TRestoreSelectParams &Params);
  bool getIsRestore(const TRestoreSelectParams &Params) override;
  TRestoreSelectList getSelectPathList() override;
  TFileEditionList getFileEditionList() override;

  // ---- previews ----
  void ShowPreview(const std::string &FilePath, bool IsDeleted, int32_t EditionNum);
  // The dialog and the preview window side by side; the Preview buttons
  // pressed.
  void ShowPreviewForm();
  // The preview window closed: the dialog centred again, the buttons
  // released.
  void ClosePreviewForm();
  void ShowPreiveBtn(bool IsDown);
  void SetIsShowRoot(QTreeView *Vst, bool IsShow);

  // ---- what the buttons and timers do ----
  void btnSearchClick();
  void btnStopSearchClick();
  // A page's status timer fired: the marquee bar shows.
  void StatusTimerFired(TExplorerPage Page);
  void tmrStopTimer();

  // The tree's node behind a view row and back.
  TViewNode *NodeOf(TExplorerPage Page, const QModelIndex &Index) const;
  QModelIndex IndexOf(TExplorerPage Page, const TViewNode *Node, int Column = 0) const;
  TExplorerPage CurrentPage() const;
  const std::vector<std::string> &getSearchHistory() const { return History.Texts(); }

  // The trees and page controls the answers go to.
  TExplorerPageRecord &PageRecord;
  TRestoreExplorerFaceInfo &Views;

  // ---- controls ----
  QStackedWidget *PcMain = nullptr;
  QWidget *tsExplorer = nullptr, *tsDeletedFile = nullptr, *tsSearchFile = nullptr;
  QWidget *plBottom = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

  TExplorerTreeView *vstExplorer = nullptr;
  QToolBar *tbExplorer = nullptr;
  QAction *tbtnPreview = nullptr, *tbtnSplit = nullptr, *tbtnSearch = nullptr,
          *tbtnRecycle = nullptr;
  QWidget *plStatus = nullptr;
  QLabel *lbStatus = nullptr;
  QProgressBar *pbExplorer = nullptr;
  QTimer *tmrExploring = nullptr;

  TExplorerTreeView *vstDeleteFile = nullptr;
  QToolBar *tbRecycled = nullptr;
  QAction *tbtnRecyclePreview = nullptr, *tbtnRecycleSplit = nullptr,
          *tbtnRecycleSearch = nullptr, *tbtnRecycleRecycle = nullptr;
  QWidget *plDeletedStatus = nullptr;
  QLabel *lbDeleteStatus = nullptr;
  QProgressBar *pbExplorerDelete = nullptr;
  QTimer *tmrExploringDeleted = nullptr;

  QWidget *plSearch = nullptr;
  QComboBox *cbbSearchName = nullptr;
  QPushButton *btnSearch = nullptr, *btnStopSearch = nullptr;
  TExplorerTreeView *vstSearchFile = nullptr;
  QToolBar *tbSearch = nullptr;
  QAction *tbtnSearchPreview = nullptr, *tbtnSearchSplit = nullptr,
          *tbtnSearchSearch = nullptr, *tbtnSearchRecycle = nullptr;
  QWidget *plSearchStatus = nullptr;
  QLabel *lbSearchStatus = nullptr;
  QProgressBar *pbSearch = nullptr;
  QTimer *tmrSearching = nullptr;

  QTimer *tmrStop = nullptr;

protected:
  bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
  struct TPage;
  class TTreeWatch;

  QWidget *CreateExplorerPage();
  QWidget *CreateRecycledPage();
  QWidget *CreateSearchPage();
  QWidget *LayOutPage(TPage &Page, QWidget *AboveTree = nullptr);
  void CreateViews();
  void FitSearchColumns();
  TPage &Page(TExplorerPage Kind);
  const TPage &Page(TExplorerPage Kind) const;

  void ShowPage(TExplorerPage Kind);
  void ApplyPageRecord();
  void ApplyHistory();
  void RefreshOkButton();
  void LaterRefreshOkButton();

  // A listing request of a folder for a page.
  void ReadFolder(std::string_view FolderPath, bool IsDeleted, bool IsSearch,
                  uint64_t Generation);
  void Expanded(TExplorerPage Kind, const QModelIndex &Index);
  void Collapsed(TExplorerPage Kind, const QModelIndex &Index);
  void FocusChanged(TExplorerPage Kind, const QModelIndex &Current);
  void CheckNode(TExplorerPage Kind, const TViewNode *Node, bool IsChecked);
  void PreviewClick(TExplorerPage Kind);
  // The focused node's kept-edition facts for a preview.
  std::pair<bool, int32_t> PreviewEdition(TExplorerPage Kind, const TViewNode *Node) const;
  void FormClose();

  TRestoreExplorerRequests &Requests;
  TRestorePreviewRequests &PreviewRequests;
  TRestorePreviewWindow &PreviewWindow;
  std::string IniPath;

  TRestoreSelectParams Params;
  TRestoreExplorerParams ExplorerParams;
  TRestoreSearchParams SearchParams;
  TRestorePreviewParams PreviewParams;
  // Chosen kept editions, by the tree and the stable id of the file node.
  std::map<std::pair<TExplorerPage, uint64_t>, TRestoreOtherEdition> RestoreOtherEditionHash;
  TSearchHistory History;
  uint64_t LastGeneration = 0;
  // An answer, not the user, is opening a node.
  bool IsAnswerExpanding = false;
  bool IsOkRefreshPosted = false;

  std::unique_ptr<TPage> Pages[3];
  std::unique_ptr<TTreeWatch> Watch;
};

} // namespace vm
