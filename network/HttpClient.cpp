/*
 * Runs blocking HTTP requests, each on its own libcurl handle, and reports the outcome in a
 * THttpResponse. Get and PostForm fill a THttpRequest and end in Perform, which checks the host,
 * sets the options, runs the transfer and sorts the result. During the transfer libcurl calls back
 * into WriteBody, OpenGuardedSocket and AskStopped; the body sink and the stop test are reached
 * through raw pointers into Perform's locals and the request, so both must stay in place until the
 * transfer ends. The encoding helpers need no handle.
 */
#include "network/HttpClient.h"

#include "foundation/MyString.h"
#include "foundation/DayLog.h"
#include "network/EgressGuard.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>
#include <mutex>

namespace vm {

namespace {

// Private and loopback addresses: a proxy of the environment is never used
// for them.
constexpr const char *NoProxyHosts =
    "localhost,127.0.0.0/8,::1,10.0.0.0/8,172.16.0.0/12,192.168.0.0/16,169.254.0.0/16";

void GlobalInit() {
  // The global set-up must be complete before a handle is made; call_once makes threads with
  // simultaneous first requests wait for the one run.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TBodySink {
  std::string *Body;
  size_t Limit;
  // To libcurl a refused block is just a write error; this flag lets Perform name the limit as the
  // cause.
  bool IsOverLimit = false;
};

size_t WriteBody(char *Data, size_t Size, size_t Count, void *User) {
  auto &sink = *static_cast<TBodySink *>(User);
  const size_t bytes = Size * Count;
  // A block is taken whole or not at all: with a limit of 10 and 8 bytes held, 2 more fit exactly
  // and 3 are refused.
  if (sink.Body->size() + bytes > sink.Limit) {
    sink.IsOverLimit = true;
    // A count smaller than the one offered makes libcurl abort the transfer.
    return 0;
  }
  sink.Body->append(Data, bytes);
  return bytes;
}

// libcurl calls this with the resolved address it is about to connect to, so the guard judges the
// numeric target and not the text of the URL.
curl_socket_t OpenGuardedSocket(void *, curlsocktype, curl_sockaddr *Address) {
  if (!MyEgressGuard::IsAllowed(&Address->addr, Address->addrlen)) {
    MyDayLog::WriteErrorLine("egress refused: web request to " +
                             MyEgressGuard::AddressText(&Address->addr, Address->addrlen));
    return CURL_SOCKET_BAD;
  }
  // SOCK_CLOEXEC keeps the connection from being inherited by programs this process starts.
  return ::socket(Address->family, Address->socktype | SOCK_CLOEXEC, Address->protocol);
}

// A non-zero answer ends the transfer.
int AskStopped(void *User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto &isStopped = *static_cast<const std::function<bool()> *>(User);
  return isStopped() ? 1 : 0;
}

// While confined, a request names its host by a numeric address or as
// "localhost": a name would be looked up by a resolver beyond this
// machine.
bool IsHostAllowed(const std::string &Url, std::string &Host) {
  if (!MyEgressGuard::IsConfined())
    return true;
  CURLU *parsed = curl_url();
  if (!parsed)
    return false;
  char *host = nullptr;
  const bool isParsed = curl_url_set(parsed, CURLUPART_URL, Url.c_str(), 0) == CURLUE_OK &&
                        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (isParsed)
    Host = host;
  // Host has its own copy by now, and curl_free accepts the null that a failed parse leaves.
  curl_free(host);
  curl_url_cleanup(parsed);
  if (!isParsed)
    return false;
  if (Host == "localhost")
    return true;
  // The URL parser returns an IPv6 host in brackets, which inet_pton rejects: "[::1]" is tested as
  // "::1".
  std::string bare = Host;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']')
    bare = bare.substr(1, bare.size() - 2);
  // Sized for the larger family; the 4 bytes of an IPv4 address fit too. Only the success of the
  // conversion matters, the bytes are not read.
  unsigned char address[sizeof(in6_addr)];
  return ::inet_pton(AF_INET, bare.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, bare.c_str(), address) == 1;
}

struct TCurlDeleter {
  void operator()(CURL *Handle) const { curl_easy_cleanup(Handle); }
};
struct TSlistDeleter {
  void operator()(curl_slist *List) const { curl_slist_free_all(List); }
};

} // namespace

