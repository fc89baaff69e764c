// "Select directories you want to show" driven as a user drives it: rows
// ticked and unticked, " Select Online Targets", "Select All" and the
// clearing button, OK and Cancel; destinations listed while it lives start
// from the saved choice; the choice kept in the settings file across a new
// window, and nothing written to a read-only one; a kept screenshot.

#include "backup/model/ui/FrmSendPcFilter.h"

#include "foundation/MyFilePath.h"
#include "tests/support/AccessRights.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Kept apart from CatDes because one test changes the online state by computer ID alone. The
// destination IDs are built by the same helper the program uses, so they match what the window
// returns.
constexpr const char *CatPc = "PCCAT003";
const std::string BobDes = NetworkDesItemUtil::getDesItemID("PCBOB002", "/backups/Bob");
const std::string CatDes = NetworkDesItemUtil::getDesItemID(CatPc, "/backups/Cat");
const std::string DanDes = NetworkDesItemUtil::getDesItemID("PCDAN004", "/backups/Dan");

// Returns false if the picture cannot be written, for instance when the artefact folder is
// missing, and the calling test then fails.
bool KeepScreenshot(QWidget &Window, const std::string &Name) {
  const std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/" + Name + ".png";
  return Window.grab().save(QString::fromStdString(path));
}

// Destinations are announced through small update objects that go to the installed Views, and the
// window built on those same Views turns them into rows. No queue lies between, so a row can be
// read right after Update. Ticks are set and read through the model, while buttons get real mouse
// clicks. IniPath outlives any one window, which lets a second window in the same test read what
// the first one saved.
class FrmSendPcFilter : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  FrmSendPcFilter() { TMyBackupFaceInfo::Install(&Views); }
  // The window goes first, while the Views it is attached to are still installed and alive.
  ~FrmSendPcFilter() override {
    Form.reset();
    TMyBackupFaceInfo::Install(nullptr);
  }

  // The path shown is built from the name and matches the constants above, so "Bob" always belongs
  // to BobDes.
  static void List(const std::string &DesItemID, const std::string &Name, bool IsOnline) {
    TFrmBackupPcFilterAdd add(DesItemID);
    add.SetPcInfo(Name, "/backups/" + Name, IsOnline);
    add.Update();
  }
  static void ListThree() {
    List(BobDes, "Bob", true);
    List(CatDes, "Cat", false);
    List(DanDes, "Dan", true);
  }
  // Assigning over a live Form would build the new window before the old one is destroyed, so
  // tests that want a fresh start call Form.reset() first.
  void MakeForm() { Form = std::make_unique<TfrmSendPcFilter>(Views, nullptr, IniPath); }
  QAbstractItemModel *Rows() const { return Form->vstGroupPc->model(); }
  // Rows are found by name because no row order is promised; -1 means the name is not listed.
  int RowOf(const std::string &Name) const {
    for (int row = 0; row < Rows()->rowCount(); ++row)
      if (Rows()->index(row, 0).data().toString().toStdString() == Name)
        return row;
    return -1;
  }
  void Tick(const std::string &Name, bool Checked) {
    // A failed assertion leaves only this helper, not the test, but it keeps an invalid index from
    // reaching setData.
    ASSERT_GE(RowOf(Name), 0) << Name;
    Rows()->setData(Rows()->index(RowOf(Name), 0), Checked ? Qt::Checked : Qt::Unchecked,
                    Qt::CheckStateRole);
  }
  Texts Ticked() const {
    Texts ticked;
    for (int row = 0; row < Rows()->rowCount(); ++row)
      if (Rows()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
        ticked.push_back(Rows()->index(row, 0).data().toString().toStdString());
    // Sorted so that expectations do not depend on row order.
    std::sort(ticked.begin(), ticked.end());
    return ticked;
  }
  void Click(QAction *Button) {
    // An action has no surface to click; the tool bar's button for it does.
    QTest::mouseClick(Form->tbMain->widgetForAction(Button), Qt::LeftButton);
  }
  void Open() {
    // Every opening goes through prepare before show, also when the same window is opened again.
    Form->prepare();
    Form->show();
  }

  // Order matters: IniPath is built from Temp, and Form must be destroyed before Views.
  test::TTempFolder Temp;
  const std::string IniPath = Temp / "MyConfig.dat";
  TMyBackupFaceInfo Views;
  std::unique_ptr<TfrmSendPcFilter> Form;
};

