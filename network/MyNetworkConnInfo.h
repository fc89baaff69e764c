#pragma once
// The network settings: the groups this computer knows, the addresses it
// connects to directly, and the network mode in use. Every access goes
// through an access object that holds the set's lock for its own life; the
// mode's three values are written and read together.

#include "foundation/DataInfo.h"

#include <cstddef>
#include <string>
#include <vector>

namespace vm {

struct TNetworkGroupInfo {
  std::string GroupName;
  // Plain in memory; enciphered only in the store.
  std::string Password;
};

// A direct-connection address: a host name or IPv4 address as typed, and a
// port. The pair is the key.
struct TNetworkPcConnInfo {
  std::string Domain;
  std::string Port;
};

namespace NetworkSelectType {
// Discovery on the local network.
inline constexpr const char *Local = "Local";
inline constexpr const char *Group = "Group";
inline constexpr const char *ConnPc = "ConnPc";
} // namespace NetworkSelectType

struct TNetworkModeInfo {
  std::string SelectType = NetworkSelectType::Local;
  // "Group": the group name; "ConnPc": the host name or address.
  std::string SelectValue1;
  // "ConnPc": the port.
  std::string SelectValue2;
  bool operator==(const TNetworkModeInfo &) const = default;
};

class TMyNetworkConnInfo : public TMyDataInfo {
public:
  // In the order added.
  std::vector<TNetworkGroupInfo> NetworkGroupList;
  std::vector<TNetworkPcConnInfo> NetworkPcConnList;
  TNetworkModeInfo NetworkMode;
};

// ---- groups ---------------------------------------------------------------

class TNetworkGroupListAccessInfo : public TDataAccessInfo<TMyNetworkConnInfo> {
public:
  explicit TNetworkGroupListAccessInfo(TMyNetworkConnInfo &ConnInfo)
      : TDataAccessInfo(ConnInfo), NetworkGroupList(Data.NetworkGroupList) {}

protected:
  std::vector<TNetworkGroupInfo> &NetworkGroupList;
};

class TNetworkGroupAccessInfo : public TNetworkGroupListAccessInfo {
public:
  TNetworkGroupAccessInfo(TMyNetworkConnInfo &ConnInfo, std::string GroupName)
      : TNetworkGroupListAccessInfo(ConnInfo), GroupName(std::move(GroupName)) {}

protected:
  // The first group of that exact name; false when there is none.
  bool FindGroupInfo();
  std::string GroupName;
  size_t NetworkGroupIndex = 0;
  TNetworkGroupInfo *NetworkGroupInfo = nullptr;
};

class TNetworkGroupWriteInfo : public TNetworkGroupAccessInfo {
public:
  using TNetworkGroupAccessInfo::TNetworkGroupAccessInfo;
  void SetPassword(std::string Value) { Password = std::move(Value); }

protected:
  std::string Password;
};

// Adds the group only when its name is absent: a known group keeps its
// password.
class TNetworkGroupAddInfo final : public TNetworkGroupWriteInfo {
public:
  using TNetworkGroupWriteInfo::TNetworkGroupWriteInfo;
  void Update();
};

class TNetworkGroupSetPasswordInfo final : public TNetworkGroupWriteInfo {
public:
  using TNetworkGroupWriteInfo::TNetworkGroupWriteInfo;
  void Update();
};

class TNetworkGroupRemoveInfo final : public TNetworkGroupAccessInfo {
public:
  using TNetworkGroupAccessInfo::TNetworkGroupAccessInfo;
  void Update();
};

// ---- direct connections ---------------------------------------------------

class TNetworkPcConnListAccessInfo : public TDataAccessInfo<TMyNetworkConnInfo> {
public:
  explicit TNetworkPcConnListAccessInfo(TMyNetworkConnInfo &ConnInfo)
      : TDataAccessInfo(ConnInfo), NetworkPcConnList(Data.NetworkPcConnList) {}

protected:
  std::vector<TNetworkPcConnInfo> &NetworkPcConnList;
};

class TNetworkPcConnAccessInfo : public TNetworkPcConnListAccessInfo {
public:
  TNetworkPcConnAccessInfo(TMyNetworkConnInfo &ConnInfo, std::string Domain, std::string Port)
      : TNetworkPcConnListAccessInfo(ConnInfo), Domain(std::move(Domain)), Port(std::move(Port)) {}

protected:
  // The first entry whose domain and port both are equal; false when none.
  bool FindPcConnInfo();
  std::string Domain;
  std::string Port;
  size_t NetworkPcConnIndex = 0;
  TNetworkPcConnInfo *NetworkPcConnInfo = nullptr;
};

// Appends the address when it is absent.
class TNetworkPcConnAddInfo final : public TNetworkPcConnAccessInfo {
public:
  using TNetworkPcConnAccessInfo::TNetworkPcConnAccessInfo;
  void Update();
};

class TNetworkPcConnRemoveInfo final : public TNetworkPcConnAccessInfo {
public:
  using TNetworkPcConnAccessInfo::TNetworkPcConnAccessInfo;
  void Update();
};

// ---- the mode -------------------------------------------------------------

class TNetworkModeSetInfo final : public TDataAccessInfo<TMyNetworkConnInfo> {
public:
  using TDataAccessInfo::TDataAccessInfo;
  void SetNetworkMode(TNetworkModeInfo Value) { NetworkMode = std::move(Value); }
  void Update() { Data.NetworkMode = NetworkMode; }

private:
  TNetworkModeInfo NetworkMode;
};

// ---- readers --------------------------------------------------------------

class NetworkGroupInfoReadUtil {
public:
  static bool ReadIsExist(TMyNetworkConnInfo &Data, const std::string &GroupName);
  // Empty when the group is unknown.
  static std::string ReadPassword(TMyNetworkConnInfo &Data, const std::string &GroupName);
};

class NetworkConnToPcInfoReadUtil {
public:
  static bool ReadIsExist(TMyNetworkConnInfo &Data, const std::string &Domain,
                          const std::string &Port);
};

class NetworkModeInfoReadUtil {
public:
  // The three values of the mode, as they were last set together.
  static TNetworkModeInfo ReadNetworkMode(TMyNetworkConnInfo &Data);
};

} // namespace vm
