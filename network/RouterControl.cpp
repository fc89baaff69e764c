/*
 * Turns a router action into a SOAP post and the reply into name and value pairs. Post chains the
 * steps: getRequest puts headers and limits around the text of getEnvelope, the HTTP client
 * performs it, and ReadAnswer parses the body. No state is kept between calls.
 */
#include "network/RouterControl.h"

#include "foundation/MyString.h"
#include "network/RouterDescription.h"

#include <miniupnpc/upnpreplyparse.h>

#include <algorithm>

namespace vm {

// An absent element and one with empty text both give an empty string, so callers cannot tell them
// apart.
std::string TSoapAnswer::getValue(const std::string &Name) const {
  for (const auto &[name, value] : Values)
    if (MyString::SameTextNoCase(name, Name))
      return value;
  return {};
}

std::string MyRouterControl::getEnvelope(const std::string &Action,
                                         const TSoapValues &Arguments) {
  std::string envelope =
      "<?xml version=\"1.0\"?>\r\n"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\r\n"
      "<s:Body>\r\n";
  envelope += "<u:" + Action + " xmlns:u=\"" + MyRouterDescription::ServiceType + "\">\r\n";
  // Only values are escaped. Argument names and Action go in as they stand and must be valid XML
  // element names.
  for (const auto &[name, value] : Arguments)
    envelope += "<" + name + ">" + MyHtmlHintShowStr::EscapeHtml(value) + "</" + name + ">\r\n";
  envelope += "</u:" + Action + ">\r\n"
              "</s:Body>\r\n"
              "</s:Envelope>\r\n";
  return envelope;
}

THttpRequest MyRouterControl::getRequest(const std::string &ControlUrl, const std::string &Action,
                                         const TSoapValues &Arguments,
                                         std::chrono::milliseconds Timeout) {
  THttpRequest request;
  request.Url = ControlUrl;
  request.Method = "POST";
  // The SOAPAction header joins the service type, "#" and the action in quotes. It must name the
  // same service and action as the envelope, which is why both use ServiceType.
  request.Headers = {
      "Content-Type: text/xml; charset=\"utf-8\"",
      std::string("SOAPAction: \"") + MyRouterDescription::ServiceType + "#" + Action + "\"",
      // Routers that do not know "100-continue" would make the post wait.
      "Expect:",
  };
  request.Body = getEnvelope(Action, Arguments);
  request.ConnectTimeout = Timeout;
  request.ReadTimeout = Timeout;
  request.BodyLimit = MyRouterDescription::BodyLimit;
  return request;
}

TSoapAnswer MyRouterControl::ReadAnswer(const THttpResponse &Response) {
  TSoapAnswer answer;
  NameValueParserData parsed{};
  // The parser builds a linked list that it allocates itself. The pairs are copied into strings
  // before the list is released below. For replies fetched by Post, BodyLimit keeps the size well
  // within an int.
  ParseNameValue(Response.Body.data(), static_cast<int>(Response.Body.size()), &parsed);
  for (const NameValue *item = parsed.l_head; item; item = item->l_next)
    answer.Values.emplace_back(item->name, item->value);
  ClearNameValueList(&parsed);
  // The parser lists the last element first.
  std::reverse(answer.Values.begin(), answer.Values.end());
  // Checked besides the HTTP status, so a fault delivered with a success status still counts as
  // failure. The parsed values stay in the answer either way.
  const bool isFault =
      !answer.getValue("faultcode").empty() || !answer.getValue("errorCode").empty();
  answer.IsOK = Response.IsOK && !isFault;
  return answer;
}

TSoapAnswer MyRouterControl::Post(const std::string &ControlUrl, const std::string &Action,
                                  const TSoapValues &Arguments,
                                  std::chrono::milliseconds Timeout) {
  return ReadAnswer(THttpClient::Perform(getRequest(ControlUrl, Action, Arguments, Timeout)));
}

} // namespace vm
