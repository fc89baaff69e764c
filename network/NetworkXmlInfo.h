#pragma once
// The network's sections of the XML store: "mpi" (this computer), "mnpi"
// (the known computers and the port-mapping flag) and "mnci" (groups,
// direct connections and the selected mode). The writers are XML changes,
// run on the XML thread under the XML lock; a writer whose item is missing
// changes nothing but the containers it finds or creates. The start-up
// readers hold the XML lock while they read and hand what they find to a
// TNetworkStoreReadTarget, in document order.
//
// Group passwords are kept as the string cipher's stored-secret text, never
// plain; a stored text that does not decipher reads as an empty password.

#include "foundation/ChangeInfo.h"
#include "foundation/MyXmlUtil.h"
#include "network/NetworkModel.h"
#include "network/NetworkStore.h"

#include <atomic>
#include <functional>
#include <string>

namespace vm {

class TAddressEnvironment;

namespace NetworkXml {
// "mpi"
inline constexpr const char *MyPcSection = "mpi";
inline constexpr const char *PcID = "pi";
inline constexpr const char *PcName = "pn";
inline constexpr const char *LanIp = "li";
inline constexpr const char *LanPort = "lp";
inline constexpr const char *InternetPort = "ip";
// "mnpi"
inline constexpr const char *NetPcSection = "mnpi";
inline constexpr const char *NetPcHash = "nph";
inline constexpr const char *NetPcIp = "ip";
inline constexpr const char *NetPcPort = "pt";
inline constexpr const char *IsLanConn = "ilc";
inline constexpr const char *IsPortMap = "ipm";
// "mnci"
inline constexpr const char *NetworkConnSection = "mnci";
inline constexpr const char *GroupList = "ngl";
inline constexpr const char *GroupName = "gn";
inline constexpr const char *Password = "pw";
inline constexpr const char *PcConnList = "npcl";
inline constexpr const char *Domain = "dm";
inline constexpr const char *Port = "pt";
inline constexpr const char *SelectType = "st";
inline constexpr const char *SelectValue1 = "sv1";
inline constexpr const char *SelectValue2 = "sv2";
} // namespace NetworkXml

// This computer's first values, for a store that holds none: the program's
// computer ID and host name, its preferred LAN address, the LAN port given
// (the settings' port, "9595" by default) and, for that address, the
// default Internet port; a LAN port of "0" (any free port) takes any free
// Internet port too.
class MyPcFirstInfo {
public:
  static TMyPcInfoSetParams get(const TAddressEnvironment &Environment,
                                const std::string &LanPort);
};

// ---- "mpi" -------------------------------------------------------------------

class TMyPcInfoWriteXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mpi"; false without a store.
  bool FindMyPcNode();
  TXmlNode MyPcNode;
};

class TMyPcInfoSetXml final : public TMyPcInfoWriteXml {
public:
  explicit TMyPcInfoSetXml(TMyPcInfoSetParams Params) : Params(std::move(Params)) {}
  void Update() override;

private:
  TMyPcInfoSetParams Params;
};

class TMyPcInfoSetLanPortXml final : public TMyPcInfoWriteXml {
public:
  explicit TMyPcInfoSetLanPortXml(std::string LanPort) : LanPort(std::move(LanPort)) {}
  void Update() override;

private:
  std::string LanPort;
};

class TMyPcInfoSetInternetPortXml final : public TMyPcInfoWriteXml {
public:
  explicit TMyPcInfoSetInternetPortXml(std::string InternetPort)
      : InternetPort(std::move(InternetPort)) {}
  void Update() override;

private:
  std::string InternetPort;
};

// ---- "mnpi" ------------------------------------------------------------------

class TNetPcChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mnpi" and its "nph"; false without a store.
  bool FindNetPcHash();
  TXmlNode MyNetPcInfoXml, NetPcHashXml;
};

class TNetPcWriteXml : public TNetPcChangeXml {
public:
  explicit TNetPcWriteXml(std::string PcID) : PcID(std::move(PcID)) {}

protected:
  // The computer's keyed item in "nph"; false when it is missing.
  bool FindNetPcNode();
  std::string PcID;
  TXmlNode NetPcNode;
};

