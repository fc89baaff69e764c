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
