/*
 * Moves the choice of destinations between two places: the ticks on the rows and the list of
 * chosen IDs. The select commands touch the ticks alone, ConfirmChecks copies ticks into the list,
 * and ResetChecks copies the list back onto the ticks. All bulk ticking runs through TickRows and
 * ends in SetChecked.
 */
#include "backup/model/ui/FrmSendPcFilterInfo.h"

#include <algorithm>

namespace vm {

TSendPcFilterInfo::TSendPcFilterInfo(TMyBackupFaceInfo &Views)
    : VstGroupPc(Views.VstBackupPcFilter), Views(Views) {
  // The callback captures this, so the destructor has to clear it. The views hold one such
  // callback, so one filter at a time can serve them.
  Views.IsPcFilterChecked = [this](const std::string &DesItemID) {
    return getIsChecked(DesItemID);
  };
}

TSendPcFilterInfo::~TSendPcFilterInfo() { Views.IsPcFilterChecked = nullptr; }

void TSendPcFilterInfo::SetSelectItemList(std::vector<std::string> Value) {
  SelectItemList = std::move(Value);
  ResetChecks();
}

bool TSendPcFilterInfo::getIsChecked(const std::string &DesItemID) const {
  return std::find(SelectItemList.begin(), SelectItemList.end(), DesItemID) !=
         SelectItemList.end();
}

bool TSendPcFilterInfo::SetChecked(const TViewNode *Node, bool IsChecked) {
  TViewNode *root = VstGroupPc.Root();
  if (!Node || Node->Parent() != root)
    return false;
  return VstGroupPc.Change(root, Node->Key(),
                           [IsChecked](TBackupPcFilterData &d) { d.IsChecked = IsChecked; });
}

template <typename TTick> void TSendPcFilterInfo::TickRows(TTick Tick) {
  TViewNode *root = VstGroupPc.Root();
  for (int row = 0; row < root->ChildCount(); ++row) {
    TViewNode *node = root->Child(row);
    const TBackupPcFilterData &data = *VstGroupPc.Data(node);
    const bool isChecked = Tick(data);
    // Rows already in the wanted state are left alone: with ticks on, off, on, SelectAll changes
    // just the second row.
    if (data.IsChecked != isChecked)
      SetChecked(node, isChecked);
  }
}

void TSendPcFilterInfo::SelectOnline() {
  TickRows([](const TBackupPcFilterData &d) { return d.IsOnline; });
}

void TSendPcFilterInfo::SelectAll() {
  TickRows([](const TBackupPcFilterData &) { return true; });
}

void TSendPcFilterInfo::UnselectAll() {
  TickRows([](const TBackupPcFilterData &) { return false; });
}

void TSendPcFilterInfo::ConfirmChecks() {
  std::vector<std::string> chosen;
  TViewNode *root = VstGroupPc.Root();
  for (int row = 0; row < root->ChildCount(); ++row) {
    const TBackupPcFilterData &data = *VstGroupPc.Data(root->Child(row));
    if (data.IsChecked)
      chosen.push_back(data.DesItemID);
  }
  // The old list is replaced, not merged: if A and B were chosen but only A has a ticked row, A
  // alone remains.
  SelectItemList = std::move(chosen);
}

void TSendPcFilterInfo::ResetChecks() {
  TickRows([this](const TBackupPcFilterData &d) { return getIsChecked(d.DesItemID); });
}

void TSendPcFilterInfo::LoadSelectItemList(const TMyIniFile &Ini) {
  SetSelectItemList(MyIniList::Read(Ini, IniSection, IniListName));
}

void TSendPcFilterInfo::SaveSelectItemList(TMyIniFile &Ini) const {
  MyIniList::Write(Ini, IniSection, IniListName, SelectItemList);
}

} // namespace vm
