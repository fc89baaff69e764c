/*
 * Holds one backup log as three trees (completed files under date rows, files not completed, links
 * not followed) and turns actions on the completed rows into preview and restore requests. A log
 * is loaded by ClearItems, then the Add calls, with each date before its files, then ShowLog,
 * which derives tabs and captions from the counters. The buttons follow FocusedRow and a
 * comparison of the logged file time with the file on disk. Changes go into State or the rows
 * first and are then announced through the callbacks. The preview window can be opened by other
 * windows too; IsPreviewOwner marks it as this view's.
 */
#include "restore/BackupLogView.h"

#include "backup/model/MyBackupDataInfo.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyFileUtil.h"
#include "foundation/MyIconUtil.h"
#include "foundation/MyString.h"
#include "restore/RestorePreviewWindow.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <utility>

namespace vm {

namespace {

TViewCell TextCell(std::string Text, int Image = -1) { return {std::move(Text), Image, {}}; }

// The date in the locale's short form.
std::string ShortDateText(TDateTime Date) {
  const TDateParts parts = Date.Decode();
  std::tm tm{};
  // tm counts years from 1900 and months from 0: 5 March 2024 is stored as 124, 2, 5.
  tm.tm_year = parts.Year - 1900;
  tm.tm_mon = parts.Month - 1;
  tm.tm_mday = parts.Day;
  char text[64];
  // strftime returns 0 when the text does not fit and then leaves the buffer undefined, so it is
  // written anew in year-month-day order.
  if (std::strftime(text, sizeof text, "%x", &tm) == 0)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.Year, parts.Month, parts.Day);
  return text;
}

// "MM-dd hh:mm".
std::string BackupTimeText(TDateTime Time) {
  const TDateParts parts = Time.Decode();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d %02d:%02d", parts.Month, parts.Day, parts.Hour,
                parts.Minute);
  return text;
}

std::vector<TBackupLogTree::TColumn> CompletedColumns() {
  return {
      {"The Backup Files",
       [](const TVstBackupLogData &d) { return TextCell(d.ShowName, d.MainIcon); }},
      {"Directory", [](const TVstBackupLogData &d) { return TextCell(d.Directory); }},
      {"Backup Completed",
       [](const TVstBackupLogData &d) {
         // A date row carries a BackupTime as well, but its first column shows that date already;
         // the cell is filled for files alone.
         return TextCell(d.NodeType == BackupLogNodeType::File ? BackupTimeText(d.BackupTime)
                                                               : std::string());
       }},
  };
}

std::vector<TBackupLogTree::TColumn> IncompletedColumns() {
  return {
      {"File Name", [](const TVstBackupLogData &d) { return TextCell(d.ShowName, d.MainIcon); }},
      {"Directory", [](const TVstBackupLogData &d) { return TextCell(d.Directory); }},
  };
}

// A link's row says where it leads, and that it was not followed.
std::vector<TBackupLogTree::TColumn> LinkColumns() {
  return {
      {"Link", [](const TVstBackupLogData &d) { return TextCell(d.ShowName, d.MainIcon); }},
      {"Directory", [](const TVstBackupLogData &d) { return TextCell(d.Directory); }},
      {"Target", [](const TVstBackupLogData &d) { return TextCell(d.LinkTarget); }},
      {"Status", [](const TVstBackupLogData &) { return TextCell(BackupLogLinkStatus); }},
  };
}

// The common start of completed, incompleted and link rows. Both times stay unset, and the caller
// changes NodeType where the row is no plain file.
TVstBackupLogData FileRow(const std::string &FilePath) {
  TVstBackupLogData row;
  row.FilePath = FilePath;
  row.ShowName = MyFileInfo::getFileName(FilePath);
  row.Directory = MyFilePath::getParentPath(FilePath);
  row.NodeType = BackupLogNodeType::File;
  row.MainIcon = MyIconUtil::getIconByFilePath(FilePath);
  return row;
}

} // namespace

// ---- rules of one row ------------------------------------------------------------------

