/*
 * Works out the folder's path from the environment on each call, without creating the folder.
 */
#include "platform/ConfigFolder.h"

#include <cstdlib>

namespace vm {

std::string MyConfigFolder::getPath() {
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/')
    return xdg;
  const char *home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

} // namespace vm
