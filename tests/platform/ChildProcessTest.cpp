// The test programs' own helper for real programs: how an exit is read.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

namespace vm::test {
namespace {

// A shell that writes Text to its standard error and exits with 1.
bool EndsAsLeakCheckerFault(const std::string &Text) {
  TChildProcess shell("/bin/sh", {"-c", "printf '%s' \"$0\" >&2; exit 1", Text}, {});
  EXPECT_EQ(shell.WaitExit(std::chrono::seconds(10)), 1);
  return shell.IsLeakCheckerFault();
}

TEST(ChildProcess, OnlyTheLeakCheckersOwnFailureIsTakenForOne) {
  const std::string fault = "Tracer caught signal 11: addr=0x8940\n"
                            "==1==LeakSanitizer has encountered a fatal error.\n";
  EXPECT_TRUE(EndsAsLeakCheckerFault(fault));
  EXPECT_FALSE(EndsAsLeakCheckerFault("==1==ERROR: LeakSanitizer: detected memory leaks\n" +
                                      fault));
  EXPECT_FALSE(EndsAsLeakCheckerFault("vaultmoor: stopped\n"));
}

} // namespace
} // namespace vm::test