// Adds the computer's item when it is missing; names it every time.
class TNetPcAddXml final : public TNetPcWriteXml {
public:
  using TNetPcWriteXml::TNetPcWriteXml;
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  void Update() override;

private:
  std::string PcName;
};

class TNetPcSocketXml final : public TNetPcWriteXml {
public:
  using TNetPcWriteXml::TNetPcWriteXml;
  void SetSocket(std::string Value, std::string PortValue) {
    Ip = std::move(Value);
    Port = std::move(PortValue);
  }
  void SetIsLanConn(bool Value) { IsLanConn = Value; }
  void Update() override;

private:
  std::string Ip, Port;
  bool IsLanConn = false;
};

// Stores the result of the last port mapping; the operation that queues
// it has set the model's flag already.
class TNetPortMapWriteXml final : public TXmlChangeInfo {
public:
  explicit TNetPortMapWriteXml(bool IsPortMap) : IsPortMap(IsPortMap) {}
  void Update() override;

private:
  bool IsPortMap;
};

// ---- "mnci": groups ------------------------------------------------------------

class TNetworkGroupChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mnci" and its "ngl"; false without a store.
  bool FindGroupList();
  TXmlNode MyNetworkConnNode, NetworkGroupNodeList;
};

class TNetworkGroupWriteXml : public TNetworkGroupChangeXml {
public:
  explicit TNetworkGroupWriteXml(std::string GroupName) : GroupName(std::move(GroupName)) {}

protected:
  // The first item whose "gn" is the name exactly, and its position
  // among the list's children; false when there is none.
  bool FindGroupNode();
  std::string GroupName;
  int NetworkGroupIndex = -1;
  TXmlNode NetworkGroupNode;
};

// A known group keeps its stored password.
class TNetworkGroupAddXml final : public TNetworkGroupWriteXml {
public:
  using TNetworkGroupWriteXml::TNetworkGroupWriteXml;
  void SetPassword(std::string Value) { Password = std::move(Value); }
  void Update() override;

private:
  std::string Password;
};

class TNetworkGroupSetPasswordXml final : public TNetworkGroupWriteXml {
public:
  using TNetworkGroupWriteXml::TNetworkGroupWriteXml;
  void SetPassword(std::string Value) { Password = std::move(Value); }
  void Update() override;

private:
  std::string Password;
};

class TNetworkGroupRemoveXml final : public TNetworkGroupWriteXml {
public:
  using TNetworkGroupWriteXml::TNetworkGroupWriteXml;
  void Update() override;
};

// ---- "mnci": direct connections ------------------------------------------------

class TNetworkPcConnChangeXml : public TXmlChangeInfo {
protected:
  // Finds or creates "mnci" and its "npcl"; false without a store.
  bool FindPcConnList();
  TXmlNode MyNetworkConnNode, NetworkPcConnNodeList;
};

class TNetworkPcConnWriteXml : public TNetworkPcConnChangeXml {
public:
  TNetworkPcConnWriteXml(std::string Domain, std::string Port)
      : Domain(std::move(Domain)), Port(std::move(Port)) {}

protected:
  // The first item whose "dm" and "pt" both are equal, and its position
  // among the list's children; false when there is none.
  bool FindPcConnNode();
  std::string Domain, Port;
  int NetworkPcConnIndex = -1;
  TXmlNode NetworkPcConnNode;
};

class TNetworkPcConnAddXml final : public TNetworkPcConnWriteXml {
public:
  using TNetworkPcConnWriteXml::TNetworkPcConnWriteXml;
  void Update() override;
};

class TNetworkPcConnRemoveXml final : public TNetworkPcConnWriteXml {
public:
  using TNetworkPcConnWriteXml::TNetworkPcConnWriteXml;
  void Update() override;
};

// ---- "mnci": the mode ----------------------------------------------------------

class TNetworkModeChangeXml final : public TXmlChangeInfo {
public:
  TNetworkModeChangeXml(std::string SelectType, std::string SelectValue1, std::string SelectValue2)
      : SelectType(std::move(SelectType)), SelectValue1(std::move(SelectValue1)),
        SelectValue2(std::move(SelectValue2)) {}
  void Update() override;

private:
  std::string SelectType, SelectValue1, SelectValue2;
};

