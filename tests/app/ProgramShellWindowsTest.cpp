// The shell's windows in the main window with the whole back end in this
// process: the pop-ups follow the window's state, the hint switches and
// the hint time of the settings; the finish notice opens the job's log;
// Exit asks only while the settings say so; the debug window shows the
// node's lines; Help's "Check For Updates" asks the web service of the
// settings and only it; error and usage reports go out only with the
// user's switch on.

#include "app/FrmDebug.h"
#include "app/FrmDebugInfo.h"
#include "app/MainForm.h"
#include "app/ProgramHints.h"
#include "app/ProgramReports.h"
#include "app/ProgramSettings.h"
#include "app/ProgramShellWindows.h"
#include "app/SettingInfo.h"
#include "app/TimerThread.h"
#include "app/Vaultmoor.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "foundation/MyIniFile.h"
#include "foundation/MyWebDebug.h"
#include "foundation/UiDispatcher.h"
#include "network/NetworkNode.h"
#include "tests/app/BackEndTestSupport.h"
#include "tests/support/FakeWebServer.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

namespace vm {
namespace {

using namespace std::chrono_literals;
using TList = std::vector<std::string>;

// Contains a plain space. CountPath compares it with the path the fake server recorded, so that
// has to be the decoded form and not one with "%20".
constexpr const char *UpgradePath = "/Download/VaultmoorUpgrade 3.0.inf";
constexpr const char *ErrorLogPath = "/register/ErrorLogAdd.aspx";
constexpr const char *RunMarkPath = "/register/AppRunMark.aspx";

// Tests drive the program by hand: posted work runs through Dispatcher.RunAll, and time passes
// only through RunTimer. A check placed before either call sees the state without that work.
class ProgramShellWindows : public ::testing::Test {
public:
  // Form is a widget and a member of the fixture, so the application object has to exist before
  // any fixture object is built. This function runs once, ahead of the first test.
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  ProgramShellWindows() : Environment("VAULTMOOR_HOME", Home.Path()) {}
  // The windows refer to the form and to the back end's objects, so they go first, then the back
  // end exits. The dialog hook is global and may hold a test's local variables by reference, so it
  // is cleared for the next test.
  ~ProgramShellWindows() override {
    Windows.reset();
    if (Vaultmoor)
      Vaultmoor->Exit();
    MyBackupDialogs::SetRunDialog({});
  }

  // The back end over the web service at Base (none when empty), and the
  // windows over it.
  void Start(const std::string &Base = {}) {
    // The address goes into the environment before the back end is built. With an empty Base the
    // variable is left untouched.
    if (!Base.empty())
      BaseEnvironment.emplace("VAULTMOOR_WEB_BASE_ADDRESS", Base);
    Vaultmoor.emplace(Dispatcher, Clock, TVaultmoorStores::Program(),
                      test::StepsWithoutTimerThread());
    ASSERT_TRUE(Vaultmoor->Create());
    // Created after Create, because it takes the back end's objects, and before RunAll, so that
    // changes posted during start-up run with the windows in place. The callback only records
    // "id|path" instead of opening a log.
    Windows = std::make_unique<TProgramShellWindows>(
        Form, Vaultmoor->Objects(), [this](const std::string &DesItemID, const std::string &Path) {
          OpenedLogs.push_back(DesItemID + "|" + Path);
        });
    Dispatcher.RunAll();
  }
  // ASSERT_ cannot be used in a function that returns a value, so the check only reports the
  // slot's name. The slot must hold a T, since the result is dereferenced in any case.
  template <class T> T &Slot(const char *Name) {
    T *found = Vaultmoor->Objects().Get<T>(Name);
    EXPECT_NE(found, nullptr) << Name;
    return *found;
  }
  // Runs the timer's due jobs after Seconds more.
  void RunTimer(int Seconds) {
    // Moves the clock in one step and checks the timers once. Nothing waits in real time, not even
    // for a whole day.
    Clock.Advance(std::chrono::seconds(Seconds));
    Slot<TMyTimerHandler>(VaultmoorSlot::MyTimerHandler).CheckTimers();
  }
  // What the update check and the reports' workers did reaches the window.
  void WaitReports() {
    // The order matters: the workers must be finished before the queue is run, or a result posted
    // after RunAll would stay unseen.
    Slot<TProgramAutoApi>(VaultmoorSlot::VaultmoorAutoApi).WaitIdle();
    Dispatcher.RunAll();
  }
  // Counts exact matches of the path, adding 1 for each true comparison, so requests to other
  // pages do not disturb the number.
  static int CountPath(test::TFakeWebServer &Web, const std::string &Path) {
    int count = 0;
    for (const auto &seen : Web.Requests())
      count += seen.Path == Path;
    return count;
  }