bool LogFileUtil::getIsPreview(const TBackupLogTree &Tree, const TViewNode *Node) {
  try {
    const TVstBackupLogData *row = Tree.Data(Node);
    // Rows directly below the root are dates, or files in the two flat trees, and none of them is
    // a logged version. The parent is read only once the node is known not to be the root.
    if (!row || Node == Tree.Root() || Node->Parent() == Tree.Root())
      return false;
    const TVstBackupLogData *date = Tree.Data(Node->Parent());
    // The row type matters too: the "..." row also sits below a date, but has the type Total.
    return date && date->NodeType == BackupLogNodeType::Date &&
           row->NodeType == BackupLogNodeType::File;
  } catch (...) {
    // A failure while looking counts as "no", so the caller gets a disabled button and not an
    // exception.
    return false;
  }
}

namespace {

// For a logged file version: whether the file on disk is still that
// version; nothing for a row that is no logged file version.
std::optional<bool> IsLoggedVersionOnDisk(const TBackupLogTree &Tree, const TViewNode *Node,
                                          const TFileTimeReader &ReadTime) {
  // An empty result is kept apart from false: false means a logged version that is no longer on
  // disk, which is what makes a restore possible.
  if (!LogFileUtil::getIsPreview(Tree, Node))
    return std::nullopt;
  const TVstBackupLogData &row = *Tree.Data(Node);
  const std::optional<TDateTime> current = ReadTime(row.FilePath);
  // A file that is missing or cannot be read has no time and gives false, so a deleted file can be
  // restored.
  return current && MyDatetime::Equals(*current, row.FileTime);
}

} // namespace

bool LogFileUtil::getIsRestore(const TBackupLogTree &Tree, const TViewNode *Node,
                               const TFileTimeReader &ReadTime) {
  try {
    const std::optional<bool> isOnDisk = IsLoggedVersionOnDisk(Tree, Node, ReadTime);
    // Needs a value, and that value must be false. If the log and the disk have the same time,
    // getIsExplorer says yes and this says no; if they differ, the reverse. For other rows both
    // say no.
    return isOnDisk && !*isOnDisk;
  } catch (...) {
    return false;
  }
}

bool LogFileUtil::getIsExplorer(const TBackupLogTree &Tree, const TViewNode *Node,
                                const TFileTimeReader &ReadTime) {
  try {
    return IsLoggedVersionOnDisk(Tree, Node, ReadTime).value_or(false);
  } catch (...) {
    return false;
  }
}

std::optional<TDateTime> LogFileUtil::ReadFileTime(const std::string &FilePath) {
  struct stat info {};
  if (FilePath.empty() || ::stat(FilePath.c_str(), &info) != 0)
    return std::nullopt;
  // Whole seconds only; the nanosecond part is dropped. stat follows links, so for a link this is
  // its target's time.
  return TDateTime::FromUnixSeconds(static_cast<int64_t>(info.st_mtim.tv_sec));
}

// ---- search ------------------------------------------------------------------------------

void TLogFileSearchHandle::Update() {
  // The stars let the text match anywhere in the name; an empty text gives "**".
  const std::string mask = "*" + SearchText + "*";
  TViewNode *root = Tree.Root();
  for (int d = 0; d < root->ChildCount(); ++d) {
    TViewNode *date = root->Child(d);
    int matched = 0;
    for (int f = 0; f < date->ChildCount(); ++f) {
      TViewNode *file = date->Child(f);
      const bool isMatch = MyMatchMask::Check(Tree.Data(file)->ShowName, mask);
      if (isMatch)
        ++matched;
      // Rows are hidden, not removed, so the next search again looks at all of them.
      Tree.Edit(file, [isMatch](TVstBackupLogData &row) { row.IsVisible = isMatch; });
    }
    // The date row comes after its files because it needs the final count: with no match it is
    // hidden, and with more than ExpandedDateFiles it is folded.
    Tree.Edit(date, [matched](TVstBackupLogData &row) {
      row.IsVisible = matched > 0;
      row.IsExpanded = matched <= TBackupLogView::ExpandedDateFiles;
      row.Directory = std::to_string(matched) + " Files";
    });
  }
}

// ---- the view ------------------------------------------------------------------------------

TBackupLogView::TBackupLogView(TRestorePreviewWindow &PreviewWindow)
    : VstBackupLog(CompletedColumns()), VstIncompleted(IncompletedColumns()),
      VstLinks(LinkColumns()),
      IsLocalDes(DesItemInfoReadUtil::ReadIsLocalDes), PreviewWindow(PreviewWindow) {}

TBackupLogView::~TBackupLogView() {
  // The notice holds a pointer to this view, so it must not outlive it. Another window's notice is
  // left in place, hence the test.
  if (IsPreviewOwner)
    PreviewWindow.SetClosedNotice(nullptr);
}

