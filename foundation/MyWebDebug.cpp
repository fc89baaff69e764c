#include "foundation/MyWebDebug.h"

#include "foundation/DayLog.h"

#include <atomic>

namespace vm {

namespace {
std::atomic<TErrorReportSender *> InstalledSender{nullptr};
} // namespace

void MyWebDebug::AddItem(const std::string &ErrorType, const std::string &ErrorStr) {
  try {
    if (TErrorReportSender *sender = InstalledSender.load()) {
      sender->Send(ErrorType, ErrorStr);
      return;
    }
    MyDayLog::WriteErrorLine(ErrorType + ": " + ErrorStr);
  } catch (...) {
    // A report never ends the worker that made it.
  }
}

void MyWebDebug::Install(TErrorReportSender *Sender) { InstalledSender.store(Sender); }

} // namespace vm
