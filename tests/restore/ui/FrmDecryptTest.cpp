// "Restore File Decrypt" driven as a user drives it: the copy's fields, the
// right password taken, a wrong one refused with the window left open,
// Cancel and closing answered with the empty text, and the field emptied
// after each close; a kept screenshot.

#include "restore/ui/FrmDecrypt.h"

#include "foundation/MyEncrypt.h"
#include "tests/restore/ui/RestoreDialogSupport.h"
#include "tests/support/QtApplication.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// One window and one message recorder per test. Ask opens the window for a copy, Type fills the
// password field, and the test then reads the outcome from getAnswer and from the recorded boxes.
class FrmDecrypt : public ::testing::Test {
protected:
  // Form is a plain member, built before the fixture's constructor body runs, so the application
  // has to exist earlier still.
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The window receives the encoded form of the password, not the password itself; "Tiger7" is the
  // one text that fits. It is shown with show(), so the test keeps control while it is open.
  void Ask(bool IsFile = true) {
    TDecryptParams params{IsFile ? "/home/ann/Docs/report.odt" : "/home/ann/Docs", IsFile,
                          "Ann", "Bob's Desktop", "the cat's name",
                          MyEncrypt::EncodeMD5String("Tiger7")};
    Form.prepare(params);
    Form.show();
  }
  // The field is cleared first, so a second attempt does not append to the first; Type("") leaves
  // it empty.
  void Type(const QString &Text) {
    Form.edtPassword->clear();
    QTest::keyClicks(Form.edtPassword, Text);
  }

  // Stands before Form so that it is in place before the window is built and outlives it.
  test::TScopedRecordingBoxes Boxes;
  TfrmDecrypt Form;
};

TEST_F(FrmDecrypt, TheWindowShowsTheCopyAndHidesThePassword) {
  Ask();
  EXPECT_EQ(Form.windowTitle(), "Restore File Decrypt");
  EXPECT_EQ(Form.objectName(), "frmDecrypt");
  EXPECT_EQ(Form.edtPath->text(), "/home/ann/Docs/report.odt");
  EXPECT_TRUE(Form.edtPath->isReadOnly());
  EXPECT_EQ(Form.lbOwner->text(), "Ann");
  EXPECT_EQ(Form.lbRestoreFrom->text(), "Bob's Desktop");
  EXPECT_EQ(Form.edtPasswordHint->text(), "the cat's name");
  EXPECT_TRUE(Form.edtPasswordHint->isReadOnly());
  EXPECT_EQ(Form.edtPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form.edtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                 Form.edtPassword),
            '*');
  EXPECT_EQ(Form.edtPassword->text(), "");
  EXPECT_EQ(Form.igShow->pixmap().size(), QSize(32, 32));
  Type("Tig");
  EXPECT_TRUE(test::KeepScreenshot(Form, "restore-decrypt"));
  // Closes the first round, so the window is prepared anew for a folder.
  Form.reject();
  Ask(false);
  EXPECT_EQ(Form.igShow->pixmap().size(), QSize(32, 32)) << "the folder icon";
  Form.reject();
}

TEST_F(FrmDecrypt, OnlyTheRightPasswordClosesTheWindow) {
  Ask();
  // Differs from the right password only in the case of its first letter.
  Type("tiger7");
  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Boxes.Shown, Texts{"Warning: Password is incorrect."});
  EXPECT_EQ(Form.getAnswer(), "");

  // Emptied between attempts, so each expectation counts the boxes of one attempt only.
  Boxes.Shown.clear();
  Type("");
  QTest::keyClick(Form.edtPassword, Qt::Key_Return);
  EXPECT_TRUE(Form.isVisible()) << "Enter with an empty field";
  EXPECT_EQ(Boxes.Shown, Texts{"Warning: Password is incorrect."});

  Boxes.Shown.clear();
  Type("Tiger7");
  QTest::keyClick(Form.edtPassword, Qt::Key_Return);
  EXPECT_FALSE(Form.isVisible());
  EXPECT_EQ(Boxes.Shown, Texts{});
  EXPECT_EQ(Form.getAnswer(), "Tiger7");
  // The accepted password lives on in the answer, so the field can be emptied without losing it.
  EXPECT_EQ(Form.edtPassword->text(), "") << "the field keeps no password";

  Ask();
  Type("Tiger7");
  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  EXPECT_EQ(Form.getAnswer(), "Tiger7");
}

TEST_F(FrmDecrypt, CancelEscapeAndClosingAnswerTheEmptyText) {
  // The right password is typed each time, so the empty answer comes from the way of closing and
  // not from a failed check. No warning may appear either.
  for (const auto &close : std::vector<std::function<void()>>{
           [&] { QTest::mouseClick(Form.btnCancel, Qt::LeftButton); },
           [&] { QTest::keyClick(&Form, Qt::Key_Escape); }, [&] { Form.close(); }}) {
    Ask();
    Type("Tiger7");
    close();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.getAnswer(), "");
    EXPECT_EQ(Form.edtPassword->text(), "");
  }
  EXPECT_EQ(Boxes.Shown, Texts{});
}

} // namespace
} // namespace vm