  // Members are destroyed in reverse order. Environment takes its path from Home, Vaultmoor is
  // built with Dispatcher and Clock, and Windows refers to Form and Vaultmoor, so each one follows
  // what it needs.
  test::TTempFolder Home;
  test::TScopedEnvironment Environment;
  std::optional<test::TScopedEnvironment> BaseEnvironment;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  std::optional<TVaultmoor> Vaultmoor;
  TfrmMainForm Form;
  std::unique_ptr<TProgramShellWindows> Windows;
  TList OpenedLogs;
};

// ---- pop-ups ----------------------------------------------------------------

TEST_F(ProgramShellWindows, RestoreNoticesShowOnlyWhileTheWindowIsOutOfSightAndTheirSwitchIsOn) {
  Start();
  auto &setting = Slot<THintSettingInfo>(VaultmoorSlot::HintSettingInfo);
  auto &hints = Slot<TProgramHints>(VaultmoorSlot::HintAppApi);
  enum class TState { Shown, Minimised, Hidden };
  // Runs all six combinations of window state and switch. The pop-up is expected in just two of
  // them: minimised with the switch on and hidden with the switch on.
  for (TState state : {TState::Shown, TState::Minimised, TState::Hidden}) {
    for (bool isOn : {true, false}) {
      // Clears what the previous round left behind. After "minimised, on" the pop-up is visible,
      // and without this the round "minimised, off" would still find it so.
      Windows->getHint().hide();
      setting.IsShowRestorCompleted = isOn;
      // Brings the window back on screen first, so each state is entered from the same starting
      // point.
      Form.ShowYourself();
      if (state == TState::Minimised)
        Form.showMinimized();
      else if (state == TState::Hidden)
        Form.HideToTray();
      // As the restore operations call it when a job completes.
      hints.RestoreHints.ShowRestoreCompelted(Home / "docs/a.txt", "My Computer", true);
      Dispatcher.RunAll();
      EXPECT_EQ(Windows->getHint().isVisible(), isOn && state != TState::Shown)
          << static_cast<int>(state) << isOn;
    }
  }
}

TEST_F(ProgramShellWindows, TheStoredHintTimeAndTheSettingsNewOneCloseThePopUp) {
  {
    // Written before Start, because the back end reads the hint time while it starts. UpdateFile
    // puts the value on disk before the block ends.
    TMyIniFile ini(MyIniFile::getIniFilePath());
    ini.WriteInteger("frmSetting", "seHintTime", 5);
    ini.UpdateFile();
  }
  Start();
  // The setting is in seconds and the Qt timer's interval in milliseconds, so 5 becomes 5000 and
  // the later 3 becomes 3000.
  EXPECT_EQ(Windows->getHint().tmrClose->interval(), 5000) << "the stored time at start-up";
  // The settings dialog's apply hands its time to the hints.
  Slot<TProgramSettings>(VaultmoorSlot::SettingForm).getShell().SetShowHintTime(3);
  Dispatcher.RunAll();
  EXPECT_EQ(Windows->getHint().tmrClose->interval(), 3000);
}

TEST_F(ProgramShellWindows, TheFinishNoticeShowsWhileHiddenAndItsShowLogsOpensTheJobsLog) {
  Start();
  Form.ShowYourself();
  BackupHintAppApi::ShowBackupCompleted({"d1", Home / "docs", "My Computer", 1, {Home / "docs/a"}});
  Dispatcher.RunAll();
  EXPECT_FALSE(Windows->getBackupHint().isVisible()) << "the window is on screen";

  Form.HideToTray();
  // The same notice as before; only the window's state differs, so that alone decides whether it
  // shows.
  BackupHintAppApi::ShowBackupCompleted({"d1", Home / "docs", "My Computer", 1, {Home / "docs/a"}});
  Dispatcher.RunAll();
  ASSERT_TRUE(Windows->getBackupHint().isVisible());
  Windows->getBackupHint().btnShowLog->click();
  // The log is asked for by the job's own id and path, not by the file listed in the notice. The
  // single entry also shows that one click opens one log.
  EXPECT_EQ(OpenedLogs, (TList{"d1|" + Home / "docs"}));
}

TEST_F(ProgramShellWindows, TheMobileButtonShowsThroughTheHints) {
  Start();
  Form.tbtnMobileBox->setVisible(false);
  auto &hints = Slot<TProgramHints>(VaultmoorSlot::HintAppApi);
  hints.Faces.ShowMoblieBoxBtn = [this] { Form.tbtnMobileBox->setVisible(true); };
  MyHintAppApi::ShowMoblieBoxBtn(hints.Parts);
  EXPECT_FALSE(Form.tbtnMobileBox->isVisible()) << "only through the UI queue";
  Dispatcher.RunAll();
  EXPECT_TRUE(Form.tbtnMobileBox->isVisible());
  // The function captures the fixture, so it is taken out of the back end's object before the test
  // ends.
  hints.Faces.ShowMoblieBoxBtn = nullptr;
}

// ---- exit -----------------------------------------------------------------------

TEST_F(ProgramShellWindows, ExitAsksOnlyWhileTheSettingsSaySoAndNoKeepsTheProgram) {
  Start();
  int exits = 0;
  QObject::connect(&Form, &TfrmMainForm::ExitRequested, &Form, [&exits] { ++exits; });
  int asked = 0;
  bool answer = false;
  // Stands in for running the dialog modally: it ticks the box, clicks the chosen button and
  // returns whether the dialog was accepted. A real modal run would wait for a user.
  MyBackupDialogs::SetRunDialog([&](QDialog &dialog) {
    TfrmExitConfirm &confirm = Windows->getExitConfirm();
    EXPECT_EQ(&dialog, &confirm);
    ++asked;
    confirm.ChkIsShow->setChecked(true);
    (answer ? confirm.btnYes : confirm.btnNo)->click();
    return confirm.result() == QDialog::Accepted;
  });
  auto &app = Slot<TApplicationSettingInfo>(VaultmoorSlot::ApplicationSettingInfo);
  app.IsShowDialogBeforeExist = true;
  Form.ExitApp();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(exits, 0) << "No keeps the program";
  // The refused exit must be fully over, because the next ExitApp has to start a new one.
  EXPECT_FALSE(Form.IsExitRunning());

  answer = true;
  Form.ExitApp();
  // The box was ticked together with No the first time as well. Being asked again shows that the
  // tick takes effect only with Yes.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(exits, 1);
  TMyIniFile ini(MyIniFile::getIniFilePath());
  // The default is an empty string, so a key that was never written cannot pass for the stored
  // "0".
  EXPECT_EQ(ini.ReadString("frmSetting", "chkShowAppExistDialog", ""), "0")
      << "Don't show this message again";
}

TEST_F(ProgramShellWindows, WithoutTheSettingsQuestionExitGoesOnAtOnce) {
  Start();
  int exits = 0;
  QObject::connect(&Form, &TfrmMainForm::ExitRequested, &Form, [&exits] { ++exits; });
  // Any dialog that runs fails the test. ADD_FAILURE is used because FAIL returns without a value,
  // which a function returning bool does not allow.
  MyBackupDialogs::SetRunDialog([](QDialog &) {
    ADD_FAILURE() << "nobody is asked";
    return false;
  });
  Slot<TApplicationSettingInfo>(VaultmoorSlot::ApplicationSettingInfo).IsShowDialogBeforeExist =
      false;
  Form.ExitApp();
  EXPECT_EQ(exits, 1);
}

// ---- debug window -------------------------------------------------------------------

TEST_F(ProgramShellWindows, CtrlRightClickShowsTheDebugWindowWithTheNodesMaskedLines) {
  Start();
  QTest::mouseClick(Form.sbMyStatus, Qt::RightButton, Qt::ControlModifier);
  TfrmDebugForm *debug = Form.getDebugWindow();
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(debug->isVisible());

  auto &node = Slot<TNetworkNode>(VaultmoorSlot::NetworkNode);
  node.LineLog.Received("{\"MsgType\":\"x\",\"Password\":\"hunter2\"}");
  test::RunUntilFacesShown(Dispatcher);
  EXPECT_TRUE(debug->mmoReceive->toPlainText().isEmpty()) << "the switch is off";

  // Clicked with the mouse, so the switch goes through the same signal as with a user. The line
  // logged before it stays out of the window.
  QTest::mouseClick(debug->chkMarkReceive, Qt::LeftButton);
  node.LineLog.Received("{\"MsgType\":\"x\",\"Password\":\"hunter2\"}");
  // The line reaches the window through the change queue, whose drain a
  // back-end thread may have scheduled and not yet posted.
  test::RunUntilFacesShown(Dispatcher);
  const std::string shown = debug->mmoReceive->toPlainText().toStdString();
  // Finding the mask proves that the line arrived. Without that, the missing password could simply
  // mean an empty window.
  EXPECT_NE(shown.find("***"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("hunter2"), std::string::npos) << shown;
}

// ---- update check -----------------------------------------------------------------------

TEST_F(ProgramShellWindows, WithoutABaseAddressCheckForUpdatesIsDisabledAndAsksNobody) {
  Start();
  EXPECT_FALSE(Form.Upgrade1->isEnabled());
  // Besides the disabled menu entry, the call itself must refuse, and the automatic check after
  // five seconds must stay silent too.
  EXPECT_FALSE(Windows->CheckForUpdates());
  RunTimer(5);
  WaitReports();
  EXPECT_EQ(Windows->getUpdateNotice(), nullptr);
}

TEST_F(ProgramShellWindows, CheckForUpdatesByHandAndByTheTimerAsksOnlyForTheDescription) {
  test::TFakeWebServer web;
  // The handler holds this by reference, so a new value changes the next answer. It is changed
  // only after WaitReports, when no request is being answered.
  std::string published = "17.7";
  web.Get(UpgradePath, [&published](const httplib::Request &, httplib::Response &res) {
    res.set_content("[Update]\nVersion=" + published + "\nPage=https://example.com/get\n",
                    "text/plain");
  });
  web.Start();
  Start(web.BaseUrl());
  ASSERT_TRUE(Form.Upgrade1->isEnabled());

  // The automatic check 5 s after start says nothing of an equal version.
  RunTimer(5);
  WaitReports();
  EXPECT_EQ(CountPath(web, UpgradePath), 1);
  EXPECT_EQ(Windows->getUpdateNotice(), nullptr);

  // By hand it answers.
  Form.Upgrade1->trigger();
  WaitReports();
  ASSERT_NE(Windows->getUpdateNotice(), nullptr);
  EXPECT_EQ(Windows->getUpdateNotice()->text().toStdString(), "Vaultmoor is up to date.");

  published = "17.8";
  Form.Upgrade1->trigger();
  WaitReports();
  ASSERT_NE(Windows->getUpdateNotice(), nullptr);
  EXPECT_EQ(Windows->getUpdateNotice()->text().toStdString(), "Vaultmoor 17.8 is available.");
  // One request came from the timer and two from the menu entry, so no check asked twice.
  EXPECT_EQ(CountPath(web, UpgradePath), 3);
  for (const auto &seen : web.Requests()) {
    if (seen.Path == UpgradePath) {
      EXPECT_EQ(seen.Method, "GET");
    }
  }
}

// ---- reports --------------------------------------------------------------------------------

TEST_F(ProgramShellWindows, ErrorAndUsageReportsGoOutOnlyWithTheSwitchOn) {
  test::TFakeWebServer web;
  auto answer = [](const httplib::Request &, httplib::Response &res) {
    res.set_content("ok", "text/plain");
  };
  web.Post(ErrorLogPath, answer);
  web.Post(RunMarkPath, answer);
  web.Start();
  Start(web.BaseUrl());
  auto &app = Slot<TApplicationSettingInfo>(VaultmoorSlot::ApplicationSettingInfo);
  auto &node = Slot<TNetworkNode>(VaultmoorSlot::NetworkNode);

  app.IsSendReport = false;
  // This item is dropped, not kept for later: after the switch is turned on, the second item
  // brings the count to exactly one.
  MyWebDebug::AddItem(MyWebDebug::CloudFileError, "off");
  RunTimer(30);
  WaitReports();
  EXPECT_EQ(CountPath(web, ErrorLogPath), 0);
  EXPECT_EQ(CountPath(web, RunMarkPath), 0);

  app.IsSendReport = true;
  // The text contains "&" and "=", which separate fields in a form body, and a character of two
  // UTF-8 bytes.
  MyWebDebug::AddItem(MyWebDebug::CloudFileError, "a&b=c \xc3\xa9");
  ASSERT_EQ(CountPath(web, ErrorLogPath), 1) << "sent on the calling thread";
  const std::string id = node.Model.PcInfo.PcID.get();
  for (const auto &seen : web.Requests()) {
    if (seen.Path == ErrorLogPath) {
      // Cuts the body before "&PcName=", so "PcID=abc&PcName=x" leaves "PcID=abc". The check holds
      // only if the ID is the first field and the name follows it directly.
      EXPECT_EQ(seen.Body.substr(0, seen.Body.find("&PcName=")), "PcID=" + id);
    }
  }
  // The usage report runs again a day later, now with the switch on.
  RunTimer(86400);
  WaitReports();
  ASSERT_EQ(CountPath(web, RunMarkPath), 1);
  for (const auto &seen : web.Requests())
    if (seen.Path == RunMarkPath) {
      // rfind with start position 0 can match only at the beginning, so this tests that the body
      // starts with the ID field.
      EXPECT_EQ(seen.Body.rfind("PcID=" + id + "&", 0), 0u) << seen.Body;
      // The "&" on both sides makes this match a whole field in the middle of the body, not part
      // of a longer value.
      EXPECT_NE(seen.Body.find("&NetworkMode=Local&"), std::string::npos) << seen.Body;
    }
}

} // namespace
} // namespace vm