// ---- the store ---------------------------------------------------------------

// Queues each change on the program's XML queue. A change of what the user
// sets (this computer's name, addresses and ports, the groups, the direct
// connections and the mode) also asks for a save soon; what the network
// learns by itself (the known computers, the port mapping) waits for the
// periodic save.
class TNetworkXmlStore final : public TNetworkStore {
public:
  void SetMyPcInfo(const TMyPcInfoSetParams &Params) override;
  void SetLanPort(const std::string &LanPort) override;
  void SetInternetPort(const std::string &InternetPort) override;
  void AddNetPc(const std::string &PcID, const std::string &PcName) override;
  void SetNetPcSocket(const std::string &PcID, const std::string &Ip, const std::string &Port,
                      bool IsLanConn) override;
  void SetPortMap(bool IsPortMap) override;
  void AddGroup(const std::string &GroupName, const std::string &Password) override;
  void SetGroupPassword(const std::string &GroupName, const std::string &Password) override;
  void RemoveGroup(const std::string &GroupName) override;
  void AddPcConn(const std::string &Domain, const std::string &Port) override;
  void RemovePcConn(const std::string &Domain, const std::string &Port) override;
  void SetNetworkMode(const std::string &SelectType, const std::string &SelectValue1,
                      const std::string &SelectValue2) override;
};

// ---- start-up readers ----------------------------------------------------------

// "mpi", then the port-mapping flag of "mnpi" when it is stored (a text
// that is not a Boolean reads true). A section without a PC ID gives this
// computer its first values, which the target writes back.
class TMyPcXmlReadHandle {
public:
  using TFirstValues = std::function<TMyPcInfoSetParams()>;
  TMyPcXmlReadHandle(TNetworkStoreReadTarget &Target, TFirstValues FirstValues)
      : Target(Target), FirstValues(std::move(FirstValues)) {}
  void Update();

private:
  TNetworkStoreReadTarget &Target;
  TFirstValues FirstValues;
};

// One item of "nph": the computer, then its address. The identity is the
// item's "pi", not its key; an item without one names no computer. A LAN
// mark that is missing or not a Boolean reads true.
class TNetPcNodeReadHandle {
public:
  TNetPcNodeReadHandle(TXmlNode PcNode, TNetworkStoreReadTarget &Target)
      : PcNode(PcNode), Target(Target) {}
  void Update();

private:
  TXmlNode PcNode;
  TNetworkStoreReadTarget &Target;
  std::string PcID, PcName, Ip, Port;
  bool IsLanConn = true;
};

class TNetPcXmlRead {
public:
  explicit TNetPcXmlRead(TNetworkStoreReadTarget &Target) : Target(Target) {}
  void Update();

private:
  TNetworkStoreReadTarget &Target;
};

class TNetworkGroupReadXml {
public:
  TNetworkGroupReadXml(TXmlNode NetworkGroupNode, TNetworkStoreReadTarget &Target)
      : NetworkGroupNode(NetworkGroupNode), Target(Target) {}
  void Update();

private:
  TXmlNode NetworkGroupNode;
  TNetworkStoreReadTarget &Target;
};

class TNetworkPcConnReadXml {
public:
  TNetworkPcConnReadXml(TXmlNode NetworkPcConnNode, TNetworkStoreReadTarget &Target)
      : NetworkPcConnNode(NetworkPcConnNode), Target(Target) {}
  void Update();

private:
  TXmlNode NetworkPcConnNode;
  TNetworkStoreReadTarget &Target;
};

// Groups and direct connections first, then the mode, so that the mode's
// group or address is known when the mode is applied. A group without a
// name and an address without a host are skipped; an empty mode is the
// local network.
class TNetworkModeXmlRead {
public:
  explicit TNetworkModeXmlRead(TNetworkStoreReadTarget &Target) : Target(Target) {}
  void Update();

private:
  TNetworkStoreReadTarget &Target;
};

} // namespace vm
