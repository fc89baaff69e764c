#pragma once
// The list of the "Restore Confirm" dialog: one ticked row per file of the
// save folder that a restore job is about to replace. The user unticks the
// files that must stay untouched; what stays unticked when the dialog
// closes with OK is the cancel list. Edited on the UI thread only; the
// dialog shows it through the generic view adapter.

#include "foundation/MyDatetime.h"
#include "foundation/ViewModel.h"
#include "restore/RestoreConfirm.h"

#include <functional>
#include <string>
#include <vector>

namespace vm {

// One row: the two files with their sizes and UTC times, the two times as
// shown, and the tick.
struct TRestoreConfirmData : TRestoreConfirmInfo {
  std::string LocalDateText;
  std::string RestoreDateText;
  int ImageIndex = -1;
  bool IsChecked = true;
};

class TRestoreConfirmList {
public:
  static constexpr const char *FileNameCaption = "File Name";
  static constexpr const char *DateModifyCaption = "Date Modify";
  static constexpr const char *RestoreToCaption = "Restore to";
  // The two dates' header tool tips: which file each one is of.
  static constexpr const char *DateModifyHint =
      "Date Modify: when the file on disk, in the target folder, was last changed";
  static constexpr const char *RestoreToHint =
      "Restore to: when the version in the backup copy, which replaces the file on disk, "
      "was last changed";

  // How a local wall-clock time is written; the dialog gives the user's
  // locale form.
  using TLocalTimeText = std::function<std::string(TDateTime Local)>;
  // "yyyy-mm-dd hh:mm:ss".
  static std::string StandardTimeText(TDateTime Local);

  explicit TRestoreConfirmList(TLocalTimeText TimeText = StandardTimeText);

  // Removes every row.
  void ClearItems();
  // Appends a ticked row, with the file's icon.
  void AddItem(const TRestoreConfirmInfo &Info);
  // Replaces the rows by the ones of a new question.
  void SetItems(const std::vector<TRestoreConfirmInfo> &Rows);
  // The job and its rows, in place of the last question's.
  void SetQuestion(const TRestoreConfirmQuestion &Question);
  const TRestoreConfirmJob &getJob() const { return Job; }
  // The job as the dialog names it: the copy and where it lies, the
  // edition, the target; one line each.
  static std::string JobText(const TRestoreConfirmJob &Job);

  int Count() const { return LvConfirm.Root()->ChildCount(); }
  const TRestoreConfirmData *Row(int Index) const;
  // False (nothing done) for a node that is not a row of the list.
  bool SetChecked(const TViewNode *Node, bool IsChecked);
  bool SetChecked(int Index, bool IsChecked);
  // "Select All" / "Unselect All".
  void SelectAll() { SetAllChecked(true); }
  void UnselectAll() { SetAllChecked(false); }
  // The LocalPath of every unticked row, in row order.
  std::vector<std::string> getCancelList() const;

  TViewTree<TRestoreConfirmData> LvConfirm;

private:
  void SetAllChecked(bool IsChecked);
  TLocalTimeText TimeText;
  TRestoreConfirmJob Job;
};

} // namespace vm
