/*
 * Keeps two sets of choices apart: the ticks on the rows, which change while the user edits, and
 * SelectItemList, which the filter's verdict reads. ConfirmChecks copies the ticks into the list,
 * and ResetChecks sets the ticks from it. A tick therefore has no effect on the copies shown until
 * it is confirmed.
 */
#include "restore/RestorePcFilterInfo.h"

#include "restore/MyRestoreFaceInfo.h"

#include <algorithm>

namespace vm {

TRestorePcFilterInfo::TRestorePcFilterInfo(TReadMyPcID ReadMyPcID)
    : ReadMyPcID(std::move(ReadMyPcID)), VstGroupPc({
                                     {"Computer Name",
                                      [](const TRestorePcFilterData &d) {
                                        return TViewCell{d.PcName, d.MainIcon, {}};
                                      }},
                                 }) {}

bool TRestorePcFilterInfo::getIsChecked(const std::string &PcID) const {
  return std::find(SelectItemList.begin(), SelectItemList.end(), PcID) != SelectItemList.end();
}

bool TRestorePcFilterInfo::SetChecked(const TViewNode *Node, bool IsChecked) {
  TViewNode *root = VstGroupPc.Root();
  // Only direct children of the root are owner rows; null and the root itself are refused too.
  if (!Node || Node->Parent() != root)
    return false;
  return VstGroupPc.Change(root, Node->Key(),
                           [IsChecked](TRestorePcFilterData &d) { d.IsChecked = IsChecked; });
}

void TRestorePcFilterInfo::SetAllChecked(bool IsChecked) {
  TViewNode *root = VstGroupPc.Root();
  for (int row = 0; row < root->ChildCount(); ++row)
    SetChecked(root->Child(row), IsChecked);
}

void TRestorePcFilterInfo::ConfirmChecks() {
  std::vector<std::string> chosen;
  TViewNode *root = VstGroupPc.Root();
  for (int row = 0; row < root->ChildCount(); ++row) {
    const TRestorePcFilterData &data = *VstGroupPc.Data(root->Child(row));
    if (data.IsChecked)
      chosen.push_back(data.PcID);
  }
  // The old list is replaced as a whole: with rows A, B, C and ticks on A and C, it becomes A, C.
  SelectItemList = std::move(chosen);
}

void TRestorePcFilterInfo::ResetChecks() {
  TViewNode *root = VstGroupPc.Root();
  for (int row = 0; row < root->ChildCount(); ++row) {
    TViewNode *node = root->Child(row);
    const bool isChecked = getIsChecked(VstGroupPc.Data(node)->PcID);
    // Rows whose tick already agrees are left alone, so only real differences go through Change.
    if (VstGroupPc.Data(node)->IsChecked != isChecked)
      SetChecked(node, isChecked);
  }
}

void TRestorePcFilterInfo::LoadSelectItemList(const TMyIniFile &Ini) {
  SelectItemList = MyIniList::Read(Ini, IniSection, IniListName);
  // Rows that were there before loading would otherwise keep ticks from the earlier list.
  ResetChecks();
}

void TRestorePcFilterInfo::SaveSelectItemList(TMyIniFile &Ini) const {
  MyIniList::Write(Ini, IniSection, IniListName, SelectItemList);
}

bool TRestorePcFilterInfo::getRestorePcIsShow(const std::string &NodeType,
                                              const std::string &OwnerID) const {
  // Tested before the filter, so neither the owner nor an empty choice can hide a local copy.
  if (NodeType == RestoreShowNodeType::LocalRestore)
    return true;
  if (Filter == RestorePcFilter::MyPc)
    return OwnerID == ReadMyPcID();
  if (Filter == RestorePcFilter::GroupPc)
    return getIsChecked(OwnerID);
  // Reached by "AllPc" and by a text that matches neither filter above.
  return true;
}

// The tick is taken from the chosen list only when the row is new, so renaming an owner keeps a
// tick the user has not confirmed yet. The name is set afterwards for new and existing rows alike.
void TFrmRestorePcFilterAdd::Update() {
  auto &list = PcFilter.VstGroupPc;
  TViewNode *root = list.Root();
  if (!list.FindChild(root, PcID)) {
    TRestorePcFilterData data;
    data.PcID = PcID;
    data.IsChecked = PcFilter.getIsChecked(PcID);
    list.Add(root, PcID, std::move(data));
  }
  list.Change(root, PcID, [this](TRestorePcFilterData &d) { d.PcName = PcName; });
}

} // namespace vm
