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
  SelectItemList = std::move(chosen);
}

void TRestorePcFilterInfo::ResetChecks() {
  TViewNode *root = VstGroupPc.Root();
  for (int row = 0; row < root->ChildCount(); ++row) {
    TViewNode *node = root->Child(row);
    const bool isChecked = getIsChecked(VstGroupPc.Data(node)->PcID);
    if (VstGroupPc.Data(node)->IsChecked != isChecked)
      SetChecked(node, isChecked);
  }
}

void TRestorePcFilterInfo::LoadSelectItemList(const TMyIniFile &Ini) {
  const std::string prefix = std::string(IniListName) + ".";
  int32_t count = Ini.ReadInteger(IniSection, prefix + "Count", 0);
  // A count larger than the section cannot be right: read no further
  // than its keys go.
  const int32_t keys = static_cast<int32_t>(Ini.ReadSection(IniSection).size());
  if (count > keys)
    count = keys;
  std::vector<std::string> chosen;
  for (int32_t i = 0; i < count; ++i) {
    std::string pcID = Ini.ReadString(IniSection, prefix + std::to_string(i), "");
    if (!pcID.empty())
      chosen.push_back(std::move(pcID));
  }
  SelectItemList = std::move(chosen);
  ResetChecks();
}

void TRestorePcFilterInfo::SaveSelectItemList(TMyIniFile &Ini) const {
  const std::string prefix = std::string(IniListName) + ".";
  Ini.EraseSection(IniSection);
  int32_t count = 0;
  for (const std::string &pcID : SelectItemList)
    if (Ini.WriteString(IniSection, prefix + std::to_string(count), pcID))
      ++count;
  Ini.WriteInteger(IniSection, prefix + "Count", count);
}

bool TRestorePcFilterInfo::getRestorePcIsShow(const std::string &NodeType,
                                              const std::string &OwnerID) const {
  if (NodeType == RestoreShowNodeType::LocalRestore)
    return true;
  if (Filter == RestorePcFilter::MyPc)
    return OwnerID == ReadMyPcID();
  if (Filter == RestorePcFilter::GroupPc)
    return getIsChecked(OwnerID);
  return true;
}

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
