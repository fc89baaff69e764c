#pragma once
// What the backup side asks about computers, answered from a node's
// computer model. Made, it answers for the process; freed, it hands back
// to the stand-in, so nothing reads a model that is gone.

#include "backup/model/MyBackupEventInfo.h"
#include "network/NetworkModel.h"

namespace vm {

class TNetPcInfoModelReader final : public TNetPcInfoReader {
public:
  TNetPcInfoModelReader(TNetworkModel &Model, TIsLanIp IsLanIp);
  ~TNetPcInfoModelReader() override;
  TNetPcInfoModelReader(const TNetPcInfoModelReader &) = delete;
  TNetPcInfoModelReader &operator=(const TNetPcInfoModelReader &) = delete;

  std::string ReadName(const std::string &PcID) override;
  bool ReadIsLanPc(const std::string &PcID) override;
  bool ReadIsIos(const std::string &PcID) override;
  bool ReadIsMac(const std::string &PcID) override;
  std::string ReadMyPcID() override;
  bool ReadIsOnline(const std::string &PcID) override;

private:
  TNetworkModel &Model;
  TIsLanIp IsLanIp;
};

} // namespace vm
