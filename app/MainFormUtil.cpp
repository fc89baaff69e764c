#include "app/MainFormUtil.h"

namespace vm {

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
