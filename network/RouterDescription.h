#pragma once
// The router's device description: where the control address of its
// WANIPConnection:1 service is. miniupnpc parses the description; the
// device chain, the service type and the host of the address are checked
// here.

#include <cstddef>
#include <string>

namespace vm {

class MyRouterDescription {
public:
  static constexpr const char *GatewayDevice =
      "urn:schemas-upnp-org:device:InternetGatewayDevice:1";
  static constexpr const char *WanDevice = "urn:schemas-upnp-org:device:WANDevice:1";
  static constexpr const char *WanConnectionDevice =
      "urn:schemas-upnp-org:device:WANConnectionDevice:1";
  static constexpr const char *ServiceType = "urn:schemas-upnp-org:service:WANIPConnection:1";
  // The bound of a description and of a control answer.
  static constexpr size_t BodyLimit = 1024 * 1024;

  // The whole control address of the WANIPConnection:1 service. The
  // description must name, in this order, the device types
  // InternetGatewayDevice:1, WANDevice:1 and WANConnectionDevice:1 and then
  // that service with a control address. Empty when it does not (a router
  // with WANPPPConnection or the second editions of the device and the
  // service only), or when the address lies on a host other than RouterIp.
  static std::string ReadControlUrl(const std::string &Description, const std::string &Location,
                                    const std::string &RouterIp);
  // An address as found in a description, made whole: a relative one
  // against the description's URLBase when it has one, else against its
  // LOCATION; an absolute one as it stands. Empty unless the result is an
  // http address on RouterIp.
  static std::string ResolveUrl(const std::string &Url, const std::string &UrlBase,
                                const std::string &Location, const std::string &RouterIp);
};

} // namespace vm
