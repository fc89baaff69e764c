#pragma once
// The operations that write this computer's own addresses and ports in
// the computer model. The model step is built; the store and view steps
// come with the network persistence and the status views.

#include "network/NetworkModel.h"

#include <string>

namespace vm {

class MyPcInfoApi {
public:
  // The LAN address in use in this run; the chosen one (RealLanIp) stays.
  static void SetTempLanIp(TNetworkModel &Model, const std::string &LanIp);
  static void SetLanPort(TNetworkModel &Model, const std::string &LanPort);
  static void SetInternetIp(TNetworkModel &Model, const std::string &InternetIp);
  static void SetInternetPort(TNetworkModel &Model, const std::string &InternetPort);
};

} // namespace vm