void TBackupLogView::SetItemInfo(const std::string &DesItem, const std::string &Source) {
  // Every preview and restore request carries these two values, so they must be set before the
  // rows are used.
  DesItemID = DesItem;
  SourcePath = Source;
  State.Caption = MyFileInfo::getFileName(SourcePath) + CaptionTail;
  NotifyState();
}

void TBackupLogView::ClearItems() {
  // The focused row is a node of the tree about to be emptied, so the pointer is dropped first.
  // RefreshButtons at the end then works without a focused row.
  FocusedRow = nullptr;
  VstBackupLog.ClearChildren(VstBackupLog.Root());
  VstIncompleted.ClearChildren(VstIncompleted.Root());
  IncompletedCount = 0;
  VstLinks.ClearChildren(VstLinks.Root());
  LinkCount = 0;
  RefreshButtons();
}

// Files are added to the date added last, so the caller must finish one date before it starts the
// next. Null while there is no date.
TViewNode *TBackupLogView::LastDateRow() const {
  TViewNode *root = VstBackupLog.Root();
  return root->ChildCount() > 0 ? root->Child(root->ChildCount() - 1) : nullptr;
}

void TBackupLogView::AddCompletedDate(TDateTime BackupDate, int32_t FileCount) {
  TVstBackupLogData row;
  row.BackupTime = BackupDate;
  row.ShowName = ShortDateText(BackupDate);
  // The directory column of a date row shows its file count; a search later replaces it with the
  // number of matches.
  row.Directory = std::to_string(FileCount) + " files";
  row.NodeType = BackupLogNodeType::Date;
  row.MainIcon = MyShellTransActionIconUtil::getDate();
  // FileCount is the caller's figure and may be larger than the number of rows that follow, as
  // AddMoreCompleted stands in for the rest.
  row.IsExpanded = FileCount <= ExpandedDateFiles;
  row.IsBold = true;
  TViewNode *root = VstBackupLog.Root();
  // The key comes from the child count: "d0", "d1" and so on. It stays unique because rows are
  // added at the end and removed all at once.
  VstBackupLog.Add(root, "d" + std::to_string(root->ChildCount()), std::move(row));
}

void TBackupLogView::AddCompleted(const std::string &FilePath, TDateTime FileTime,
                                  TDateTime BackupTime) {
  TViewNode *date = LastDateRow();
  // A file that arrives before any date has no parent row and is dropped.
  if (!date)
    return;
  TVstBackupLogData row = FileRow(FilePath);
  // FileTime is compared with the file on disk and sent with requests; BackupTime is for display.
  row.FileTime = FileTime;
  row.BackupTime = BackupTime;
  VstBackupLog.Add(date, "f" + std::to_string(date->ChildCount()), std::move(row));
}

void TBackupLogView::AddMoreCompleted() {
  TViewNode *date = LastDateRow();
  if (!date)
    return;
  TVstBackupLogData row;
  row.ShowName = "...";
  // This type keeps the row out of preview, restore and explorer, as getIsPreview accepts File
  // rows only.
  row.NodeType = BackupLogNodeType::Total;
  VstBackupLog.Add(date, "f" + std::to_string(date->ChildCount()), std::move(row));
}

void TBackupLogView::AddIncompleted(const std::string &FilePath) {
  TViewNode *root = VstIncompleted.Root();
  VstIncompleted.Add(root, "i" + std::to_string(root->ChildCount()), FileRow(FilePath));
  // The counter must change together with the tree: ShowLog reads the counter, not the number of
  // rows, and ClearItems sets it back to 0.
  ++IncompletedCount;
}

void TBackupLogView::AddLinkNotFollowed(const std::string &FilePath,
                                        const std::string &LinkTarget) {
  TVstBackupLogData row = FileRow(FilePath);
  // Replaces the File type that FileRow has set.
  row.NodeType = BackupLogNodeType::Link;
  row.LinkTarget = LinkTarget;
  TViewNode *root = VstLinks.Root();
  VstLinks.Add(root, "l" + std::to_string(root->ChildCount()), std::move(row));
  ++LinkCount;
}

