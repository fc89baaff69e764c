/*
 * Keeps the rows of files that a restore would replace, each with a tick. SetQuestion stores the
 * job and rebuilds the rows, AddItem gives each row its time texts and icon, and the column
 * functions make the cells from that row data alone. SetChecked edits the ticks through the tree,
 * and getCancelList reads them back.
 */
#include "restore/RestoreConfirmInfo.h"


#include "foundation/MyDatetime.h"
#include "foundation/MyIconUtil.h"

#include <cstdio>
#include <filesystem>

namespace vm {

namespace {

TViewCell TextCell(std::string Text, int Image = -1) { return {std::move(Text), Image, {}}; }

// The hint says which file the time is of, and holds the time whole.
TViewCell TimeCell(const std::string &Text, const std::string &Which, const std::string &Path) {
  return {Text, -1, Which + ": " + Path + "\nModified " + Text};
}

std::string FileNameOf(const std::string &LocalPath) {
  return std::filesystem::path(LocalPath).filename().string();
}

} // namespace

std::string TRestoreConfirmList::StandardTimeText(TDateTime Local) {
  return MyDatetime::getLocalTimeText(Local);
}

// The times are turned into text when a row is added, so the column functions need no access to
// TimeText.
TRestoreConfirmList::TRestoreConfirmList(TLocalTimeText TimeText)
    : LvConfirm({
          {FileNameCaption,
           [](const TRestoreConfirmData &d) {
             return TextCell(FileNameOf(d.LocalPath), d.ImageIndex);
           }},
          {DateModifyCaption,
           [](const TRestoreConfirmData &d) {
             return TimeCell(d.LocalDateText, "On disk", d.LocalPath);
           }},
          {RestoreToCaption,
           [](const TRestoreConfirmData &d) {
             return TimeCell(d.RestoreDateText, "In the backup copy", d.RestorePath);
           }},
      }),
      TimeText(std::move(TimeText)) {
  // The numbers follow the order of the columns above, counted from 0; moving a column means
  // changing them too.
  LvConfirm.SetColumnHint(1, DateModifyHint);
  LvConfirm.SetColumnHint(2, RestoreToHint);
}

std::string TRestoreConfirmList::JobText(const TRestoreConfirmJob &Job) {
  std::string edition = "the current copy";
  // EditionNum counts only with IsDeleted: 2 gives "kept edition 2 (1 is the newest)" and 0 gives
  // "the kept editions chosen".
  if (Job.IsDeleted)
    edition = Job.EditionNum > 0
                  ? "kept edition " + std::to_string(Job.EditionNum) + " (1 is the newest)"
                  : "the kept editions chosen";
  return "Copy: " + Job.RestorePath + "  ( " + Job.SourceName + " )\n" +
         "Edition: " + edition + "\n" + "Restore to: " + Job.SavePath;
}

void TRestoreConfirmList::SetQuestion(const TRestoreConfirmQuestion &Question) {
  Job = Question.Job;
  SetItems(Question.Rows);
}

void TRestoreConfirmList::ClearItems() { LvConfirm.ClearChildren(LvConfirm.Root()); }

void TRestoreConfirmList::AddItem(const TRestoreConfirmInfo &Info) {
  TRestoreConfirmData row;
  // Copies the base part only, so the tick keeps its default of true.
  static_cast<TRestoreConfirmInfo &>(row) = Info;
  row.LocalDateText = TimeText(Info.LocalDate.UtcToLocal());
  // The time of the version that will replace the file.
  row.RestoreDateText = TimeText(Info.RestoreDate.UtcToLocal());
  row.ImageIndex = MyIconUtil::getIconByFilePath(Info.LocalPath);
  // Rows are keyed by position: two rows never merge, whatever their paths.
  LvConfirm.Add(LvConfirm.Root(), std::to_string(Count()), std::move(row));
}

void TRestoreConfirmList::SetItems(const std::vector<TRestoreConfirmInfo> &Rows) {
  ClearItems();
  for (const TRestoreConfirmInfo &info : Rows)
    AddItem(info);
}

const TRestoreConfirmData *TRestoreConfirmList::Row(int Index) const {
  return LvConfirm.Data(LvConfirm.Root()->Child(Index));
}

bool TRestoreConfirmList::SetChecked(const TViewNode *Node, bool IsChecked) {
  // Only direct children of the root are rows; a null node or one from deeper down or elsewhere is
  // refused.
  if (!Node || Node->Parent() != LvConfirm.Root())
    return false;
  return LvConfirm.Change(LvConfirm.Root(), Node->Key(),
                          [&](TRestoreConfirmData &d) { d.IsChecked = IsChecked; });
}

bool TRestoreConfirmList::SetChecked(int Index, bool IsChecked) {
  return SetChecked(LvConfirm.Root()->Child(Index), IsChecked);
}

void TRestoreConfirmList::SetAllChecked(bool IsChecked) {
  for (int index = 0; index < Count(); ++index)
    SetChecked(index, IsChecked);
}

std::vector<std::string> TRestoreConfirmList::getCancelList() const {
  std::vector<std::string> cancelList;
  // Reads the ticks as they stand now, so it has to be called before the next SetQuestion or
  // ClearItems removes the rows.
  for (int index = 0; index < Count(); ++index)
    if (const TRestoreConfirmData *row = Row(index); row && !row->IsChecked)
      cancelList.push_back(row->LocalPath);
  return cancelList;
}

} // namespace vm
