/*
 * Posts reports as web forms and swallows what goes wrong. Send asks the program for its switch,
 * address and names through callbacks, builds the fields and hands them to Post, which checks
 * permission itself because it can also be called directly.
 */
#include "network/WebReport.h"

#include "network/MyUrl.h"

namespace vm {

bool TWebReportPost::Post(bool IsSendReport, const std::string &Url, const THttpFields &Fields,
                          std::chrono::milliseconds ConnectTimeout,
                          std::chrono::milliseconds ReadTimeout, std::function<bool()> IsStopped) {
  if (!IsAllowed(IsSendReport, Url))
    return false;
  THttpRequest request = THttpClient::FormRequest(Url, Fields);
  request.ConnectTimeout = ConnectTimeout;
  request.ReadTimeout = ReadTimeout;
  request.BodyLimit = AnswerLimit;
  request.IsStopped = std::move(IsStopped);
  // The response is dropped, so true means a post was tried, not that it arrived.
  THttpClient::Perform(request);
  return true;
}

TWebErrorReport::TWebErrorReport(TWebReportSource source, TWebReportTimings timings)
    : Source(std::move(source)), Timings(timings) {}

THttpFields TWebErrorReport::getFields(const std::string &PcID, const std::string &PcName,
                                       const std::string &ErrorType,
                                       const std::string &ErrorStr) {
  return {{"PcID", PcID}, {"PcName", PcName}, {"ErrorType", ErrorType}, {"ErrorStr", ErrorStr}};
}

void TWebErrorReport::Send(const std::string &ErrorType, const std::string &ErrorStr) {
  try {
    // Calling an unset std::function throws, so each callback is tested first; a missing switch
    // counts as off.
    const bool isSendReport = Source.IsSendReport && Source.IsSendReport();
    if (!isSendReport || !Source.getBaseAddress)
      return;
    const std::string url = MyUrl(Source.getBaseAddress()).getDebug();
    // Checked before the computer's id and name are asked for, so a report that may not go out
    // does not fetch them.
    if (!TWebReportPost::IsAllowed(isSendReport, url))
      return;
    const std::string pcID = Source.getPcID ? Source.getPcID() : std::string();
    const std::string pcName = Source.getPcName ? Source.getPcName() : std::string();
    TWebReportPost::Post(isSendReport, url, getFields(pcID, pcName, ErrorType, ErrorStr),
                         Timings.ErrorConnect, Timings.ErrorRead);
  } catch (...) {
    // A report never ends the worker that made it.
  }
}

} // namespace vm
