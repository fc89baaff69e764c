/*
 * Stands in for parts a node can run without, by writing down what it is asked. Requests to the
 * mobile box and the restore and storage reactions become day-log lines, while view changes go to
 * the debug trace. View changes pass through getTraceText first, which masks passwords by the
 * change's name and the value's position.
 */
#include "network/NetworkStandIns.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "network/NetworkModeApi.h"

#include <set>
#include <utility>

namespace vm {

namespace {

constexpr const char *Hidden = "***";

void Note(const std::string &What) {
  MyDayLog::WriteDayLog("network " + What + " (not kept: that part is not built yet)");
}

std::string Flag(bool Value) { return NetworkFace::Flag(Value); }

// The view changes that carry a group's password, and where.
const std::set<std::pair<std::string, size_t>> &PasswordValues() {
  // Positions count from 0, so 1 is the second value. A new view change that carries a password
  // needs an entry here, or getTraceText shows it in plain text.
  static const std::set<std::pair<std::string, size_t>> values = {
      {NetworkModeFace::CbbGroupAdd, 1},
      {NetworkModeFace::CbbGroupSetPassword, 1},
      {NetworkModeFace::StandardAccountError, 1}};
  return values;
}

} // namespace

void TMobileBoxOnlineStandIn::MobileDeviceOnline(const std::string &PcID) {
  MyDayLog::WriteDayLog("mobile device " + PcID + " is online; no mobile box is wired to this node");
}

// ---- the views --------------------------------------------------------------

std::string TNetworkFaceTrace::getTraceText(const TNetworkFace &Face) {
  std::string text;
  for (size_t i = 0; i < Face.Values.size(); ++i) {
    if (i > 0)
      text += " ";
    // A group added with the values "Home" and "abc" reads "Home ***". The mask has a fixed length
    // and also replaces an empty password, so the trace tells neither the length nor whether one
    // was set.
    text += PasswordValues().count({Face.Name, i}) ? Hidden : Face.Values[i];
  }
  return text;
}

void TNetworkFaceTrace::Post(TNetworkFace Face) {
  // The name goes out as the entry's type and only the values pass through the mask, so a name
  // must not contain a password.
  TDebugLock::Global().Debug(Face.Name, getTraceText(Face));
}

// ---- the reactions ----------------------------------------------------------

void TRestoreEventsNotYet::SetPcOnline(const std::string &PcID, bool IsOnline) {
  Note("restore: restores from " + PcID + " online " + Flag(IsOnline));
}

void TRestoreEventsNotYet::CheckPcOnlineRestore(const std::string &PcID) {
  Note("restore: unfinished restores from " + PcID + " start again");
}

void TRestoreEventsNotYet::SetPcOffline(const std::string &PcID) {
  Note("restore: copies on " + PcID + " leave the restore tree");
}

void TCloudEventsNotYet::PcOnline(const std::string &PcID) {
  Note("storage: " + PcID + " is told of this computer's storage folders");
}

} // namespace vm
