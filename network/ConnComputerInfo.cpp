/*
 * Fills the dialog's fields from defaults, a remembered address or the settings view, and lets Ok
 * pass the address to a TConnToPcTarget only when CheckInput returns no text.
 */
#include "network/ConnComputerInfo.h"

#include "network/Addresses.h"
#include "network/NetworkModeApi.h"

namespace vm {

void TNetworkOpsConnToPc::ConnToAPc(const std::string &Domain, const std::string &Port) {
  NetworkModeApi::ConnToAPc(Ops, Domain, Port);
}

void TConnComputerInfo::ShowConnToPc() {
  Ip.clear();
  Port = DefaultPort;
}

void TConnComputerInfo::ShowDnsError(const std::string &RememberedIp,
                                     const std::string &RememberedPort) {
  Ip = RememberedIp;
  Port = RememberedPort;
}

void TConnComputerInfo::CopyMyAddresses(const TNetworkSettingsView &Settings) {
  LanIp = Settings.getSelectedIp();
  LanPort = Settings.LanPort;
  InternetIp = Settings.InternetIp;
  InternetPort = Settings.InternetPort;
}

// The address is checked first, so two bad fields show only EmptyIpText. Any text that is not
// empty passes as an address, because a domain name is allowed and is not resolved here.
std::string TConnComputerInfo::CheckInput() const {
  if (Ip.empty())
    return EmptyIpText;
  if (!MyParseHost::IsPortStr(Port))
    return PortErrorText;
  return {};
}

std::string TConnComputerInfo::Ok(TConnToPcTarget &Target) const {
  std::string error = CheckInput();
  if (error.empty())
    Target.ConnToAPc(Ip, Port);
  return error;
}

} // namespace vm
