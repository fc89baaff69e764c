// The Backup page's dialogs with the whole back end in this process: the
// View menu's filters decide which destinations the backup tree shows,
// "Group Computers" asks first and keeps its choice over a restart, and
// "Speed" shows and sets the network backup limit.

#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "app/ProgramBackupDialogs.h"
#include "app/Vaultmoor.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/DialogRun.h"
#include "tests/app/BackEndTestSupport.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <optional>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// The part before the colon is the computer's ID, the one given to SetNetworkPcIsOnline; the rest
// is the folder on it.
const std::string DesA = "AAAA0001:/srv/store", DesB = "BBBB0002:/srv/store";

class ProgramBackupDialogs : public ::testing::Test {
public:
  // Qt needs its application object before the first widget is made.
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  ProgramBackupDialogs() : Environment("VAULTMOOR_HOME", Home.Path()) {}
  // Stop also works after a Start that failed halfway, as it checks what exists. The dialog
  // handler is global and captures this fixture or one of its dialogs, so it is cleared here.
  ~ProgramBackupDialogs() override {
    Stop();
    MyDialogRun::SetRunDialog({});
  }

  // The back end with two network destinations whose computers went
  // offline after announcing them, and the page and its dialogs over it.
  void Start() {
    // Built from the inside out: the page needs the form and the back end, and the dialogs need
    // the page and its views. The views are asked for only after AttachViews.
    Vaultmoor.emplace(Dispatcher, Clock, TVaultmoorStores::Program(),
                      test::StepsWithoutTimerThread());
    ASSERT_TRUE(Vaultmoor->Create());
    Form.emplace();
    Page.emplace(*Form, TMainFormBackup::ProgramCommands(*Vaultmoor));
    Page->AttachViews();
    Views = TMyBackupFaceInfo::Installed();
    ASSERT_NE(Views, nullptr);
    Dialogs.emplace(*Form, *Page, *Views);
    DesItemAppApi::AddNetworkItem(DesA, 1000);
    DesItemAppApi::AddNetworkItem(DesB, 1000);
    DesItemAppApi::SetNetworkPcIsOnline("AAAA0001", false);
    DesItemAppApi::SetNetworkPcIsOnline("BBBB0002", false);
    // Lets the page take in the added destinations and their offline state before a test looks at
    // it.
    Dispatcher.RunAll();
  }
  // Takes things down in the reverse order of Start, releasing the views while both the page and
  // the back end still exist. Views keeps its old value, so it may be used again only after the
  // next Start.
  void Stop() {
    Dialogs.reset();
    if (Page)
      Page->ReleaseViews();
    Page.reset();
    Form.reset();
    if (Vaultmoor)
      Vaultmoor->Exit();
    Vaultmoor.reset();
  }
  // The destinations the tree shows, in their order.
  TList ShownDestinations() {
    TList shown;
    TViewNode *root = Views->VstBackup.Root();
    for (int row = 0; row < root->ChildCount(); ++row) {
      const TVstBackupData &d = *Views->VstBackup.Data(root->Child(row));
      // A filtered row stays in the tree with IsHidden set, so counting rows alone would also list
      // destinations the user cannot see.
      if (!d.IsHidden && d.NodeType == BackupNodeType::NetworkDes)
        shown.push_back(d.ItemID);
    }
    return shown;
  }
  // The computer choice answers OK with DesItemID ticked, or Cancel.
  void AnswerPcFilter(const std::string &DesItemID, bool IsOK) {
    // The handler runs later, when the menu action opens the dialog, so the ID and the answer are
    // captured by value.
    MyDialogRun::SetRunDialog([this, DesItemID, IsOK](QDialog &dialog) {
      EXPECT_EQ(&dialog, &Dialogs->getPcFilter());
      TSendPcFilterInfo &filter = Dialogs->getPcFilter().PcFilter;
      // Clearing first leaves exactly one tick, whatever was chosen before. The tick is set for
      // Cancel too, which lets a test see that a cancelled choice is dropped.
      filter.UnselectAll();
      filter.SetChecked(filter.VstGroupPc.FindChild(filter.VstGroupPc.Root(), DesItemID), true);
      return IsOK;
    });
  }

  // Home comes before Environment, which takes its path, and Dispatcher and Clock come before the
  // back end that uses them.
  test::TTempFolder Home;
  test::TScopedEnvironment Environment;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  std::optional<TVaultmoor> Vaultmoor;
  std::optional<TfrmMainForm> Form;
  std::optional<TMainFormBackup> Page;
  std::optional<TProgramBackupDialogs> Dialogs;
  TMyBackupFaceInfo *Views = nullptr;
};

