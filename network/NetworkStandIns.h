#pragma once
// Stand-ins for the parts a node links to that are not built yet: the
// network run loop (restart), the storage folders, the mobile box and the
// contacts. Each notes what it is asked, so nothing asked of it is lost
// without a trace; the program installs them until those parts exist.

#include "network/NetworkNodeLinks.h"

#include <atomic>

namespace vm {

// Counts and logs each restart asked for.
class TNetworkRestartStandIn final : public TNetworkRestart {
public:
  void RestartNetwork() override;
  int getRestartCount() const { return RestartCount.load(); }

private:
  std::atomic<int> RestartCount{0};
};

// No storage folders.
class TNoCloudPaths final : public TCloudPathReader {
public:
  std::vector<std::string> ReadCloudPathList() override { return {}; }
};

// Logs the mobile device.
class TMobileBoxOnlineStandIn final : public TMobileBoxOnline {
public:
  void MobileDeviceOnline(const std::string &PcID) override;
};

// Logs the computer that would be contacted.
class TConfirmConnectStandIn final : public TConfirmConnectQueue {
public:
  void AddConfirmConnect(const std::string &PcID, const std::string &LanIp,
                         const std::string &LanPort, const std::string &InternetIp,
                         const std::string &InternetPort) override;
};

// The four together, for a node that has nothing else to link to.
struct TNetworkStandIns {
  TNetworkRestartStandIn Restart;
  TNoCloudPaths CloudPaths;
  TMobileBoxOnlineStandIn MobileBox;
  TConfirmConnectStandIn ConfirmConnect;

  TNetworkNodeLinks Links(TNetworkTimer &Timer) {
    return {Timer, Restart, CloudPaths, MobileBox, ConfirmConnect};
  }
};

} // namespace vm