void TBackupLogView::ShowLog() {
  // To be called once all rows are in. With 0 incompleted files and 3 links the tabs show, the
  // caption is "Links (3)", and the incompleted page is not chosen; a single incompleted file
  // brings that page to the front.
  State.IsTabsVisible = IncompletedCount > 0 || LinkCount > 0;
  State.IsIncompletedTabVisible = IncompletedCount > 0;
  State.IsLinksPageVisible = LinkCount > 0;
  State.LinksCaption = LinkCount > 0 ? "Links (" + std::to_string(LinkCount) + ")"
                                     : std::string("Links");
  State.IsIncompletedPage = IncompletedCount > 0;
  State.IncompletedCaption =
      IncompletedCount > 0 ? "Incompleted (" + std::to_string(IncompletedCount) + ")"
                           : std::string("Incompleted");
  State.IsExpandEnabled = VstBackupLog.Root()->ChildCount() > 0;
  NotifyState();
  NotifyRowsShown();
}

void TBackupLogView::FormShow() {
  // Preview and restore stay off until RefreshButtons next looks at a focused row.
  State.IsPreviewEnabled = false;
  State.IsRestoreEnabled = false;
  State.IsPreviewDown = false;
  State.IsSearchDown = false;
  State.IsSearchPanelVisible = false;
  NotifyState();
}

void TBackupLogView::FormClose() {
  // A preview that another window has opened is left alone.
  if (IsPreviewOwner && PreviewWindow.isOpen())
    PreviewWindow.Close();
}

// ---- focus and buttons --------------------------------------------------------------------

void TBackupLogView::SetFocusedRow(const TViewNode *Node) {
  // The pointer is kept between calls, so the node must stay in the tree until the focus moves or
  // ClearItems runs.
  FocusedRow = Node;
  RefreshButtons();
  // An open preview follows the focus. This relies on RefreshButtons having just set
  // IsPreviewEnabled for the new row.
  if (State.IsPreviewEnabled && IsPreviewOwner && PreviewWindow.isOpen())
    PreviewFocused();
}

void TBackupLogView::RefreshButtons() {
  const TViewNode *node = FocusedRow;
  State.IsPreviewEnabled =
      PreviewWindow.IsAvailable() && LogFileUtil::getIsPreview(VstBackupLog, node);
  // This and the next call each use ReadTime on a logged version, so a change of focus reads the
  // disk.
  State.IsRestoreEnabled = LogFileUtil::getIsRestore(VstBackupLog, node, ReadTime);
  State.IsExplorerEnabled = LogFileUtil::getIsExplorer(VstBackupLog, node, ReadTime);
  NotifyState();
}

// ---- preview ------------------------------------------------------------------------------

TBackupLogReadParams TBackupLogView::ReadParams(const TVstBackupLogData &Row) const {
  // Generation is not set here; PreviewFocused fills it in, and restore requests go without it.
  TBackupLogReadParams params;
  params.DesItemID = DesItemID;
  params.SourcePath = SourcePath;
  params.FilePath = Row.FilePath;
  params.FileTime = Row.FileTime;
  return params;
}

void TBackupLogView::Preview(const TWindowRect &WorkArea, const TWindowRect &Frame,
                             TWindowHandle Owner) {
  // The button is a toggle: pressed while the window is open, it closes it and opens nothing.
  if (PreviewWindow.isOpen()) {
    PreviewWindow.Close();
    return;
  }
  if (!PreviewWindow.IsAvailable() || !LogFileUtil::getIsPreview(VstBackupLog, FocusedRow)) {
    // Nothing can be previewed, so the button is put back up.
    State.IsPreviewDown = false;
    NotifyState();
    return;
  }
  const TPreviewPlacement placement = RestoreExplorerPlacement::ShowPreview(WorkArea, Frame);
  if (OnPlaced)
    OnPlaced(placement);
  // The preview window tells whichever window opened it last.
  PreviewWindow.SetClosedNotice([this] { ClosePreviewForm(); });
  // Set along with the notice, so that FormClose and the destructor know whose preview it is.
  IsPreviewOwner = true;
  PreviewFocused();
  PreviewWindow.SetIniPosition(placement.Preview, Owner);
  // The button shows whether the window did open.
  State.IsPreviewDown = PreviewWindow.isOpen();
  NotifyState();
}

