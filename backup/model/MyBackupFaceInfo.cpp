/*
 * Applies posted UI changes to the view models of the backup program: the backup tree, the
 * destination list of the dialog, the computer filter, the storage page, the toolbar and the log
 * window. A change object carries its values; its Update takes the installed views, finds rows by
 * key, edits them and lets the tree or the listeners announce it. With no views installed these
 * updates do nothing, apart from the finished-job notice, which can still appear. The backup tree
 * has destinations at the top, items below them and failed files below an item. Column functions
 * turn row data into cells, but percentage and next backup time are stored, so an edit of their
 * sources must recompute them.
 */
#include "backup/model/MyBackupFaceInfo.h"


#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/MyDatetime.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyIconUtil.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"
#include "foundation/ValueText.h"
#include "foundation/ScheduleUtil.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace vm {

namespace {

// A plain pointer without ownership; whoever installs the views must install null before they are
// destroyed.
std::atomic<TMyBackupFaceInfo *> InstalledViews{nullptr};

// Gives write access for edits that decide for themselves whether the view is told. The caller
// must call NotifyChanged when something shown has changed.
template <class TRow> TRow *DataOf(TViewTree<TRow> &tree, TViewNode *node) {
  return const_cast<TRow *>(tree.Data(node));
}

// Moves a child of the parent to the given position among its siblings.
void PlaceChild(TViewTreeBase &tree, TViewNode *parent, TViewNode *node, int position) {
  // The position is the final row of the node, counted with the node taken out. With children A B
  // C D, moving A to 2 leaves B C D, then inserts to give B C A D.
  if (!parent || !node || node->Row() == position)
    return;
  std::vector<const TViewNode *> order;
  for (int row = 0; row < parent->ChildCount(); ++row)
    if (parent->Child(row) != node)
      order.push_back(parent->Child(row));
  // Callers may pass a position past the end, such as the child count; it then means the last
  // place.
  position = std::clamp(position, 0, static_cast<int>(order.size()));
  order.insert(order.begin() + position, node);
  // The move is done as a sort, so each sibling gets its wanted row as its rank. Every child is in
  // the table, which rank.at relies on, and ranks are unique, which gives the sort a strict order.
  std::unordered_map<const TViewNode *, size_t> rank;
  for (size_t i = 0; i < order.size(); ++i)
    rank[order[i]] = i;
  tree.SortChildren(parent, [&rank](const TViewNode *a, const TViewNode *b) {
    return rank.at(a) < rank.at(b);
  });
}

// Position after the last child that passes the test; -1 when none does.
template <class TRow, class TTest>
int AfterLast(const TViewTree<TRow> &tree, TViewNode *parent, TTest test, const TViewNode *skip) {
  // The skipped node is not tested but still counts as a row. For a node that is about to move,
  // the result may therefore be one too high, which AdjustedFor corrects.
  int found = -1;
  for (int row = 0; row < parent->ChildCount(); ++row) {
    TViewNode *child = parent->Child(row);
    if (child != skip && test(*tree.Data(child)))
      found = row + 1;
  }
  return found;
}

// The place a row moving to the given position takes once it has left its
// own place.
int AdjustedFor(const TViewNode *node, int position) {
  // Rows behind the node slide up by one when it leaves. A node at row 1 aimed at position 4 ends
  // at 3; a node at row 5 aimed at 2 stays with 2.
  return (position > node->Row()) ? position - 1 : position;
}

std::string TimeShow(TDateTime time) {
  // Month comes before day and the year is left out: 5 March, four minutes past seven, gives
  // "03-05  07:04".
  TDateParts parts = time.Decode();
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d  %02d:%02d", parts.Month, parts.Day, parts.Hour,
                parts.Minute);
  return text;
}

// Recomputes the two stored values that depend on other fields. Call it after the schedule, the
// last run time and both sizes have been set, or the row shows values from the old ones.
void RefreshItemValues(TVstBackupData &data, const TClock &clock) {
  data.NextSyncTimeShow = VstBackupUtil::getNextSyncTimeShow(data, clock);
  data.Percentage = MyPercentage::getPercent(data.CompletedSize, data.ItemSize);
}

// Leaves the hint of the cell empty; columns that want a hint build the TViewCell themselves.
TViewCell TextCell(std::string text, int image = -1) { return {std::move(text), image, {}}; }

} // namespace

// ---- the views ---------------------------------------------------------------

TMyBackupFaceInfo::TMyBackupFaceInfo(const TClock &clock)
    : Clock(clock),
      VstBackup({
          {"Name",
           [](const TVstBackupData &d) {
             // A destination has its location in DesName, as in "My Computer ( D:\Backup )". Items
             // leave DesName empty and show their path alone, without a trailing space.
             std::string text = d.MainName;
             if (!d.DesName.empty())
               text += " " + d.DesName;
             // A destination's whole name, however narrow its column.
             if (VstBackupUtil::getIsDesNode(d.NodeType))
               return TViewCell{text, d.MainIcon, text};
             return TextCell(text, d.MainIcon);
           }},
          {"Files",
           [](const TVstBackupData &d) {
             // Destinations and failed-file rows have no count to show, and a negative count is
             // left blank too.
             bool isItem = d.NodeType == BackupNodeType::Backup ||
                           d.NodeType == BackupNodeType::NetworkBackup;
             return TextCell(isItem && d.FileCount >= 0 ? std::to_string(d.FileCount) : "");
           }},
          {"Size",
           [](const TVstBackupData &d) {
             // Blank for destinations only: failed-file rows show the size of their file.
             bool isDes = d.NodeType == BackupNodeType::LocalDes ||
                          d.NodeType == BackupNodeType::NetworkDes;
             return TextCell(isDes ? "" : MySize::getFileSizeStr(d.ItemSize));
           }},
          {"Last Backup",
           [](const TVstBackupData &d) {
             // A zero time means there has been no run yet, so the cell stays blank instead of
             // showing a meaningless date.
             return TextCell(d.LastSyncTime.getValue() != 0 ? TimeShow(d.LastSyncTime) : "");
           }},
          {"Next Backup",
           [](const TVstBackupData &d) { return TextCell(VstBackupUtil::getNextBackupText(d)); }},
          {"Percentage",
           [](const TVstBackupData &d) {
             bool isDes = d.NodeType == BackupNodeType::LocalDes ||
                          d.NodeType == BackupNodeType::NetworkDes;
             // An item at 100 percent that is not marked completed shows nothing, so a full figure
             // appears only together with completion. Failed-file rows below 100 show how far
             // their file came.
             bool show = !isDes && (d.Percentage < 100 || d.IsCompleted);
             return TextCell(show ? MyPercentage::getPercentageStr(d.Percentage) : "");
           }},
          {"Status",
           [](const TVstBackupData &d) {
             // Destinations derive their text from flags. A failed-file row shows the text it was
             // created with, and everything else goes through the status rules for items.
             if (VstBackupUtil::getIsDesNode(d.NodeType))
               return TextCell(VstBackupUtil::getDesStatus(d), VstBackupUtil::getDesStatusIcon(d));
             if (d.NodeType == BackupNodeType::ErrorItem)
               return TextCell(d.NodeStatus, BackupImage::LoadedError);
             return TextCell(VstBackupUtil::getBackupStatus(d),
                             VstBackupUtil::getBackupStatusIcon(d));
           }},
      }),
      VstNetworkDes({
          {"Destination",
           [](const TNetworkDesData &d) {
             const std::string text = d.MainName + " " + d.DesName;
             return TViewCell{text, d.MainIcon, text};
           }},
          {"Available",
           [](const TNetworkDesData &d) {
             // Being offline hides the space figure, which may be old; a negative figure is left
             // blank.
             if (!d.IsOnline)
               return TextCell("Offline");
             return TextCell(d.AvailaleSpace >= 0 ? MySize::getFileSizeStr(d.AvailaleSpace) : "");
           }},
      }),
      VstBackupPcFilter({
          {"Computer",
           [](const TBackupPcFilterData &d) { return TextCell(d.ComputerName, d.MainIcon); }},
          {"Directory", [](const TBackupPcFilterData &d) { return TextCell(d.Directory); }},
      }),
      VstStorage({
          // An entry's hint is the folder it opens: entries of one computer
          // share its name.
          {"Storage",
           [](const TVstStorageData &d) {
             // The mark is added when the cell is built and is not part of ShowName, so a renamed
             // computer keeps it and it follows the copies by itself.
             return TViewCell{d.ShowName + StorageUtil::getIncompleteMark(d.Copies), d.ShowIcon,
                              d.ItemPath};
           }},
          {"Size",
           [](const TVstStorageData &d) {
             // The two top rows are created with size -1, which leaves their cell blank.
             return TextCell(d.ItemSize < 0 ? "" : MySize::getFileSizeStr(d.ItemSize));
           }},
      }) {}

