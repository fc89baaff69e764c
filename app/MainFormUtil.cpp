#include "app/MainFormUtil.h"

namespace vm {

namespace {

bool IsJobRow(const std::string &type) { return type == "Backup" || type == "NetworkBackup"; }

} // namespace

TBackupButtons MainFormUtil::getBackupButtons(const TBackupSelection &Selection) {
  TBackupButtons buttons;
  const bool s = Selection.IsSelected;
  const bool job = !Selection.FocusType.empty() && IsJobRow(Selection.FocusType);
  buttons.Remove = s;
  buttons.RunSelected = s && job && !Selection.IsFocusBackuping;
  buttons.JobSettings = s && job;
  buttons.ShowLog = s && job;
  buttons.Explorer = s && !Selection.FocusType.empty() && Selection.FocusType != "NetworkDes";
  return buttons;
}

bool MainFormUtil::getIsShowRestoreExplorer(const TRestoreShowSelection &Selection) {
  const std::string &type = Selection.FocusType;
  if (type == "LocalDes")
    return true;
  if (type == "LocalRestore")
    return !Selection.IsFocusEncrypted;
  if (type == "NetworkDes")
    return Selection.IsDesThisPc;
  if (type == "NetworkRestore")
    return !Selection.IsFocusEncrypted && Selection.IsDesThisPc;
  return false;
}

TRestoreShowButtons MainFormUtil::getRestoreShowButtons(const TRestoreShowSelection &Selection) {
  TRestoreShowButtons buttons;
  const bool s = Selection.IsSelected;
  const std::string &type = Selection.FocusType;
  const bool copy = type == "LocalRestore" || type == "NetworkRestore";
  buttons.NewRestoreTag = s && copy ? 1 : 0;
  buttons.Delete =
      s && (type == "LocalRestore" || (type == "NetworkRestore" && Selection.IsOwnerThisPc));
  buttons.Explorer = s && getIsShowRestoreExplorer(Selection);
  return buttons;
}

TRestoreDownButtons MainFormUtil::getRestoreDownButtons(const TRestoreDownSelection &Selection) {
  TRestoreDownButtons buttons;
  const bool s = Selection.IsSelected && Selection.HasFocus;
  buttons.Again = s && !Selection.IsFocusRestoring;
  buttons.Run = s && Selection.IsFocusFile;
  buttons.Remove = Selection.IsSelected;
  return buttons;
}

int MainFormUtil::getPageIndex(int Index) { return Index < 0 || Index >= PageCount ? 0 : Index; }

} // namespace vm
