#pragma once
// What one computer knows of the network: itself, its network settings,
// the election record and the computers it has met. One node holds one
// model; nothing here is process-wide, so several computers can run in one
// process. Only the network operations write it.

#include "foundation/Clock.h"
#include "network/MasterInfo.h"
#include "network/MyNetPcInfo.h"
#include "network/MyNetworkConnInfo.h"
#include "network/MyPcInfo.h"

#include <atomic>

namespace vm {

struct TNetworkModel {
  TNetworkModel() = default;
  TNetworkModel(const TNetworkModel &) = delete;
  TNetworkModel &operator=(const TNetworkModel &) = delete;

  // The start-up step of this computer's election tie-breakers: a number
  // below a million from the system's random source, and the start time
  // now.
  void SetStartSortInfo(const TClock &Clock);

  TPcInfo PcInfo;
  TMyNetworkConnInfo NetworkConnInfo;
  TMasterInfo MasterInfo{PcInfo};
  TMyNetPcInfo NetPcInfo;
  // The last port mapping on the router succeeded (as stored, until this
  // run maps); the usage report reads it.
  std::atomic<bool> IsPortMapOK{true};
};

} // namespace vm