void TMyBackupFaceInfo::Install(TMyBackupFaceInfo *views) { InstalledViews.store(views); }

void TMyBackupFaceInfo::SetBackupSelection(bool hasSelection,
                                           std::vector<std::string> focusedPath) {
  // The focus is kept as a path of keys, destination first and item second, not as a node pointer,
  // so it does not dangle when the row is removed. Both values are stored before the buttons are
  // worked out from them.
  HasSelection = hasSelection;
  FocusedPath = std::move(focusedPath);
  RefreshSelectionButtons();
}

bool TMyBackupFaceInfo::getIsRunSelectedAllowed() const {
  // Run Selected needs a selection and a focused job that is not running. The row is looked up
  // again at each call, so a job that has started or gone since the focus was set is taken into
  // account.
  if (!HasSelection || FocusedPath.empty())
    return false;
  const TVstBackupData *focused = VstBackup.Data(VstBackup.FindPath(FocusedPath));
  return focused && VstBackupUtil::getIsBackupNode(focused->NodeType) && !focused->IsBackuping;
}

void TMyBackupFaceInfo::RefreshSelectionButtons() {
  const TVstBackupData *focused =
      FocusedPath.empty() ? nullptr : VstBackup.Data(VstBackup.FindPath(FocusedPath));
  // Options and log belong to a job, so destinations and failed-file rows do not enable them.
  bool isJob = HasSelection && focused && VstBackupUtil::getIsBackupNode(focused->NodeType);
  Toolbar.IsRemoveEnabled = HasSelection;
  Toolbar.IsBackupSelectedEnabled = getIsRunSelectedAllowed();
  Toolbar.IsOptionsEnabled = isJob;
  Toolbar.IsShowLogEnabled = isJob;
  // Enabled for whatever row has the focus, except a network destination.
  Toolbar.IsExplorerEnabled =
      HasSelection && focused && focused->NodeType != BackupNodeType::NetworkDes;
  NotifyToolbar();
}

void TMyBackupFaceInfo::RefreshBackupItemShow() {
  // Hides the run-all button once no destination has an item left; one destination with children
  // is enough to keep it. This method only clears the two flags. Setting them is the work of
  // TBackupItemAddFace.
  TViewNode *root = VstBackup.Root();
  for (int row = 0; row < root->ChildCount(); ++row)
    if (root->Child(row)->ChildCount() > 0)
      return;
  // Both flags are already off, so the listeners are spared a notice that changes nothing.
  if (!Toolbar.IsBackupItemShow && !Toolbar.IsBackupAllVisible)
    return;
  Toolbar.IsBackupAllVisible = false;
  Toolbar.IsBackupItemShow = false;
  NotifyToolbar();
}

void TMyBackupFaceInfo::SetBackupPcFilter(std::string Filter) {
  // The filter is stored first because RefreshBackupShowNode reads it through getBackupPcIsShow.
  BackupPcFilter = std::move(Filter);
  RefreshBackupShowNode();
}

bool TMyBackupFaceInfo::getBackupPcIsShow(const TVstBackupData &Des) const {
  // Local destinations are shown under every filter. The online filter goes by the row's own state
  // and the group filter asks the hook; without a hook the group filter shows no network
  // destination. Any other filter value shows them all.
  if (Des.NodeType != BackupNodeType::NetworkDes)
    return true;
  if (BackupPcFilter == PcFilterOnline)
    return Des.IsOnline;
  if (BackupPcFilter == PcFilterGroup)
    return IsPcFilterChecked && IsPcFilterChecked(Des.ItemID);
  return true;
}

void TMyBackupFaceInfo::RefreshBackupShowNode() {
  TViewNode *root = VstBackup.Root();
  // Keys are collected before anything is edited, so the loop over the rows does not run while
  // rows are being changed.
  std::vector<std::string> changed;
  for (int row = 0; row < root->ChildCount(); ++row) {
    const TVstBackupData &des = *VstBackup.Data(root->Child(row));
    // IsHidden equal to "should be shown" means the two contradict each other: hidden and wanted,
    // or visible and unwanted. Only those rows are flipped below, so rows that are already right
    // cause no change notice.
    if (des.IsHidden == getBackupPcIsShow(des))
      changed.push_back(des.ItemID);
  }
  for (const std::string &key : changed)
    VstBackup.Change(root, key, [](TVstBackupData &d) { d.IsHidden = !d.IsHidden; });
}

void TMyBackupFaceInfo::AddListener(TBackupStateListener *listener) {
  // The listener is not owned and must be removed before it is destroyed. Adding it twice makes it
  // hear each notice twice.
  Listeners.push_back(listener);
}

void TMyBackupFaceInfo::RemoveListener(TBackupStateListener *listener) {
  // Takes out every entry of this listener, also when it was added more than once.
  Listeners.erase(std::remove(Listeners.begin(), Listeners.end(), listener), Listeners.end());
}

void TMyBackupFaceInfo::NotifyToolbar() {
  // Walks a copy of the list, so a listener may add or remove listeners from inside the call. One
  // removed during the round can still be called in that round and has to live until it ends.
  for (auto *listener : std::vector<TBackupStateListener *>(Listeners))
    listener->ToolbarChanged();
}

void TMyBackupFaceInfo::NotifyLogState() {
  // Uses a copy for the same reason as NotifyToolbar.
  for (auto *listener : std::vector<TBackupStateListener *>(Listeners))
    listener->LogStateChanged();
}

// Null before the views are installed and after null has been stored, so callers test the result.
TMyBackupFaceInfo *TMyBackupFaceInfo::Installed() { return InstalledViews.load(); }

// ---- texts and icons ---------------------------------------------------------

std::string VstBackupUtil::getDesStatus(const TVstBackupData &d) {
  // The first problem found decides the text, from the most basic one on: a destination that does
  // not exist is not also reported as offline. Space is shown only when all tests pass, and a
  // negative figure gives an empty text.
  if (!d.IsExist)
    return "Not Exist";
  if (!d.IsWrite)
    return "Cannot Write";
  if (d.IsLackSpace)
    return "Space Insufficient";
  if (!d.IsOnline)
    return "Offline";
  if (d.IsConnected)
    return d.AvailableSpace >= 0 ? MySize::getFileSizeStr(d.AvailableSpace) + " Available" : "";
  return "Cannot Connect";
}

int32_t VstBackupUtil::getDesStatusIcon(const TVstBackupData &d) {
  // Tests the same five flags as getDesStatus, so the error image stands beside exactly the texts
  // that name a problem. A new condition must be added to both. Unknown space, a negative figure,
  // gets image 0 beside its empty text.
  if (d.IsExist && d.IsWrite && d.IsOnline && d.IsConnected && !d.IsLackSpace)
    return d.AvailableSpace < 0 ? 0 : BackupImage::NetworkSpace;
  return BackupImage::LoadedError;
}

int32_t VstBackupUtil::getBackupStatusIcon(const TVstBackupData &d) {
  // Completed, busy and missing are tested in the order getRunStatus uses, so image and text
  // agree. After that the status is matched by its exact text: a job that posts another spelling
  // gets the incomplete image.
  if (d.IsCompleted)
    return BackupImage::FileCompleted;
  if (d.IsDesBusy)
    return BackupImage::Waiting;
  if (!d.IsExist)
    return BackupImage::LoadedError;
  if (d.NodeStatus == "Waiting")
    return BackupImage::Waiting;
  if (d.NodeStatus == "Analyzing")
    return BackupImage::Analyze;
  if (d.NodeStatus == "Backuping")
    return BackupImage::UpLoading;
  return BackupImage::FileIncompleted;
}

std::string VstBackupUtil::getNextBackupText(const TVstBackupData &d) {
  // The next time is shown only for an item that runs by itself, is idle and is complete; in other
  // states the cell is empty.
  return d.IsAutoSync && !d.IsBackuping && d.IsCompleted ? d.NextSyncTimeShow : std::string();
}

