#include "platform/AutostartFile.h"

#include "platform/AtomicFile.h"
#include "platform/ConfigFolder.h"

#include <cerrno>
#include <filesystem>
#include <unistd.h>

namespace vm {

std::string MyAutostartFile::getPath() {
  return MyConfigFolder::getPath() + "/autostart/vaultmoor.desktop";
}

std::string MyAutostartFile::QuoteExecArgument(const std::string &argument) {
  // Inside the quotes ", `, $ and \ are escaped with a backslash; the value
  // itself is a desktop-entry string, where a backslash is written twice.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$')
      quoted += "\\";
    else if (c == '\\')
      quoted += "\\\\\\";
    if (c == '%')
      quoted += '%'; // field codes: a literal percent is doubled
    quoted += c;
  }
  quoted += "\"";
  return quoted;
}

std::string MyAutostartFile::getEntryText(const std::string &programPath) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vaultmoor\n"
         "Comment=Back up files to this and other computers\n"
         "Exec=" +
         QuoteExecArgument(programPath) +
         " h\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

bool MyAutostartFile::Write(const std::string &programPath) {
  std::error_code error;
  std::filesystem::path path = getPath();
  std::filesystem::create_directories(path.parent_path(), error);
  if (error)
    return false;
  return MyAtomicFile::Write(path, getEntryText(programPath), 0644);
}

bool MyAutostartFile::Remove() {
  if (::unlink(getPath().c_str()) == 0)
    return true;
  return errno == ENOENT;
}

} // namespace vm
