/*
 * Starts a program with its standard error on a pipe and turns what arrives there into lines.
 * ReadMore does all the reading for WaitForLine, WaitExit and IsLeakCheckerFault, so lines that
 * arrive while one of them waits are kept for the others. The exit status can be collected from
 * the system only once, so WaitExit stores it in ExitCode and later calls answer from there.
 * Nothing is locked: one thread at a time may use an object.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace vm::test {

namespace {
using TClock = std::chrono::steady_clock;

// Never negative, because poll would take a negative time-out as "wait for ever". Less than a
// millisecond counts as none left.
std::chrono::milliseconds Left(TClock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
  return left.count() < 0 ? std::chrono::milliseconds(0) : left;
}
} // namespace

TChildProcess::TChildProcess(const std::string &program, const std::vector<std::string> &arguments,
                             const TEnvironment &environment) {
  TEnvironment merged;
  for (char **entry = environ; *entry; ++entry) {
    std::string text(*entry);
    auto cut = text.find('=');
    // Cut at the first "=", so "A=b=c" gives the name A and the value "b=c".
    if (cut != std::string::npos)
      merged[text.substr(0, cut)] = text.substr(cut + 1);
  }
  for (const auto &[name, value] : environment)
    merged[name] = value;
  std::vector<std::string> envText;
  for (const auto &[name, value] : merged)
    envText.push_back(name + "=" + value);
  std::vector<char *> envp;
  // The pointers lead into the strings of envText, which must not grow or change until the program
  // is started.
  for (auto &text : envText)
    envp.push_back(text.data());
  envp.push_back(nullptr);

  std::vector<std::string> argText{program};
  argText.insert(argText.end(), arguments.begin(), arguments.end());
  std::vector<char *> argv;
  for (auto &text : argText)
    argv.push_back(text.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the child; the copy made on its standard error does
  // not carry the flag. The parent closes its own write end after the start, or the stream would
  // never end.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  int result = ::posix_spawn(&Pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  ErrorFd = pipeFds[0];
  if (result != 0)
    throw std::runtime_error(std::string("cannot start ") + program + ": " + std::strerror(result));
}

TChildProcess::~TChildProcess() {
  if (IsRunning()) {
    Signal(SIGTERM);
    if (!WaitExit(std::chrono::seconds(10))) {
      Signal(SIGKILL);
      WaitExit(std::chrono::seconds(10));
    }
  }
  if (ErrorFd >= 0)
    ::close(ErrorFd);
}

bool TChildProcess::ReadMore(std::chrono::milliseconds timeout) {
  if (ErrorFd < 0)
    return false;
  pollfd waiting{ErrorFd, POLLIN, 0};
  int ready = ::poll(&waiting, 1, static_cast<int>(timeout.count()));
  if (ready <= 0)
    return ready < 0 && errno == EINTR;
  char buffer[4096];
  ssize_t got = ::read(ErrorFd, buffer, sizeof buffer);
  // A closed descriptor is marked by -1, which tells the waiting methods that no more lines will
  // come.
  if (got <= 0) {
    ::close(ErrorFd);
    ErrorFd = -1;
    return false;
  }
  Pending.append(buffer, static_cast<size_t>(got));
  size_t cut;
  // One read may hold several lines or part of one: "ab\ncd" adds the line "ab" and leaves "cd"
  // for the next read.
  while ((cut = Pending.find('\n')) != std::string::npos) {
    SeenLines.push_back(Pending.substr(0, cut));
    Pending.erase(0, cut + 1);
  }
  return true;
}

bool TChildProcess::WaitForLine(const std::string &text, std::chrono::milliseconds timeout) {
  auto deadline = TClock::now() + timeout;
  while (true) {
    // Checked carries over between calls, so each line is tested once and a later call finds only
    // later lines. Lines already read are tested before the time is, so they are found even with a
    // time-out of zero.
    for (; Checked < SeenLines.size(); ++Checked)
      if (SeenLines[Checked].find(text) != std::string::npos) {
        ++Checked;
        return true;
      }
    if (Left(deadline).count() == 0 || ErrorFd < 0)
      return false;
    ReadMore(Left(deadline));
  }
}

bool TChildProcess::IsLeakCheckerFault() {
  const auto deadline = TClock::now() + std::chrono::seconds(5);
  while (ErrorFd >= 0 && Left(deadline).count() > 0)
    ReadMore(Left(deadline));
  auto has = [this](const char *text) {
    return std::any_of(SeenLines.begin(), SeenLines.end(), [text](const std::string &line) {
      return line.find(text) != std::string::npos;
    });
  };
  return has("LeakSanitizer has encountered a fatal error") &&
         !has("ERROR: LeakSanitizer: detected memory leaks");
}

std::optional<int> TChildProcess::WaitExit(std::chrono::milliseconds timeout) {
  if (ExitCode)
    return ExitCode;
  auto deadline = TClock::now() + timeout;
  while (true) {
    int status = 0;
    pid_t done = ::waitpid(Pid, &status, WNOHANG);
    if (done == Pid) {
      // Death by signal is reported as shells do it: SIGKILL, number 9, gives 137.
      ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return ExitCode;
    }
    if (Left(deadline).count() == 0)
      return std::nullopt;
    // Keep the pipe drained so the child never blocks on a full stderr;
    // when it is closed, wait in short steps for the exit itself.
    if (ErrorFd >= 0)
      ReadMore(std::min(Left(deadline), std::chrono::milliseconds(50)));
    else
      ::poll(nullptr, 0, 20);
  }
}

// Once the exit is collected the system may give the number to another process, so nothing is sent
// after that.
void TChildProcess::Signal(int sig) {
  if (Pid > 0 && !ExitCode)
    ::kill(Pid, sig);
}

// Also collects the exit status when the program has just ended.
bool TChildProcess::IsRunning() { return Pid > 0 && !WaitExit(std::chrono::milliseconds(0)); }

} // namespace vm::test
