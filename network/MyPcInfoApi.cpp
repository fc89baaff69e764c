#include "network/MyPcInfoApi.h"

namespace vm {

void MyPcInfoApi::SetTempLanIp(TNetworkModel &Model, const std::string &LanIp) {
  Model.PcInfo.LanIp.Set(LanIp);
}

void MyPcInfoApi::SetLanPort(TNetworkModel &Model, const std::string &LanPort) {
  Model.PcInfo.LanPort.Set(LanPort);
}

void MyPcInfoApi::SetInternetIp(TNetworkModel &Model, const std::string &InternetIp) {
  Model.PcInfo.InternetIp.Set(InternetIp);
}

void MyPcInfoApi::SetInternetPort(TNetworkModel &Model, const std::string &InternetPort) {
  Model.PcInfo.InternetPort.Set(InternetPort);
}

} // namespace vm
