#pragma once
// What the network keeps in the XML store, seen from the network
// operations: one call per kind of change (each queues its change of the
// store and returns at once), and the start-up read, which hands the
// stored values, section by section and in document order, to a target
// that applies them without writing them back.

#include <string>

namespace vm {

// This computer's identity, addresses and ports as the settings dialog and
// the store give them.
struct TMyPcInfoSetParams {
  std::string PcID;
  std::string PcName;
  std::string LanIp;
  std::string LanPort;
  std::string InternetPort;
  bool operator==(const TMyPcInfoSetParams &) const = default;
};

class TNetworkStore {
public:
  virtual ~TNetworkStore() = default;

  // Section "mpi": this computer.
  virtual void SetMyPcInfo(const TMyPcInfoSetParams &Params) = 0;
  virtual void SetLanPort(const std::string &LanPort) = 0;
  virtual void SetInternetPort(const std::string &InternetPort) = 0;

  // Section "mnpi": the known computers and the port-mapping flag.
  virtual void AddNetPc(const std::string &PcID, const std::string &PcName) = 0;
  virtual void SetNetPcSocket(const std::string &PcID, const std::string &Ip,
                              const std::string &Port, bool IsLanConn) = 0;
  virtual void SetPortMap(bool IsPortMap) = 0;

  // Section "mnci": groups (plain passwords here; the store enciphers
  // them), direct connections and the selected mode.
  virtual void AddGroup(const std::string &GroupName, const std::string &Password) = 0;
  virtual void SetGroupPassword(const std::string &GroupName, const std::string &Password) = 0;
  virtual void RemoveGroup(const std::string &GroupName) = 0;
  virtual void AddPcConn(const std::string &Domain, const std::string &Port) = 0;
  virtual void RemovePcConn(const std::string &Domain, const std::string &Port) = 0;
  virtual void SetNetworkMode(const std::string &SelectType, const std::string &SelectValue1,
                              const std::string &SelectValue2) = 0;
};

// Where the start-up read puts what it finds.
class TNetworkStoreReadTarget {
public:
  virtual ~TNetworkStoreReadTarget() = default;

  // "mpi": stored values, or (the section had no PC ID) first values,
  // which the target also writes back.
  virtual void ReadMyPcInfo(const TMyPcInfoSetParams &Params) = 0;
  virtual void FirstSetMyPcInfo(const TMyPcInfoSetParams &Params) = 0;
  // "ipm" of "mnpi", when it is stored.
  virtual void ReadIsPortMapOK(bool IsPortMapOK) = 0;

  // "mnpi": each computer, then its address.
  virtual void ReadNetPc(const std::string &PcID, const std::string &PcName) = 0;
  virtual void ReadNetPcSocket(const std::string &PcID, const std::string &Ip,
                               const std::string &Port, bool IsLanConn) = 0;

  // "mnci": groups (deciphered passwords), direct connections, then the
  // mode.
  virtual void ReadGroup(const std::string &GroupName, const std::string &Password) = 0;
  virtual void ReadPcConn(const std::string &Domain, const std::string &Port) = 0;
  virtual void ReadNetworkMode(const std::string &SelectType, const std::string &SelectValue1,
                               const std::string &SelectValue2) = 0;
};

} // namespace vm