bool VstBackupUtil::getIsBackupNode(const std::string &NodeType) {
  return NodeType == BackupNodeType::Backup || NodeType == BackupNodeType::NetworkBackup;
}

bool VstBackupUtil::getIsDesNode(const std::string &NodeType) {
  return NodeType == BackupNodeType::LocalDes || NodeType == BackupNodeType::NetworkDes;
}

std::string VstBackupUtil::getBackupHintStr(const TViewTree<TVstBackupData> &tree,
                                            const TViewNode *node, const TClock &clock) {
  const TVstBackupData *data = tree.Data(node);
  // A null result from Data covers a node without a row. The root is ruled out before its parent
  // could be asked for below.
  if (!data || node == tree.Root() || !getIsBackupNode(data->NodeType))
    return {};
  // The parent row supplies the destination name and its "missing" state. An item directly under
  // the root has no destination, and null says so.
  const TVstBackupData *des = node->Parent() == tree.Root() ? nullptr : tree.Data(node->Parent());
  return TBackupNodeGetHintStr(*data, des, clock).get();
}

namespace {

std::string DateTimeShow(TDateTime time) { return MyDatetime::getLocalTimeText(time); }

const char *ScheduleShow(int32_t type) {
  // The schedule type is the index into this table, so the order of the names has to follow the
  // type numbers. A type outside 0 to 5 gives an empty text, not a read past the table.
  static const char *const names[] = {"Manual",     "Every few minues", "Every few hours",
                                      "Once a day", "Once a week",      "Once a month"};
  return type >= 0 && type <= 5 ? names[type] : "";
}

} // namespace

std::string TBackupNodeGetHintStr::get() const {
  using Hint = MyHtmlHintShowStr;
  // Builds the hint as blocks of rows with an empty line between them: what is missing, the job
  // and its sizes, the schedule, kept versions, encryption, and the filters. Rows that do not
  // apply to this job are left out.
  const TVstBackupData &d = NodeData;
  std::string hint;
  // "Not Exist" alone does not say what is missing.
  if (!d.IsExist)
    hint += Hint::getHintRowNext("Not Exist", MissingSourceText);
  if (DesData && !DesData->IsExist)
    hint += Hint::getHintRowNext("Not Exist", MissingDesText);
  // The separator follows only when a missing row was written, so a healthy job's hint does not
  // begin with an empty line.
  if (!hint.empty())
    hint += "<br />";
  hint += Hint::getHintRowNext("My Files", d.MainName);
  hint += Hint::getHintRowNext("Backup To", DesData ? DesData->MainName + DesData->DesName : "");
  // A job for a single file has no quantity worth showing.
  if (!d.IsFile)
    hint += Hint::getHintRowNext("File Quantity", MyCount::getCountStr(d.FileCount));
  hint += Hint::getHintRowNext("Total File Size", MySize::getFileSizeStr(d.ItemSize));
  if (d.LastSyncTime.getValue() != 0)
    hint += Hint::getHintRowNext("Last Backup", DateTimeShow(d.LastSyncTime));
  hint += "<br />";

  hint += Hint::getHintRowNext("Backup Schedule", ScheduleShow(d.ScheduleType));
  switch (d.ScheduleType) {
  case ScheduleUtil::ScheduleMinutes:
    // The stored value is not shown directly; getMinValue turns it into the number of minutes. The
    // hours case does the same with getHourValue.
    hint += Hint::getHintRowNext("How many",
                                 std::to_string(ScheduleUtil::getMinValue(d.ScheduleValue1)));
    break;
  case ScheduleUtil::ScheduleHours:
    hint += Hint::getHintRowNext("How many",
                                 std::to_string(ScheduleUtil::getHourValue(d.ScheduleValue1)));
    break;
  case ScheduleUtil::ScheduleDay:
    // For a daily schedule the first value is the hour: 9 is shown as "9:00".
    hint += Hint::getHintRowNext("What hour", std::to_string(d.ScheduleValue1) + ":00");
    break;
  case ScheduleUtil::ScheduleWeek:
    // For weekly and monthly schedules the first value is the day and the hour moves to the second
    // value.
    hint += Hint::getHintRowNext("What day", ScheduleUtil::getShowWeek(d.ScheduleValue1));
    hint += Hint::getHintRowNext("What hour", std::to_string(d.ScheduleValue2) + ":00");
    break;
  case ScheduleUtil::ScheduleMonth:
    // The day of the month is stored from zero, so a stored 14 is shown as 15.
    hint += Hint::getHintRowNext("What day", std::to_string(d.ScheduleValue1 + 1));
    hint += Hint::getHintRowNext("What hour", std::to_string(d.ScheduleValue2) + ":00");
    break;
  default:
    break;
  }
  // Worked out now from the clock and not taken from NextSyncTimeShow, which has a shorter form
  // and may have been computed some time ago. A manual job has no next run.
  if (d.ScheduleType != ScheduleUtil::ScheduleManually)
    hint += Hint::getHintRowNext(
        "Next Scheduled Backup",
        DateTimeShow(ScheduleUtil::getNextBackupTime(d.ScheduleType, d.ScheduleValue1,
                                                     d.ScheduleValue2, d.LastSyncTime, Clock)));
  hint += "<br />";

  hint += Hint::getHintRowNext("Keep Deleted/Replaced Files",
                               MyBoolean::getBooleanStr(d.IsSaveDeleted));
  // The number of versions only has a meaning while deleted files are kept.
  if (d.IsSaveDeleted)
    hint += Hint::getHintRowNext("Keep Versions", std::to_string(d.SaveDeletedCount));
  hint += "<br />";

  hint += Hint::getHintRowNext("Encrypted", MyBoolean::getBooleanStr(d.IsEncrypted));
  if (d.IsEncrypted)
    hint += Hint::getHintRowNext("Password Hints", d.PasswordHint);

  // The filter texts are rows of escaped lines already.
  if (!d.IncludeFilterStr.empty())
    hint += "<br />" + Hint::getHintRowNext("Include Filter", "") + d.IncludeFilterStr;
  if (!d.ExcludeFilterStr.empty()) {
    // With both filters present, one more break puts an empty line between the two blocks.
    if (!d.IncludeFilterStr.empty())
      hint += "<br />";
    hint += "<br />" + Hint::getHintRowNext("Exclude Filter", "") + d.ExcludeFilterStr;
  }
  return hint;
}

std::string VstBackupUtil::getLinksNotFollowedText(int32_t Count) {
  // 1 gives "1 link not followed" and 3 gives "3 links not followed". Zero or a negative count
  // gives an empty text.
  if (Count <= 0)
    return "";
  return MyCount::getCountStr(Count) + (Count == 1 ? " link" : " links") + " not followed";
}

std::string VstBackupUtil::getBackupStatus(const TVstBackupData &d) {
  std::string status = getRunStatus(d);
  // Links are mentioned only once the run is over, behind whatever the run status says, as in
  // "Backup Completed, 2 links not followed". While the job runs the column has speed and
  // percentage to show.
  if (d.LinksNotFollowed > 0 && !d.IsBackuping)
    status += ", " + getLinksNotFollowedText(d.LinksNotFollowed);
  return status;
}

std::string VstBackupUtil::getRunStatus(const TVstBackupData &d) {
  // The first match wins. A completed item says so even when its destination is busy or its source
  // has since gone.
  if (d.IsCompleted)
    return "Backup Completed";
  if (d.IsDesBusy)
    return "Destination Busy";
  if (!d.IsExist)
    return "Not Exist";
  // The count appears once something has been counted; before that the bare word avoids "0 Files".
  if (d.NodeStatus == "Analyzing")
    return d.AnalyizeCount > 0 ? "Analyzing " + MyCount::getCountStr(d.AnalyizeCount) + " Files"
                               : "Analyzing";
  if (d.NodeStatus == "Backuping") {
    // While copying, the speed takes the place of the word when it is known. The percentage
    // follows until it reaches 100, where it would add nothing.
    std::string text = d.Speed > 0 ? MySize::getSpeedStr(d.Speed) : std::string("Backuping");
    if (d.Percentage < 100)
      text += "   " + MyPercentage::getPercentageStr(d.Percentage);
    return text;
  }
  // Any other status text, such as the one for a missing password, is shown just as it was posted.
  if (!d.NodeStatus.empty())
    return d.NodeStatus;
  // Not running and without a status: the item is unfinished, and the percentage tells how much is
  // already there.
  std::string text = "Incompleted";
  if (d.Percentage < 100)
    text += " ( " + MyPercentage::getPercentageStr(d.Percentage) + " )";
  return text;
}

