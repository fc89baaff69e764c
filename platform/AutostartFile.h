#pragma once
// Starting with the session: the XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/vaultmoor.desktop" (default ~/.config),
// which starts the program hidden with the switch "h".

#include <string>

namespace vm {

class MyAutostartFile {
public:
  static std::string getPath();
  // The entry's text for a program file.
  static std::string getEntryText(const std::string &programPath);
  static bool Write(const std::string &programPath);
  // True also when there was no entry.
  static bool Remove();
  // Quotes one argument of an Exec line as the desktop entry rules ask.
  static std::string QuoteExecArgument(const std::string &argument);
};

} // namespace vm
