#pragma once
// The one-job runs of the command line: "suo" and "suc" turn starting with
// the session on and off, "adm" gives the user write access to the program
// data folder. They run with the user's own rights and end at once.

#include <string>
#include <vector>

namespace vm {

class RunAppStartupUtil {
public:
  // Writes (IsRun) or removes the session autostart entry; false on error.
  static bool Startup(bool IsRun, const std::string &programPath);
};

class MyAppAdminRunasUtil {
public:
  // Runs the job the switch names and answers true, or answers false when
  // it names none. The job's own result is not looked at.
  static bool getIsRunAsAdmin(const std::string &Params, const std::string &programPath);
};

class MyAppCommandLine {
public:
  // The last parameter, compared exactly; empty when there is none.
  static std::string getSwitch(const std::vector<std::string> &arguments);
  static constexpr const char *Hidden = "h";
};

// This program's own file, for entries that start it again.
std::string getProgramPath();

} // namespace vm
