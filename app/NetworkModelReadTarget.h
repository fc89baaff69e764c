#pragma once
// Where the start-up read puts the network's stored values until the
// network operations' read handles take them: straight into the node's
// computer model, with no view to update. First values of this computer
// are written back to the store.

#include "network/NetworkModel.h"
#include "network/NetworkStore.h"

namespace vm {

class TNetworkModelReadTarget final : public TNetworkStoreReadTarget {
public:
  TNetworkModelReadTarget(TNetworkModel &Model, TNetworkStore &Store)
      : Model(Model), Store(Store) {}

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
  TNetworkModel &Model;
  TNetworkStore &Store;
};

} // namespace vm
