#pragma once
// A root shell in a mount namespace of its own that runs the test's
// commands one at a time. What it mounts is seen only in its namespace
// (from here through /proc/<pid>/...), so the machine's own mount table
// stays as it was; whatever is still mounted is unmounted when the object
// goes, and the namespace goes with the shell.

#include "tests/support/ChildProcess.h"
#include "tests/support/TempFolder.h"

#include <optional>
#include <string>
#include <vector>

namespace vm::test {

class TNamespaceShell {
public:
  explicit TNamespaceShell(const TTempFolder &Temp);
  ~TNamespaceShell();
  TNamespaceShell(const TNamespaceShell &) = delete;
  TNamespaceShell &operator=(const TNamespaceShell &) = delete;

  // False where no mount namespace can be made.
  bool Start();
  // Runs one line of shell there; true when it ended with 0.
  bool Run(const std::string &Command);
  // Mounts there ("mount" with Options, then Source and Point); the point
  // is unmounted at the end unless Unmount came first.
  bool Mount(const std::string &Options, const std::string &Source, const std::string &Point);
  bool Unmount(const std::string &Point);

  std::string MountTable() const { return ProcPath() + "/mounts"; }
  std::string MountInfo() const { return ProcPath() + "/mountinfo"; }
  // Where a path of the namespace is reached from here.
  std::string Inside(const std::string &Path) const { return ProcPath() + "/root" + Path; }

  // A path quoted for the shell.
  static std::string Quote(const std::string &Text);

private:
  std::string ProcPath() const;

  std::string Commands;
  std::optional<TChildProcess> Shell;
  bool IsStarted = false;
  std::vector<std::string> Mounted;
};

} // namespace vm::test
