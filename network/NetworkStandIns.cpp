#include "network/NetworkStandIns.h"

#include "foundation/DayLog.h"

namespace vm {

void TNetworkRestartStandIn::RestartNetwork() {
  ++RestartCount;
  MyDayLog::WriteErrorLine("the link to the group server is lost; the network restarts with "
                           "its run loop, which this build does not have yet");
}

void TMobileBoxOnlineStandIn::MobileDeviceOnline(const std::string &PcID) {
  MyDayLog::WriteDayLog("mobile device " + PcID + " is online; the mobile box is not built yet");
}

void TConfirmConnectStandIn::AddConfirmConnect(const std::string &PcID, const std::string &LanIp,
                                               const std::string &LanPort,
                                               const std::string &InternetIp,
                                               const std::string &InternetPort) {
  MyDayLog::WriteDayLog("computer " + PcID + " at " + LanIp + ":" + LanPort + " / " + InternetIp +
                        ":" + InternetPort + " is to be told where it was reached; the contacts "
                        "are not built yet");
}

} // namespace vm
