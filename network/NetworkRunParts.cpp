/*
 * Turns network status reports into entries of the global debug trace, each a type and a value.
 * The methods only build the text and pass it through Trace, so no state is kept here between
 * calls. Related reports share a type, such as "Network" for the connection states, and differ in
 * the value.
 */
#include "network/NetworkRunParts.h"

#include "foundation/DebugLock.h"

namespace vm {

namespace {

void Trace(const std::string &Type, const std::string &Value = {}) {
  TDebugLock::Global().Debug(Type, Value);
}

} // namespace

// The URL counts only when the router was found; otherwise "Not Found" takes its place, whatever
// UpnpUrl holds.
void TNetworkStatusTrace::SetIsExistUpnp(bool IsExist, const std::string &UpnpUrl) {
  Trace("Upnp Server", IsExist ? UpnpUrl : std::string("Not Found"));
}

void TNetworkStatusTrace::SetIsPortMapCompleted(bool IsCompleted) {
  Trace("Upnp Port Map", IsCompleted ? "Completed" : "Failed");
}

void TNetworkStatusTrace::SetConnecting() { Trace("Network", "Connecting"); }
void TNetworkStatusTrace::SetConnected() { Trace("Network", "Connected"); }
void TNetworkStatusTrace::SetNotConnected() { Trace("Network", "Not Connected"); }

// LanConnections uses this type too, so "Network Mode" entries can read "Changeable", "Fixed" or
// "LAN".
void TNetworkStatusTrace::SetCanChangeNetwork(bool CanChange) {
  Trace("Network Mode", CanChange ? "Changeable" : "Fixed");
}

void TNetworkStatusTrace::HideError() { Trace("Network Error", "Hidden"); }
void TNetworkStatusTrace::ShowNoPc() { Trace("Network Error", "No Pc"); }
void TNetworkStatusTrace::ClearStatusList() { Trace("Network Status", "Cleared"); }

void TNetworkStatusTrace::SetLanSocket(const std::string &Ip, const std::string &Port) {
  Trace("Lan Socket", Ip + ":" + Port);
}

void TNetworkStatusTrace::SetInternetSocket(const std::string &Ip, const std::string &Port) {
  Trace("Internet Socket", Ip + ":" + Port);
}

void TNetworkStatusTrace::LanConnections() { Trace("Network Mode", "LAN"); }

// Port 6542 with the error "in use" gives "6542 in use"; with an empty error the entry is just
// "6542".
void TNetworkStatusTrace::SetBroadcastPort(const std::string &Port, const std::string &ErrorStr) {
  Trace("Broadcast Port", ErrorStr.empty() ? Port : Port + " " + ErrorStr);
}

void TNetworkStatusTrace::SetConnFailed(const std::string &PcID, const std::string &Ip,
                                        const std::string &Port, bool IsLanConn) {
  Trace(IsLanConn ? "Lan Conn Failed" : "Internet Conn Failed", PcID + " " + Ip + ":" + Port);
}

} // namespace vm
