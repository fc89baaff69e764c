/*
 * Extracts from a device description the one control address that may be used. HasServiceChain
 * first searches the raw text, then miniupnpc parses out the service fields, and ResolveUrl
 * completes the address with libcurl and checks its scheme and host. Every failure ends in an
 * empty string, so a caller needs to test only for that.
 */
#include "network/RouterDescription.h"

#include "foundation/MyString.h"

#include <curl/curl.h>
#include <miniupnpc/miniupnpc.h>

#include <cstring>
#include <memory>

namespace vm {

namespace {

// The elements of the device chain and the service, in the order the
// description must name them.
bool HasServiceChain(const std::string &Description) {
  // The closing tag is part of each text, so a type ending in ":1" does not match one ending in
  // ":10".
  const std::string elements[] = {
      std::string("<deviceType>") + MyRouterDescription::GatewayDevice + "</deviceType>",
      std::string("<deviceType>") + MyRouterDescription::WanDevice + "</deviceType>",
      std::string("<deviceType>") + MyRouterDescription::WanConnectionDevice + "</deviceType>",
      std::string("<serviceType>") + MyRouterDescription::ServiceType + "</serviceType>",
  };
  size_t at = 0;
  for (const std::string &element : elements) {
    // Each search starts behind the previous match. A service named before its connection device
    // is therefore not found, and the chain fails.
    at = MyString::FindNoCase(Description, element, at);
    if (at == std::string::npos)
      return false;
    at += element.size();
  }
  return true;
}

// A field miniupnpc filled to its end may have been cut short.
bool IsWhole(const char *Field) { return std::strlen(Field) < MINIUPNPC_URL_MAXSIZE - 1; }

struct TUrlDeleter {
  void operator()(CURLU *Url) const { curl_url_cleanup(Url); }
};

// libcurl allocates the text, so it is copied and then released with curl_free. A part that is
// absent gives an empty string.
std::string UrlPart(CURLU *Url, CURLUPart Part) {
  char *text = nullptr;
  if (curl_url_get(Url, Part, &text, 0) != CURLUE_OK || !text)
    return {};
  std::string part(text);
  curl_free(text);
  return part;
}

} // namespace

std::string MyRouterDescription::ReadControlUrl(const std::string &Description,
                                                const std::string &Location,
                                                const std::string &RouterIp) {
  if (!HasServiceChain(Description))
    return {};
  IGDdatas data{};
  parserootdesc(Description.data(), static_cast<int>(Description.size()), &data);
  // miniupnpc keeps a WANPPPConnection or a later edition of the service
  // too; only WANIPConnection:1 is spoken here.
  const IGDdatas_service *service = nullptr;
  // The first slot wins when both fit. This comparison is exact, while HasServiceChain ignores
  // letter case, so a type in unusual case passes there and fails here.
  for (const IGDdatas_service *found : {&data.first, &data.second})
    if (!service && std::strcmp(found->servicetype, ServiceType) == 0 && found->controlurl[0])
      service = found;
  // A cut address could still look valid but lead elsewhere, so it is refused. If the buffer holds
  // 128 bytes, 126 characters pass and 127 do not.
  if (!service || !IsWhole(service->controlurl) || !IsWhole(data.urlbase))
    return {};
  return ResolveUrl(service->controlurl, data.urlbase, Location, RouterIp);
}

std::string MyRouterDescription::ResolveUrl(const std::string &Url, const std::string &UrlBase,
                                            const std::string &Location,
                                            const std::string &RouterIp) {
  std::unique_ptr<CURLU, TUrlDeleter> url(curl_url());
  if (!url)
    return {};
  const std::string base(MyString::TrimSpace(UrlBase.empty() ? Location : UrlBase));
  const std::string reference(MyString::TrimSpace(Url));
  // Setting a second URL on the same handle resolves it against the first, so the base must go in
  // before the reference. With a base path of /a/desc.xml, "ctl" becomes /a/ctl and "/ctl" stays
  // /ctl. The base may lack its scheme, as ReadLocation accepts that too.
  if (reference.empty() ||
      curl_url_set(url.get(), CURLUPART_URL, base.c_str(), CURLU_GUESS_SCHEME) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
    return {};
  // Tested on the resolved result, because an absolute reference replaces the host of the base.
  // The port may differ from that of the description.
  if (!MyString::SameTextNoCase(UrlPart(url.get(), CURLUPART_SCHEME), "http") ||
      UrlPart(url.get(), CURLUPART_HOST) != RouterIp)
    return {};
  return UrlPart(url.get(), CURLUPART_URL);
}

} // namespace vm
