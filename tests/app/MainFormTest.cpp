/*
 * Exercises how the main window warns, shows itself and exits, and how the command line's switch
 * is read. ExitApp puts the question given to SetConfirmExit, and without one it goes straight on;
 * ExitWithoutAsking skips the question. Either way the window is hidden and ExitRequested is sent
 * once, which a signal spy counts. After that the window can no longer be brought back.
 */
#include "app/AppAdminRunas.h"
#include "app/MainForm.h"

#include "tests/support/QtApplication.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

class MainForm : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
};

TEST_F(MainForm, CarriesTheWindowClassName) {
  TfrmMainForm form;
  EXPECT_EQ(form.objectName(), "Tarnwhisk");
}

TEST_F(MainForm, AStoreWarningIsABoxThatDoesNotWait) {
  TfrmMainForm form;
  form.show();
  form.ShowWarnning("The saved data cannot be read.");
  QMessageBox *box = nullptr;
  // The box may appear only after ShowWarnning has returned, so events are run for up to 100
  // rounds until it is found as a child of the form.
  for (int i = 0; i < 100 && !box; ++i) {
    QCoreApplication::processEvents();
    box = form.findChild<QMessageBox *>();
  }
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->windowTitle(), "Warning");
  EXPECT_EQ(box->text(), "The saved data cannot be read.");
  EXPECT_EQ(box->icon(), QMessageBox::Warning);
  EXPECT_TRUE(box->isVisible());
  box->close();
}

TEST_F(MainForm, ShowYourselfBringsAHiddenWindowBack) {
  TfrmMainForm form;
  EXPECT_FALSE(form.isVisible());
  form.ShowYourself();
  EXPECT_TRUE(form.isVisible());
}

TEST_F(MainForm, ExitHidesTheWindowAndAsksOnce) {
  TfrmMainForm form;
  form.show();
  QSignalSpy exits(&form, &TfrmMainForm::ExitRequested);
  form.ExitApp();
  form.ExitApp();
  EXPECT_EQ(exits.count(), 1);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainForm, AnsweringNoKeepsTheProgramRunningAndALaterExitWorks) {
  TfrmMainForm form;
  form.show();
  QSignalSpy exits(&form, &TfrmMainForm::ExitRequested);
  std::vector<bool> answers{false, true};
  size_t asked = 0;
  // Each question takes the next answer. A third question would make at() throw, so asking too
  // often cannot go unnoticed.
  form.SetConfirmExit([&] { return answers.at(asked++); });
  form.ExitApp();
  EXPECT_EQ(exits.count(), 0);
  EXPECT_FALSE(form.IsExitRunning());
  EXPECT_TRUE(form.isVisible());
  form.ExitApp();
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(exits.count(), 1);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainForm, TheSessionsEndAndSigtermDoNotAsk) {
  TfrmMainForm form;
  QSignalSpy exits(&form, &TfrmMainForm::ExitRequested);
  bool asked = false;
  // The comma expression records the question and then answers No, so a question asked by mistake
  // would fail both checks.
  form.SetConfirmExit([&] { return asked = true, false; });
  form.ExitWithoutAsking();
  EXPECT_FALSE(asked);
  EXPECT_EQ(exits.count(), 1);
}

TEST_F(MainForm, AnExitNobodyMayRefuseWinsOverAnOpenQuestion) {
  TfrmMainForm form;
  QSignalSpy exits(&form, &TfrmMainForm::ExitRequested);
  form.SetConfirmExit([&] {
    // While the user is asked: a second Exit does nothing, the session's
    // end makes the exit go on whatever the answer.
    form.ExitApp();
    form.ExitWithoutAsking();
    // The exit is held back while the question is open. It then follows once, although the answer
    // is No.
    EXPECT_EQ(exits.count(), 0);
    return false;
  });
  form.ExitApp();
  EXPECT_EQ(exits.count(), 1);
}

TEST_F(MainForm, WhileExitingTheShowMessageIsIgnored) {
  TfrmMainForm form;
  form.ExitWithoutAsking();
  form.ShowYourself();
  EXPECT_FALSE(form.isVisible());
}

TEST(CommandLine, TheSwitchIsTheLastParameter) {
  struct TCase {
    std::vector<std::string> Arguments;
    std::string Switch;
  };
  const TCase cases[] = {
      {{"vaultmoor"}, ""},
      {{"vaultmoor", "h"}, "h"},
      {{"vaultmoor", "x", "h"}, "h"},
      {{"vaultmoor", "h", "x"}, "x"},
      {{"vaultmoor", "H"}, "H"},
  };
  // The first argument is the program's name, so it alone gives an empty switch. Of several
  // parameters the last one counts, and its case is kept.
  for (const auto &c : cases)
    EXPECT_EQ(MyAppCommandLine::getSwitch(c.Arguments), c.Switch);
}

TEST(CommandLine, OnlyTheOneJobSwitchesRunAJob) {
  // Upper-case "SUO" and "suo " with a trailing blank are both refused, so the comparison forgives
  // neither case nor spaces.
  for (const char *other : {"", "h", "x", "SUO", "suo "})
    EXPECT_FALSE(MyAppAdminRunasUtil::getIsRunAsAdmin(other, "/usr/bin/vaultmoor")) << other;
}

} // namespace
} // namespace vm
