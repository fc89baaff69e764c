#pragma once
// What the tests of the program's windows over a whole back end in the
// test process share: the create table without the timer thread, so that
// nothing runs by itself, and message boxes answered without showing.

#include "app/Vaultmoor.h"
#include "foundation/ui/MyMessageBox.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vm::test {

inline std::vector<TVaultmoorStep> StepsWithoutTimerThread() {
  auto steps = TVaultmoorCreate::Steps();
  std::erase_if(steps, [](const TVaultmoorStep &step) { return step.Name == "StartTimer"; });
  return steps;
}

// Keeps the text of every box and answers Yes, or No with Yes false.
class TTextAnswerer final : public TMessageBoxAnswerer {
public:
  explicit TTextAnswerer(std::vector<std::string> &Shown, bool Yes = true)
      : Shown(Shown), Yes(Yes) {}
  bool Show(QWidget *, TMessageKind, const QString &, const QString &Text) override {
    Shown.push_back(Text.toStdString());
    return Yes;
  }

private:
  std::vector<std::string> &Shown;
  bool Yes;
};

} // namespace vm::test
