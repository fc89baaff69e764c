/*
 * Derives a shortened or lengthened set of network times from an existing one. A table of member
 * pointers names the fields, and a single loop multiplies each of them on a copy, so the source
 * record stays unchanged.
 */
#include "network/NetworkTimings.h"

#include <algorithm>
#include <cmath>

namespace vm {

TNetworkTimings TNetworkTimings::Scaled(double factor) const {
  using T = TNetworkTimings;
  static constexpr TDuration T::*Every[] = {
      &T::ReadWait,           &T::WriteWait,
      &T::ConnectLimit,       &T::ConnResultWait,
      &T::ConnRetryPause,     &T::AcceptFirstLineWait,
      &T::OpeningPhaseLimit,
      &T::HeartBeatInterval,  &T::LinkStopPoll,
      &T::ContactBusyRetry,   &T::ContactNotDuePause,
      &T::ContactStopPoll,
      &T::BeServerWait,       &T::JoinServerWait,
      &T::RunLoopWaitOverrun,
      &T::RunLoopStep,        &T::LanSearchInterval,
      &T::MobileAnnounceDelay, &T::PortMappingInterval,
      &T::RestartNetworkInterval, &T::AddressLookupTimeout,
      &T::AddressLookupPause, &T::UpnpSearchWait,
      &T::UpnpSearchPause,    &T::UpnpRequestTimeout,
      &T::DirectoryRequestTimeout, &T::DirectoryHeartBeatInterval,
      &T::DirectRetryWait,    &T::DirectErrorRestart,
      &T::DirectLinkWait,     &T::DirectoryServerNumberInterval,
      &T::CountdownStep,      &T::DirectoryLogoutTimeout,
      &T::ReuseProbeWait,     &T::IdleConnKeep,
      &T::RestoreIdleConnKeep,
      &T::BackConnWait,       &T::BackConnStopPoll,
      &T::NextRequestStep,    &T::OwnerOnlineWait,
      &T::OwnerOnlineStep,    &T::QueuedRemovalWait,
      &T::RemoveReplyWait,
      &T::ExtraSenderPoll,
  };
  // Compares the table's total size with the record's, so a time added to the record stops the
  // build until it is listed above.
  static_assert(sizeof(Every) / sizeof(Every[0]) * sizeof(TDuration) == sizeof(T),
                "every time of the record is scaled");
  TNetworkTimings scaled = *this;
  for (auto member : Every) {
    // Rounded to the nearest millisecond, then raised to 1 so that no wait becomes zero: 100 ms
    // with factor 0.001 gives 0.1, rounds to 0 and ends as 1.
    auto count = static_cast<double>((this->*member).count()) * factor;
    scaled.*member = TDuration(std::max<TDuration::rep>(1, std::llround(count)));
  }
  return scaled;
}

} // namespace vm
