/*
 * Finds a router while the object is constructed, then drives it through one control address. The
 * constructor walks the search targets until SearchAt succeeds; SearchAt sends a search, has the
 * datagram checked and lets ReadDescription derive ControlUrl. IsPortMapable turns true only after
 * that whole chain worked, and the requests for the address, a new mapping or a removal do nothing
 * without it. The work runs on the calling thread, which waits through the pauses and time-outs of
 * Timings.
 */
#include "network/PortMapping.h"

#include "foundation/MyString.h"
#include "network/RouterControl.h"
#include "network/RouterDescription.h"

#include <thread>

namespace vm {

// Finding no router is no error: the object is then complete, with IsPortMapable false. A stop
// request is noticed between targets and between tries, not during a wait.
TPortMapping::TPortMapping(const TNetworkSettings &Settings, const TNetworkTimings &Timings,
                           const TAddressEnvironment &Environment,
                           std::function<bool()> IsStoppedTest)
    : IsStopped(std::move(IsStoppedTest)), Timings(Timings) {
  for (const std::string &target : MySsdpTargets::get(Settings, Environment)) {
    if (IsStopped && IsStopped())
      break;
    TUdpSocket socket;
    // Port "0" lets the system pick a free port. A socket that does not open just moves the search
    // on to the next target.
    if (socket.Open(Settings.ListenAddress, "0") && SearchAt(socket, target, Settings.SsdpPort))
      break;
  }
}

bool TPortMapping::SearchAt(TUdpSocket &Socket, const std::string &Ip, const std::string &Port) {
  // These members are shared by all targets, so each search starts them afresh. Answer is not
  // reset here; ReadAnswer does that when a datagram arrives.
  IsPortMapable = false;
  HasDivice = false;
  ControlUrl.clear();
  const std::string request = MySsdpUtil::getSearchRequest();
  for (int tried = 0; tried < SearchTries; ++tried) {
    if (IsStopped && IsStopped())
      return false;
    // The first try does not pause, so ten unusable answers cost nine pauses.
    if (tried > 0)
      std::this_thread::sleep_for(Timings.UpnpSearchPause);
    try {
      // A datagram that cannot be sent (the guard refused it, no route)
      // brings no answer: nothing to wait for.
      std::string answer, fromIp, fromPort;
      HasDivice = Socket.SendTo(Ip, Port, request) &&
                  Socket.Receive(answer, fromIp, fromPort, Timings.UpnpSearchWait) &&
                  !MyString::TrimSpace(answer).empty();
      // Silence ends this target at once; only an unusable answer or an exception leads to another
      // try.
      if (!HasDivice)
        return false;
      // The order matters: ReadAnswer fills the Location and RouterIp that ReadDescription works
      // from.
      if (MySsdpUtil::ReadAnswer(answer, fromIp, Answer) && ReadDescription()) {
        IsPortMapable = true;
        return true;
      }
    } catch (...) {
      // A failed try.
    }
  }
  return false;
}

bool TPortMapping::ReadDescription() {
  const THttpResponse description =
      THttpClient::Get(Answer.Location, Timings.UpnpRequestTimeout, Timings.UpnpRequestTimeout,
                       MyRouterDescription::BodyLimit);
  if (!description.IsOK)
    return false;
  // Passing RouterIp makes a control address on another host come back empty, which counts here as
  // a failed description.
  ControlUrl =
      MyRouterDescription::ReadControlUrl(description.Body, Answer.Location, Answer.RouterIp);
  return !ControlUrl.empty();
}

std::string TPortMapping::getInternetIp() {
  if (!IsPortMapable)
    return {};
  const TSoapAnswer answer =
      MyRouterControl::Post(ControlUrl, "GetExternalIPAddress", {}, Timings.UpnpRequestTimeout);
  if (!answer.IsOK)
    return {};
  // Only an address: an error text must not become what the group
  // connects to.
  const std::string ip(MyString::TrimSpace(answer.getValue("NewExternalIPAddress")));
  return MyParseHost::IsIpStr(ip) ? ip : std::string();
}

bool TPortMapping::AddMapping(const std::string &LocalIp, const std::string &InternetPort) {
  // Bad input is turned away before any request goes out, and the caller sees the same false as
  // for a router that refused.
  if (!IsPortMapable || !MyParseHost::IsPortStr(InternetPort) || !MyParseHost::IsIpStr(LocalIp))
    return false;
  // The arguments stand in the order the action declares them, and the envelope keeps that order.
  // InternetPort fills both port fields: "7800" outside leads to 7800 on LocalIp, so the program
  // must listen on that same port.
  return MyRouterControl::Post(ControlUrl, "AddPortMapping",
                               {{"NewRemoteHost", ""},
                                {"NewExternalPort", InternetPort},
                                {"NewProtocol", Protocol},
                                {"NewInternalPort", InternetPort},
                                {"NewInternalClient", LocalIp},
                                {"NewEnabled", "1"},
                                {"NewPortMappingDescription", MappingDescription},
                                {"NewLeaseDuration", "0"}},
                               Timings.UpnpRequestTimeout)
      .IsOK;
}

void TPortMapping::RemoveMapping(const std::string &InternetPort) {
  // The router identifies a mapping by remote host, external port and protocol, so these three
  // must match what AddMapping sent; the local address is not needed.
  if (!IsPortMapable || !MyParseHost::IsPortStr(InternetPort))
    return;
  // Errors are ignored: the mapping goes, or the router forgets it.
  MyRouterControl::Post(ControlUrl, "DeletePortMapping",
                        {{"NewRemoteHost", ""},
                         {"NewExternalPort", InternetPort},
                         {"NewProtocol", Protocol}},
                        Timings.UpnpRequestTimeout);
}

} // namespace vm
