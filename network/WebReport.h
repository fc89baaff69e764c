#pragma once
// Reports to the maker's web service: the error report of a worker that
// caught an unexpected error, and the form post the usage report shares
// with it. A report goes out only while the user's "Send usage and error
// reports" switch is on and a base address is set; otherwise no
// connection is opened at all. Nothing here throws, and the answer of the
// service is never read.

#include "foundation/MyWebDebug.h"
#include "network/HttpClient.h"

#include <chrono>
#include <functional>
#include <string>

namespace vm {

struct TWebReportTimings {
  std::chrono::milliseconds ErrorConnect{5000};
  std::chrono::milliseconds ErrorRead{5000};
  std::chrono::milliseconds RunMarkConnect{10000};
  std::chrono::milliseconds RunMarkRead{10000};
  std::chrono::milliseconds UpdateConnect{10000};
  std::chrono::milliseconds UpdateRead{10000};
};

class TWebReportPost {
public:
  // The service's answer is not read: only its first bytes are taken in.
  static constexpr size_t AnswerLimit = 4096;

  static bool IsAllowed(bool IsSendReport, const std::string &Url) {
    return IsSendReport && !Url.empty();
  }
  // Posts the form when allowed; false when nothing was sent because it
  // was not allowed. The outcome of a post is not told: a report that
  // fails is neither retried nor kept.
  static bool Post(bool IsSendReport, const std::string &Url, const THttpFields &Fields,
                   std::chrono::milliseconds ConnectTimeout, std::chrono::milliseconds ReadTimeout,
                   std::function<bool()> IsStopped = {});
};

// What an error report needs of the running program, read at each report.
struct TWebReportSource {
  std::function<bool()> IsSendReport;
  std::function<std::string()> getBaseAddress;
  std::function<std::string()> getPcID;
  std::function<std::string()> getPcName;
};

// The sender MyWebDebug hands error reports to once it is installed
// (MyWebDebug::Install). It posts to the base address's error-report
// page (MyUrl::getDebug) on the calling thread and returns after
// at most the connect and the read time-out.
class TWebErrorReport final : public TErrorReportSender {
public:
  explicit TWebErrorReport(TWebReportSource Source, TWebReportTimings Timings = {});
  void Send(const std::string &ErrorType, const std::string &ErrorStr) override;

  // "PcID", "PcName", "ErrorType", "ErrorStr", in this order.
  static THttpFields getFields(const std::string &PcID, const std::string &PcName,
                               const std::string &ErrorType, const std::string &ErrorStr);

private:
  TWebReportSource Source;
  TWebReportTimings Timings;
};

} // namespace vm
