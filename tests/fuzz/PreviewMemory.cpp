/*
 * Runs a piece of work in a forked child and reports how far its resident memory rose above where
 * it started. The child sends that growth through a pipe, and the parent reads it before waiting
 * for the exit status. A result counts as ended when both the number and the status are good.
 */
#include "tests/fuzz/PreviewMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace vm::fuzz {
namespace {

// A "VmRSS:" or "VmHWM:" line of /proc/self/status, in KiB.
long StatusKiB(const char *key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(key);
  while (std::getline(status, line)) {
    if (line.compare(0, length, key) == 0) return std::strtol(line.c_str() + length, nullptr, 10);
  }
  return -1;
}

[[noreturn]] void RunChild(const std::function<void()> &Work, int out) {
  // "5" resets the resident peak to what is resident now.
  {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
  }
  const long start = StatusKiB("VmRSS:");
  Work();
  const long peak = StatusKiB("VmHWM:");
  // -1 marks a reading that failed; the parent refuses a negative growth.
  const long growth = (start < 0 || peak < 0) ? -1 : peak - start;
  const ssize_t written = ::write(out, &growth, sizeof growth);
  ::_exit(written == sizeof growth ? 0 : 92);
}

} // namespace

TPeakResult MeasurePeakInChild(const std::function<void()> &Work) {
  TPeakResult result;
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) {
    result.Errors = "no pipe";
    return result;
  }
  // Flushed before the fork, so the child inherits no pending output that could be written twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    RunChild(Work, pipeEnds[1]);
  }
  ::close(pipeEnds[1]);
  if (child < 0) {
    ::close(pipeEnds[0]);
    result.Errors = "fork failed";
    return result;
  }
  // The parent has closed its write end, so a child that dies early makes read return 0 instead of
  // blocking.
  long growth = -1;
  ssize_t got;
  do {
    got = ::read(pipeEnds[0], &growth, sizeof growth);
  } while (got < 0 && errno == EINTR);
  ::close(pipeEnds[0]);
  int status = 0;
  pid_t waited;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got != sizeof growth ||
      growth < 0) {
    result.Errors = "the child did not end normally (status " + std::to_string(status) + ")";
    return result;
  }
  result.Ended = true;
  result.GrowthKiB = growth;
  return result;
}

} // namespace vm::fuzz
