#include "foundation/MyWebDebug.h"

#include <atomic>
#include <cstdio>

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
    std::fprintf(stderr, "vaultmoor: %s: %s\n", ErrorType.c_str(), ErrorStr.c_str());
    std::fflush(stderr);
  } catch (...) {
    // A report never ends the worker that made it.
  }
}

void MyWebDebug::Install(TErrorReportSender *Sender) { InstalledSender.store(Sender); }

} // namespace vm
