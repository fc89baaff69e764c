/*
 * Settles the addresses and ports of one network cycle, each step reading from the model's PcInfo
 * what it needs and writing its result through MyPcInfoApi. The order in Update matters: the
 * Internet IP can fall back to the LAN IP, the Internet port search avoids the LAN port, and the
 * router mapping starts from the LAN IP and both ports.
 */
#include "network/ConfirmNetworkInfo.h"

#include "foundation/DebugLock.h"
#include "network/MyPcInfoApi.h"

#include <algorithm>
#include <thread>

namespace vm {

namespace {

int PortOr(const std::string &Text, int Default) {
  // The check comes first because std::stoi throws on text that is not a number.
  return MyParseHost::IsPortStr(Text) ? std::stoi(Text) : Default;
}

} // namespace

void TConfirmNetworkInfoHandle::Update() {
  TDebugLock::Global().Debug("Confirm Network");
  ConfirmLanIp();
  ConfirmLanPort();
  ConfirmInternetIp();
  ConfirmInternetPort();
  MapRouterPort();
}

void TConfirmNetworkInfoHandle::ConfirmLanIp() {
  TPcInfo &pc = Parts.Ops.Model.PcInfo;
  const std::vector<std::string> ipList = OwnIpList();
  const std::string chosen = pc.RealLanIp.get();
  // The chosen address is kept only while this computer still has it; otherwise the first address
  // in the list takes its place.
  if (std::find(ipList.begin(), ipList.end(), chosen) != ipList.end()) {
    if (chosen != pc.LanIp.get())
      MyPcInfoApi::SetTempLanIp(Parts.Ops, chosen);
  } else {
    MyPcInfoApi::SetTempLanIp(Parts.Ops, ipList.front());
  }
}

std::vector<std::string> TConfirmNetworkInfoHandle::OwnIpList() const {
  const std::string &bound = Parts.BoundAddress;
  if (MyParseHost::IsIpStr(bound) && bound != "0.0.0.0")
    return {bound};
  return MyIpList::get(Parts.Environment);
}

int TConfirmNetworkInfoHandle::LanPort() const {
  return PortOr(Parts.Ops.Model.PcInfo.LanPort.get(), DefaultLanPort);
}

int TConfirmNetworkInfoHandle::FindFreePort(int Start, int Taken) const {
  int port = Start;
  for (int tried = 0; tried < PortSearchCount; ++tried) {
    // Taken is skipped without a bind test: with Start and Taken both 16954, the first port tested
    // is 16955.
    if (port != Taken && Parts.IsPortAvailable(port))
      return port;
    if (port == 65535)
      break;
    ++port;
  }
  return port;
}

void TConfirmNetworkInfoHandle::ConfirmLanPort() {
  const std::string stored = Parts.Ops.Model.PcInfo.LanPort.get();
  if (stored == AnyPort)
    return;
  // A Taken of 0 rules out no port, since the LAN port is settled before the Internet port.
  const std::string found = std::to_string(FindFreePort(PortOr(stored, DefaultLanPort), 0));
  if (found != stored)
    MyPcInfoApi::SetLanPort(Parts.Ops, found);
}

void TConfirmNetworkInfoHandle::ConfirmInternetIp() {
  // An answer is taken only when it is an address: an error page of a
  // proxy must not become what the group connects to.
  auto ask = [this](const std::function<std::string()> &request) {
    // Pauses fall only between tries: five failed tries with the default 100 ms make four pauses,
    // 400 ms in all besides the requests.
    for (int tried = 0; tried < LookupTries; ++tried) {
      if (tried > 0 && Parts.LookupPause.count() > 0)
        std::this_thread::sleep_for(Parts.LookupPause);
      std::string ip = request();
      if (MyParseHost::IsIpStr(ip))
        return ip;
    }
    return std::string();
  };
  // The sources are asked in order of preference, each only when the one before gave no address.
  std::string ip;
  if (Parts.Router.getIsPortMapable())
    ip = ask([this] { return Parts.Router.getInternetIp(); });
  if (ip.empty() && Parts.IpLookup.getIsConfigured())
    ip = ask([this] { return Parts.IpLookup.RequestIp(); });
  if (ip.empty())
    ip = Parts.Ops.Model.PcInfo.LanIp.get();
  MyPcInfoApi::SetInternetIp(Parts.Ops, ip);
}

void TConfirmNetworkInfoHandle::ConfirmInternetPort() {
  // Both listeners must bind, so the Internet port is never the LAN port.
  const std::string stored = Parts.Ops.Model.PcInfo.InternetPort.get();
  if (stored == AnyPort)
    return;
  const std::string found =
      std::to_string(FindFreePort(PortOr(stored, DefaultInternetPort), LanPort()));
  if (found != stored)
    MyPcInfoApi::SetInternetPort(Parts.Ops, found);
}

void TConfirmNetworkInfoHandle::MapRouterPort() {
  const bool isFound = Parts.Router.getIsPortMapable();
  // The status is set before the early return, so a router that was not found is shown as well.
  Parts.Ops.Status.MyStatus.SetIsExistUpnp(isFound, Parts.Router.getControlUrl());
  if (!isFound)
    return;
  const std::string stored = Parts.Ops.Model.PcInfo.InternetPort.get();
  const std::string lanIp = Parts.Ops.Model.PcInfo.LanIp.get();
  const int lanPort = LanPort();
  int port = PortOr(stored, DefaultMappingPort);
  bool isMapped = false;
  // Starting at 65500, at most 36 ports are tried before the limit of 65535 ends the search. The
  // LAN port is passed over without asking the router.
  for (int tried = 0; tried < MappingSearchCount && port <= 65535; ++tried, ++port) {
    if (port != lanPort && Parts.Router.AddMapping(lanIp, std::to_string(port))) {
      isMapped = true;
      // Leaving here skips the increment, so port still holds the number the router accepted.
      break;
    }
  }
  MyPcInfoApi::SetIsPortMapOK(Parts.Ops, isMapped);
  // A port no router accepted is not stored: the Internet listener keeps
  // the one it can bind.
  if (isMapped && std::to_string(port) != stored)
    MyPcInfoApi::SetInternetPort(Parts.Ops, std::to_string(port));
}

} // namespace vm
