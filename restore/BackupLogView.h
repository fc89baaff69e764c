#pragma once
// What the backup-log window shows and does, without its widgets: the
// two trees of one backup item's log (files backed up, grouped by backup
// date, and the files that failed), the state of its tool bar, pages and
// search panel, and its commands: search, preview, restore and the folder
// of the current file. The window's widgets show this state and hand the
// user's actions to it. UI thread only.

#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/MyDatetime.h"
#include "foundation/ViewModel.h"
#include "restore/RestoreExplorerLayout.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vm {

class TRestorePreviewWindow;

namespace BackupLogNodeType {
inline constexpr const char *Date = "Date";
inline constexpr const char *File = "File";
inline constexpr const char *Total = "Total";
inline constexpr const char *Link = "Link";
} // namespace BackupLogNodeType

// What a link's row says of it.
inline constexpr const char *BackupLogLinkStatus = "not followed";

struct TVstBackupLogData {
  std::string FilePath; // the file on this computer
  TDateTime FileTime;   // the logged last-write time of the version, UTC
  TDateTime BackupTime;
  std::string ShowName;
  std::string Directory;
  std::string NodeType;
  int MainIcon = -1;
  // A link's row: the target it names.
  std::string LinkTarget;
  // How the window shows the row; not part of the log.
  bool IsVisible = true;
  bool IsExpanded = false;
  bool IsBold = false;
};

using TBackupLogTree = TViewTree<TVstBackupLogData>;

// The current last-write time of a file; none when it is missing.
using TFileTimeReader = std::function<std::optional<TDateTime>(const std::string &FilePath)>;

class LogFileUtil {
public:
  // A file row below a date row.
  static bool getIsPreview(const TBackupLogTree &Tree, const TViewNode *Node);
  // A file row whose logged version is no longer the file on disk: the
  // file changed (5 seconds or more apart) or is gone.
  static bool getIsRestore(const TBackupLogTree &Tree, const TViewNode *Node,
                           const TFileTimeReader &ReadTime = ReadFileTime);
  // A file row whose logged version is the file on disk.
  static bool getIsExplorer(const TBackupLogTree &Tree, const TViewNode *Node,
                            const TFileTimeReader &ReadTime = ReadFileTime);
  static std::optional<TDateTime> ReadFileTime(const std::string &FilePath);
};

// Shows the file rows whose name matches "*" + text + "*" and the dates
// that have any; "*" shows every row.
class TLogFileSearchHandle {
public:
  TLogFileSearchHandle(TBackupLogTree &Tree, std::string SearchText)
      : Tree(Tree), SearchText(std::move(SearchText)) {}
  void Update();

private:
  TBackupLogTree &Tree;
  std::string SearchText;
};

// The window's controls other than the trees.
struct TBackupLogFormState {
  std::string Caption;
  // The page tabs and frame show only while there are failed files.
  bool IsTabsVisible = false;
  bool IsIncompletedPage = false;
  bool IsIncompletedTabVisible = false;
  std::string IncompletedCaption = "Incompleted";
  // The links page shows only while links were not followed.
  bool IsLinksPageVisible = false;
  std::string LinksCaption = "Links";
  // Enabled and visible together.
  bool IsPreviewEnabled = false;
  bool IsRestoreEnabled = false;
  bool IsExplorerEnabled = false;
  bool IsExpandEnabled = false;
  bool IsPreviewDown = false;
  bool IsSearchDown = false;
  bool IsSearchPanelVisible = false;
};

class TBackupLogView final : public TBackupLogWindow {
public:
  static constexpr const char *CaptionTail = " Logs";
  static constexpr const char *AllMask = "*";
  // A date listing at most this many files starts expanded.
  static constexpr int ExpandedDateFiles = 5;

  explicit TBackupLogView(TRestorePreviewWindow &PreviewWindow);
  ~TBackupLogView() override;
  TBackupLogView(const TBackupLogView &) = delete;
  TBackupLogView &operator=(const TBackupLogView &) = delete;

  TBackupLogTree VstBackupLog;
  TBackupLogTree VstIncompleted;
  // The links the last scan did not follow, with their targets.
  TBackupLogTree VstLinks;
  TBackupLogFormState State;

  // Told after State changed.
  std::function<void()> OnStateChanged;
  // Told after rows of vstBackupLog were shown, hidden, expanded or
  // collapsed.
  std::function<void()> OnRowsShownChanged;
  // The window and the preview window are to stand side by side: the
  // window moves to Placement.Dialog.
  std::function<void(const TPreviewPlacement &Placement)> OnPlaced;
  // The preview window closed: the window is centred again.
  std::function<void()> OnPreviewClosed;

  // What the view reads from outside; tests replace them.
  TFileTimeReader ReadTime = LogFileUtil::ReadFileTime;
  std::function<bool(const std::string &DesItemID)> IsLocalDes;

  // ---- filled by the log refresh ----
  void SetItemInfo(const std::string &DesItemID, const std::string &SourcePath);
  void ClearItems() override;
  void AddCompletedDate(TDateTime BackupDate, int32_t FileCount) override;
  void AddCompleted(const std::string &FilePath, TDateTime FileTime,
                    TDateTime BackupTime) override;
  void AddMoreCompleted() override;
  void AddIncompleted(const std::string &FilePath) override;
  void AddLinkNotFollowed(const std::string &FilePath, const std::string &LinkTarget) override;
  // The pages as the log asks; the window shows itself after this.
  void ShowLog();
  // The window is shown: Preview and Restore disabled, Preview and
  // Search released, the search panel hidden.
  void FormShow();
  // The window closed: the preview window it opened closes too.
  void FormClose();

  const std::string &getDesItemID() const { return DesItemID; }
  const std::string &getSourcePath() const { return SourcePath; }
  int getIncompletedCount() const { return IncompletedCount; }
  int getLinkCount() const { return LinkCount; }

  // ---- commands ----
  void SetFocusedRow(const TViewNode *Node);
  const TViewNode *getFocusedRow() const { return FocusedRow; }
  // Opens the preview window beside this window for the focused row, or
  // closes it when it is open. WorkArea and Frame are screen rectangles;
  // Owner is this window's handle.
  void Preview(const TWindowRect &WorkArea, const TWindowRect &Frame, TWindowHandle Owner);
  // One restore request per file path among the rows, from its newest
  // row whose version differs from the file on disk.
  void Restore(const std::vector<const TViewNode *> &SelectedRows);
  // The file to show in its folder; empty unless it is the logged
  // version.
  std::string getExplorerPath() const;
  void ExpandAll(bool IsExpanded);
  // The search button's pressed state; released, every row shows again.
  void SetSearchDown(bool IsDown);
  // Filters by the text and keeps it in the history.
  void Search(const std::string &Text);
  const TSearchHistory &getHistory() const { return History; }
  TSearchHistory &getHistory() { return History; }

  void ClosePreviewForm();

private:
  // The date row the next file rows go below; null before the first.
  TViewNode *LastDateRow() const;
  void PreviewFocused();
  void RefreshButtons();
  void NotifyState();
  void NotifyRowsShown();
  TBackupLogReadParams ReadParams(const TVstBackupLogData &Row) const;

  TRestorePreviewWindow &PreviewWindow;
  std::string DesItemID;
  std::string SourcePath;
  int IncompletedCount = 0;
  int LinkCount = 0;
  const TViewNode *FocusedRow = nullptr;
  TSearchHistory History;
  // This window opened the preview window that is open now.
  bool IsPreviewOwner = false;
};

} // namespace vm
