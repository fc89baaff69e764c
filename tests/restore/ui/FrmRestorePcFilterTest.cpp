// "Select computers you want to show" driven as a user drives it: rows
// ticked and unticked, Select All and Unselect All, OK and Cancel; owners
// announced while it lives; the choice kept in the settings file across a
// new window, and nothing written to a read-only one; a kept screenshot.

#include "restore/ui/FrmRestorePcFilter.h"

#include "tests/restore/ui/RestoreDialogSupport.h"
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

#include <memory>

#include <sys/stat.h>

namespace vm {
namespace {

using Texts = std::vector<std::string>;

// Each test starts with its own folder, settings path and owner list, and has no window until
// MakeForm builds one over Filter. Owners are announced to Filter and never to the form, so a row
// that appears proves the window follows the list it was given.
class FrmRestorePcFilter : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The name is set before Update, which hands the owner over. Calling this again with the same
  // PcID renames the owner's row and adds no second one.
  void Announce(const std::string &PcID, const std::string &Name) {
    TFrmRestorePcFilterAdd add(Filter, PcID);
    add.SetPcName(Name);
    add.Update();
  }
  void MakeForm() { Form = std::make_unique<TfrmRestorePcFilter>(Filter, nullptr, IniPath); }
  void AnnounceThree() {
    Announce("PCBOB002", "Bob");
    Announce("PCCAT003", "Cat");
    Announce("PCDAN004", "Dan");
  }
  // Needs a live form: call MakeForm first, and don't use this after Form.reset().
  QAbstractItemModel *Rows() const { return Form->vstGroupPc->model(); }
  // Writes the check state through the model, as the view does when a box is clicked, so the test
  // needs no pixel position for the box.
  void Tick(int Row, bool Checked) {
    Rows()->setData(Rows()->index(Row, 0), Checked ? Qt::Checked : Qt::Unchecked,
                    Qt::CheckStateRole);
  }
  // Gives the shown names in row order, whereas getSelectItemList gives IDs: with rows 0 and 2
  // ticked this returns Bob and Dan, the other PCBOB002 and PCDAN004.
  Texts Ticked() const {
    Texts ticked;
    for (int row = 0; row < Rows()->rowCount(); ++row)
      if (Rows()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked)
        ticked.push_back(Rows()->index(row, 0).data().toString().toStdString());
    return ticked;
  }
  // An action is not a widget and can't take a mouse event, so the click goes to the button the
  // tool bar made for it.
  void Click(QAction *Button) {
    QTest::mouseClick(Form->tbMain->widgetForAction(Button), Qt::LeftButton);
  }
  // Runs prepare before every show, because the tests reopen one form several times and expect
  // each opening to start from the last accepted ticks.
  void Open() {
    Form->prepare();
    Form->show();
  }

