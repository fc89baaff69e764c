// The small question windows driven as a user drives them: the exit
// confirmation and its "Don't show this message again", the remove
// confirmation's box ticked each time, the About window's link only for a
// web address; kept screenshots.

#include "app/FrmAbout.h"
#include "app/FrmExitConfirm.h"
#include "app/SettingHandle.h"
#include "app/SmallDialogs.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "backup/model/ui/FrmBackupSpeedLimit.h"
#include "foundation/MyIniFile.h"
#include "tests/support/AccessRights.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace vm {
namespace {

bool KeepScreenshot(QWidget &Window, const std::string &Name) {
  const std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/" + Name + ".png";
  return Window.grab().save(QString::fromStdString(path));
}

// Dialogs run through MyBackupDialogs are answered by Answer for the
// object's life.
class TScopedAnswer {
public:
  explicit TScopedAnswer(std::function<bool(QDialog &)> Answer) {
    MyBackupDialogs::SetRunDialog(std::move(Answer));
  }
  ~TScopedAnswer() { MyBackupDialogs::SetRunDialog(nullptr); }
  TScopedAnswer(const TScopedAnswer &) = delete;
  TScopedAnswer &operator=(const TScopedAnswer &) = delete;
};

class SmallDialogs : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  std::string Saved() const { return test::ReadFileText(IniPath); }
  bool AsksBeforeExiting() const {
    return TMyIniFile(IniPath).ReadBool(FormSettingIni::Section,
                                        FormSettingIni::ShowAppExistDialog, true);
  }

  test::TTempFolder Temp;
  const std::string IniPath = Temp / "MyConfig.dat";
};

TEST_F(SmallDialogs, TheExitConfirmationShowsItsQuestionWithTheFocusOnYes) {
  TfrmExitConfirm form(nullptr, IniPath);
  EXPECT_EQ(form.windowTitle(), "Confirm");
  EXPECT_EQ(form.lbText->text(), "Are you sure to exit?");
  EXPECT_EQ(form.btnYes->text(), "Yes");
  EXPECT_EQ(form.btnNo->text(), "No");
  EXPECT_EQ(form.ChkIsShow->text(), "Don't show this message again");
  EXPECT_FALSE(form.ChkIsShow->isChecked());
  form.prepare();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.activateWindow();
  EXPECT_EQ(form.focusWidget(), form.btnYes);
  EXPECT_TRUE(KeepScreenshot(form, "exit-confirm"));
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected) << "Esc is No";
}

