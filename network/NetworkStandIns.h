#pragma once
// Stand-ins for the parts a node links to that are not built yet: the
// storage folders and the mobile box. Each notes what it is asked, so
// nothing asked of it is lost without a trace; the program installs them
// until those parts exist.

#include "network/NetworkNodeLinks.h"

namespace vm {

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

} // namespace vm