  // Members are destroyed in reverse order, so the form goes before the Filter it was built on and
  // before the folder that holds its settings.
  test::TTempFolder Temp;
  const std::string IniPath = Temp / "MyConfig.dat";
  TRestorePcFilterInfo Filter{"PCANN001"};
  std::unique_ptr<TfrmRestorePcFilter> Form;
};

TEST_F(FrmRestorePcFilter, TheWindowShowsItsCaptionButtonsAndOneColumn) {
  MakeForm();
  AnnounceThree();
  EXPECT_EQ(Form->windowTitle(), "Select computers you want to show");
  EXPECT_EQ(Form->objectName(), "frmRestorePcFilter");
  EXPECT_EQ(Form->tbtnSelectAll->text(), "Select All");
  EXPECT_EQ(Form->tbtnRemoveAll->toolTip(), "Unselect All");
  EXPECT_EQ(Form->btnOK->text(), "OK");
  EXPECT_EQ(Form->btnCancel->text(), "Cancel");
  EXPECT_EQ(Rows()->columnCount(), 1);
  EXPECT_EQ(Rows()->headerData(0, Qt::Horizontal).toString(), "Computer Name");
  EXPECT_EQ(Form->vstGroupPc->header()->sectionSize(0), 387);
  ASSERT_EQ(Rows()->rowCount(), 3);
  EXPECT_EQ(Rows()->index(0, 0).data().toString(), "Bob");
  EXPECT_FALSE(Rows()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
  Open();
  // One ticked row among unticked ones lets the picture show both states.
  Tick(1, true);
  EXPECT_TRUE(test::KeepScreenshot(*Form, "restore-pc-filter"));
  Form->reject();
}

// One form goes through four openings, and each relies on what the one before left: nothing after
// the first Cancel, then Bob and Dan after OK.
TEST_F(FrmRestorePcFilter, OkKeepsTheTicksAndCancelPutsBackTheLastOnes) {
  MakeForm();
  AnnounceThree();
  Open();
  Tick(0, true);
  QTest::mouseClick(Form->btnCancel, Qt::LeftButton);
  EXPECT_FALSE(Form->isVisible());
  EXPECT_EQ(Form->result(), QDialog::Rejected);
  EXPECT_FALSE(Form->getIsChecked("PCBOB002")) << "ticked, then Cancel";
  EXPECT_EQ(Ticked(), Texts{});

  Open();
  // Ticked in the order 2, 0, yet the list comes back as PCBOB002, PCDAN004: it follows the rows,
  // not the order of ticking.
  Tick(2, true);
  Tick(0, true);
  QTest::mouseClick(Form->btnOK, Qt::LeftButton);
  EXPECT_EQ(Form->result(), QDialog::Accepted);
  EXPECT_EQ(Form->getSelectItemList(), (Texts{"PCBOB002", "PCDAN004"}));

  Open();
  Click(Form->tbtnRemoveAll);
  EXPECT_EQ(Ticked(), Texts{});
  Form->close();
  EXPECT_EQ(Ticked(), (Texts{"Bob", "Dan"})) << "closing is Cancel";

  Open();
  Click(Form->tbtnSelectAll);
  EXPECT_EQ(Ticked(), (Texts{"Bob", "Cat", "Dan"}));
  // Starting from all three ticked makes the empty result come from Unselect All and not from rows
  // that were never ticked.
  Click(Form->tbtnRemoveAll);
  QTest::mouseClick(Form->btnOK, Qt::LeftButton);
  EXPECT_EQ(Form->getSelectItemList(), Texts{}) << "OK with nothing ticked";
}

// The owners arrive while the window is open. Rows are matched by ID, so the third announcement
// changes row 0 from Bob to Robert in place and the count stays 2.
TEST_F(FrmRestorePcFilter, AnOwnerAnnouncedTwiceKeepsOneRowWithTheLaterName) {
  MakeForm();
  Open();
  Announce("PCBOB002", "Bob");
  Announce("PCCAT003", "Cat");
  Announce("PCBOB002", "Robert");
  ASSERT_EQ(Rows()->rowCount(), 2);
  EXPECT_EQ(Rows()->index(0, 0).data().toString(), "Robert");
  EXPECT_EQ(Rows()->index(1, 0).data().toString(), "Cat");
  Form->reject();
}

TEST_F(FrmRestorePcFilter, TheSavedChoiceSurvivesANewWindowAndTicksOwnersAsTheyCome) {
  MakeForm();
  AnnounceThree();
  Open();
  Tick(1, true);
  QTest::mouseClick(Form->btnOK, Qt::LeftButton);
  // The old window is gone before the file is read, so the next one can only learn the choice from
  // disk.
  Form.reset();
  // The file keeps the ID and not the name, which is why the choice can be matched to an owner who
  // is announced later.
  EXPECT_NE(test::ReadFileText(IniPath).find("vstGroupPc.0=PCCAT003"), std::string::npos);

  TRestorePcFilterInfo next{"PCANN001"};
  TfrmRestorePcFilter again(next, nullptr, IniPath);
  // No owner has been announced to next yet, so the saved ID counts as selected before it has a
  // row.
  EXPECT_EQ(again.getSelectItemList(), Texts{"PCCAT003"});
  EXPECT_TRUE(again.getIsChecked("PCCAT003"));
  TFrmRestorePcFilterAdd add(next, "PCCAT003");
  add.SetPcName("Cat");
  add.Update();
  EXPECT_EQ(again.vstGroupPc->model()->index(0, 0).data(Qt::CheckStateRole).toInt(),
            Qt::Checked);
}

TEST_F(FrmRestorePcFilter, AReadOnlySettingsFileGetsNothingAndTheNextWindowNoTicks) {
  test::WriteFileText(IniPath, "[frmMainForm]\nPcMain=1\n");
  ::chmod(IniPath.c_str(), 0444);
  {
    // The mode 0444 doesn't stop a privileged process from writing, so the test would prove
    // nothing there. This object lives to the end of the block and covers both OK and the form's
    // destruction.
    test::TWithoutAccessOverride heldToPermissions;
    MakeForm();
    AnnounceThree();
    Open();
    Tick(0, true);
    QTest::mouseClick(Form->btnOK, Qt::LeftButton);
    Form.reset();
  }
  ::chmod(IniPath.c_str(), 0600);
  EXPECT_EQ(test::ReadFileText(IniPath), "[frmMainForm]\nPcMain=1\n");
  TRestorePcFilterInfo next{"PCANN001"};
  TfrmRestorePcFilter again(next, nullptr, IniPath);
  EXPECT_EQ(again.getSelectItemList(), Texts{});
}

} // namespace
} // namespace vm
