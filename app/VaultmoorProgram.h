#pragma once
// The main program block: decides whether this process runs one job of
// the command line, brings a running copy forward, or is the running copy,
// and then runs the windows and the back end until exit.

#include <string>
#include <vector>

namespace vm {

class TVaultmoorProgram {
public:
  static int Run(int argc, char **argv);
  static constexpr const char *RunningText = "Application is running";
};

} // namespace vm
