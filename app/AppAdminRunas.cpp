/*
 * Maps one exact switch to one action: two switches reach the autostart file through Startup, a
 * third goes to the data folder, and anything else, the empty string included, does nothing and
 * answers false.
 */
#include "app/AppAdminRunas.h"

#include "foundation/MyAppDataUtil.h"
#include "platform/AutostartFile.h"

#include <climits>
#include <unistd.h>

namespace vm {

bool RunAppStartupUtil::Startup(bool IsRun, const std::string &programPath) {
  try {
    return IsRun ? MyAutostartFile::Write(programPath) : MyAutostartFile::Remove();
  } catch (...) {
    // An exception from either call counts as an ordinary failure.
    return false;
  }
}

bool MyAppAdminRunasUtil::getIsRunAsAdmin(const std::string &Params,
                                          const std::string &programPath) {
  if (Params == "suo")
    RunAppStartupUtil::Startup(true, programPath);
  else if (Params == "suc")
    RunAppStartupUtil::Startup(false, programPath);
  else if (Params == "adm")
    MyAppDataUtil::SetAppDataModify();
  else
    return false;
  return true;
}

std::string MyAppCommandLine::getSwitch(const std::vector<std::string> &arguments) {
  return arguments.size() > 1 ? arguments.back() : std::string();
}

std::string getProgramPath() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "vaultmoor";
  // readlink adds no terminating zero, so the returned length marks the end of the path.
  return std::string(path, static_cast<size_t>(length));
}

} // namespace vm
