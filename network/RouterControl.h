#pragma once
// The control requests to the router's WANIPConnection:1 service: SOAP
// envelopes posted with the program's HTTP client (guarded and bounded),
// answers read with miniupnpc's reply parser.

#include "network/HttpClient.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace vm {

using TSoapValues = std::vector<std::pair<std::string, std::string>>;

struct TSoapAnswer {
  // A 2xx answer that is no SOAP fault.
  bool IsOK = false;
  // The answer's elements that hold text, in their order.
  TSoapValues Values;
  // The value of the first element of that name in any letter case;
  // empty when there is none.
  std::string getValue(const std::string &Name) const;
};

class MyRouterControl {
public:
  // The envelope of an action with its arguments in their order, every
  // line ended by CR LF. The values are element text, written with
  // entities where XML needs them.
  static std::string getEnvelope(const std::string &Action, const TSoapValues &Arguments);
  // The post of an action to the control address: its SOAPAction and
  // content type, the time-out for connecting and for the answer each.
  static THttpRequest getRequest(const std::string &ControlUrl, const std::string &Action,
                                 const TSoapValues &Arguments, std::chrono::milliseconds Timeout);
  static TSoapAnswer ReadAnswer(const THttpResponse &Response);
  static TSoapAnswer Post(const std::string &ControlUrl, const std::string &Action,
                          const TSoapValues &Arguments, std::chrono::milliseconds Timeout);
};

} // namespace vm
