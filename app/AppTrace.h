#pragma once
// Lifecycle lines on standard error when VAULTMOOR_TRACE is set: what a
// person or a test watching the process wants to know (started hidden,
// brought forward, ending). Never secrets.

#include <string>

namespace vm {

class MyAppTrace {
public:
  static void Line(const std::string &text);
};

} // namespace vm
