/*
 * Fetches the public address with one HTTP request and returns an empty string when it is unset,
 * stopped or failed.
 */
#include "network/WebPublicIpLookup.h"

#include "network/HttpClient.h"

namespace vm {

TWebPublicIpLookup::TWebPublicIpLookup(MyUrl Url, std::chrono::milliseconds Timeout)
    : Url(std::move(Url)), Timeout(Timeout) {}

std::string TWebPublicIpLookup::RequestIp() {
  if (!Url.IsSet() || IsStopped)
    return {};
  THttpRequest request;
  request.Url = Url.getIp();
  request.ConnectTimeout = Timeout;
  request.ReadTimeout = Timeout;
  // Lets a Stop from another thread reach a request already running.
  request.IsStopped = [this] { return IsStopped.load(); };
  const THttpResponse answer = THttpClient::Perform(request);
  if (!answer.IsOK)
    return {};
  return THttpClient::getFirstLine(answer.Body);
}

} // namespace vm
