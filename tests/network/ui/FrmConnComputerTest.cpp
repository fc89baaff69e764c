// "Connect to a Computer" driven as a user drives it: opened from the menu
// with the usual port, from the board with the remembered one, a wrong
// address or port refused with its box and the window left open, Enter in
// the fields, this computer's addresses shown as they are typed; a kept
// screenshot.

#include "network/ui/FrmConnComputer.h"

#include "tests/restore/ui/RestoreDialogSupport.h"
#include "tests/support/QtApplication.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Types into the connect window and reads the outcome in two places: an accepted address arrives
// in this target as "domain:port", a refused one leaves a message in Boxes. ShowConnToPc and
// ShowDnsError are the two ways to open the window, and they differ in what the fields hold at
// first. The fixture owns the settings the window displays, so a test can change them between two
// shows.
struct TRecordingTarget final : TConnToPcTarget {
  void ConnToAPc(const std::string &Domain, const std::string &Port) override {
    Sent.push_back(Domain + ":" + Port);
  }
  Texts Sent;
};

class FrmConnComputer : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The body runs after Form has been built, so the form starts with settings still unfilled. That
  // works because the values are copied when the window is shown, not when it is constructed.
  FrmConnComputer() {
    Settings.IpList = {"192.168.1.4", "192.0.2.7"};
    Settings.IpIndex = 1;
    Settings.LanPort = "9595";
    // The markup tells plain text from rich text: a field that interpreted it would lose the tags.
    Settings.InternetIp = "<b>203.0.113.9</b>";
    Settings.InternetPort = "9696";
  }
  // Clears first because a show may have filled the field, as it does with the port; the keys
  // would otherwise be added to the old text.
  void Type(QLineEdit *Field, const QString &Text) {
    Field->clear();
    QTest::keyClicks(Field, Text);
  }

  test::TScopedRecordingBoxes Boxes;
  TRecordingTarget Target;
  TNetworkSettingsView Settings;
  // Declared last because it is given Target and Settings: they must exist before it and outlive
  // it.
  TfrmConnComputer Form{Target, Settings};
};

TEST_F(FrmConnComputer, FromTheMenuTheAddressIsEmptyAndThePortTheUsualOne) {
  // Leaves another address and port in the fields, so the checks below prove that opening from the
  // menu resets both and not merely that a new form starts out that way.
  Form.ShowDnsError("nas.home", "7000");
  Form.reject();
  Form.ShowConnToPc();
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Form.windowTitle(), "Connect to a Computer");
  EXPECT_EQ(Form.objectName(), "frmConnComputer");
  EXPECT_EQ(Form.edtIp->text(), "");
  EXPECT_EQ(Form.edtPort->text(), "9595");
  EXPECT_EQ(Form.pcMain->currentWidget(), Form.tsConnToOther);
  EXPECT_EQ(Form.pcMain->tabText(0), "Connect to a Computer");
  EXPECT_EQ(Form.pcMain->tabText(1), "Your IP Address and Port Number");
  Type(Form.edtIp, "nas.home");
  EXPECT_TRUE(test::KeepScreenshot(Form, "network-conn-computer"));
  Form.reject();
}

TEST_F(FrmConnComputer, FromTheBoardTheRememberedAddressAndPortStay) {
  Form.ShowDnsError("nas.home", "7000");
  EXPECT_EQ(Form.edtIp->text(), "nas.home");
  EXPECT_EQ(Form.edtPort->text(), "7000");
  Form.reject();
}

TEST_F(FrmConnComputer, TheSecondPageShowsThisComputersAddressesAsPlainText) {
  Form.ShowConnToPc();
  EXPECT_EQ(Form.edtLanIp->text(), "192.0.2.7");
  EXPECT_EQ(Form.edtLanPort->text(), "9595");
  EXPECT_EQ(Form.edtInternetIp->text(), "<b>203.0.113.9</b>");
  EXPECT_EQ(Form.edtInternetPort->text(), "9696");
  for (QLineEdit *field :
       {Form.edtLanIp, Form.edtLanPort, Form.edtInternetIp, Form.edtInternetPort})
    EXPECT_TRUE(field->isReadOnly());
  // Leaves the window on its second page, so the later check that the first page is back has
  // something to undo.
  Form.pcMain->setCurrentWidget(Form.tsConnByOther);
  EXPECT_TRUE(test::KeepScreenshot(Form, "network-conn-computer-own"));
  Form.reject();
  // Changed while the window is closed; the form must pick it up at the next show without being
  // built again.
  Settings.LanPort = "9000";
  Form.ShowConnToPc();
  EXPECT_EQ(Form.edtLanPort->text(), "9000") << "copied again at each show";
  EXPECT_EQ(Form.pcMain->currentWidget(), Form.tsConnToOther);
  Form.reject();
}

TEST_F(FrmConnComputer, AWrongAddressOrPortKeepsTheWindowOpen) {
  const std::string portError =
      "Error: Port number is incorrect. Please Input a number between 1 and 65535";
  struct TCase {
    QString Ip, Port;
    std::string Box;
  };
  // The first case has a valid port, so the address alone causes its message. The others give an
  // address and fail on the port: empty, not a number, just below the lowest value 1, and above
  // the highest value 65535.
  const TCase cases[] = {
      {"", "9595", "Error: Please input Domain or Ip"},
      {"nas", "", portError},
      {"nas", "abc", portError},
      {"nas", "0", portError},
      {"nas", "70000", portError},
  };
  for (const auto &c : cases) {
    Boxes.Shown.clear();
    Form.ShowConnToPc();
    Type(Form.edtIp, c.Ip);
    Type(Form.edtPort, c.Port);
    QTest::mouseClick(Form.btnOK, Qt::LeftButton);
    EXPECT_TRUE(Form.isVisible()) << c.Port.toStdString();
    // Comparing the whole list also proves that one click brings up one box, not a second one for
    // the other field.
    EXPECT_EQ(Boxes.Shown, Texts{c.Box}) << c.Port.toStdString();
    // Closed so that the next round begins with a new show rather than an already open window.
    Form.reject();
  }
  EXPECT_TRUE(Target.Sent.empty());
}

TEST_F(FrmConnComputer, EnterMovesOnThenConnectsAndCloses) {
  Form.ShowConnToPc();
  Type(Form.edtIp, "nas.home");
  // Enter in the address field must not connect yet, although the port already holds the usual
  // 9595 and the entry would be complete.
  QTest::keyClick(Form.edtIp, Qt::Key_Return);
  EXPECT_TRUE(Form.isVisible());
  EXPECT_TRUE(Target.Sent.empty());
  Type(Form.edtPort, "7000");
  QTest::keyClick(Form.edtPort, Qt::Key_Return);
  EXPECT_FALSE(Form.isVisible());
  // The typed 7000 replaced the preset 9595, and a single entry shows that Enter connected once.
  EXPECT_EQ(Target.Sent, Texts{"nas.home:7000"});
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(FrmConnComputer, CancelClosesWithoutConnecting) {
  Form.ShowConnToPc();
  Type(Form.edtIp, "nas.home");
  QTest::mouseClick(Form.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(Form.isVisible());
  EXPECT_TRUE(Target.Sent.empty());
}

} // namespace
} // namespace vm
