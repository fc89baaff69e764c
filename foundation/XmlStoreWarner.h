#pragma once
// What the XML store tells the user. The main window gives it its warning
// box; until one is set, a warning waits and is shown when it is.

#include <string>

namespace vm {

class TXmlStoreWarner {
public:
  virtual ~TXmlStoreWarner() = default;
  virtual void ShowWarnning(const std::string &ShowStr) = 0;
};

} // namespace vm
