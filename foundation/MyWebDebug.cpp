#include "foundation/MyWebDebug.h"

#include "foundation/DayLog.h"

#include <atomic>

namespace vm {

namespace {
std::atomic<TErrorReportSender *> InstalledSender{nullptr};
} // namespace

void MyWebDebug::AddItem(const std::string &ErrorType, const std::string &ErrorStr) {
  try {
    // The line is written whether or not a report may go out.
    MyDayLog::WriteErrorLine(ErrorType + ": " + ErrorStr);
    if (TErrorReportSender *sender = InstalledSender.load())
      sender->Send(ErrorType, ErrorStr);
  } catch (...) {
    // A report never ends the worker that made it.
  }
}

void MyWebDebug::Install(TErrorReportSender *Sender) { InstalledSender.store(Sender); }

} // namespace vm
