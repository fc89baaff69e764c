#pragma once
// What the "Connect to a Computer" dialog holds and decides, without a
// window: the address and port typed, this computer's addresses shown
// for the other side, and the check of OK. The port must be a number
// between 1 and 65535; only then is the computer connected to.

#include "network/NetworkModeViews.h"
#include "network/NetworkOps.h"

#include <string>

namespace vm {

// Where OK sends a checked address.
class TConnToPcTarget {
public:
  virtual ~TConnToPcTarget() = default;
  virtual void ConnToAPc(const std::string &Domain, const std::string &Port) = 0;
};

// The network operations' connect (NetworkModeApi::ConnToAPc).
class TNetworkOpsConnToPc final : public TConnToPcTarget {
public:
  explicit TNetworkOpsConnToPc(TNetworkOps &Ops) : Ops(Ops) {}
  void ConnToAPc(const std::string &Domain, const std::string &Port) override;

private:
  TNetworkOps &Ops;
};

struct TConnComputerInfo {
  static constexpr const char *DefaultPort = "9595";
  static constexpr const char *EmptyIpText = "Please input Domain or Ip";
  static constexpr const char *PortErrorText =
      "Port number is incorrect. Please Input a number between 1 and 65535";

  // edtIp, edtPort
  std::string Ip;
  std::string Port;
  // The read-only fields of "Your IP Address and Port Number".
  std::string LanIp, LanPort, InternetIp, InternetPort;

  // From the menu: no address, the usual port.
  void ShowConnToPc();
  // From the warning board: the remembered address and port.
  void ShowDnsError(const std::string &RememberedIp, const std::string &RememberedPort);
  // This computer's addresses as the settings dialog shows them.
  void CopyMyAddresses(const TNetworkSettingsView &Settings);

  // The error text OK shows, empty when the address may be connected to.
  std::string CheckInput() const;
  // OK: the error text, or the connect sent and the empty text.
  std::string Ok(TConnToPcTarget &Target) const;
};

} // namespace vm
