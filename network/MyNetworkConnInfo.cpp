/*
 * Finds, adds, changes and removes entries in the lists of groups and direct addresses, and reads
 * the mode. Each Update searches by key first and leaves a pointer and an index: the pointer
 * serves changes in place, the index serves removal. The static readers use temporary access
 * objects and return copies, so a check with ReadIsExist does not hold for a later write; the
 * writers search again themselves.
 */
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

// The first entry that matches, searched from the start; its index is set
// when one is found.
template <class TEntry, class TMatch>
TEntry *FindFirst(std::vector<TEntry> &list, size_t &index, TMatch &&matches) {
  // Returns a pointer into the vector, which an insertion or removal can invalidate. Without a
  // match the index keeps its old value, so callers test the pointer first.
  for (size_t i = 0; i < list.size(); ++i)
    if (matches(list[i])) {
      index = i;
      return &list[i];
    }
  return nullptr;
}

// Later entries move down one place, so the order added is kept, and pointers from an earlier
// search must not be used afterwards.
template <class TEntry> void EraseAt(std::vector<TEntry> &list, size_t index) {
  list.erase(std::next(list.begin(), static_cast<ptrdiff_t>(index)));
}

} // namespace

bool TNetworkGroupAccessInfo::FindGroupInfo() {
  NetworkGroupInfo = FindFirst(NetworkGroupList, NetworkGroupIndex, [this](const auto &group) {
    return group.GroupName == GroupName;
  });
  return NetworkGroupInfo != nullptr;
}

void TNetworkGroupAddInfo::Update() {
  if (!FindGroupInfo())
    NetworkGroupList.push_back({GroupName, Password});
}

// An unknown group is not created. Without a SetPassword call the stored password becomes empty.
void TNetworkGroupSetPasswordInfo::Update() {
  if (FindGroupInfo())
    NetworkGroupInfo->Password = Password;
}

void TNetworkGroupRemoveInfo::Update() {
  if (FindGroupInfo())
    EraseAt(NetworkGroupList, NetworkGroupIndex);
}

// Both parts are compared as exact text: "host" with "80" and "host" with "080" are two entries.
bool TNetworkPcConnAccessInfo::FindPcConnInfo() {
  NetworkPcConnInfo = FindFirst(NetworkPcConnList, NetworkPcConnIndex, [this](const auto &conn) {
    return conn.Domain == Domain && conn.Port == Port;
  });
  return NetworkPcConnInfo != nullptr;
}

void TNetworkPcConnAddInfo::Update() {
  if (!FindPcConnInfo())
    NetworkPcConnList.push_back({Domain, Port});
}

void TNetworkPcConnRemoveInfo::Update() {
  if (FindPcConnInfo())
    EraseAt(NetworkPcConnList, NetworkPcConnIndex);
}

bool NetworkGroupInfoReadUtil::ReadIsExist(TMyNetworkConnInfo &Data, const std::string &GroupName) {
  return TNetworkGroupReader(Data, GroupName).IsExist();
}

// Empty also comes back for a known group with an empty password; ReadIsExist tells the two apart.
std::string NetworkGroupInfoReadUtil::ReadPassword(TMyNetworkConnInfo &Data,
                                                   const std::string &GroupName) {
  return TNetworkGroupReader(Data, GroupName).Password();
}

bool NetworkConnToPcInfoReadUtil::ReadIsExist(TMyNetworkConnInfo &Data, const std::string &Domain,
                                              const std::string &Port) {
  return TNetworkPcConnReader(Data, Domain, Port).IsExist();
}

// The whole mode is copied under one lock, so the type is not paired with values from another
// setting.
TNetworkModeInfo NetworkModeInfoReadUtil::ReadNetworkMode(TMyNetworkConnInfo &Data) {
  return TNetworkModeReader(Data).Mode();
}

} // namespace vm
