// "Join a Group" driven as a user drives it: the pages and their fields,
// Enter and the buttons, a sign-up answered by a web service on loopback
// while the window stays usable, and a kept screenshot of each page.

#include "network/ui/FrmJoinGroup.h"

#include "tests/restore/ui/RestoreDialogSupport.h"
#include "tests/support/FakeWebServer.h"
#include "tests/support/QtApplication.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// Drives the join and sign-up pages through their fields and keys. Joining hands the name and
// password straight to the callback given in Make, which records them in Joined. Signing up posts
// a form to the web service, leaves the event loop running and, on success, passes the new group
// to the same callback. Messages end up in Boxes, so Joined and Boxes together tell how an attempt
// ended. Where the moment between request and answer matters, THeldAnswer keeps the request
// waiting until the test releases it.
constexpr const char *SignupPath = "/RemoteGroupSignup.aspx";

class FrmJoinGroup : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // Called by each test rather than the fixture's constructor, because a test with a web server
  // must start it before its base address can be passed in. An empty base stands for a web service
  // that is not set.
  void Make(const std::string &Base, std::chrono::milliseconds Timeout = 10s) {
    Form = std::make_unique<TfrmJoinGroup>(
        MyUrl(Base),
        [this](const std::string &Name, const std::string &Password) {
          Joined.push_back(Name + "/" + Password);
        },
        nullptr, Timeout);
  }
  void Type(QLineEdit *Edit, const QString &Text) {
    Edit->clear();
    QTest::keyClicks(Edit, Text);
  }
  // The group name goes in through ShowSignUpGroup, the rest by typing. Both passwords match and
  // nothing is sent yet, so the caller chooses whether Enter or the button starts the sign-up.
  void FillSignup(const QString &Name) {
    Form->ShowSignUpGroup(Name.toStdString());
    Type(Form->edtSignEmail, "ann@example.com");
    Type(Form->edtSignPassword, "pass word");
    Type(Form->edtSignPassword2, "pass word");
  }
  // Runs the event loop until the sign-up's answer is back.
  bool WaitSignedUp() {
    // The button is disabled while a request runs, so its return to enabled marks the end, whether
    // the sign-up worked or not. Call this only after the button has been seen disabled, or it
    // returns at once. It gives up with false after 10 seconds.
    return QTest::qWaitFor([&] { return Form->btnSignOK->isEnabled(); }, 10000);
  }

  test::TScopedRecordingBoxes Boxes;
  Texts Joined;
  // Declared after Joined and Boxes so that it is destroyed first: its callback writes into Joined
  // through the fixture pointer.
  std::unique_ptr<TfrmJoinGroup> Form;
};

TEST_F(FrmJoinGroup, TheJoinPageTakesNameAndMaskedPassword) {
  Make("");
  EXPECT_EQ(Form->objectName(), "frmJoinGroup");
  EXPECT_FALSE(Form->isModal());
  EXPECT_FALSE(Form->isVisible());
  Form->ShowJobaGroup();
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Form->windowTitle(), "Join a Group");
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsJoinGroup);
  EXPECT_EQ(Form->edtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->edtGroupName->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(Form->Label3->text(), "Sign Up a Group >>");
  EXPECT_EQ(Form->Label3->textFormat(), Qt::PlainText);
  EXPECT_EQ(Form->lkCreateGroup->text(), "If you don't have a group yet, please ");
  EXPECT_EQ(Form->btnOK->text(), "OK");
  EXPECT_EQ(Form->btnCancel->text(), "Cancel");
  EXPECT_EQ(Form->minimumSize(), Form->maximumSize()) << "a fixed border";
  EXPECT_GE(Form->height(), 180);

  // The tags must reach the callback unchanged, as the check on Joined shows.
  Type(Form->edtGroupName, "Team <b>A</b>");
  QTest::keyClick(Form->edtGroupName, Qt::Key_Return);
  EXPECT_EQ(Form->focusWidget(), Form->edtPassword) << "Enter moves on";
  Type(Form->edtPassword, "Tig");
  EXPECT_TRUE(test::KeepScreenshot(*Form, "join-group"));
  // Enter in the last field acts like OK: it joins and hides the window.
  QTest::keyClick(Form->edtPassword, Qt::Key_Return);
  EXPECT_EQ(Boxes.Shown, Texts{});
  EXPECT_EQ(Joined, Texts{"Team <b>A</b>/Tig"});
  EXPECT_FALSE(Form->isVisible());

  Form->ShowJobaGroup();
  EXPECT_EQ(Form->edtGroupName->text(), "") << "both join fields emptied";
  EXPECT_EQ(Form->edtPassword->text(), "");
  // The fields were just emptied, so OK meets an empty group name: one warning, no second join,
  // and the window stays open.
  QTest::mouseClick(Form->btnOK, Qt::LeftButton);
  EXPECT_EQ(Boxes.Shown, Texts{"Warning: Please input Group Name"});
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(FrmJoinGroup, TheLinksOpenTheSignUpPageAndCancelEscAndCloseHide) {
  Make("");
  Form->ShowJobaGroup();
  QTest::mouseClick(Form->Label3, Qt::LeftButton);
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsSignupGroup);
  EXPECT_EQ(Form->windowTitle(), "Sign Up a Group");
  EXPECT_GE(Form->height(), 200);
  // The group is known here, so its name is filled in and the focus goes to the password, the one
  // thing left to type.
  Form->ShowResetPassword("Team");
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsJoinGroup);
  EXPECT_EQ(Form->edtGroupName->text(), "Team");
  EXPECT_EQ(Form->focusWidget(), Form->edtPassword);
  QTest::mouseClick(Form->lkCreateGroup, Qt::LeftButton);
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsSignupGroup);

  // Each way of closing begins on a freshly shown sign-up page. The last one goes over to the join
  // page first, because that page has its own Cancel button.
  for (const auto &close : std::vector<std::function<void()>>{
           [&] { QTest::mouseClick(Form->btnSignCancel, Qt::LeftButton); },
           [&] { QTest::keyClick(Form.get(), Qt::Key_Escape); }, [&] { Form->close(); },
           [&] {
             Form->ShowJobaGroup();
             QTest::mouseClick(Form->btnCancel, Qt::LeftButton);
           }}) {
    Form->ShowSignUpGroup("");
    // Without this a window that failed to open would pass the check that it is hidden.
    ASSERT_TRUE(Form->isVisible());
    close();
    EXPECT_FALSE(Form->isVisible());
  }
  EXPECT_EQ(Joined, Texts{});
}

