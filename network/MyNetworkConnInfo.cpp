#include "network/MyNetworkConnInfo.h"

#include <iterator>

namespace vm {

namespace {

class TNetworkGroupReader final : public TNetworkGroupAccessInfo {
public:
  using TNetworkGroupAccessInfo::TNetworkGroupAccessInfo;
  bool IsExist() { return FindGroupInfo(); }
  std::string Password() { return FindGroupInfo() ? NetworkGroupInfo->Password : std::string(); }
};

class TNetworkPcConnReader final : public TNetworkPcConnAccessInfo {
public:
  using TNetworkPcConnAccessInfo::TNetworkPcConnAccessInfo;
  bool IsExist() { return FindPcConnInfo(); }
};

class TNetworkModeReader final : public TDataAccessInfo<TMyNetworkConnInfo> {
public:
  using TDataAccessInfo::TDataAccessInfo;
  TNetworkModeInfo Mode() { return Data.NetworkMode; }
};

} // namespace

bool TNetworkGroupAccessInfo::FindGroupInfo() {
  for (size_t i = 0; i < NetworkGroupList.size(); ++i)
    if (NetworkGroupList[i].GroupName == GroupName) {
      NetworkGroupIndex = i;
      NetworkGroupInfo = &NetworkGroupList[i];
      return true;
    }
  NetworkGroupInfo = nullptr;
  return false;
}

void TNetworkGroupAddInfo::Update() {
  if (!FindGroupInfo())
    NetworkGroupList.push_back({GroupName, Password});
}

void TNetworkGroupSetPasswordInfo::Update() {
  if (FindGroupInfo())
    NetworkGroupInfo->Password = Password;
}

void TNetworkGroupRemoveInfo::Update() {
  if (FindGroupInfo())
    NetworkGroupList.erase(std::next(NetworkGroupList.begin(),
                                     static_cast<ptrdiff_t>(NetworkGroupIndex)));
}

bool TNetworkPcConnAccessInfo::FindPcConnInfo() {
  for (size_t i = 0; i < NetworkPcConnList.size(); ++i)
    if (NetworkPcConnList[i].Domain == Domain && NetworkPcConnList[i].Port == Port) {
      NetworkPcConnIndex = i;
      NetworkPcConnInfo = &NetworkPcConnList[i];
      return true;
    }
  NetworkPcConnInfo = nullptr;
  return false;
}

void TNetworkPcConnAddInfo::Update() {
  if (!FindPcConnInfo())
    NetworkPcConnList.push_back({Domain, Port});
}

void TNetworkPcConnRemoveInfo::Update() {
  if (FindPcConnInfo())
    NetworkPcConnList.erase(std::next(NetworkPcConnList.begin(),
                                      static_cast<ptrdiff_t>(NetworkPcConnIndex)));
}

bool NetworkGroupInfoReadUtil::ReadIsExist(TMyNetworkConnInfo &Data, const std::string &GroupName) {
  return TNetworkGroupReader(Data, GroupName).IsExist();
}

std::string NetworkGroupInfoReadUtil::ReadPassword(TMyNetworkConnInfo &Data,
                                                   const std::string &GroupName) {
  return TNetworkGroupReader(Data, GroupName).Password();
}

bool NetworkConnToPcInfoReadUtil::ReadIsExist(TMyNetworkConnInfo &Data, const std::string &Domain,
                                              const std::string &Port) {
  return TNetworkPcConnReader(Data, Domain, Port).IsExist();
}

TNetworkModeInfo NetworkModeInfoReadUtil::ReadNetworkMode(TMyNetworkConnInfo &Data) {
  return TNetworkModeReader(Data).Mode();
}

} // namespace vm
