/*
 * Applies adds and removes to the Mobile page's rows, which are keyed by path so that both kinds
 * of change find the same row.
 */
#include "network/MobileBoxFace.h"

#include "foundation/MyIconUtil.h"

namespace vm {

TMobileBoxFaceInfo::TMobileBoxFaceInfo()
    : VstMobileBox({{"Path", [](const TMobileBoxData &Data) {
                       return TViewCell{Data.Path, Data.MainIcon, Data.Path};
                     }}}) {}

bool TMobileBoxWriteFace::FindMobileBoxNode() {
  MobileBoxNode = VstMobileBox.FindChild(VstMobileBox.Root(), Path);
  MobileBoxData = VstMobileBox.Data(MobileBoxNode);
  return MobileBoxNode != nullptr;
}

void TMobileBoxAddFace::Update() {
  if (FindMobileBoxNode())
    return;
  TMobileBoxData data;
  data.Path = Path;
  data.IsFile = IsFile;
  // Looked up only for a new row, so adding a shown path again does not refresh its icon.
  data.MainIcon = MyIconUtil::getIconByFilePath(Path);
  VstMobileBox.Add(VstMobileBox.Root(), Path, std::move(data));
}

void TMobileBoxRemoveFace::Update() {
  if (FindMobileBoxNode())
    VstMobileBox.RemoveChild(VstMobileBox.Root(), Path);
}

} // namespace vm