std::string VstBackupUtil::getNextSyncTimeShow(const TVstBackupData &d, const TClock &clock) {
  // A manual schedule has no next time to compute. For the others the result depends on the clock
  // as well as on the last run, so the stored text ages; TDesItemRefreshSyncFace renews it.
  if (d.ScheduleType == ScheduleUtil::ScheduleManually)
    return "Manual";
  return TimeShow(ScheduleUtil::getNextBackupTime(d.ScheduleType, d.ScheduleValue1,
                                                  d.ScheduleValue2, d.LastSyncTime, clock));
}

int32_t DesItemFaceUtil::ReadPcIcon(bool IsOnline, bool IsLanPc, const std::string &DeviceType) {
  // Offline comes first and hides the kind of device. A phone or Mac is then shown as such whether
  // or not it is on the LAN; only other devices are told apart by that. The device names are
  // compared exactly, in lower case.
  if (!IsOnline)
    return 0;
  if (DeviceType == "ios")
    return 7;
  if (DeviceType == "mac")
    return 8;
  return IsLanPc ? 11 : 12;
}

int32_t FrmNetworkDesUtil::ReadIcon(bool IsOnline, bool IsLanPc) {
  // The dialog's list does not tell device types apart, so it uses just the offline, LAN and
  // remote images.
  if (!IsOnline)
    return 0;
  return IsLanPc ? 11 : 12;
}

int32_t FrmNetworkDesUtil::ReadFilterIcon(bool IsOnline, bool IsLanPc) {
  // Follows the same rule as ReadIcon, with the image numbers of the filter list.
  if (!IsOnline)
    return 0;
  return IsLanPc ? 3 : 4;
}

// Offline destinations get a lower row than online ones.
int32_t FrmNetworkDesUtil::ReadHeight(bool IsOnline) { return IsOnline ? 26 : 18; }

// ---- backup tree: destinations ---------------------------------------------

void TDesItemAddFace::Update() {
  // Adds the destination if its key is new and refreshes it either way, so posting it again
  // updates the row instead of doubling it. Subclasses supply the place, the fixed values of a new
  // row through FillNewNode, and the values renewed each time through RefreshNode.
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *root = tree.Root();
  TViewNode *node = tree.FindChild(root, DesItemID);
  if (!node) {
    // The place is worked out before the row is added, or the search would count the new row
    // itself.
    int position = getNewPosition(tree);
    TVstBackupData data;
    data.ItemID = DesItemID;
    // A new destination counts as usable until a flag change says otherwise. Without this its
    // status would read as an error from the start.
    data.IsExist = data.IsWrite = data.IsConnected = true;
    data.IsLackSpace = false;
    data.DeviceType = "pc";
    FillNewNode(data);
    node = tree.Add(root, DesItemID, std::move(data));
    PlaceChild(tree, root, node, position);
  }
  // Runs for a new row as well as a known one; a network destination gets its name, icon and
  // online state here.
  tree.Change(root, DesItemID, [this](TVstBackupData &data) {
    data.AvailableSpace = AvailableSpace;
    RefreshNode(data);
  });
  // The new or refreshed row may not match the current computer filter, so its visibility is
  // settled last, when its online state is known.
  views->RefreshBackupShowNode();
}

int TDesItemAddLocalFace::getNewPosition(const TViewTree<TVstBackupData> &tree) {
  // Local destinations stay together at the top: a new one goes behind the last of them, or first
  // when there is none.
  int after = AfterLast(tree, tree.Root(),
                        [](const TVstBackupData &d) { return d.NodeType == BackupNodeType::LocalDes; },
                        nullptr);
  return after < 0 ? 0 : after;
}

void TDesItemAddLocalFace::FillNewNode(TVstBackupData &data) {
  // A local destination has no online state of its own. The flag is set so that getDesStatus does
  // not report it as offline.
  data.IsOnline = true;
  data.DesName = "( " + DesItemID + " )";
  // The ID of a local destination is its path, which is how a shared folder is told from a folder
  // on this computer.
  if (MyNetworkFolderUtil::IsNetworkFolder(DesItemID)) {
    data.MainName = "Network shared folder";
    data.MainIcon = 10;
  } else {
    data.MainName = "My Computer";
    data.MainIcon = 9;
  }
  data.NodeType = BackupNodeType::LocalDes;
}

void TDesItemAddNetworkFace::SetPcInfo(std::string pcName, std::string path, bool isOnline,
                                       bool isLan, std::string deviceType) {
  PcName = std::move(pcName);
  Path = std::move(path);
  IsOnline = isOnline;
  IsLan = isLan;
  DeviceType = std::move(deviceType);
}

int TDesItemAddNetworkFace::getNewPosition(const TViewTree<TVstBackupData> &tree) {
  TViewNode *root = tree.Root();
  // Tries the places in turn: behind another destination of the same computer, then behind the
  // last row with the same online state. With rows local, online A and offline B, a new online
  // computer C finds A at row 1 and takes row 2, before B.
  std::string pcID = NetworkDesItemUtil::getPcID(DesItemID);
  auto isNetwork = [](const TVstBackupData &d) { return d.NodeType == BackupNodeType::NetworkDes; };
  int after = AfterLast(tree, root,
                        [&](const TVstBackupData &d) {
                          return isNetwork(d) && NetworkDesItemUtil::getPcID(d.ItemID) == pcID;
                        },
                        nullptr);
  if (after >= 0)
    return after;
  after = AfterLast(tree, root,
                    [&](const TVstBackupData &d) { return isNetwork(d) && d.IsOnline == IsOnline; },
                    nullptr);
  if (after >= 0)
    return after;
  // No offline computer is listed yet, so an offline one starts that group at the end.
  if (!IsOnline)
    return root->ChildCount();
  // The first online computer goes directly behind the local destinations, or to the top when
  // there are none.
  after = AfterLast(tree, root,
                    [](const TVstBackupData &d) { return d.NodeType == BackupNodeType::LocalDes; },
                    nullptr);
  return after < 0 ? 0 : after;
}

void TDesItemAddNetworkFace::FillNewNode(TVstBackupData &data) {
  // Only the type is fixed here; the rest is filled by RefreshNode, which Update calls straight
  // after adding the row.
  data.NodeType = BackupNodeType::NetworkDes;
}

void TDesItemAddNetworkFace::RefreshNode(TVstBackupData &data) {
  // Set on every post, because a computer can be renamed or change its online state while its row
  // stays.
  data.IsOnline = IsOnline;
  data.MainName = PcName;
  data.DesName = "( " + Path + " )";
  data.DeviceType = DeviceType;
  data.MainIcon = DesItemFaceUtil::ReadPcIcon(IsOnline, IsLan, DeviceType);
}

void TDesItemRemoveFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  // When no such row was removed the toolbar cannot have changed either, so the check below is
  // skipped.
  if (!views || !views->VstBackup.RemoveChild(views->VstBackup.Root(), DesItemID))
    return;
  // Its items went with it: they may have been the last ones.
  views->RefreshBackupItemShow();
}

void TDesItemSetAvailableSpaceFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed())
    views->VstBackup.Change(views->VstBackup.Root(), DesItemID,
                            [this](TVstBackupData &d) { d.AvailableSpace = AvailableSpace; });
}

void TDesItemSetFlagFace::Update() {
  // Flag is a pointer to a member, so this one change class serves any bool field of a destination
  // row.
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed())
    views->VstBackup.Change(views->VstBackup.Root(), DesItemID,
                            [this](TVstBackupData &d) { d.*Flag = Value; });
}

