#pragma once
// This computer: its identity, its addresses and ports, and the two
// election tie-breakers fixed at start-up. The network operations replace
// the texts whole while every other thread reads them; each text is read as
// a copy of either its old or its new value.

#include "foundation/MyDatetime.h"
#include "foundation/SharedText.h"

#include <atomic>
#include <cstdint>

namespace vm {

class TPcInfo {
public:
  static constexpr int32_t MaxRanNum = 999999;

  TSharedText PcID;
  TSharedText PcName;
  // The LAN address in use in this run; it may differ from RealLanIp, the
  // one chosen by the user or stored, while that one is not on any adapter.
  TSharedText LanIp;
  TSharedText LanPort;
  // The public address, empty until the network start finds it.
  TSharedText InternetIp;
  TSharedText InternetPort;
  TSharedText RealLanIp;

  // The election tie-breakers, given once at start-up.
  void SetSortInfo(int32_t Ran, TDateTime Start) {
    RanNum.store(Ran);
    StartTime.store(Start);
  }
  int32_t getRanNum() const { return RanNum.load(); }
  TDateTime getStartTime() const { return StartTime.load(); }

private:
  std::atomic<int32_t> RanNum{0};
  std::atomic<TDateTime> StartTime{TDateTime()};
};

} // namespace vm