TEST_F(FrmJoinGroup, SignUpRunsAwayFromTheWindowAndJoinsTheNewGroup) {
  test::TFakeWebServer web;
  // The answer ends in a line break, and the sign-up must still count as completed.
  test::THeldAnswer held("completed\r\n");
  web.Post(SignupPath, held.Handler());
  web.Start();
  Make(web.BaseUrl());
  FillSignup("a&b=c");
  EXPECT_EQ(Form->edtSignPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->edtSignPassword2->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->edtSignEmail->echoMode(), QLineEdit::Normal);
  EXPECT_TRUE(test::KeepScreenshot(*Form, "join-group-signup"));
  QTest::keyClick(Form->edtSignPassword2, Qt::Key_Return);
  EXPECT_FALSE(Form->btnSignOK->isEnabled());
  // Waits until the request has reached the server, so the typing that follows really happens
  // while the answer is outstanding.
  ASSERT_TRUE(held.WaitArrived());
  // The window answers while the request waits.
  QTest::keyClicks(Form->edtSignEmail, "x");
  EXPECT_EQ(Form->edtSignEmail->text(), "ann@example.comx");
  held.Release();
  ASSERT_TRUE(WaitSignedUp());
  // The "x" typed during the wait is missing from the body, so the values were taken when the
  // sign-up began. The "&" and "=" of the group name arrive as %26 and %3D and cannot be mistaken
  // for field separators.
  EXPECT_EQ(web.Requests().at(0).Body,
            "groupname=a%26b%3Dc&email=ann%40example.com&password=pass%20word");
  EXPECT_EQ(Boxes.Shown,
            Texts{"OK: You have successfully signed up a remote network group account.\r\n"
                  "Please also run Vaultmoor program on other computers and join the network "
                  "group \"a&b=c\"."});
  // The new group is joined with the password from the sign-up page, without the user pressing OK
  // on the join page.
  EXPECT_EQ(Joined, Texts{"a&b=c/pass word"});
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsJoinGroup);
  EXPECT_EQ(Form->edtGroupName->text(), "a&b=c");
  EXPECT_EQ(Form->edtPassword->text(), "pass word");
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(FrmJoinGroup, AFailedSignUpShowsNothingAndEnablesTheButtonAgain) {
  test::TFakeWebServer web;
  web.Post(SignupPath, [](const httplib::Request &, httplib::Response &res) {
    // The body says "completed" although the status is an error, so the text alone must not be
    // taken for success.
    res.status = 500;
    res.set_content("completed", "text/plain");
  });
  web.Start();
  Make(web.BaseUrl());
  FillSignup("Team");
  QTest::mouseClick(Form->btnSignOK, Qt::LeftButton);
  EXPECT_FALSE(Form->btnSignOK->isEnabled());
  ASSERT_TRUE(WaitSignedUp());
  // One request means that the failed sign-up was not tried again on its own.
  EXPECT_EQ(web.AskedCount(), 1);
  EXPECT_EQ(Boxes.Shown, Texts{});
  EXPECT_EQ(Joined, Texts{});
  EXPECT_TRUE(Form->isVisible());
}

TEST_F(FrmJoinGroup, WithoutAWebServiceAddressSignUpOnlyWarns) {
  Make("");
  FillSignup("Team");
  QTest::mouseClick(Form->btnSignOK, Qt::LeftButton);
  // The button is still enabled directly after the click, so no request was begun.
  EXPECT_TRUE(Form->btnSignOK->isEnabled());
  EXPECT_EQ(Boxes.Shown,
            Texts{"Warning: Group sign-up needs the web service address, which is not set."});
}

TEST_F(FrmJoinGroup, ClosingTheWindowDuringASignUpEndsItWithoutAnAnswer) {
  test::TFakeWebServer web;
  test::THeldAnswer held("completed");
  web.Post(SignupPath, held.Handler());
  web.Start();
  Make(web.BaseUrl());
  FillSignup("Team");
  QTest::mouseClick(Form->btnSignOK, Qt::LeftButton);
  ASSERT_TRUE(held.WaitArrived());
  const auto start = std::chrono::steady_clock::now();
  // Destroys the form while its request is held. The limit of 5 seconds is below the 10-second
  // time-out from Make, so a destructor that sat out the time-out would fail.
  Form.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // Lets the server's handler finish now that the form is gone. The events are then processed so
  // that a late answer still in the queue would show up in Boxes or Joined.
  held.Release();
  QCoreApplication::processEvents();
  EXPECT_EQ(Boxes.Shown, Texts{});
  EXPECT_EQ(Joined, Texts{});
}

} // namespace
} // namespace vm