void TDesItemSetPcIsOnlineFace::Update() {
  // One computer can hold several destinations. Each of them whose state differs is moved into the
  // online or the offline group and then marked.
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *root = tree.Root();
  // Keys first: moves reorder the children.
  std::vector<std::string> keys;
  for (int row = 0; row < root->ChildCount(); ++row) {
    const TVstBackupData &d = *tree.Data(root->Child(row));
    // Rows that already have the wanted state are left out, so a repeated notice does not shuffle
    // them.
    if (d.NodeType == BackupNodeType::NetworkDes && d.IsOnline != IsOnline &&
        NetworkDesItemUtil::getPcID(d.ItemID) == DesPcID)
      keys.push_back(d.ItemID);
  }
  for (const auto &key : keys) {
    // Looked up by key in each round, since the earlier moves have changed the rows.
    TViewNode *node = tree.FindChild(root, key);
    int position;
    if (IsOnline) {
      // Goes behind the last online computer, else behind the local destinations, else first. With
      // local, online A, offline B and offline C, when C comes online the place after A is 2; C
      // stands at row 3, so no adjustment is needed.
      position = AfterLast(tree, root,
                           [](const TVstBackupData &d) {
                             return d.NodeType == BackupNodeType::NetworkDes && d.IsOnline;
                           },
                           node);
      if (position < 0)
        position = AfterLast(tree, root,
                             [](const TVstBackupData &d) {
                               return d.NodeType == BackupNodeType::LocalDes;
                             },
                             node);
      if (position < 0)
        position = 0;
      // The search counted the node's own row. If the node stood before the target, the place is
      // one less once it has left.
      position = AdjustedFor(node, position);
    } else {
      // The last row as it will be after the move, so it needs no adjustment. Several destinations
      // of one computer go to the end one after another and keep their order.
      position = root->ChildCount() - 1;
    }
    PlaceChild(tree, root, node, position);
    tree.Change(root, key, [this](TVstBackupData &d) {
      d.IsOnline = IsOnline;
      d.MainIcon = DesItemFaceUtil::ReadPcIcon(IsOnline, IsLanPc, d.DeviceType);
    });
  }
  // The online filter depends on the state just changed, so rows may have to appear or disappear.
  views->RefreshBackupShowNode();
}

// ---- backup tree: items ----------------------------------------------------

void TBackupItemWriteFace::EditItem(const std::function<void(TVstBackupData &)> &edit) {
  // The shared path of the item changes: finds the destination by its ID, then edits the item
  // under it by its path. A change that arrives after its destination was removed is dropped.
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *desNode = tree.FindChild(tree.Root(), DesItemID);
  if (desNode)
    tree.Change(desNode, BackupPath, edit);
}

void TBackupItemAddFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *desNode = tree.FindChild(tree.Root(), DesItemID);
  // An item cannot stand without its destination, so the destination has to be posted first;
  // otherwise the item is dropped.
  if (!desNode)
    return;
  // Only a new item gets a row here. For a known one the edit below overwrites the values in
  // place, so its position stays.
  if (!tree.FindChild(desNode, BackupPath)) {
    TVstBackupData data;
    data.ItemID = BackupPath;
    // The type follows the parent row, so the poster does not have to say whether the item is
    // local or on the network.
    data.NodeType = tree.Data(desNode)->NodeType == BackupNodeType::LocalDes
                        ? BackupNodeType::Backup
                        : BackupNodeType::NetworkBackup;
    tree.Add(desNode, BackupPath, std::move(data));
  }
  const TClock &clock = views->Clock;
  // Puts the row back to an idle state: running, busy and status text are cleared, and the source
  // counts as present until a flag change says otherwise.
  tree.Change(desNode, BackupPath, [this, &clock](TVstBackupData &d) {
    d.MainName = BackupPath;
    d.IsFile = Values.IsFile;
    d.IsCompleted = Values.IsCompleted;
    d.IsExist = true;
    d.IsDesBusy = false;
    d.IsBackuping = false;
    d.IsAutoSync = Values.IsAutoSync;
    d.SyncTimeType = Values.SyncTimeType;
    d.SyncTimeValue = Values.SyncTimeValue;
    d.ScheduleType = Values.ScheduleType;
    d.ScheduleValue1 = Values.ScheduleValue1;
    d.ScheduleValue2 = Values.ScheduleValue2;
    d.LastSyncTime = Values.LastSyncTime;
    d.IsSaveDeleted = Values.IsSaveDeleted;
    d.SaveDeletedCount = Values.SaveDeletedCount;
    d.IsEncrypted = Values.IsEncrypted;
    d.PasswordHint = Values.PasswordHint;
    // The filters are not among the values carried here. TBackupItemSetFilterFace sets them, so it
    // must be posted after this change or its text is wiped.
    d.IncludeFilterStr.clear();
    d.ExcludeFilterStr.clear();
    d.FileCount = Values.FileCount;
    d.ItemSize = Values.ItemSize;
    d.CompletedSize = Values.CompletedSize;
    d.NodeStatus.clear();
    d.MainIcon = d.IsFile ? BackupImage::File : BackupImage::Folder;
    // Comes last because it reads the schedule, the last run and the sizes assigned above.
    RefreshItemValues(d, clock);
  });
  // Only the first item switches the run-all and expand buttons on; with later ones the flag is
  // already set and the listeners are not bothered again.
  if (!views->Toolbar.IsBackupItemShow) {
    views->Toolbar.IsBackupItemShow = true;
    views->Toolbar.IsBackupAllVisible = true;
    views->Toolbar.IsExpandAllEnabled = true;
    views->Toolbar.IsCollapseEnabled = true;
    views->NotifyToolbar();
  }
}

void TBackupItemRemoveFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *desNode = tree.FindChild(tree.Root(), DesItemID);
  if (!desNode)
    return;
  // The buttons are checked only when a row really went, as it may have been the last item.
  if (tree.RemoveChild(desNode, BackupPath))
    views->RefreshBackupItemShow();
}

void TBackupItemSetScheduleFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  const TClock &clock = views->Clock;
  // The stored next-run text is derived from these three values, so it is renewed in the same
  // edit.
  EditItem([this, &clock](TVstBackupData &d) {
    d.ScheduleType = SchduleType;
    d.ScheduleValue1 = SchduleValue1;
    d.ScheduleValue2 = SchduleValue2;
    d.NextSyncTimeShow = VstBackupUtil::getNextSyncTimeShow(d, clock);
  });
}

void TBackupItemSetEncryptInfoFace::Update() {
  EditItem([this](TVstBackupData &d) {
    d.IsEncrypted = IsEncrypt;
    d.PasswordHint = PasswordHint;
  });
}

void TBackupItemSetRecycleFace::Update() {
  EditItem([this](TVstBackupData &d) {
    d.IsSaveDeleted = IsKeepDeleted;
    d.SaveDeletedCount = KeepEditionCount;
  });
}

void TBackupItemSetFilterFace::Update() {
  // Field picks the include or the exclude text, so one class serves both filters.
  EditItem([this](TVstBackupData &d) { d.*Field = FilterStr; });
}

void TBackupItemSetStatusFace::Update() {
  // getRunStatus and getBackupStatusIcon compare this text word for word, so a known state must be
  // posted in exactly their spelling.
  EditItem([this](TVstBackupData &d) { d.NodeStatus = BackupItemStatus; });
}

void TBackupItemClearPasswordMissingFace::Update() {
  EditItem([](TVstBackupData &d) {
    // Cleared only if the row still shows the missing password, so a status posted in the meantime
    // is not lost.
    if (d.NodeStatus == BackupStatusPasswordMissing)
      d.NodeStatus.clear();
  });
}

void TDesItemRefreshSyncFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *root = tree.Root();
  // Renews the next-run text of every item under every destination, because that text depends on
  // the clock and grows old without any edit.
  for (int desRow = 0; desRow < root->ChildCount(); ++desRow) {
    TViewNode *des = root->Child(desRow);
    for (int row = 0; row < des->ChildCount(); ++row) {
      TViewNode *item = des->Child(row);
      // Edited in place without Change, so the notice is given by hand on the line after the edit.
      TVstBackupData *d = DataOf(tree, item);
      d->NextSyncTimeShow = VstBackupUtil::getNextSyncTimeShow(*d, views->Clock);
      tree.NotifyChanged(item);
    }
    tree.NotifyChanged(des);
  }
}

void TBackupItemSetFlagFace::Update() {
  EditItem([this](TVstBackupData &d) { d.*Flag = Value; });
  // "Run This Job" follows the running state of the focused job.
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  const auto &focused = views ? views->getFocusedPath() : std::vector<std::string>();
  // The run button depends only on the running flag of the focused job; other flags and other rows
  // leave it alone. A path of two keys is an item, while a destination has one. It also proves
  // that the views exist, since without them the path is empty.
  if (Flag == &TVstBackupData::IsBackuping && focused.size() == 2 && focused[0] == DesItemID &&
      focused[1] == BackupPath)
    views->RefreshSelectionButtons();
}

void TBackupItemSetSpeedFace::Update() {
  EditItem([this](TVstBackupData &d) { d.Speed = Speed; });
}

