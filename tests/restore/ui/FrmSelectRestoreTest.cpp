// "Restore to..." and its child-to panel driven as a user drives them: the
// offered places, picking, typing, browsing, OK, Cancel, Escape and
// closing; a typed text that is not a full path refused; the panel's
// entries and its place beside the window; kept screenshots.

#include "restore/ui/FrmSelectRestore.h"

#include "restore/RestoreToChoice.h"
#include "restore/ui/FrmRestoreChildTo.h"
#include "tests/restore/ui/RestoreDialogSupport.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The outside world is replaced: the home folder lies in the temporary one, message boxes are
// recorded, and the folder picker is a function that answers with Picked. A test sets up the
// picker, calls Ask, acts on the widgets and then reads getAnswer.
class FrmSelectRestore : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  FrmSelectRestore() {
    fs::create_directories(Home);
    fs::create_directories(Chosen);
    // Stands in for the folder picker, which would otherwise wait for a user. It notes the prompt
    // and start folder as one text, and an empty Picked plays the part of a cancelled picker.
    Form.SetChooseFolder([this](QWidget *, const QString &Prompt, const QString &Start,
                                QString &Out) {
      Prompts.push_back(Prompt.toStdString() + " | " + Start.toStdString());
      Out = QString::fromStdString(Picked);
      return !Picked.empty();
    });
  }

  // Asks without entries for the child panel; the tests that need the panel call prepare
  // themselves with a second argument.
  void Ask(const TShowResotreParams &Params) {
    Form.prepare(Params);
    Form.show();
  }
  Texts Choices() const {
    Texts items;
    for (int i = 0; i < Form.cbbRestoreTo->count(); ++i)
      items.push_back(Form.cbbRestoreTo->itemText(i).toStdString());
    return items;
  }
  std::string Current() const { return Form.cbbRestoreTo->currentText().toStdString(); }
  // The combo box is editable, so its inner line edit gets the keys. Clearing first matters,
  // because the offered path would otherwise stay in front of the typed text.
  void Type(const QString &Text) {
    Form.cbbRestoreTo->lineEdit()->clear();
    QTest::keyClicks(Form.cbbRestoreTo->lineEdit(), Text);
  }

  test::TTempFolder Temp;
  const std::string Home = Temp / "home";
  const std::string Chosen = Temp / "chosen";
  // Built from Home, so it must come after it, and ahead of Form so that the replaced home is in
  // force for the form's whole life.
  test::TScopedHomeVolumes Volumes{Home};
  test::TScopedRecordingBoxes Boxes;
  TfrmSelectRestore Form;
  Texts Prompts;
  std::string Picked;

  const TShowResotreParams WindowsFile{"C:\\Data\\report.txt", "Bob's Desktop", "Storage", true,
                                       false};
};

TEST_F(FrmSelectRestore, TheWindowShowsTheCopyAndOffersItsTwoPlaces) {
  EXPECT_EQ(Form.windowTitle(), "Restore to...");
  EXPECT_EQ(Form.objectName(), "frmSelectRestore");
  EXPECT_EQ(Form.size(), QSize(390, 170));
  EXPECT_EQ(Form.btnBrows->text(), "Browse...");
  EXPECT_EQ(Form.btnOK->text(), "OK");
  EXPECT_EQ(Form.btnCancel->text(), "Cancel");
  EXPECT_TRUE(Form.edtPath->isReadOnly());
  EXPECT_FALSE(Form.edtPath->hasFrame());
  EXPECT_TRUE(Form.cbbRestoreTo->isEditable());
  EXPECT_EQ(Form.tmrDetails->interval(), 100);

  Ask(WindowsFile);
  EXPECT_EQ(Form.edtPath->text(), "Bob's Desktop ( C:\\Data\\report.txt )");
  const std::string folder = Home + "/Vaultmoor.Restore/";
  // The first place keeps the whole source path, with the drive turned into a folder:
  // C:\Data\report.txt becomes C_Driver/Data/report.txt. The second keeps the file name alone.
  EXPECT_EQ(Choices(), (Texts{folder + "C_Driver/Data/report.txt", folder + "report.txt"}));
  EXPECT_EQ(Current(), folder + "C_Driver/Data/report.txt");
  // This question has no entries, so there is no panel to place and the timer stays off.
  EXPECT_FALSE(Form.tmrDetails->isActive());
  // Some platforms never give a test window the focus; then no widget has it, and that is accepted
  // too.
  EXPECT_TRUE(Form.btnOK->hasFocus() || !QApplication::focusWidget());
  Form.reject();
}