void TBackupLogView::PreviewFocused() {
  const TVstBackupLogData *row = VstBackupLog.Data(FocusedRow);
  if (!row)
    return;
  TBackupLogReadParams params = ReadParams(*row);
  // The window must learn of the file before the request goes out, because the number it returns
  // travels with the request.
  params.Generation = PreviewWindow.SetPreviewFile(row->FilePath);
  // Without an IsLocalDes function the destination is treated as a network one; Restore does the
  // same.
  if (IsLocalDes && IsLocalDes(DesItemID))
    BackupLogReadApi::LocalPreview(params);
  else
    BackupLogReadApi::NetworkPreview(params);
}

void TBackupLogView::ClosePreviewForm() {
  // Ownership and button state are settled before OnPreviewClosed runs, so its handler finds the
  // view already without a preview.
  IsPreviewOwner = false;
  PreviewWindow.SetClosedNotice(nullptr);
  State.IsPreviewDown = false;
  NotifyState();
  if (OnPreviewClosed)
    OnPreviewClosed();
}

// ---- restore, folder, expanding -----------------------------------------------------------

void TBackupLogView::Restore(const std::vector<const TViewNode *> &SelectedRows) {
  // The tree lists the newest date first and, below it, the newest file
  // first: in tree order the first row of a path is its newest version.
  std::vector<const TViewNode *> rows;
  // Drops date rows, "..." rows and versions still on disk. What is left has a date as parent,
  // which the comparison below depends on.
  for (const TViewNode *node : SelectedRows)
    if (LogFileUtil::getIsRestore(VstBackupLog, node, ReadTime))
      rows.push_back(node);
  // The selection may come in any order. Pairs compare the date's row first and then the file's:
  // (0, 5) comes before (1, 0).
  std::stable_sort(rows.begin(), rows.end(), [](const TViewNode *a, const TViewNode *b) {
    return std::pair(a->Parent()->Row(), a->Row()) < std::pair(b->Parent()->Row(), b->Row());
  });
  const bool isLocal = IsLocalDes && IsLocalDes(DesItemID);
  std::set<std::string> requested;
  for (const TViewNode *node : rows) {
    const TVstBackupLogData &row = *VstBackupLog.Data(node);
    // One request per path. With the same file picked at (0, 3) and (1, 0), the first is sent and
    // the older one is skipped.
    if (!requested.insert(row.FilePath).second)
      continue;
    if (isLocal)
      BackupLogReadApi::LocalRestore(ReadParams(row));
    else
      BackupLogReadApi::NetworkRestore(ReadParams(row));
  }
}

std::string TBackupLogView::getExplorerPath() const {
  if (!LogFileUtil::getIsExplorer(VstBackupLog, FocusedRow, ReadTime))
    return {};
  // Data cannot be null here, since getIsExplorer has just accepted the row.
  return VstBackupLog.Data(FocusedRow)->FilePath;
}

void TBackupLogView::ExpandAll(bool IsExpanded) {
  TViewNode *root = VstBackupLog.Root();
  // Only date rows have children, so only they are changed. The next search sets their expansion
  // again from the number of matches.
  for (int d = 0; d < root->ChildCount(); ++d)
    VstBackupLog.Edit(root->Child(d),
                      [IsExpanded](TVstBackupLogData &row) { row.IsExpanded = IsExpanded; });
  NotifyRowsShown();
}

// ---- search -------------------------------------------------------------------------------

void TBackupLogView::SetSearchDown(bool IsDown) {
  State.IsSearchDown = IsDown;
  State.IsSearchPanelVisible = IsDown;
  NotifyState();
  if (!IsDown) {
    // Closing the panel filters again with AllMask in place of the last text. This also works out
    // the expansion of each date anew, so what the user had folded or opened by hand is lost.
    TLogFileSearchHandle(VstBackupLog, AllMask).Update();
    NotifyRowsShown();
  }
}

void TBackupLogView::Search(const std::string &Text) {
  TLogFileSearchHandle(VstBackupLog, Text).Update();
  NotifyRowsShown();
  // An empty text is applied as a filter but not kept in the history.
  if (!Text.empty())
    History.Add(Text);
}

// ---- notices ------------------------------------------------------------------------------

void TBackupLogView::NotifyState() {
  // The callback is optional and gets no arguments; its handler reads State, so State must be
  // complete before this call.
  if (OnStateChanged)
    OnStateChanged();
}

void TBackupLogView::NotifyRowsShown() {
  // Tells that rows were filtered, folded or newly loaded, which a change of State alone would not
  // show.
  if (OnRowsShownChanged)
    OnRowsShownChanged();
}

} // namespace vm