void TBackupItemSetAnalyizeCountFace::Update() {
  EditItem([this](TVstBackupData &d) { d.AnalyizeCount = AnalyizeCount; });
}

void TBackupItemSetLinksNotFollowedFace::Update() {
  EditItem([this](TVstBackupData &d) { d.LinksNotFollowed = Count; });
}

void TBackupItemSetAutoSyncFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  const TClock &clock = views->Clock;
  EditItem([this, &clock](TVstBackupData &d) {
    d.IsAutoSync = IsAutoSync;
    d.SyncTimeType = SyncTimeType;
    d.SyncTimeValue = SyncTimeValue;
    // Computed after the new values are in the row; the text itself comes from the schedule fields
    // and the last run.
    d.NextSyncTimeShow = VstBackupUtil::getNextSyncTimeShow(d, clock);
  });
}

void TBackupItemSetLastSyncTimeFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  const TClock &clock = views->Clock;
  EditItem([this, &clock](TVstBackupData &d) {
    d.LastSyncTime = LastSyncTime;
    // The next run is counted from the last one, so a new last run time makes the stored text out
    // of date.
    d.NextSyncTimeShow = VstBackupUtil::getNextSyncTimeShow(d, clock);
  });
}

void TBackupItemSetSpaceInfoFace::Update() {
  EditItem([this](TVstBackupData &d) {
    // Sets absolute figures, replacing whatever TBackupItemSetAddCompletedSpaceFace has added up
    // so far, and so also corrects any drift between the two.
    d.FileCount = FileCount;
    d.ItemSize = ItemSize;
    d.CompletedSize = CompletedSize;
    d.Percentage = MyPercentage::getPercent(d.CompletedSize, d.ItemSize);
  });
}

void TBackupItemSetAddCompletedSpaceFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  // The item lookup takes the result of the destination lookup as it is; a missing row ends at the
  // null test below.
  TViewNode *item = tree.FindChild(tree.FindChild(tree.Root(), DesItemID), BackupPath);
  TVstBackupData *d = DataOf(tree, item);
  if (!d)
    return;
  // Posted for progress during a run. The size is added every time, but the view is told only when
  // the whole-number percentage moves, so many small pieces of a large item do not each cause a
  // redraw.
  d->CompletedSize += AddCompletedSpace;
  int32_t percentage = MyPercentage::getPercent(d->CompletedSize, d->ItemSize);
  if (percentage == d->Percentage)
    return;
  d->Percentage = percentage;
  tree.NotifyChanged(item);
}

void TBackupItemErrorAddFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  TViewNode *item = tree.FindChild(tree.FindChild(tree.Root(), DesItemID), BackupPath);
  // A failed file is listed under its item; when the item has been removed there is nowhere to
  // show it.
  if (!item)
    return;
  TVstBackupData data;
  data.ItemID = FilePath;
  data.MainName = FilePath;
  data.ItemSize = FileSize;
  data.NodeType = BackupNodeType::ErrorItem;
  data.MainIcon = BackupImage::File;
  // Shows how far the copy of this one file came before it failed, measured against the size of
  // the file and not of the item.
  data.Percentage = MyPercentage::getPercent(CompletedSpace, FileSize);
  data.NodeStatus = ErrorStatus;
  // Keyed by the file path as a third level, below destination and item.
  tree.Add(item, FilePath, std::move(data));
}

void TBackupItemErrorClearFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstBackup;
  // Drops all failed-file rows of the item at once; the item itself stays.
  tree.ClearChildren(tree.FindChild(tree.FindChild(tree.Root(), DesItemID), BackupPath));
}

// ---- the dialog's destination list ------------------------------------------

void TFrmLocalDesAdd::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &list = views->VstNetworkDes;
  TViewNode *root = list.Root();
  if (!list.FindChild(root, DesItemID)) {
    int position = 0;
    // Local rows lead this list, so the first row that is not local marks the place for a new one.
    // With two local rows and three network rows the new row becomes row 2.
    while (position < root->ChildCount() && list.Data(root->Child(position))->IsLocal)
      ++position;
    TNetworkDesData data;
    data.DesItemID = DesItemID;
    data.IsLocal = true;
    TViewNode *node = list.Add(root, DesItemID, std::move(data));
    PlaceChild(list, root, node, position);
  }
  list.Change(root, DesItemID, [this](TNetworkDesData &d) {
    // Done for known rows too, so posting a destination again refreshes its free space and name.
    d.IsOnline = true;
    d.AvailaleSpace = AvailableSpace;
    if (MyNetworkFolderUtil::IsNetworkFolder(DesItemID)) {
      d.MainName = "Network shared folder";
      d.MainIcon = 10;
    } else {
      d.MainName = "My Computer";
      d.MainIcon = 9;
    }
    d.DesName = "( " + ShowName + " )";
    // The tick is only ever set here. A refresh without IsSelect leaves the user's own choice as
    // it is.
    if (IsSelect)
      d.IsChecked = true;
  });
}

void TFrmNetworkDesAdd::SetNetworkInfo(std::string mainName, std::string desName, bool isOnline,
                                       bool isLanPc) {
  MainName = std::move(mainName);
  DesName = std::move(desName);
  IsOnline = isOnline;
  IsLanPc = isLanPc;
}

namespace {

// Where a new row of a computer goes in a list of computers' rows: after
// the last row of the same computer; else an offline one last, an online
// one after the last online row or first.
template <class TRow, class TIsCandidate>
int NetworkRowPosition(const TViewTree<TRow> &list, const std::string &desItemID, bool isOnline,
                       TIsCandidate isCandidate) {
  TViewNode *root = list.Root();
  std::string pcID = NetworkDesItemUtil::getPcID(desItemID);
  // The caller's test keeps rows that do not belong to a computer out of the comparison. In the
  // dialog those are the local rows, whose IDs are paths.
  int after = AfterLast(list, root,
                        [&](const TRow &d) {
                          return isCandidate(d) && NetworkDesItemUtil::getPcID(d.DesItemID) == pcID;
                        },
                        nullptr);
  if (after >= 0)
    return after;
  if (!isOnline)
    return root->ChildCount();
  // All rows are searched here, not just candidates. Local rows are marked online, so the first
  // online computer in the dialog lands behind them and not at the top.
  after = AfterLast(list, root, [](const TRow &d) { return d.IsOnline; }, nullptr);
  return after < 0 ? 0 : after;
}

// Moves and re-marks every row of one computer whose online state differs.
template <class TRow, class TIsCandidate, class TMark>
void MoveComputerRows(TViewTree<TRow> &list, const std::string &pcID, bool isOnline,
                      TIsCandidate isCandidate, TMark mark) {
  TViewNode *root = list.Root();
  // Collects keys before moving, since each move changes the row numbers that this loop walks
  // over.
  std::vector<std::string> keys;
  for (int row = 0; row < root->ChildCount(); ++row) {
    const TRow &d = *list.Data(root->Child(row));
    if (isCandidate(d) && d.IsOnline != isOnline &&
        NetworkDesItemUtil::getPcID(d.DesItemID) == pcID)
      keys.push_back(d.DesItemID);
  }
  for (const auto &key : keys) {
    TViewNode *node = list.FindChild(root, key);
    int position;
    if (isOnline) {
      // The row being moved is skipped, so it does not find itself. With no other online row it
      // goes first; otherwise its own old place is taken into account.
      position = AfterLast(list, root, [](const TRow &d) { return d.IsOnline; }, node);
      position = position < 0 ? 0 : AdjustedFor(node, position);
    } else {
      position = root->ChildCount() - 1;
    }
    PlaceChild(list, root, node, position);
    // The mark must set IsOnline. The next row of the same computer then finds this one as the
    // last online row and goes behind it, which keeps their order.
    list.Change(root, key, mark);
  }
}

} // namespace

void TFrmNetworkDesAdd::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &list = views->VstNetworkDes;
  TViewNode *root = list.Root();
  if (!list.FindChild(root, DesItemID)) {
    // Asked before the row is added, as in the backup tree, so that the new row is not counted.
    int position = NetworkRowPosition(list, DesItemID, IsOnline,
                                      [](const TNetworkDesData &d) { return !d.IsLocal; });
    TNetworkDesData data;
    data.DesItemID = DesItemID;
    data.IsLocal = false;
    TViewNode *node = list.Add(root, DesItemID, std::move(data));
    PlaceChild(list, root, node, position);
  }
  list.Change(root, DesItemID, [this](TNetworkDesData &d) {
    // The online state is refreshed for known rows as well, and the icon is chosen from it in the
    // same edit.
    d.IsOnline = IsOnline;
    d.MainIcon = FrmNetworkDesUtil::ReadIcon(IsOnline, IsLanPc);
    d.MainName = MainName;
    d.DesName = "( " + DesName + " )";
    d.AvailaleSpace = AvailableSpace;
  });
}