TEST_F(FrmSelectRestore, ALongCopyNameIsShownWholeAsFarAsTheScreenAllowsAndAsItsTip) {
  const std::string copy = "/home/ann/Family photographs and scanned letters of the summer 2026";
  Ask({copy, "Ann", "My Computer", false, false});
  // Sizes are read only once the window is really on screen, since the layout may not be settled
  // before.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  const QString text = QString::fromStdString("Ann ( " + copy + " )");
  EXPECT_EQ(Form.edtPath->text(), text);
  EXPECT_EQ(Form.edtPath->toolTip(), text);
  const QRect room = Form.screen()->availableGeometry();
  // The window never grows past the screen, so on a narrow one the next check would fail without
  // the form being wrong.
  ASSERT_GT(room.width(), 700) << "a screen wide enough for the whole name";
  EXPECT_GE(Form.edtPath->width(), Form.edtPath->fontMetrics().horizontalAdvance(text));
  EXPECT_LE(Form.frameGeometry().width(), room.width());
  // Only the width follows the text; the height is fixed.
  EXPECT_EQ(Form.height(), TfrmSelectRestore::ClientHeight);
  Form.reject();

  // A short one takes the window's usual size again.
  Ask(WindowsFile);
  EXPECT_EQ(Form.size(), QSize(TfrmSelectRestore::ClientWidth, TfrmSelectRestore::ClientHeight));
  Form.reject();
}

TEST_F(FrmSelectRestore, EachWayOfClosingGivesItsAnswer) {
  // A path on this computer, so the first place offered is the original path itself, unlike the
  // copied Windows file, whose places are both under the restore folder.
  const std::string own = Temp / "src/report.txt";
  fs::create_directories(Temp / "src");
  const TShowResotreParams local{own, "My Computer", "My Computer", true, false};
  // Do acts on a window that has just been asked, and Answer is what getAnswer must then give; an
  // empty text means the user gave none.
  struct TCase {
    const char *Name;
    std::function<void()> Do;
    std::string Answer;
  };
  const std::vector<TCase> cases = {
      {"OK on the first place", [&] { QTest::mouseClick(Form.btnOK, Qt::LeftButton); }, own},
      {"the second place picked, then OK",
       [&] {
         Form.cbbRestoreTo->setCurrentIndex(1);
         QTest::mouseClick(Form.btnOK, Qt::LeftButton);
       },
       Home + "/Vaultmoor.Restore/report.txt"},
      {"a full path typed, then Enter",
       [&] {
         // No such file exists under Chosen: the path only has to be a full one, not an existing
         // one.
         Type(QString::fromStdString(Chosen + "/typed.txt"));
         QTest::keyClick(Form.cbbRestoreTo->lineEdit(), Qt::Key_Return);
       },
       Chosen + "/typed.txt"},
      {"Cancel", [&] { QTest::mouseClick(Form.btnCancel, Qt::LeftButton); }, ""},
      {"Escape", [&] { QTest::keyClick(&Form, Qt::Key_Escape); }, ""},
      {"the window's close button", [&] { Form.close(); }, ""},
  };
  for (const TCase &c : cases) {
    // The same form is asked again for each case. Cancel follows a typed answer, so the empty text
    // expected there also shows that an earlier answer doesn't linger.
    Ask(local);
    ASSERT_TRUE(Form.isVisible()) << c.Name;
    c.Do();
    EXPECT_FALSE(Form.isVisible()) << c.Name;
    EXPECT_EQ(Form.getAnswer(), c.Answer) << c.Name;
  }
  EXPECT_EQ(Boxes.Shown, Texts{});
}

TEST_F(FrmSelectRestore, ATypedTextThatIsNotAFullPathIsRefusedAndTheWindowStays) {
  Ask(WindowsFile);
  // A relative path, nothing at all, a Windows drive path and a home shortcut: none begins at the
  // root, so each is refused.
  for (const QString &text : {QString("Restored/report.txt"), QString(""),
                              QString("C:\\Restored"), QString("~/Restored")}) {
    // Emptied each time round, so that the comparison below means exactly one warning for this
    // text.
    Boxes.Shown.clear();
    Type(text);
    QTest::mouseClick(Form.btnOK, Qt::LeftButton);
    EXPECT_TRUE(Form.isVisible()) << text.toStdString();
    EXPECT_EQ(Boxes.Shown, Texts{std::string("Warning: ") + TfrmSelectRestore::NotFullPathText})
        << text.toStdString();
    EXPECT_EQ(Form.getAnswer(), "");
  }
  // The window was never closed or asked again: after four refusals it still takes a full path.
  Type(QString::fromStdString(Chosen));
  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  EXPECT_FALSE(Form.isVisible());
  EXPECT_EQ(Form.getAnswer(), Chosen);
}

