/*
 * Writes prefixed lines to standard error and flushes each one, so a watching process gets them
 * without delay.
 */
#include "app/AppTrace.h"

#include "foundation/DayLog.h"

#include <cstdio>
#include <cstdlib>

namespace vm {

void MyAppTrace::Line(const std::string &text) {
  // Read once, at the first call; later changes to the environment have no effect.
  static const bool enabled = std::getenv("VAULTMOOR_TRACE") != nullptr;
  if (!enabled)
    return;
  std::fprintf(stderr, "vaultmoor: %s\n", text.c_str());
  std::fflush(stderr);
}

void MyAppTrace::Report(const std::string &text) {
  std::fprintf(stderr, "vaultmoor: %s\n", text.c_str());
  std::fflush(stderr);
  MyDayLog::WriteDayLog(text);
}

} // namespace vm
