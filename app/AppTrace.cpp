#include "app/AppTrace.h"

#include <cstdio>
#include <cstdlib>

namespace vm {

void MyAppTrace::Line(const std::string &text) {
  static const bool enabled = std::getenv("VAULTMOOR_TRACE") != nullptr;
  if (!enabled)
    return;
  std::fprintf(stderr, "vaultmoor: %s\n", text.c_str());
  std::fflush(stderr);
}

} // namespace vm
