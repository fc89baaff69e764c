/*
 * Drives a shell over a named pipe: the constructor starts it, Start waits for its "ready" line,
 * and Run writes one command and waits for the "done" line with its exit status. Mount and Unmount
 * go through Run and keep the list of points that the destructor unmounts. Run refuses commands
 * while IsStarted is false.
 */
#include "tests/support/NamespaceShell.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::test {

namespace {

constexpr std::chrono::seconds CommandWait{30};

} // namespace

std::string TNamespaceShell::Quote(const std::string &Text) {
  std::string quoted = "'";
  for (char c : Text) {
    // A quote cannot stand inside single quotes, so the text is closed, an escaped quote added and
    // the text reopened: a'b becomes 'a'\''b'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

TNamespaceShell::TNamespaceShell(const TTempFolder &Temp) : Commands(Temp / "commands") {
  ::mkfifo(Commands.c_str(), 0600);
  // The shell holds the pipe open both ways, so the test's writes never
  // wait for a reader, and tells the end of each command on its own line.
  Shell.emplace("/usr/bin/unshare",
                std::vector<std::string>{
                    "--mount", "--propagation", "private", "/bin/sh", "-c",
                    "exec 3<>" + Quote(Commands) +
                        "; echo ready >&2; while read -r line <&3; do eval \"$line\" "
                        ">/dev/null 2>&1; echo \"done $?\" >&2; done"},
                TChildProcess::TEnvironment{});
}

TNamespaceShell::~TNamespaceShell() {
  if (IsStarted) {
    std::reverse(Mounted.begin(), Mounted.end());
    // Newest first, as a later mount may lie on an earlier one. The loop walks a copy because
    // Unmount erases from Mounted.
    for (const std::string &point : std::vector<std::string>(Mounted))
      Unmount(point);
  }
  Shell->Signal(SIGKILL);
}

bool TNamespaceShell::Start() {
  IsStarted = Shell->WaitForLine("ready", std::chrono::seconds(5));
  return IsStarted;
}

bool TNamespaceShell::Run(const std::string &Command) {
  if (!IsStarted)
    return false;
  // Without a reader on the pipe a non-blocking open fails at once instead of hanging the test.
  const int fd = ::open(Commands.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  const std::string line = Command + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!written || !Shell->WaitForLine("done ", CommandWait)) {
    IsStarted = false; // a shell that does not answer is not asked again
    return false;
  }
  return Shell->Lines().back() == "done 0";
}

bool TNamespaceShell::Mount(const std::string &Options, const std::string &Source,
                            const std::string &Point) {
  if (!Run("mount " + Options + " " + Quote(Source) + " " + Quote(Point)))
    return false;
  Mounted.push_back(Point);
  return true;
}

bool TNamespaceShell::Unmount(const std::string &Point) {
  const bool done = Run("umount " + Quote(Point));
  if (done) {
    // The newest entry of a point mounted twice goes first; base() lies one past the element,
    // hence the next().
    auto last = std::find(Mounted.rbegin(), Mounted.rend(), Point);
    if (last != Mounted.rend())
      Mounted.erase(std::next(last).base());
  }
  return done;
}

std::string TNamespaceShell::ProcPath() const { return "/proc/" + std::to_string(Shell->getPid()); }

} // namespace vm::test
