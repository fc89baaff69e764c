#pragma once
// This computer's public address as the maker's web service sees it: one
// HTTP GET of the lookup address per request, the first line of the answer
// being the address. Without a web-service address nothing is asked.

#include "network/ConfirmNetworkInfo.h"
#include "network/MyUrl.h"

#include <atomic>
#include <chrono>

namespace vm {

class TWebPublicIpLookup final : public TPublicIpLookup {
public:
  // Timeout bounds the connect and, once connected, the answer.
  TWebPublicIpLookup(MyUrl Url, std::chrono::milliseconds Timeout);

  bool getIsConfigured() const override { return Url.IsSet(); }
  // The first line of the answer without blanks at its ends; empty on any
  // failure (no connection, a time-out, an HTTP error status, an answer
  // over the bound) and after Stop.
  std::string RequestIp() override;

  // A request under way ends within about a second, and none is made
  // afterwards; for the end of the node.
  void Stop() { IsStopped = true; }

private:
  const MyUrl Url;
  const std::chrono::milliseconds Timeout;
  std::atomic<bool> IsStopped{false};
};

} // namespace vm