TEST_F(FrmSelectRestore, BrowsingAddsTheFolderWithTheFileNameForOneFile) {
  Ask(WindowsFile);
  Picked = Chosen;
  QTest::mouseClick(Form.btnBrows, Qt::LeftButton);
  ASSERT_EQ(Prompts.size(), 1u);
  // The picker starts from the text now in the box, file name included.
  EXPECT_EQ(Prompts[0], "Please select files or folders you wish to save | " + Home +
                            "/Vaultmoor.Restore/C_Driver/Data/report.txt");
  EXPECT_EQ(Current(), Chosen + "/report.txt");
  // The two places offered at the start and the browsed one.
  EXPECT_EQ(Form.cbbRestoreTo->count(), 3);

  // With the slash already there, only the file name is added, so the text equals the one from the
  // first browse.
  Picked = Chosen + "/";
  QTest::mouseClick(Form.btnBrows, Qt::LeftButton);
  EXPECT_EQ(Current(), Chosen + "/report.txt") << "no second separator";
  Picked.clear();
  QTest::mouseClick(Form.btnBrows, Qt::LeftButton);
  // Two offered and two browsed: the repeated path was added as an entry of its own, and the
  // cancelled picker left the count as it was.
  EXPECT_EQ(Form.cbbRestoreTo->count(), 4) << "a cancelled picker adds nothing";
  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  EXPECT_EQ(Form.getAnswer(), Chosen + "/report.txt");

  TShowResotreParams folder = WindowsFile;
  folder.RestorePath = "C:\\Data";
  // For a folder the picked path is taken as it is, with no name from the source added.
  folder.IsFile = false;
  Ask(folder);
  Picked = Chosen;
  QTest::mouseClick(Form.btnBrows, Qt::LeftButton);
  EXPECT_EQ(Current(), Chosen) << "a folder alone";
  Form.reject();
}

TEST_F(FrmSelectRestore, TheChildPanelListsTheEntriesBesideTheWindowAndClosesWithIt) {
  TShowResotreParams group{"/home/ann/Docs", "Ann", "My Computer", false, false};
  Form.move(100, 80);
  // Three of the five entries become rows. A name ends at the last bar, so "a|b|-1" is shown as
  // "a|b", while "plain" and the bare "a|b", which have no number at the end, are left out.
  Form.prepare(group, {"report.odt|-1", "Photos|0", "plain", "a|b|-1", "a|b"});
  Form.show();
  TfrmRestoreChildTo &panel = *Form.ChildTo;
  EXPECT_EQ(panel.objectName(), "frmRestoreChildTo");
  EXPECT_EQ(panel.windowTitle(), "/home/ann/Docs");
  QAbstractItemModel *rows = panel.lvFiles->model();
  ASSERT_EQ(rows->rowCount(), 3);
  EXPECT_EQ(rows->index(0, 0).data().toString(), "report.odt");
  EXPECT_EQ(rows->index(1, 0).data().toString(), "Photos");
  EXPECT_EQ(rows->index(2, 0).data().toString(), "a|b");
  EXPECT_TRUE(panel.lvFiles->isHeaderHidden());
  EXPECT_TRUE(Form.tmrDetails->isActive());
  EXPECT_FALSE(panel.isVisible()) << "placed when the timer fires";

  // Waiting runs the event loop, without which the timer could not fire. Five seconds is far above
  // its 100 ms, to allow for a slow machine.
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isVisible(); }, 5000));
  EXPECT_FALSE(Form.tmrDetails->isActive());
  const QRect dialog = Form.frameGeometry();
  // The panel's frame touches the right edge of the dialog's frame: a dialog at x 100 that is 400
  // wide puts the panel at x 500, with both tops level.
  EXPECT_EQ(panel.frameGeometry().topLeft(), QPoint(dialog.x() + dialog.width(), dialog.y()));
  EXPECT_EQ(panel.height(), Form.height());
  EXPECT_EQ(panel.width(), TfrmRestoreChildTo::ClientWidth);
  EXPECT_TRUE(test::KeepScreenshot(Form, "restore-to"));
  EXPECT_TRUE(test::KeepScreenshot(panel, "restore-child-to"));

  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  EXPECT_FALSE(panel.isVisible());
  // With the first place left selected, the answer is the first one the shared helper offers for
  // this path.
  EXPECT_EQ(Form.getAnswer(), RestoreToChoiceUtil::getRestoreToList("/home/ann/Docs").front());

  // A question without entries shows no panel.
  Ask(group);
  EXPECT_FALSE(Form.tmrDetails->isActive());
  EXPECT_FALSE(panel.isVisible());
  Form.reject();
}

// Cancel comes straight after show, with no wait for the 100 ms to pass. If closing left the timer
// running, the panel would later appear alone, with no dialog beside it.
TEST_F(FrmSelectRestore, ClosingBeforeTheTimerFiresLeavesThePanelHidden) {
  Form.prepare({"/home/ann/Docs", "Ann", "My Computer", false, false}, {"a.txt|-1"});
  Form.show();
  QTest::mouseClick(Form.btnCancel, Qt::LeftButton);
  EXPECT_FALSE(Form.tmrDetails->isActive());
  EXPECT_FALSE(Form.ChildTo->isVisible());
  EXPECT_EQ(Form.getAnswer(), "");
}

} // namespace
} // namespace vm
