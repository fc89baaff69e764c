#pragma once
// Lifecycle lines on standard error when VAULTMOOR_TRACE is set: what a
// person or a test watching the process wants to know (started hidden,
// brought forward, ending). Never secrets.

#include <string>

namespace vm {

class MyAppTrace {
public:
  static void Line(const std::string &text);
  // A line that must be seen even without tracing: on standard error and
  // in the day log.
  static void Report(const std::string &text);
};

} // namespace vm
