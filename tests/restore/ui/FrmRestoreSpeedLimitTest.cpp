// "Network Restore Speed" (and the backup window of the same kind) driven
// as a user drives it: the limit shown, the unit kept for an unknown type,
// digits only, an empty field read as 0, Enter for OK, Cancel; a kept
// screenshot.

#include "restore/ui/FrmRestoreSpeedLimit.h"

#include "backup/model/ui/FrmBackupSpeedLimit.h"
#include "tests/restore/ui/RestoreDialogSupport.h"
#include "tests/support/QtApplication.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

// One form serves every question of a test, so what it showed last is still there when the next is
// asked; the unknown-type test depends on that.
class FrmRestoreSpeedLimit : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The fields are filled before the window is shown, and asking again on the same form replaces
  // the limit and value.
  void Ask(bool IsLimit, int64_t Value, int32_t Type) {
    Form.PrepareLimit(IsLimit, Value, Type);
    Form.show();
  }
  // On the round indicator: a wide button takes clicks only near its text.
  static void Pick(QRadioButton *Button) {
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(8, Button->height() / 2));
  }
  // Real key presses go through the field's input checks, which setText would bypass. An empty
  // Text sends no keys and leaves the field cleared.
  void Type(const QString &Text) {
    Form.edtSpeed->clear();
    QTest::keyClicks(Form.edtSpeed, Text);
  }

  TfrmRestoreSpeedLimit Form;
  // The same object seen through its asker interface, so the answers are read as a caller holding
  // only that interface reads them.
  TRestoreSpeedAsker &Asker = Form;
};

TEST_F(FrmRestoreSpeedLimit, TheWindowShowsTheLimitItIsGiven) {
  EXPECT_EQ(Form.windowTitle(), "Network Restore Speed");
  EXPECT_EQ(Form.objectName(), "frmRestoreSpeedLimit");
  EXPECT_EQ(Form.rbNoLimit->text(), "Don't limit");
  EXPECT_EQ(Form.rbLimit->text(), "Limit to:  ");
  ASSERT_EQ(Form.cbbSpeedType->count(), 2);
  EXPECT_EQ(Form.cbbSpeedType->itemText(0), "KB / S");
  EXPECT_EQ(Form.cbbSpeedType->itemText(1), "MB / S");
  EXPECT_TRUE(Form.rbNoLimit->isChecked());
  EXPECT_FALSE(Form.edtSpeed->isEnabled());

  Ask(true, 250, 1);
  EXPECT_TRUE(Form.rbLimit->isChecked());
  EXPECT_EQ(Form.edtSpeed->text(), "250");
  EXPECT_EQ(Form.cbbSpeedType->currentIndex(), 1);
  EXPECT_TRUE(Form.edtSpeed->isEnabled());
  EXPECT_TRUE(Form.cbbSpeedType->isEnabled());
  EXPECT_TRUE(test::KeepScreenshot(Form, "restore-speed"));
  // The choice takes effect at once: both fields are disabled while the window is still open,
  // without OK.
  Pick(Form.rbNoLimit);
  EXPECT_FALSE(Form.edtSpeed->isEnabled());
  EXPECT_FALSE(Form.cbbSpeedType->isEnabled());
  Form.reject();

  TfrmBackupSpeedLimit backup;
  EXPECT_EQ(backup.windowTitle(), "Network Backup Speed");
  EXPECT_EQ(backup.objectName(), "frmBackupSpeedLimit");
}

TEST_F(FrmRestoreSpeedLimit, AnUnknownTypeKeepsTheUnitShownBefore) {
  // The valid indexes are 0 and 1, so 2 is the first one past the end and -1 is what a combo box
  // uses for no selection. Each is tried after unit 1 and again after unit 0; a form that fell
  // back to one fixed unit would fail one of the two.
  for (int32_t type : {5, -1, 2}) {
    Ask(true, 10, 1);
    Form.reject();
    Ask(true, 10, type);
    EXPECT_EQ(Form.cbbSpeedType->currentIndex(), 1) << type;
    Form.reject();
    Ask(true, 10, 0);
    Form.reject();
    Ask(true, 10, type);
    EXPECT_EQ(Form.cbbSpeedType->currentIndex(), 0) << type;
    Form.reject();
  }
}

TEST_F(FrmRestoreSpeedLimit, OkAnswersTheFieldAsANumberAndCancelIsNoAnswer) {
  Ask(false, 0, 0);
  Pick(Form.rbLimit);
  // Only the letter is dropped and typing goes on: 1, 2, then a is refused, then 3, which leaves
  // 123.
  Type("12a3");
  EXPECT_EQ(Form.edtSpeed->text(), "123") << "digits only";
  Form.cbbSpeedType->setCurrentIndex(1);
  // The key goes to the text field and not to the button, as when a user presses Enter right after
  // typing.
  QTest::keyClick(Form.edtSpeed, Qt::Key_Return);
  EXPECT_FALSE(Form.isVisible()) << "Enter presses OK";
  EXPECT_EQ(Form.result(), QDialog::Accepted);
  EXPECT_TRUE(Asker.getIsLimit());
  EXPECT_EQ(Asker.getSpeedType(), 1);
  EXPECT_EQ(Asker.getSpeedValue(), 123);

  Ask(true, 77, 0);
  Type("");
  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  EXPECT_EQ(Form.result(), QDialog::Accepted);
  EXPECT_EQ(Asker.getSpeedValue(), 0) << "an empty field";

  Ask(true, 77, 0);
  // Thirteen digits are typed and the last four are refused. The largest value that fits,
  // 999999999, is still within a 32-bit signed integer.
  Type("1234567890123");
  EXPECT_EQ(Form.edtSpeed->text(), "123456789") << "at most nine digits";
  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  EXPECT_EQ(Asker.getSpeedValue(), 123456789);

  // A negative limit can't be typed into a digits-only field, so -5 is shown as 0.
  Ask(true, -5, 0);
  EXPECT_EQ(Form.edtSpeed->text(), "0");
  QTest::mouseClick(Form.btnCancel, Qt::LeftButton);
  EXPECT_EQ(Form.result(), QDialog::Rejected);
  Ask(true, 9, 0);
  Form.close();
  EXPECT_EQ(Form.result(), QDialog::Rejected) << "closing is Cancel";
}

} // namespace
} // namespace vm
