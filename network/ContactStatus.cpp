/*
 * Turns each status change into one line of the debug trace under "Conn Status" and keeps no state
 * of its own.
 */
#include "network/ContactStatus.h"

#include "foundation/DebugLock.h"

namespace vm {

void TTraceContactStatus::SetConnInfo(const std::string &PcID, const std::string &Ip,
                                      bool IsLanConn, bool IsConnect, const std::string &Port) {
  // The line reads: computer ID, LAN or Internet, address and port, then "reached" or "failed".
  TDebugLock::Global().Debug("Conn Status", PcID + (IsLanConn ? " LAN " : " Internet ") + Ip + ":" +
                                                Port + (IsConnect ? " reached" : " failed"));
}

void TTraceContactStatus::SetLanSocketSuccess() {
  TDebugLock::Global().Debug("Conn Status", "LAN socket reached");
}

void TTraceContactStatus::SetInternetSocketSuccess() {
  TDebugLock::Global().Debug("Conn Status", "Internet socket reached");
}

} // namespace vm
