#pragma once
// The program's one HTTP client, over libcurl: the web service's requests
// (address lookup, group directory, sign-up, reports) and the router's
// description and control requests. Every request is bounded: connect and
// answer time-outs, and a limit on the answer body; its sockets are opened
// through the egress guard; LAN and loopback addresses never go through a
// proxy; https checks certificates; redirects are not followed. An HTTP
// error status is a failure. A request may carry a stop test, so that a
// thread that is told to stop does not wait for the time-outs. Nothing here
// throws.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm {

using THttpFields = std::vector<std::pair<std::string, std::string>>;

struct THttpRequest {
  std::string Url;
  // "GET" or "POST".
  std::string Method = "GET";
  // Extra header lines, "Name: value".
  std::vector<std::string> Headers;
  std::string Body;
  std::chrono::milliseconds ConnectTimeout{5000};
  // How long the answer may take once connected.
  std::chrono::milliseconds ReadTimeout{5000};
  size_t BodyLimit = 4 * 1024 * 1024;
  // Asked while the request runs (at least once a second); true ends it as
  // a failure.
  std::function<bool()> IsStopped;
};

struct THttpResponse {
  // The request completed with a 2xx status and a body within the limit.
  bool IsOK = false;
  long Status = 0;
  std::string Body;
  // Why it failed, for the log; empty on success.
  std::string Error;
};

class THttpClient {
public:
  static THttpResponse Perform(const THttpRequest &Request);
  static THttpResponse Get(const std::string &Url, std::chrono::milliseconds ConnectTimeout,
                           std::chrono::milliseconds ReadTimeout,
                           size_t BodyLimit = 4 * 1024 * 1024);
  // A form post: the fields percent-encoded, in their order.
  static THttpResponse PostForm(const std::string &Url, const THttpFields &Fields,
                                std::chrono::milliseconds ConnectTimeout,
                                std::chrono::milliseconds ReadTimeout,
                                size_t BodyLimit = 4 * 1024 * 1024);
  // The request of such a post, for a caller that sets more of it.
  static THttpRequest FormRequest(const std::string &Url, const THttpFields &Fields);

  // "a=1&b=x%20y": names and values percent-encoded (RFC 3986 unreserved
  // characters stay).
  static std::string FormEncode(const THttpFields &Fields);
  static std::string PercentEncode(const std::string &Text);
  // The first line of an answer without the blanks at its ends.
  static std::string getFirstLine(std::string_view Body);
};

} // namespace vm
