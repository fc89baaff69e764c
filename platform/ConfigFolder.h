#pragma once
// The user's configuration folder: $XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config.

#include <string>

namespace vm {

class MyConfigFolder {
public:
  static std::string getPath();
};

} // namespace vm
