/*
 * Remembers which hosts run another edition, so that an error line is written when a host is new
 * or changes between older and newer, not at each handshake. After RemoveItem a host counts as new
 * again.
 */
#include "network/EditionNotices.h"

#include "foundation/DayLog.h"

namespace vm {

void TEditionNoticeList::ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) {
  {
    std::lock_guard guard(Lock);
    auto found = Hosts.find(Ip);
    if (found != Hosts.end() && found->second == IsNewEdition)
      return;
    // A full list ignores new hosts without a log line; a known host can still change its state.
    if (found == Hosts.end() && Hosts.size() >= MaxHosts)
      return;
    Hosts[Ip] = IsNewEdition;
  }
  // Written after the lock is released, so a slow log does not hold up other threads.
  MyDayLog::WriteErrorLine("the computer at " + Ip + " runs " +
                           (IsNewEdition ? "a newer" : "an older") +
                           " edition of Vaultmoor; they cannot work together");
}

void TEditionNoticeList::RemoveItem(const std::string &Ip) {
  std::lock_guard guard(Lock);
  Hosts.erase(Ip);
}

std::map<std::string, bool> TEditionNoticeList::Items() {
  std::lock_guard guard(Lock);
  return Hosts;
}

} // namespace vm
