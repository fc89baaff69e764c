#pragma once
// The user's desktop and documents folders as the XDG user directories name
// them ($XDG_CONFIG_HOME/user-dirs.dirs, default ~/.config), else
// ~/Desktop and the home folder; the home folder stands for the network
// neighbourhood. All without a trailing separator.

#include <string>
#include <string_view>

namespace vm {

class MySystemPath {
public:
  static std::string getDesktop();
  static std::string getMyDoc();
  static std::string getNetworkFolder();
  // The folder of one key (such as "XDG_DOCUMENTS_DIR") in the text of a
  // user-dirs.dirs file; empty when the key is missing or its value is not
  // "$HOME/..." or an absolute path.
  static std::string ReadUserDir(std::string_view FileText, std::string_view Key,
                                 std::string_view Home);
};

} // namespace vm