void TFrmNetworkSetAvailableSpace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed())
    views->VstNetworkDes.Change(views->VstNetworkDes.Root(), DesItemID,
                                [this](TNetworkDesData &d) { d.AvailaleSpace = AvaialbleSpace; });
}

void TFrmNetworkDesRemove::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed())
    views->VstNetworkDes.RemoveChild(views->VstNetworkDes.Root(), DesItemID);
}

void TFrmNetworkDesIsOnline::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  // Local rows are excluded, so a computer going offline does not touch them.
  MoveComputerRows(views->VstNetworkDes, DesPcID, IsOnline,
                   [](const TNetworkDesData &d) { return !d.IsLocal; },
                   [this](TNetworkDesData &d) {
                     d.IsOnline = IsOnline;
                     d.MainIcon = FrmNetworkDesUtil::ReadIcon(IsOnline, IsLanPc);
                   });
}

// ---- the backup computer filter ---------------------------------------------

void TFrmBackupPcFilterAdd::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &list = views->VstBackupPcFilter;
  TViewNode *root = list.Root();
  if (!list.FindChild(root, DesItemID)) {
    int position = NetworkRowPosition(list, DesItemID, IsOnline,
                                      [](const TBackupPcFilterData &) { return true; });
    TBackupPcFilterData data;
    data.DesItemID = DesItemID;
    // The remembered tick is read only when the row is created; later refreshes leave it alone.
    // Without the hook a new row starts unticked.
    data.IsChecked = views->IsPcFilterChecked && views->IsPcFilterChecked(DesItemID);
    TViewNode *node = list.Add(root, DesItemID, std::move(data));
    PlaceChild(list, root, node, position);
  }
  list.Change(root, DesItemID, [this](TBackupPcFilterData &d) {
    d.IsOnline = IsOnline;
    // The LAN flag is fixed to true here, so an online computer gets image 3 and an offline one
    // image 0.
    d.MainIcon = FrmNetworkDesUtil::ReadFilterIcon(IsOnline, true);
    d.ComputerName = PcName;
    d.Directory = Directory;
  });
}

void TFrmBackupPcFilterRemove::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed())
    views->VstBackupPcFilter.RemoveChild(views->VstBackupPcFilter.Root(), DesItemID);
}

void TFrmBackupPcFilterIsOnline::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  // Every row of this list belongs to a computer, so all of them are candidates.
  MoveComputerRows(views->VstBackupPcFilter, DesPcID, IsOnline,
                   [](const TBackupPcFilterData &) { return true; },
                   [this](TBackupPcFilterData &d) {
                     d.IsOnline = IsOnline;
                     d.MainIcon = FrmNetworkDesUtil::ReadFilterIcon(IsOnline, true);
                   });
}

// ---- speed limit -------------------------------------------------------------

void TBackupSpeedLimitFace::Update() {
  // Sets the hint of the speed button; its caption is a separate change below. LimitSpeed counts
  // only when a limit is on.
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    // The row itself puts ": " after its label.
    views->Toolbar.SpeedHint = MyHtmlHintShowStr::getHintRow(
        "Network Backup Speed",
        IsLimit ? "Limit to " + MySize::getSpeedStr(LimitSpeed) : std::string("Unlimited"));
    views->NotifyToolbar();
  }
}

void TMainBackupSpeedLimitFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    views->Toolbar.SpeedCaption = IsLimit ? "Speed ( Limited )" : "Speed";
    views->NotifyToolbar();
  }
}

// ---- the backup-log window ---------------------------------------------------

void TLogFileStartFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    // The old status text is hidden when a log starts to load, so it does not stand beside the new
    // progress.
    views->BackupLog.IsProgressTimerOn = true;
    views->BackupLog.IsStatusVisible = false;
    views->NotifyLogState();
  }
}

void TLogFileStopFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    views->BackupLog.IsProgressTimerOn = false;
    views->BackupLog.IsProgressVisible = false;
    // The style is put back along with hiding the bar, so the next load starts from the normal
    // look.
    views->BackupLog.IsProgressNormalStyle = true;
    views->NotifyLogState();
  }
}

void TLogFileStatusFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    // The text is replaced before the listeners are told, so they do not show the previous one.
    views->BackupLog.StatusText = Text;
    views->BackupLog.IsStatusVisible = true;
    views->NotifyLogState();
  }
}

void TLogFileStartRestore::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  // The log window is closed before the main window changes page. The page switch is a hook and is
  // left out when none is set.
  views->BackupLog.IsWindowVisible = false;
  views->NotifyLogState();
  if (views->EnterMainPage)
    views->EnterMainPage(1);
}

// ---- job-finished notice and run buttons ------------------------------------

void TFrmBackupCompletedHintFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  // The hook can suppress the notice, for instance by a user setting. Without views or without the
  // hook it is shown.
  if (views && views->IsShowHint && !views->IsShowHint())
    return;
  // The views' own hook when one is set, else the notice window.
  if (views && views->ShowBackupCompleted)
    views->ShowBackupCompleted(Params);
  else
    TBackupHintWindow::Current().ShowBackupCompleted(Params);
}

void TStartBackupFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    // While jobs run, stop takes the place of the run-all and start buttons. The item flag is left
    // alone, so TStopBackupFace can tell later whether run-all should return.
    auto &bar = views->Toolbar;
    bar.IsBackupSelectedEnabled = false;
    bar.IsBackupAllVisible = false;
    bar.IsBackupStartVisible = false;
    bar.IsBackupStopEnabled = true;
    bar.IsBackupStopVisible = true;
    views->NotifyToolbar();
  }
}

void TPauseBackupFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    // A pause swaps stop for start. Run-all stays hidden, as TStartBackupFace left it.
    views->Toolbar.IsBackupStopVisible = false;
    views->Toolbar.IsBackupStartVisible = true;
    views->NotifyToolbar();
  }
}

void TStopBackupFace::Update() {
  if (TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed()) {
    views->Toolbar.IsBackupStopVisible = false;
    // Run-all returns only if the tree still has items; they may all have been removed during the
    // run. No notice is sent here because RefreshSelectionButtons ends with one.
    views->Toolbar.IsBackupAllVisible = views->Toolbar.IsBackupItemShow;
    // "Run This Job" by the tree's own rule: a focused job that is not
    // running, not merely any selection.
    views->RefreshSelectionButtons();
  }
}

// ---- storage page -----------------------------------------------------------

void TVstStorageAddFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return;
  auto &tree = views->VstStorage;
  // The top rows are added once. Adding one again changes nothing, so the entries below it are
  // kept.
  if (tree.FindChild(tree.Root(), ItemID))
    return;
  TVstStorageData data;
  data.ItemID = ItemID;
  // A top row has no size of its own, and a negative size leaves the cell blank.
  data.ItemSize = -1;
  data.ShowName = ShowName;
  data.ShowIcon = ItemID == StorageRoot::MyComputer ? 5 : 9;
  tree.Add(tree.Root(), ItemID, std::move(data));
}

std::string StorageUtil::getIncompleteMark(const TStorageCopySizes &Copies) {
  // One incomplete copy gives " (incomplete)" and three give " (3 copies incomplete)". The leading
  // space is part of the mark because it is put straight behind the name.
  const int incomplete = Copies.IncompleteCount();
  if (incomplete == 0)
    return "";
  if (incomplete == 1)
    return " (incomplete)";
  return " (" + std::to_string(incomplete) + " copies incomplete)";
}

void TStorageCopySizes::Set(const TStorageCopyKey &Key, int64_t Size, bool IsIncomplete) {
  // A copy is stored under its key, so a further run replaces its size instead of adding to it. A
  // negative, unknown size counts as zero and cannot lower the total.
  Sizes[Key] = std::max<int64_t>(Size, 0);
  // The incomplete set holds keys that are also in Sizes. Setting a copy as complete takes its key
  // out again.
  if (IsIncomplete)
    Incomplete.insert(Key);
  else
    Incomplete.erase(Key);
}

