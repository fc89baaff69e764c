#include "network/NetworkStandIns.h"

#include "foundation/DayLog.h"

namespace vm {

void TMobileBoxOnlineStandIn::MobileDeviceOnline(const std::string &PcID) {
  MyDayLog::WriteDayLog("mobile device " + PcID + " is online; the mobile box is not built yet");
}

} // namespace vm
