/*
 * Finds the user's folders from the environment and the text of user-dirs.dirs. The desktop and
 * documents getters give UserDir a key and a fallback; UserDir reads the file and passes its text
 * to ReadUserDir, and an empty answer selects the fallback. Nothing is cached, so a later call
 * sees a changed environment or file.
 */
#include "foundation/MySystemPath.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vm {

namespace {

std::string EnvText(const char *name) {
  const char *value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The size test keeps the root "/" from becoming empty; "/home/a//" becomes "/home/a".
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

std::string HomeFolder() { return WithoutTrailingSeparator(EnvText("HOME")); }

std::string UserDir(std::string_view key, const std::string &fallback) {
  std::string config = EnvText("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset.
  if (config.empty() || config.front() != '/')
    config = HomeFolder() + "/.config";
  // A file that cannot be opened leaves the text empty, which leads to the fallback.
  std::ifstream file(config + "/user-dirs.dirs");
  std::stringstream text;
  text << file.rdbuf();
  std::string folder = MySystemPath::ReadUserDir(text.str(), key, HomeFolder());
  return folder.empty() ? fallback : folder;
}

} // namespace

std::string MySystemPath::ReadUserDir(std::string_view FileText, std::string_view Key,
                                      std::string_view Home) {
  std::istringstream lines{std::string(FileText)};
  std::string line;
  std::string found;
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
      continue;
    std::string_view rest = std::string_view(line).substr(start);
    if (rest.substr(0, Key.size()) != Key || rest.substr(Key.size(), 2) != "=\"")
      continue;
    rest.remove_prefix(Key.size() + 2);
    std::string value;
    bool closed = false;
    for (size_t i = 0; i < rest.size(); ++i) {
      // A backslash makes the next character literal, so \" does not end the value.
      if (rest[i] == '\\' && i + 1 < rest.size()) {
        value += rest[++i];
      } else if (rest[i] == '"') {
        closed = true;
        break;
      } else {
        value += rest[i];
      }
    }
    if (!closed)
      continue;
    // With Home "/home/a", "$HOME/Docs" becomes "/home/a/Docs". "$HOMEX/Docs" is skipped, and a
    // folder found on an earlier line stays.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
      value = std::string(Home) + value.substr(5);
    else if (value.empty() || value.front() != '/')
      continue;
    // The last line of a key counts, as for the shell that reads the file.
    found = WithoutTrailingSeparator(value);
  }
  return found;
}

std::string MySystemPath::getDesktop() {
  return UserDir("XDG_DESKTOP_DIR", HomeFolder() + "/Desktop");
}

std::string MySystemPath::getMyDoc() { return UserDir("XDG_DOCUMENTS_DIR", HomeFolder()); }

std::string MySystemPath::getNetworkFolder() { return HomeFolder(); }

} // namespace vm