void TStorageCopySizes::Remove(const TStorageCopyKey &Key) {
  // Both containers are cleared of the key, or a removed copy would still count as incomplete.
  Sizes.erase(Key);
  Incomplete.erase(Key);
}

void TStorageCopySizes::RemoveDes(const std::string &DesItemID) {
  // Removes all copies that belong to one destination. The first container holds pairs of key and
  // size, the second only keys, hence the two forms of the test.
  std::erase_if(Sizes, [&](const auto &copy) { return copy.first.DesItemID == DesItemID; });
  std::erase_if(Incomplete, [&](const auto &copy) { return copy.DesItemID == DesItemID; });
}

bool TStorageCopySizes::HasDes(const std::string &DesItemID) const {
  return std::any_of(Sizes.begin(), Sizes.end(),
                     [&](const auto &copy) { return copy.first.DesItemID == DesItemID; });
}

bool TStorageCopySizes::HasPc(const std::string &PcID) const {
  return std::any_of(Sizes.begin(), Sizes.end(), [&](const auto &copy) {
    // The computer's ID is contained in the destination ID, so all destinations of that computer
    // match.
    return NetworkDesItemUtil::getPcID(copy.first.DesItemID) == PcID;
  });
}

int64_t TStorageCopySizes::Total() const {
  int64_t total = 0;
  // Two copies of 300 and 200 bytes give 500; no copies give 0.
  for (const auto &copy : Sizes)
    total += copy.second;
  return total;
}

namespace {

// The storage page's top row with that key; null without the views or
// the row.
TViewNode *FindStorageTop(const std::string &ItemID) {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  if (!views)
    return nullptr;
  return views->VstStorage.FindChild(views->VstStorage.Root(), ItemID);
}

// Edits an entry's copies and shows their sum; the entry goes when no copy
// is left.
void EditStorageCopies(TViewNode *Top, TViewNode *Entry,
                       const std::function<void(TVstStorageData &)> &Edit) {
  // Takes the views without a test, so call it only with rows that came from FindStorageTop and
  // are therefore known to exist.
  auto &tree = TMyBackupFaceInfo::Installed()->VstStorage;
  bool isEmpty = false;
  tree.Edit(Entry, [&](TVstStorageData &d) {
    Edit(d);
    // The shown size is derived from the copies, so it is renewed after every edit, whatever the
    // edit did.
    d.ItemSize = d.Copies.Total();
    isEmpty = d.Copies.IsEmpty();
  });
  // The row is removed after Edit has returned, because until then its data is still in use.
  if (isEmpty) {
    // The key is copied because the entry, and its key with it, is destroyed by the removal.
    const std::string key = Entry->Key();
    tree.RemoveChild(Top, key);
  }
}

} // namespace

void TVstStorageChildAddFace::Update() {
  TViewNode *top = FindStorageTop(ItemID);
  // The top rows must be there first, see AddRoots; a copy posted before them is dropped.
  if (!top)
    return;
  auto &tree = TMyBackupFaceInfo::Installed()->VstStorage;
  TViewNode *entry = tree.FindChild(top, Copy.ChildItemID);
  // Several copies can share one entry, told apart by their own key. The path and icon are set by
  // the first copy and stay.
  if (!entry) {
    TVstStorageData data;
    data.ItemID = Copy.ChildItemID;
    data.ItemPath = Copy.ChildPath;
    // Copies held here show the network computer they came from; this
    // computer's backups elsewhere show the icon of their own path.
    data.ShowIcon = ItemID == StorageRoot::MyComputer
                        ? MyShellTransActionIconUtil::getNetworkPc()
                        : MyIconUtil::getIconByFilePath(Copy.ChildPath);
    entry = tree.Add(top, Copy.ChildItemID, std::move(data));
  }
  EditStorageCopies(top, entry, [this](TVstStorageData &d) {
    // The name is renewed with every copy, since the computer may have been renamed in the
    // meantime.
    d.ShowName = Copy.ShowName;
    d.Copies.Set(Copy.Key, Copy.Size, Copy.IsIncomplete);
  });
}

void TVstStorageCopyRemoveFace::Update() {
  TViewNode *top = FindStorageTop(ItemID);
  if (!top)
    return;
  TViewNode *entry = top->FindChild(ChildItemID);
  // Removing the last copy also removes the entry; EditStorageCopies sees to that.
  if (entry)
    EditStorageCopies(top, entry, [this](TVstStorageData &d) { d.Copies.Remove(Key); });
}

void TVstStorageDesRemoveFace::Update() {
  TViewNode *top = FindStorageTop(ItemID);
  if (!top)
    return;
  // Entries are collected first because removing one during the walk would shift the rows and make
  // the loop skip its neighbour.
  std::vector<TViewNode *> holding;
  auto &tree = TMyBackupFaceInfo::Installed()->VstStorage;
  for (int row = 0; row < top->ChildCount(); ++row)
    if (tree.Data(top->Child(row))->Copies.HasDes(DesItemID))
      holding.push_back(top->Child(row));
  // From the last, so the rows before stay where they are.
  for (auto entry = holding.rbegin(); entry != holding.rend(); ++entry)
    EditStorageCopies(top, *entry, [this](TVstStorageData &d) { d.Copies.RemoveDes(DesItemID); });
}

void TVstStoragePcRenameFace::Update() {
  TViewNode *top = FindStorageTop(ItemID);
  if (!top)
    return;
  auto &tree = TMyBackupFaceInfo::Installed()->VstStorage;
  for (int row = 0; row < top->ChildCount(); ++row) {
    TViewNode *entry = top->Child(row);
    // Entries are found by the computers of their copies, not by the shown name, so the rename
    // also works when the old name is unknown.
    if (tree.Data(entry)->Copies.HasPc(PcID))
      tree.Edit(entry, [this](TVstStorageData &d) { d.ShowName = ShowName; });
  }
}

void TStorageBtnShowFace::Update() {
  TMyBackupFaceInfo *views = TMyBackupFaceInfo::Installed();
  // The storage button belongs to the window, so it is reached through a hook and skipped when
  // none is set.
  if (views && views->ShowStorageBtn)
    views->ShowStorageBtn();
}

// Like the rest of StorageApi, this only posts a change to the current sink. The tree is edited
// later, when that change's Update runs.
void StorageApi::Add(const std::string &ItemID, const std::string &ShowName) {
  TBackupChangeSink::Current().AddFace(std::make_unique<TVstStorageAddFace>(ItemID, ShowName));
}

void StorageApi::AddMyComputer(const TStorageCopy &Copy) {
  // A copy stored on this computer also brings up the storage button, posted behind the row.
  // AddNetworkComputer leaves the button as it is.
  TBackupChangeSink::Current().AddFace(
      std::make_unique<TVstStorageChildAddFace>(StorageRoot::MyComputer, Copy));
  ShowStorageBtn();
}

void StorageApi::AddNetworkComputer(const TStorageCopy &Copy) {
  TBackupChangeSink::Current().AddFace(
      std::make_unique<TVstStorageChildAddFace>(StorageRoot::NetworkComputer, Copy));
}

void StorageApi::RemoveCopy(const std::string &ItemID, const std::string &ChildItemID,
                            const TStorageCopyKey &Key) {
  // Takes one copy away by its key; RemoveDes takes all copies of a destination under the given
  // top row.
  TBackupChangeSink::Current().AddFace(
      std::make_unique<TVstStorageCopyRemoveFace>(ItemID, ChildItemID, Key));
}

void StorageApi::RemoveDes(const std::string &ItemID, const std::string &DesItemID) {
  TBackupChangeSink::Current().AddFace(
      std::make_unique<TVstStorageDesRemoveFace>(ItemID, DesItemID));
}

void StorageApi::RenamePc(const std::string &ItemID, const std::string &PcID,
                          const std::string &ShowName) {
  TBackupChangeSink::Current().AddFace(
      std::make_unique<TVstStoragePcRenameFace>(ItemID, PcID, ShowName));
}

void StorageApi::ShowStorageBtn() {
  TBackupChangeSink::Current().AddFace(std::make_unique<TStorageBtnShowFace>());
}

void StorageApi::AddRoots() {
  // To be called before any copy is posted: the entries hang below these two rows, and their keys
  // are what the add functions above look for.
  Add(StorageRoot::MyComputer, "Backups stored on My Computer");
  Add(StorageRoot::NetworkComputer, "My Backups stored on Network Computer");
}

} // namespace vm
