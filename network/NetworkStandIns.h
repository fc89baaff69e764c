#pragma once
// What a node without the program links to (no storage folders, no mobile
// box, no restore and storage reactions to computers going online or
// offline), as tests and benchmarks run it, and the trace of view changes
// that they read. The program wires its real parts in their place.
// Each notes what it is asked, so nothing asked of it is lost without a
// trace. Passwords never reach a note.

#include "network/NetworkNodeLinks.h"

namespace vm {

// No storage folders.
class TNoCloudPaths final : public TCloudPathReader {
public:
  std::vector<std::string> ReadCloudPathList() override { return {}; }
};

// Logs the mobile device where no mobile box is wired.
class TMobileBoxOnlineStandIn final : public TMobileBoxOnline {
public:
  void MobileDeviceOnline(const std::string &PcID) override;
};

// Each view change in the activity trace of the posting thread (a node
// without windows).
class TNetworkFaceTrace final : public TNetworkFacePost {
public:
  void Post(TNetworkFace Face) override;
  // The change as the trace shows it: its name and values, a password
  // as "***".
  static std::string getTraceText(const TNetworkFace &Face);
};

// One day-log line per reaction.
class TRestoreEventsNotYet final : public TNetworkPcRestoreEvents {
public:
  void SetPcOnline(const std::string &PcID, bool IsOnline) override;
  void CheckPcOnlineRestore(const std::string &PcID) override;
  void SetPcOffline(const std::string &PcID) override;
};

class TCloudEventsNotYet final : public TNetworkPcCloudEvents {
public:
  void PcOnline(const std::string &PcID) override;
};

} // namespace vm
