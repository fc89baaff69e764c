/*
 * Edits and reads the in-memory list of shared paths. Add and remove both start from the same
 * exact comparison of paths, so "C:\a" and "c:\a" count as two entries.
 */
#include "network/MobileBox.h"

namespace vm {

bool TMobileBoxAccessInfo::FindMobileBoxInfo() {
  MobileBoxIndex = -1;
  MobileBoxInfo = nullptr;
  for (size_t i = 0; i < MobileBoxList.size(); ++i)
    if (MobileBoxList[i].Path == Path) {
      MobileBoxIndex = static_cast<int>(i);
      MobileBoxInfo = &MobileBoxList[i];
      return true;
    }
  return false;
}

bool TMobileBoxAddInfo::Update() {
  if (FindMobileBoxInfo())
    return false;
  MobileBoxList.push_back({Path, IsFile});
  return true;
}

bool TMobileBoxRemoveInfo::Update() {
  if (!FindMobileBoxInfo())
    return false;
  // The index is still right because the search and the erase happen under one hold of the lock.
  // MobileBoxInfo must not be used afterwards.
  MobileBoxList.erase(MobileBoxList.begin() + MobileBoxIndex);
  return true;
}

std::vector<std::string> TMobileBoxReadPathList::get() {
  std::vector<std::string> paths;
  paths.reserve(MobileBoxList.size());
  for (const TMobileBoxInfo &info : MobileBoxList)
    paths.push_back(info.Path);
  return paths;
}

std::vector<std::string> MobileBoxReadUtil::ReadPathList(TMyMobileBox &MyMobileBox) {
  return TMobileBoxReadPathList(MyMobileBox).get();
}

} // namespace vm
