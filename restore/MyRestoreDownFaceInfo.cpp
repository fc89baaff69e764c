/*
 * Fills the restore-job list's column cells and carries out the queued changes that edit the list.
 * A change turns its job key into a row key, and edits of a job row run through EditJob, which
 * refreshes the stored percentage in the same step. The column lambdas, status text, icon and hint
 * are worked out from the row's fields, so a change has only to write fields. Failure flags, the
 * completed flag and the status word are kept apart in the row, and their precedence is settled
 * when the status is read. Some changes also drive the page's buttons and history panel.
 */
#include "restore/MyRestoreDownFaceInfo.h"

#include "foundation/MyFilePath.h"
#include "foundation/MyIconUtil.h"
#include "foundation/MySize.h"
#include "foundation/MyString.h"

#include <vector>

namespace vm {

namespace {

// Compares the text. A row whose NodeType is still empty counts as a job row.
bool IsErrorRow(const TVstRestoreDownData &Data) {
  return Data.NodeType == RestoreDownNodeType::Error;
}

// A job row's cells carry the row's hint, whichever column the mouse is on.
TViewCell JobCell(const TVstRestoreDownData &Data, std::string Text, int Image = -1) {
  if (IsErrorRow(Data))
    return {std::move(Text), Image, {}};
  return {std::move(Text), Image, RestoreDownFaceReadUtil::ReadHintStr(Data)};
}

// The count, size and percentage columns of a job stay empty until its
// file count is known.
bool IsSpaceKnown(const TVstRestoreDownData &Data) {
  // -1 is the row's default count, so a scanned job with 0 files still counts as known. Error rows
  // keep that -1 but carry a real size, hence the exception for them.
  return IsErrorRow(Data) || Data.FileCount != -1;
}

// A job shows its percentage while it is short of its size or once it is
// completed; an error row always shows the failed file's.
bool IsPercentageShown(const TVstRestoreDownData &Data) {
  // At 50 of 200 bytes a job shows its percentage; at 200 of 200, or at 0 of 0, it shows none
  // until the completed flag is set.
  return IsErrorRow(Data) || Data.IsCompleted || Data.CompletedSize < Data.FileSize;
}

// The first failure a job row's flags tell of; empty when there is none.
const char *FailureText(const TVstRestoreDownData &Data) {
  // The order of the tests is the order of precedence: a job that is both offline and short of
  // space reads as offline. The result is never null, so callers may look at its first character
  // to tell whether there is a failure.
  if (!Data.IsOnline)
    return "Restore From PC Offline";
  if (!Data.IsRestoreExist)
    return "Restore Path Not Exist";
  if (!Data.IsWrite)
    return "Can not Write";
  if (Data.IsLackSpace)
    return "Space Insufficient";
  if (Data.IsDesBusy)
    return "Restore From PC Busy";
  if (!Data.IsConnected)
    return "Can not Connect to Restore From PC";
  return "";
}

// Percentage is stored, not worked out on reading, so it has to be refreshed after each change of
// either size.
void RecomputePercentage(TVstRestoreDownData &Data) {
  Data.Percentage = MyPercentage::getPercent(Data.CompletedSize, Data.FileSize);
}

} // namespace

// ---- the views -------------------------------------------------------------------

TMyRestoreDownFaceInfo::TMyRestoreDownFaceInfo(TRestorePageControls &Controls)
    : Controls(Controls),
      VstRestoreDown({
          {"Restored Item",
           [](const TVstRestoreDownData &d) { return JobCell(d, d.RestorePath, d.MainIcon); }},
          // Restores of one copy to different places read apart.
          {"Restore To",
           [](const TVstRestoreDownData &d) {
             return JobCell(d, IsErrorRow(d) ? std::string() : d.SavePath);
           }},
          {"Owner",
           [](const TVstRestoreDownData &d) {
             return JobCell(d, IsErrorRow(d) ? std::string() : d.OwnerPcName);
           }},
          {"File Count",
           [](const TVstRestoreDownData &d) {
             // IsSpaceKnown lets error rows through, so they are excluded here; otherwise their
             // default count of -1 would be formatted.
             bool show = !IsErrorRow(d) && IsSpaceKnown(d);
             return JobCell(d, show ? MyCount::getCountStr(d.FileCount) : std::string());
           }},
          {"Total File Size",
           [](const TVstRestoreDownData &d) {
             return JobCell(d,
                            IsSpaceKnown(d) ? MySize::getFileSizeStr(d.FileSize) : std::string());
           }},
          {"Percentage",
           [](const TVstRestoreDownData &d) {
             // Both tests are needed: a completed job passes the second one even while its file
             // count is still unknown.
             bool show = IsSpaceKnown(d) && IsPercentageShown(d);
             return JobCell(d, show ? MyPercentage::getPercentageStr(d.Percentage) : std::string());
           }},
          {"Status",
           [](const TVstRestoreDownData &d) {
             return JobCell(d, RestoreDownFaceReadUtil::ReadStatusText(d),
                            RestoreDownFaceReadUtil::ReadStatusImg(d));
           }},
      }) {}

TViewNode *TMyRestoreDownFaceInfo::FindJob(const TRestoreKeyItemInfo &Key) const {
  return VstRestoreDown.FindChild(VstRestoreDown.Root(), getJobRowKey(Key));
}

std::string TMyRestoreDownFaceInfo::getJobRowKey(const TRestoreKeyItemInfo &Key) {
  std::string rowKey;
  // The length prefix keeps the boundaries: the parts "ab" and "c" give "2:ab1:c", while "a" and
  // "bc" give "1:a2:bc". Plain joining would give "abc" for both.
  for (const std::string *part : {&Key.RestorePath, &Key.OwnerPcID, &Key.RestoreFrom})
    rowKey += std::to_string(part->size()) + ":" + *part;
  return rowKey;
}

// ---- texts, icons and hints -----------------------------------------------------

std::string RestoreDownFaceReadUtil::ReadStatusText(const TVstRestoreDownData &Data) {
  // An error row's NodeStatus is free text, so it is returned before anything compares it with the
  // status words.
  if (IsErrorRow(Data))
    return Data.NodeStatus;
  // Completion outranks the failure flags, so a flag left set from the run does not show on a
  // finished job.
  if (Data.IsCompleted)
    return "Restore Completed";
  if (const char *failure = FailureText(Data); *failure)
    return failure;
  if (Data.NodeStatus == RestoreDownStatus::Waiting)
    return RestoreDownStatus::Waiting;
  if (Data.NodeStatus == RestoreDownStatus::Analyzing) {
    // Until the first files are counted the plain status word stands in for "Analyzing 0 Files".
    if (Data.AnalyzeCount > 0)
      return "Analyzing " + MyCount::getCountStr(Data.AnalyzeCount) + " Files";
    return RestoreDownStatus::Analyzing;
  }
  if (Data.NodeStatus == RestoreDownStatus::Restoreing) {
    // With no speed measured the status word takes its place; the percentage follows either one
    // and is dropped at 100.
    std::string text = Data.Speed > 0 ? MySize::getSpeedStr(Data.Speed)
                                      : std::string(RestoreDownStatus::Restoreing);
    if (Data.Percentage < 100)
      text += "   " + MyPercentage::getPercentageStr(Data.Percentage);
    return text;
  }
  // Reached when NodeStatus is none of the three words, which includes the empty one that ends a
  // run. A percentage of 40 is added in brackets; at 100 the word stands alone.
  std::string text = "Incompleted";
  if (Data.Percentage < 100)
    text += " ( " + MyPercentage::getPercentageStr(Data.Percentage) + " )";
  return text;
}

// Tests the same conditions in the same order as ReadStatusText. A change to one order must be
// made in the other, or a row's icon and text would disagree.
int32_t RestoreDownFaceReadUtil::ReadStatusImg(const TVstRestoreDownData &Data) {
  if (IsErrorRow(Data))
    return MyShellTransActionIconUtil::getLoadedError();
  if (Data.IsCompleted)
    return MyShellBackupStatusIconUtil::getFilecompleted();
  if (*FailureText(Data))
    return MyShellTransActionIconUtil::getLoadedError();
  if (Data.NodeStatus == RestoreDownStatus::Waiting)
    return MyShellTransActionIconUtil::getWaiting();
  if (Data.NodeStatus == RestoreDownStatus::Analyzing)
    return MyShellTransActionIconUtil::getAnalyze();
  if (Data.NodeStatus == RestoreDownStatus::Restoreing)
    return MyShellTransActionIconUtil::getDownLoading();
  return MyShellBackupStatusIconUtil::getFileIncompleted();
}

std::string RestoreDownFaceReadUtil::ReadHintStr(const TVstRestoreDownData &Data) {
  if (IsErrorRow(Data))
    return {};
  using Hint = MyHtmlHintShowStr;
  std::vector<std::string> rows;
  rows.push_back(
      Hint::getHintRow("Backup Copy", Data.OwnerPcName + " ( " + Data.RestorePath + " )"));
  rows.push_back(Hint::getHintRow("Retore to", "My Computer ( " + Data.SavePath + " )"));
  // A job chosen in the explorer has no count until its first scan.
  if (Data.FileCount >= 0)
    rows.push_back(Hint::getHintRow("File Quantity", MyCount::getCountStr(Data.FileCount)));
  // This row and the next appear only when their flag is set, so a missing row means no.
  if (Data.IsEncrypt)
    rows.push_back(Hint::getHintRow("Encrypted", "Yes"));
  if (Data.IsDeleted)
    rows.push_back(Hint::getHintRow("Deleted Files", "Yes"));
  return Hint::getStrListHint(rows);
}

// ---- job rows ----------------------------------------------------------------------

bool TRestoreDownWriteFace::EditJob(const std::function<void(TVstRestoreDownData &)> &Edit) {
  auto &tree = Views.VstRestoreDown;
  // The inner lambda borrows Edit, and callers' lambdas borrow their locals, so this relies on the
  // edit being run before Change returns.
  return tree.Change(tree.Root(), TMyRestoreDownFaceInfo::getJobRowKey(Key),
                     [&Edit](TVstRestoreDownData &Data) {
                       Edit(Data);
                       // Comes after the edit because the edit may have changed either size.
                       RecomputePercentage(Data);
                     });
}

void TRestoreDownAddFace::Update() {
  auto &tree = Views.VstRestoreDown;
  TViewNode *root = tree.Root();
  // Only a missing row is inserted, with just its key fields. The rest is filled in by the EditJob
  // call below, so new and refreshed rows take the same path.
  if (!Views.FindJob(Key)) {
    TVstRestoreDownData fresh;
    fresh.RestorePath = Key.RestorePath;
    fresh.OwnerPcID = Key.OwnerPcID;
    fresh.RestoreFrom = Key.RestoreFrom;
    // The newest job goes on top.
    tree.Insert(root, 0, TMyRestoreDownFaceInfo::getJobRowKey(Key), std::move(fresh));
  }
  // The icon goes by the name alone: the path is the owner computer's and
  // the UI thread does not probe the disk.
  int32_t icon =
      IsFile ? MyIconUtil::getIconByFileExt(Key.RestorePath) : MyShellIconUtil::getFolderIcon();
  EditJob([&](TVstRestoreDownData &Data) {
    Data.OwnerPcName = OwnerPcName;
    Data.RestoreFromName = FromPcName;
    Data.IsFile = IsFile;
    Data.IsCompleted = IsCompleted;
    // This flag and the six after it go back to their no-failure values, so that a job added again
    // does not show the failures of an earlier run.
    Data.IsRestoring = false;
    Data.IsOnline = true;
    Data.IsRestoreExist = true;
    Data.IsDesBusy = false;
    Data.IsWrite = true;
    Data.IsLackSpace = false;
    Data.IsConnected = true;
    Data.FileCount = FileCount;
    Data.FileSize = FileSize;
    Data.CompletedSize = CompletedSize;
    Data.IsDeleted = IsDeleted;
    Data.IsEncrypt = IsEncrypt;
    Data.SavePath = SavePath;
    // With the word cleared, the status reads as completed or incompleted until a run sets a new
    // one.
    Data.NodeStatus.clear();
    Data.MainIcon = icon;
    // Has to follow the IsOnline reset above, since the network version replaces that value with
    // its own.
    SetDownNodeType(Data);
  });

  TRestorePageControls &controls = Views.Controls;
  // Tests the count after the insert, so it holds for the first job and also when the only job is
  // refreshed.
  if (root->ChildCount() == 1)
    controls.ShowHistory();
  // The button is only ever switched on here; adding an unfinished job leaves it as it was.
  if (IsCompleted)
    controls.EnableClearCompleted();
  if (controls.getIsHistoryShrunk())
    controls.UnshrinkHistory();
}

void TRestoreDownAddLocalFace::SetDownNodeType(TVstRestoreDownData &Data) {
  Data.NodeType = RestoreDownNodeType::Local;
}

void TRestoreDownAddNtworkFace::SetDownNodeType(TVstRestoreDownData &Data) {
  Data.NodeType = RestoreDownNodeType::Network;
  // A network job depends on the holding computer, so the true set for all jobs gives way to the
  // state given to this change.
  Data.IsOnline = IsOnline;
}

void TRestoreDownRemoveFace::Update() {
  auto &tree = Views.VstRestoreDown;
  tree.RemoveChild(tree.Root(), TMyRestoreDownFaceInfo::getJobRowKey(Key));
}

void TRestoreDownSetIsCompletedFace::Update() {
  // The result matters: a job whose row has gone must not enable the button. Clearing the flag
  // leaves the button alone.
  bool found = EditJob([this](TVstRestoreDownData &Data) { Data.IsCompleted = IsCompleted; });
  if (found && IsCompleted)
    Views.Controls.EnableClearCompleted();
}

void TRestoreDownSetSpaceInfoFace::Update() {
  // All three values go in with one edit, so the percentage is worked out from a matching pair of
  // sizes and never from a new completed size against an old total.
  EditJob([this](TVstRestoreDownData &Data) {
    Data.FileCount = FileCount;
    Data.FileSize = FileSize;
    Data.CompletedSize = CompletedSize;
  });
}

void TRestoreDownSetAddCompletedSpaceFace::Update() {
  // Adds to the row's current value, so each change must be applied exactly once, and a completed
  // size set in between becomes the new base.
  EditJob([this](TVstRestoreDownData &Data) { Data.CompletedSize += AddCompletedSpace; });
}

// ---- error rows ----------------------------------------------------------------------

void TRestoreDownErrorAddFace::Update() {
  auto &tree = Views.VstRestoreDown;
  // The job row is the parent of the error row, so without it there is nowhere to put the file.
  TViewNode *job = Views.FindJob(Key);
  if (!job)
    return;
  TVstRestoreDownData row;
  row.RestorePath = FilePath;
  row.FileSize = FileSize;
  row.CompletedSize = CompletedSpace;
  // Done by hand because EditJob only reaches job rows; it must follow the two sizes.
  RecomputePercentage(row);
  row.NodeType = RestoreDownNodeType::Error;
  row.NodeStatus = ErrorStatus;
  row.MainIcon = MyIconUtil::getIconByFileExt(FilePath);
  // A file that fails again shows its latest error in its one row.
  tree.Add(job, FilePath, std::move(row));
  // Comes after the Add, so the job already has an error row to show when it is opened.
  Views.Controls.ExpandRow(job);
}

void TRestoreDownErrorClearFace::Update() {
  Views.VstRestoreDown.ClearChildren(Views.FindJob(Key));
}

// ---- changes of several rows and of the page -------------------------------------------

void TRestoreDownSetPcIsOnlineFace::Update() {
  // An empty id names no computer, and stopping here keeps it from matching a row whose own id
  // comes out empty.
  if (DesPcID.empty())
    return;
  auto &tree = Views.VstRestoreDown;
  TViewNode *root = tree.Root();
  for (int row = 0; row < root->ChildCount(); ++row) {
    TViewNode *job = root->Child(row);
    const TVstRestoreDownData &data = *tree.Data(job);
    // The type is tested first, so a computer id is only read from the RestoreFrom of network
    // jobs.
    if (data.NodeType != RestoreDownNodeType::Network ||
        NetworkDesItemUtil::getPcID(data.RestoreFrom) != DesPcID)
      continue;
    // The data reference is read-only, so the edit goes through the tree by the row's own key. It
    // skips EditJob, as the online flag has no part in the percentage.
    tree.Change(root, job->Key(), [this](TVstRestoreDownData &Data) { Data.IsOnline = IsOnline; });
  }
}

void TRestoreDownStartFace::Update() {
  TRestorePageControls &controls = Views.Controls;
  // Stays off for the whole run; of the changes here only TRestoreDownStopFace turns it back on.
  controls.SetRunAgainEnabled(false);
  controls.SetStartVisible(false);
  controls.SetStopShown(true);
  controls.SetRunSplitVisible(true);
}

void TRestoreDownStopFace::Update() {
  TRestorePageControls &controls = Views.Controls;
  controls.SetRunSplitVisible(false);
  controls.SetStopShown(false);
  // Also hides a start button that an earlier pause left showing.
  controls.SetStartVisible(false);
  // Running again needs a selected job. With none selected the button keeps its state, which is
  // disabled after a start.
  if (controls.getHasJobSelection())
    controls.SetRunAgainEnabled(true);
}

// Swaps stop for start and leaves the separator visible beside it. Run-again is not touched, so it
// stays disabled as the start left it.
void TRestoreDownPauseFace::Update() {
  TRestorePageControls &controls = Views.Controls;
  controls.SetStopShown(false);
  controls.SetStartVisible(true);
}

// LimitSpeed is ignored when IsLimit is false, so its value does not matter then.
std::string TRestoreSpeedLimitFace::getSpeedHint(bool IsLimit, int64_t LimitSpeed) {
  // The row itself puts ": " after its label.
  return MyHtmlHintShowStr::getHintRow("Network Restore Speed",
                                       IsLimit ? "Limit to " + MySize::getSpeedStr(LimitSpeed)
                                               : std::string("Unlimited"));
}

void TRestoreSpeedLimitFace::Update() {
  Views.Controls.SetSpeedHint(getSpeedHint(IsLimit, LimitSpeed));
}

} // namespace vm
