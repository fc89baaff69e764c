#pragma once
// A real program started by a test, with its own environment, whose
// standard error is read line by line with time-outs.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vm::test {

class TChildProcess {
public:
  using TEnvironment = std::map<std::string, std::string>;

  // Starts `program` with `arguments`; `environment` is added to (and
  // overrides) the test's own.
  TChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                const TEnvironment &environment);
  ~TChildProcess();
  TChildProcess(const TChildProcess &) = delete;
  TChildProcess &operator=(const TChildProcess &) = delete;

  // Reads lines until one contains `text`; false when the time runs out or
  // the stream ends first.
  bool WaitForLine(const std::string &text, std::chrono::milliseconds timeout);
  // The exit code, or nothing when the process still runs at the time-out.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  // Reads the rest of an ended program's output, then tells whether the
  // leak checker's own tracer failed at its exit (a fatal error of its
  // own, with no leak report): the program's exit code is lost then.
  bool IsLeakCheckerFault();
  void Signal(int sig);
  bool IsRunning();
  pid_t getPid() const { return Pid; }
  const std::vector<std::string> &Lines() const { return SeenLines; }

private:
  bool ReadMore(std::chrono::milliseconds timeout);

  pid_t Pid = -1;
  int ErrorFd = -1;
  std::optional<int> ExitCode;
  std::string Pending;
  std::vector<std::string> SeenLines;
  size_t Checked = 0;
};

} // namespace vm::test