THttpResponse THttpClient::Perform(const THttpRequest &Request) {
  THttpResponse response;
  // This comes before a handle exists, so a refused request does no network work. The host stays
  // empty in both messages when the URL could not be parsed.
  if (std::string host; !IsHostAllowed(Request.Url, host)) {
    response.Error = "refused while confined: the host " + host + " is not an address";
    MyDayLog::WriteErrorLine("egress refused: web request to " + host);
    return response;
  }
  GlobalInit();
  std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.Error = "the HTTP client could not start";
    return response;
  }
  CURL *h = curl.get();
  char errorText[CURL_ERROR_SIZE] = {};
  // The sink writes straight into response.Body, which is why the failure branches after the
  // transfer clear what had already arrived.
  TBodySink sink{&response.Body, Request.BodyLimit};

  curl_easy_setopt(h, CURLOPT_URL, Request.Url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_NOPROXY, NoProxyHosts);
  // Confined, no proxy at all: the guard sees where a request really goes.
  if (MyEgressGuard::IsConfined())
    curl_easy_setopt(h, CURLOPT_PROXY, "");
  // A 3xx answer therefore arrives as itself and fails the status test below.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Request.ConnectTimeout.count()));
  // This limit covers the whole transfer, connecting included: with the defaults 5000 + 5000 =
  // 10000 ms, so a quick connect leaves the answer more than its 5000 ms.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                   static_cast<long>((Request.ConnectTimeout + Request.ReadTimeout).count()));
  curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, OpenGuardedSocket);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // Ends the request early when the announced length is already too long; WriteBody counts the
  // bytes of answers that announce none.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Request.BodyLimit));
  if (Request.IsStopped) {
    // The progress function is called only while NOPROGRESS is 0.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, AskStopped);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &Request.IsStopped);
  }

  std::unique_ptr<curl_slist, TSlistDeleter> headers;
  for (const std::string &line : Request.Headers) {
    curl_slist *next = curl_slist_append(headers.get(), line.c_str());
    if (!next) {
      response.Error = "out of memory for the request headers";
      return response;
    }
    // Appending to a list that has entries returns the same head, so reset without release would
    // free the very list it is about to hold. On a failed append the old list is still owned and
    // gets freed on return.
    headers.release();
    headers.reset(next);
  }
  if (headers)
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (Request.Method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // With the size given, libcurl does not measure the body as a C string, so a zero byte would
    // not cut it short.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Request.Body.size()));
    // libcurl keeps this pointer without copying the text; Request.Body must stay unchanged until
    // the transfer is over.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, Request.Body.c_str());
  } else if (Request.Method != "GET") {
    response.Error = "unsupported method " + Request.Method;
    return response;
  }

  const CURLcode code = curl_easy_perform(h);
  // Status stays 0 when no response code was received, for example after a failed connect.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.Status);
  // Tested before the general failure, because an abort by WriteBody also comes back as an error
  // code and would be reported as a plain write error.
  if (sink.IsOverLimit || code == CURLE_FILESIZE_EXCEEDED) {
    response.Body.clear();
    response.Error = "the answer is longer than " + std::to_string(Request.BodyLimit) + " bytes";
    return response;
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    response.Body.clear();
    response.Error = "the request was stopped";
    return response;
  }
  if (code != CURLE_OK) {
    response.Body.clear();
    // libcurl does not fill the buffer for every error, so the code's general text stands in when
    // it is empty.
    response.Error = errorText[0] ? errorText : curl_easy_strerror(code);
    return response;
  }
  // The body is kept here, unlike in the failures above, so a caller can still read what the
  // server said.
  if (response.Status < 200 || response.Status > 299) {
    response.Error = "HTTP status " + std::to_string(response.Status);
    return response;
  }
  response.IsOK = true;
  return response;
}

THttpResponse THttpClient::Get(const std::string &Url, std::chrono::milliseconds ConnectTimeout,
                               std::chrono::milliseconds ReadTimeout, size_t BodyLimit) {
  THttpRequest request;
  request.Url = Url;
  request.ConnectTimeout = ConnectTimeout;
  request.ReadTimeout = ReadTimeout;
  request.BodyLimit = BodyLimit;
  return Perform(request);
}

THttpResponse THttpClient::PostForm(const std::string &Url, const THttpFields &Fields,
                                    std::chrono::milliseconds ConnectTimeout,
                                    std::chrono::milliseconds ReadTimeout, size_t BodyLimit) {
  THttpRequest request = FormRequest(Url, Fields);
  request.ConnectTimeout = ConnectTimeout;
  request.ReadTimeout = ReadTimeout;
  request.BodyLimit = BodyLimit;
  return Perform(request);
}

THttpRequest THttpClient::FormRequest(const std::string &Url, const THttpFields &Fields) {
  THttpRequest request;
  request.Url = Url;
  request.Method = "POST";
  request.Headers = {"Content-Type: application/x-www-form-urlencoded"};
  request.Body = FormEncode(Fields);
  return request;
}

std::string THttpClient::PercentEncode(const std::string &Text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(Text.size());
  // The bytes are taken as unsigned so that the shift below gives an index from 0 to 15 also above
  // 0x7F: the UTF-8 bytes C3 A9 become "%C3%A9".
  for (const unsigned char c : Text) {
    const bool isUnreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                              (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                              c == '~';
    if (isUnreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += Hex[c >> 4];
      out += Hex[c & 0x0F];
    }
  }
  return out;
}

std::string THttpClient::FormEncode(const THttpFields &Fields) {
  std::string out;
  for (const auto &[name, value] : Fields) {
    // Even a field with an empty name and value adds "=", so out is empty only before the first
    // field.
    if (!out.empty())
      out += '&';
    out += PercentEncode(name) + '=' + PercentEncode(value);
  }
  return out;
}

std::string THttpClient::getFirstLine(std::string_view Body) {
  // Without a line break the search gives npos and substr takes the whole text; "ok \r\nmore"
  // gives "ok".
  return std::string(MyString::Trim(Body.substr(0, Body.find_first_of("\r\n"))));
}

} // namespace vm