TEST_F(ProgramBackupDialogs, TheFiltersShowOnlineAllOrTheChosenDestinations) {
  Start();
  EXPECT_EQ(Form->getBackupPcFilterText(), "Online");
  EXPECT_EQ(ShownDestinations(), TList{}) << "neither computer is online";

  Form->AllComputers1->trigger();
  EXPECT_EQ(ShownDestinations(), (TList{DesA, DesB}));

  ASSERT_TRUE(Form->GroupComputers1->isEnabled());
  // The answer has to be in place before the trigger, because the dialog runs inside it.
  AnswerPcFilter(DesB, true);
  Form->GroupComputers1->trigger();
  EXPECT_EQ(Form->getBackupPcFilterText(), "Group");
  EXPECT_EQ(ShownDestinations(), (TList{DesB}));

  // Cancel changes neither the choice nor the filter.
  Form->AllComputers1->trigger();
  AnswerPcFilter(DesA, false);
  Form->GroupComputers1->trigger();
  EXPECT_EQ(Form->getBackupPcFilterText(), "All");
  EXPECT_EQ(Form->getBackupPcFilter(), 2) << "the click's tick went back";
  // The cancelled dialog had only DesA ticked, yet the earlier choice of DesB is back.
  EXPECT_EQ(Dialogs->getPcFilter().getSelectItemList(), TList{DesB});

  // A destination whose computer comes online shows under "Online".
  Form->OnlineComputers1->trigger();
  // Only DesA's computer comes online, so DesB must stay hidden. The change reaches the tree
  // through the dispatcher, hence RunAll before the check.
  DesItemAppApi::SetNetworkPcIsOnline("AAAA0001", true);
  Dispatcher.RunAll();
  EXPECT_EQ(ShownDestinations(), TList{DesA});
}

TEST_F(ProgramBackupDialogs, TheChosenDestinationsSurviveARestart) {
  Start();
  AnswerPcFilter(DesA, true);
  Form->GroupComputers1->trigger();
  ASSERT_EQ(ShownDestinations(), TList{DesA});
  Stop();

  Start();
  // Checked before any dialog is opened, so the tick can only come from the store. Start has added
  // both destinations again by now, which must not reset the choice.
  EXPECT_TRUE(Dialogs->getPcFilter().getIsChecked(DesA));
  EXPECT_FALSE(Dialogs->getPcFilter().getIsChecked(DesB));
  // This answer ticks DesA itself, so the last check shows that the filter works after a restart,
  // not that the choice was kept.
  AnswerPcFilter(DesA, true);
  Form->GroupComputers1->trigger();
  EXPECT_EQ(ShownDestinations(), TList{DesA});
}

TEST_F(ProgramBackupDialogs, SpeedShowsTheLimitAndSetsAChangedOne) {
  Start();
  ASSERT_TRUE(Form->tbtnBackupSpeed->isEnabled());
  // Both handlers below capture this reference; it stays valid until Stop destroys Dialogs.
  TfrmBackupSpeedLimit &speed = Dialogs->getSpeedLimit();
  // Checks what the dialog shows first, no limit, and then answers OK with 250 MB.
  MyDialogRun::SetRunDialog([&speed](QDialog &dialog) {
    EXPECT_EQ(&dialog, &speed);
    EXPECT_TRUE(speed.rbNoLimit->isChecked());
    speed.rbLimit->setChecked(true);
    speed.edtSpeed->setText("250");
    speed.cbbSpeedType->setCurrentIndex(TfrmSpeedLimit::SpeedTypeMB);
    return true;
  });
  Form->tbtnBackupSpeed->trigger();
  // Runs the waiting interface work before the stored limit and the button's text are checked.
  Dispatcher.RunAll();
  EXPECT_TRUE(BackupSpeedInfoReadUtil::getIsLimit());
  EXPECT_EQ(BackupSpeedInfoReadUtil::getLimitType(), TfrmSpeedLimit::SpeedTypeMB);
  EXPECT_EQ(BackupSpeedInfoReadUtil::getLimitValue(), 250);
  EXPECT_EQ(Form->tbtnBackupSpeed->text().toStdString(), "Speed ( Limited )");

  // Cancel keeps the limit.
  MyDialogRun::SetRunDialog([&speed](QDialog &) {
    // The dialog opens with the stored 250. Choosing no limit and then cancelling must leave that
    // limit on.
    EXPECT_EQ(speed.edtSpeed->text().toStdString(), "250");
    speed.rbNoLimit->setChecked(true);
    return false;
  });
  Form->tbtnBackupSpeed->trigger();
  EXPECT_TRUE(BackupSpeedInfoReadUtil::getIsLimit());
}

} // namespace
} // namespace vm