TEST_F(SmallDialogs, DontShowAgainWithYesTurnsTheQuestionOffInTheSettings) {
  test::WriteFileText(IniPath, "[frmSetting]\nchkShowAppExistDialog=1\nseHintTime=7\n");
  TfrmExitConfirm form(nullptr, IniPath);
  struct TCase {
    bool Ticked;
    bool Yes;
  };
  // No, or Yes without the tick, keep asking; the write comes last.
  for (TCase c : {TCase{false, false}, TCase{true, false}, TCase{false, true}}) {
    form.prepare();
    form.show();
    form.ChkIsShow->setChecked(c.Ticked);
    QTest::mouseClick(c.Yes ? form.btnYes : form.btnNo, Qt::LeftButton);
    EXPECT_EQ(form.result(), c.Yes ? QDialog::Accepted : QDialog::Rejected);
    EXPECT_TRUE(AsksBeforeExiting()) << c.Ticked << c.Yes;
  }
  form.prepare();
  form.show();
  form.ChkIsShow->setChecked(true);
  QTest::mouseClick(form.btnYes, Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(AsksBeforeExiting());
  EXPECT_NE(Saved().find("chkShowAppExistDialog=0"), std::string::npos) << Saved();
  EXPECT_NE(Saved().find("seHintTime=7"), std::string::npos) << "the other keys stay";
}

TEST_F(SmallDialogs, TheExitPathGetsItsAnswerThroughTheDialogHook) {
  TfrmExitConfirm form(nullptr, IniPath);
  {
    TScopedAnswer answer([](QDialog &dialog) {
      auto &confirm = dynamic_cast<TfrmExitConfirm &>(dialog);
      confirm.ChkIsShow->setChecked(true);
      confirm.btnNo->click();
      return confirm.result() == QDialog::Accepted;
    });
    EXPECT_FALSE(form.getIsExit());
  }
  EXPECT_TRUE(AsksBeforeExiting()) << "No writes nothing";
  {
    TScopedAnswer answer([](QDialog &dialog) {
      auto &confirm = dynamic_cast<TfrmExitConfirm &>(dialog);
      confirm.btnYes->click();
      return confirm.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(form.getIsExit());
  }
  EXPECT_FALSE(AsksBeforeExiting());
}

TEST_F(SmallDialogs, AReadOnlySettingsFileKeepsAskingBeforeExiting) {
  const std::string before = "[frmSetting]\nchkShowAppExistDialog=1\n";
  test::WriteFileText(IniPath, before);
  ::chmod(IniPath.c_str(), 0444);
  {
    test::TWithoutAccessOverride heldToPermissions;
    TfrmExitConfirm form(nullptr, IniPath);
    form.prepare();
    form.show();
    form.ChkIsShow->setChecked(true);
    QTest::mouseClick(form.btnYes, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted) << "the exit still goes on";
  }
  ::chmod(IniPath.c_str(), 0600);
  EXPECT_EQ(Saved(), before);
}

TEST_F(SmallDialogs, TheRemoveBoxIsTickedEveryTimeTheWindowIsShown) {
  TfrmBackupDelete form;
  EXPECT_EQ(form.windowTitle(), "Confirm");
  EXPECT_EQ(form.ChkIsDelete->text(), "Also delete backuped files");
  int shown = 0;
  TScopedAnswer answer([&](QDialog &dialog) {
    auto &confirm = dynamic_cast<TfrmBackupDelete &>(dialog);
    ++shown;
    EXPECT_TRUE(confirm.ChkIsDelete->isChecked()) << "shown " << shown;
    confirm.show();
    if (shown == 1) {
      EXPECT_TRUE(KeepScreenshot(confirm, "backup-delete"));
    }
    confirm.ChkIsDelete->setChecked(false);
    confirm.btnYes->click();
    return confirm.result() == QDialog::Accepted;
  });
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(form.getIsRemove());
    EXPECT_FALSE(form.getIsDelete()) << "unticked this time";
  }
  EXPECT_EQ(shown, 3);
}

TEST_F(SmallDialogs, AboutShowsTheHomePageLinkOnlyForAWebAddress) {
  TfrmAbout about;
  const struct {
    QString HomePage;
    bool Shown;
  } cases[] = {{"http://127.0.0.1:8080/", true},
               {"https://127.0.0.1/home", true},
               {"", false},
               {"file:///etc/passwd", false},
               {"javascript:alert(1)", false}};
  for (const auto &c : cases) {
    about.SetAboutInfo("17.7.0", "/home/ann/.vaultmoor", c.HomePage);
    about.show();
    EXPECT_EQ(about.llbApp->isVisible(), c.Shown) << c.HomePage.toStdString();
    about.hide();
  }
  about.SetAboutInfo("17.7.0", "/home/ann/.vaultmoor", "http://127.0.0.1:8080/?a=1&b=<2>");
  EXPECT_TRUE(about.llbApp->text().contains("&amp;b=&lt;2&gt;")) << "the address as text";
  about.SetAboutInfo("17.7.0", "/home/ann/.vaultmoor", "http://127.0.0.1:8080/");
  about.show();
  EXPECT_TRUE(about.llbApp->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  EXPECT_TRUE(KeepScreenshot(about, "about"));
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_FALSE(about.isVisible());
}

TEST_F(SmallDialogs, TheBackupSpeedWindowTakesAtMostNineDigits) {
  TfrmBackupSpeedLimit form;
  EXPECT_EQ(form.windowTitle(), "Network Backup Speed");
  form.PrepareLimit(true, 512, TfrmSpeedLimit::SpeedTypeMB);
  form.show();
  form.edtSpeed->clear();
  QTest::keyClicks(form.edtSpeed, "98765432109");
  EXPECT_EQ(form.edtSpeed->text(), "987654321");
  EXPECT_EQ(form.getSpeedValue(), 987654321);
  form.PrepareLimit(true, 512, TfrmSpeedLimit::SpeedTypeMB);
  EXPECT_TRUE(KeepScreenshot(form, "backup-speed"));
  form.edtSpeed->clear();
  EXPECT_EQ(form.getSpeedValue(), 0) << "empty reads as 0";
  form.reject();
}

} // namespace
} // namespace vm
