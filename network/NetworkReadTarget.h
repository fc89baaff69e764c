#pragma once
// Where the start-up read of the store hands the network's stored values:
// each goes through the "Read" handle of its operation, which changes the
// computer model and the views and writes nothing back (except first
// values of this computer, which are stored at once).

#include "network/NetworkOps.h"

namespace vm {

class TNetworkReadTarget final : public TNetworkStoreReadTarget {
public:
  explicit TNetworkReadTarget(TNetworkOps &Ops) : Ops(Ops) {}

  void ReadMyPcInfo(const TMyPcInfoSetParams &Params) override;
  void FirstSetMyPcInfo(const TMyPcInfoSetParams &Params) override;
  void ReadIsPortMapOK(bool IsPortMapOK) override;
  void ReadNetPc(const std::string &PcID, const std::string &PcName) override;
  void ReadNetPcSocket(const std::string &PcID, const std::string &Ip, const std::string &Port,
                       bool IsLanConn) override;
  void ReadGroup(const std::string &GroupName, const std::string &Password) override;
  void ReadPcConn(const std::string &Domain, const std::string &Port) override;
  void ReadNetworkMode(const std::string &SelectType, const std::string &SelectValue1,
                       const std::string &SelectValue2) override;

private:
  TNetworkOps &Ops;
};

} // namespace vm
