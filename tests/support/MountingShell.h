#pragma once
// A shell in a mount namespace of its own (root only) that mounts a tmpfs
// when the test says so. Its mount table is the one of its process; the
// test's own stays as it was.

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <csignal>

#include <sys/stat.h>

namespace vm::test {

class TMountingShell {
public:
  explicit TMountingShell(const TTempFolder &temp)
      : Go(temp / "go"), Point(temp / "point") {
    std::filesystem::create_directories(Point);
    ::mkfifo(Go.c_str(), 0600);
    Shell.emplace("/usr/bin/unshare",
                  std::vector<std::string>{
                      "--mount", "--propagation", "private", "/bin/sh", "-c",
                      "echo ready >&2; read x < '" + Go + "'; mount -t tmpfs none '" + Point +
                          "' && echo mounted >&2 || echo no-mount >&2; read x < '" + Go + "'"},
                  TChildProcess::TEnvironment{});
  }
  ~TMountingShell() { Shell->Signal(SIGKILL); }
  // False where no mount namespace can be made.
  bool Start() { return Shell->WaitForLine("ready", std::chrono::seconds(5)); }
  // Lets the shell mount.
  void Next() { std::ofstream(Go) << "\n"; }
  // True once mounted; false when the shell could not mount.
  bool WaitMounted() {
    return Shell->WaitForLine("mount", std::chrono::seconds(5)) && Shell->Lines().back() == "mounted";
  }
  std::string MountTable() const {
    return "/proc/" + std::to_string(Shell->getPid()) + "/mounts";
  }

private:
  std::string Go, Point;
  std::optional<TChildProcess> Shell;
};

} // namespace vm::test
