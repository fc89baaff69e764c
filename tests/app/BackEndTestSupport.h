#pragma once
// What the tests of the program's windows over a whole back end in the
// test process share: the create table without the timer thread, so that
// nothing runs by itself, message boxes answered without showing, and a
// run of the UI queue that waits for the back end's window changes, and
// the fixture that starts such a back end under the main window.

#include "app/MainForm.h"
#include "app/Vaultmoor.h"
#include "foundation/ChangeInfo.h"
#include "foundation/Clock.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/MyMessageBox.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vm::test {

inline std::vector<TVaultmoorStep> StepsWithoutTimerThread() {
  auto steps = TVaultmoorCreate::Steps();
  std::erase_if(steps, [](const TVaultmoorStep &step) { return step.Name == "StartTimer"; });
  return steps;
}

// Runs what the UI queue holds until no window change waits. A back-end
// thread may have raised the change queue's "drain scheduled" mark and not
// yet posted the drain, so an empty dispatcher alone does not mean that
// every change was shown.
inline void RunUntilFacesShown(TManualUiDispatcher &Dispatcher,
                               std::chrono::milliseconds Limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + Limit;
  while (true) {
    Dispatcher.RunAll();
    TMyFaceChange *faces = TMyFaceChange::Installed();
    if (!faces || faces->PendingCount() == 0)
      return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Dispatcher.WaitPending(left))
      return;
  }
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

// The whole back end in this process under a main window that no page is
// attached to yet: a data folder of its own with a store that exists (not
// a first run), a source folder "work" and a local destination folder
// "usb" in it, the clock set to now and message boxes answered Yes, their
// texts kept in Warnings. The derived fixture attaches its pages and
// releases them in its destructor; the back end ends after that.
class TMainWindowBackEnd : public ::testing::Test {
public:
  static void SetUpTestSuite() { EnsureQApplication(); }

protected:
  TMainWindowBackEnd()
      : Environment("VAULTMOOR_HOME", Home.Path()),
        IsStoreWritten((WriteFileText(Home / "MyInfo.dat", "<vm/>"), true)),
        Vaultmoor(Dispatcher, Clock, TVaultmoorStores::Program(), StepsWithoutTimerThread()) {
    MyMessageBox::SetAnswerer(std::make_unique<TTextAnswerer>(Warnings));
    Src = Home / "work";
    Dest = Home / "usb";
    std::filesystem::create_directories(Src);
    std::filesystem::create_directories(Dest);
    EXPECT_TRUE(Vaultmoor.Create());
    Dispatcher.RunAll();
  }
  ~TMainWindowBackEnd() override {
    Vaultmoor.Exit();
    MyMessageBox::SetAnswerer(nullptr);
  }

  TTempFolder Home;
  TScopedEnvironment Environment;
  bool IsStoreWritten;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  bool IsClockSet = [this] {
    Clock.SetSystemNow(std::chrono::system_clock::now());
    return true;
  }();
  TVaultmoor Vaultmoor;
  TfrmMainForm Form;
  std::vector<std::string> Warnings;
  std::string Src, Dest;
};

} // namespace vm::test
