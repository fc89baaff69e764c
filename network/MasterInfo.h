#pragma once
// The best group-server candidate met so far. The computer that already
// serves the most clients wins; among equals the one running longest; then
// the larger random number; a full tie keeps the one met first. Pings in
// both directions report candidates concurrently.

#include "foundation/MyDatetime.h"
#include "network/MyPcInfo.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace vm {

struct TMasterInfoAddParams {
  std::string PcID;
  int32_t ClientCount = 0;
  TDateTime StartTime;
  int32_t RanNum = 0;
};

class TMasterInfo {
public:
  explicit TMasterInfo(const TPcInfo &MyPcInfo) : MyPcInfo(MyPcInfo) {}

  // This computer, with no clients, becomes the best: at every restart of
  // the network, before any contact.
  void ResetMasterPc();
  // A candidate; this computer's own ID is ignored.
  void AddItem(const TMasterInfoAddParams &Params);
  std::string getMaxPcID() const;
  TMasterInfoAddParams getMaxInfo() const;

private:
  const TPcInfo &MyPcInfo;
  mutable std::mutex MaxLock;
  TMasterInfoAddParams Max;
};

} // namespace vm