TEST_F(FrmSendPcFilter, TheWindowShowsItsCaptionButtonsAndTwoColumns) {
  MakeForm();
  ListThree();
  EXPECT_EQ(Form->windowTitle(), "Select directories you want to show");
  EXPECT_EQ(Form->objectName(), "frmSendPcFilter");
  EXPECT_EQ(Form->tbtnSelectOnline->text(), " Select Online Targets");
  EXPECT_EQ(Form->tbtnSelectAll->text(), "Select All");
  EXPECT_EQ(Form->tbtnRemoveAll->text(), "");
  EXPECT_EQ(Form->btnOK->text(), "OK");
  EXPECT_EQ(Form->btnCancel->text(), "Cancel");
  ASSERT_EQ(Rows()->columnCount(), 2);
  EXPECT_EQ(Rows()->headerData(0, Qt::Horizontal).toString(), "Computer");
  EXPECT_EQ(Rows()->headerData(1, Qt::Horizontal).toString(), "Directory");
  ASSERT_EQ(Rows()->rowCount(), 3);
  const int bob = RowOf("Bob");
  ASSERT_GE(bob, 0);
  EXPECT_EQ(Rows()->index(bob, 1).data().toString(), "/backups/Bob");
  EXPECT_FALSE(Rows()->index(bob, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(Rows()->index(bob, 1).data(Qt::DecorationRole).value<QIcon>().isNull())
      << "pictures in the computer column only";
  EXPECT_EQ(Ticked(), Texts{}) << "nothing saved, nothing ticked";
  Open();
  // One ticked row among unticked ones lets the screenshot show both states.
  Tick("Dan", true);
  EXPECT_TRUE(KeepScreenshot(*Form, "send-pc-filter"));
  Form->reject();
}

TEST_F(FrmSendPcFilter, OkKeepsTheTicksAndCancelPutsBackTheLastOnes) {
  MakeForm();
  ListThree();
  Open();
  Tick("Dan", true);
  Tick("Bob", true);
  QTest::mouseClick(Form->btnOK, Qt::LeftButton);
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  Texts chosen = Form->getSelectItemList();
  // The list holds destination IDs, not names, and is sorted because its order is not part of the
  // check.
  std::sort(chosen.begin(), chosen.end());
  EXPECT_EQ(chosen, (Texts{BobDes, DanDes}));

  Open();
  // One tick removed and one added, so Cancel has to undo a change in each direction.
  Tick("Bob", false);
  Tick("Cat", true);
  QTest::mouseClick(Form->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->result(), QDialog::Rejected);
  EXPECT_EQ(Ticked(), (Texts{"Bob", "Dan"})) << "Cancel restores the last OK";
  EXPECT_FALSE(Form->getIsChecked(CatDes));
  EXPECT_TRUE(Form->getIsChecked(BobDes));

  Open();
  Click(Form->tbtnRemoveAll);
  EXPECT_EQ(Ticked(), Texts{});
  // Closing the window takes the same way back as the Cancel button: the cleared ticks return to
  // the last OK.
  Form->close();
  EXPECT_EQ(Ticked(), (Texts{"Bob", "Dan"})) << "closing is Cancel";
}

TEST_F(FrmSendPcFilter, TheToolBarTicksOnlineAllOrNone) {
  MakeForm();
  ListThree();
  Open();
  // Cat is offline and ticked beforehand, so the click must take a tick away as well as set two.
  Tick("Cat", true);
  Click(Form->tbtnSelectOnline);
  EXPECT_EQ(Ticked(), (Texts{"Bob", "Dan"})) << "online ticked, offline unticked";
  // Only the state changes here, not the tick; the next click reads the new state and includes
  // Cat.
  TFrmBackupPcFilterIsOnline(CatPc, true).Update();
  Click(Form->tbtnSelectOnline);
  EXPECT_EQ(Ticked(), (Texts{"Bob", "Cat", "Dan"}));
  Click(Form->tbtnRemoveAll);
  EXPECT_EQ(Ticked(), Texts{});
  Click(Form->tbtnSelectAll);
  EXPECT_EQ(Ticked(), (Texts{"Bob", "Cat", "Dan"}));
  Click(Form->tbtnRemoveAll);
  QTest::mouseClick(Form->btnOK, Qt::LeftButton);
  EXPECT_EQ(Form->getSelectItemList(), Texts{}) << "OK with nothing ticked";
}

TEST_F(FrmSendPcFilter, TheSavedChoiceSurvivesANewWindowAndTicksOnlyItsRows) {
  MakeForm();
  ListThree();
  Open();
  Tick("Cat", true);
  QTest::mouseClick(Form->btnOK, Qt::LeftButton);
  Form.reset();
  const std::string saved = test::ReadFileText(IniPath);
  EXPECT_NE(saved.find("[frmSendPcFilter]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("vstGroupPc.Count=1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("vstGroupPc.0=" + CatDes), std::string::npos) << saved;

  // A new start: the rows come again after the window is made.
  TMyBackupFaceInfo next;
  // The first Views still hold the three rows. A fresh set, installed before the window is made,
  // starts empty like a new program run.
  TMyBackupFaceInfo::Install(&next);
  {
    TfrmSendPcFilter again(next, nullptr, IniPath);
    // The saved choice is known before any row exists; rows listed later take their tick from it.
    EXPECT_EQ(again.getSelectItemList(), Texts{CatDes});
    ListThree();
    QAbstractItemModel *rows = again.vstGroupPc->model();
    ASSERT_EQ(rows->rowCount(), 3);
    // Checks both directions at once: Cat must be ticked and the other two must not be.
    for (int row = 0; row < rows->rowCount(); ++row)
      EXPECT_EQ(rows->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked,
                rows->index(row, 0).data().toString() == "Cat")
          << rows->index(row, 0).data().toString().toStdString();
  }
  // A callback left behind would point into the destroyed window and be called for the next row
  // listed.
  EXPECT_FALSE(next.IsPcFilterChecked) << "the window let go of the views";
  // next dies at the end of this test, before the fixture's destructor runs, so the global pointer
  // must not go on naming it.
  TMyBackupFaceInfo::Install(&Views);
}

TEST_F(FrmSendPcFilter, ACountBeyondTheKeysReadsOnlyTheKeysThere) {
  // The count claims 999999 entries, but only two keys exist and the second has no value, so a
  // single ID is read.
  test::WriteFileText(IniPath, "[frmSendPcFilter]\nvstGroupPc.Count=999999\n"
                               "vstGroupPc.0=" + BobDes + "\nvstGroupPc.1=\n");
  MakeForm();
  EXPECT_EQ(Form->getSelectItemList(), Texts{BobDes});
}

TEST_F(FrmSendPcFilter, AReadOnlySettingsFileGetsNothingAndTheNextWindowNoTicks) {
  test::WriteFileText(IniPath, "[frmMainForm]\nPcMain=1\n");
  ::chmod(IniPath.c_str(), 0444);
  {
    // File modes do not bind a privileged process, so the read-only mode alone would prove nothing
    // there. The scope also covers Form.reset(), so a write made while closing is caught as well.
    test::TWithoutAccessOverride heldToPermissions;
    MakeForm();
    ListThree();
    Open();
    Tick("Bob", true);
    QTest::mouseClick(Form->btnOK, Qt::LeftButton);
    Form.reset();
  }
  ::chmod(IniPath.c_str(), 0600);
  // The other window's section must be intact to the byte, with no section added for this one.
  EXPECT_EQ(test::ReadFileText(IniPath), "[frmMainForm]\nPcMain=1\n");
  MakeForm();
  EXPECT_EQ(Form->getSelectItemList(), Texts{});
}

} // namespace
} // namespace vm
