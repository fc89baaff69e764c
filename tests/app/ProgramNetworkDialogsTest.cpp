// The network's windows in the main window with the whole back end in this
// process: the Network menu's entries open their dialogs, the posted
// status changes show in the status bar and on the warning board, and the
// board's buttons act through the network's dialogs.

#include "app/MainForm.h"
#include "app/ProgramNetworkDialogs.h"
#include "app/ProgramNetworkViews.h"
#include "app/Vaultmoor.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/MyMessageBox.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkNode.h"
#include "tests/app/BackEndTestSupport.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QLabel>
#include "network/MyUrl.h"
#include "network/ui/NetworkBoardPanel.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace vm {
namespace {

using TList = std::vector<std::string>;

class ProgramNetworkDialogs : public ::testing::Test {
public:
  static void SetUpTestSuite() { test::EnsureQApplication(); }


  ProgramNetworkDialogs()
      : Environment("VAULTMOOR_HOME", Home.Path()),
        Vaultmoor(Dispatcher, Clock, TVaultmoorStores::Program(), test::StepsWithoutTimerThread()) {
    // "Are you sure to restart network?" is answered No.
    MyMessageBox::SetAnswerer(std::make_unique<test::TTextAnswerer>(Shown, false));
    EXPECT_TRUE(Vaultmoor.Create());
    Dispatcher.RunAll();
    Views = Vaultmoor.Objects().Get<TProgramNetworkViews>(VaultmoorSlot::NetworkViews);
    Node = Vaultmoor.Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
    MakeDialogs(LoopbackWebService);
  }
  // The group commands need a web-service address; this one is never
  // asked in these tests.
  static constexpr const char *LoopbackWebService = "http://127.0.0.1:9";
  void MakeDialogs(const std::string &WebBaseAddress) {
    Dialogs.reset();
    Dialogs = std::make_unique<TProgramNetworkDialogs>(
        Form, *Views, Node->Ops, WebBaseAddress,
        TNetworkDialogCommands{[this] { Asked.push_back("new job"); },
                               [this] { Asked.push_back("security ID"); }, {}});
  }
  ~ProgramNetworkDialogs() override {
    Dialogs.reset();
    Vaultmoor.Exit();
    MyMessageBox::SetAnswerer(nullptr);
  }

  // Runs what the network posted for the views.
  void RunFaces() { Dispatcher.RunAll(); }

  test::TTempFolder Home;
  test::TScopedEnvironment Environment;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  TVaultmoor Vaultmoor;
  TfrmMainForm Form;
  TList Shown, Asked;
  TProgramNetworkViews *Views = nullptr;
  TNetworkNode *Node = nullptr;
  std::unique_ptr<TProgramNetworkDialogs> Dialogs;
};

TEST_F(ProgramNetworkDialogs, TheNetworkMenusEntriesAreEnabledAndOpenTheirDialogs) {
  for (QAction *item : {Form.miLocalNetwork, Form.SignupaGroup1, Form.JoinaGroup1,
                        Form.ConnecttoaComputer1, Form.NetworkStatus2, Form.tbtnBackupNetwork})
    EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();

  Form.JoinaGroup1->trigger();
  EXPECT_TRUE(Dialogs->getJoinGroup().isVisible());
  EXPECT_EQ(Dialogs->getJoinGroup().PcMain->currentWidget(), Dialogs->getJoinGroup().tsJoinGroup);
  Dialogs->getJoinGroup().hide();
  Form.SignupaGroup1->trigger();
  EXPECT_EQ(Dialogs->getJoinGroup().PcMain->currentWidget(),
            Dialogs->getJoinGroup().tsSignupGroup);
  Dialogs->getJoinGroup().hide();

  Form.ConnecttoaComputer1->trigger();
  EXPECT_TRUE(Dialogs->getConnComputer().isVisible());
  Dialogs->getConnComputer().edtIp->setText("127.0.0.1");
  Dialogs->getConnComputer().edtPort->setText("70000");
  Dialogs->getConnComputer().btnOK->click();
  EXPECT_TRUE(Dialogs->getConnComputer().isVisible()) << "a wrong port keeps it open";
  ASSERT_FALSE(Shown.empty());
  Dialogs->getConnComputer().hide();

  Form.NetworkStatus2->trigger();
  EXPECT_TRUE(Dialogs->getNetworkStatus().isVisible());
  Dialogs->getNetworkStatus().hide();
}

// Without a web-service address the group commands are disabled where
// they are offered and say why, instead of refusing once the dialog's
// fields are filled.
TEST_F(ProgramNetworkDialogs, WithoutAWebServiceTheGroupCommandsAreDisabledAndSayWhy) {
  MakeDialogs("");
  for (QAction *item : {Form.SignupaGroup1, Form.JoinaGroup1}) {
    SCOPED_TRACE(item->objectName().toStdString());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->toolTip().toStdString(), MyUrl::NotSetHint);
    item->trigger();
    EXPECT_FALSE(Dialogs->getJoinGroup().isVisible());
  }
  EXPECT_TRUE(Form.PmNetwork->toolTipsVisible());
  TNetworkBoardPanel &board = Dialogs->getBoard();
  for (QPushButton *button : {board.Button1, board.btnSignupGroup, board.btnJoinAGroup}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip().toStdString(), MyUrl::NotSetHint);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(Dialogs->getJoinGroup().isVisible());
  }
  EXPECT_TRUE(Form.ConnecttoaComputer1->isEnabled()) << "a computer is reached without it";

  MakeDialogs(LoopbackWebService);
  EXPECT_TRUE(Form.SignupaGroup1->isEnabled());
  EXPECT_TRUE(Dialogs->getBoard().btnSignupGroup->isEnabled());
}

TEST_F(ProgramNetworkDialogs, LocalNetworkAsksBeforeItRestartsTheCurrentMode) {
  RunFaces();
  // The local network is the mode: the entry asks first.
  Form.miLocalNetwork->trigger();
  EXPECT_EQ(Shown, (TList{NetworkModeApi::RestartQuestion}));
  // In a group, the entry goes back to the local network without asking.
  NetworkModeApi::AddGroup(Node->Ops, "Team", "pw");
  NetworkModeApi::SelectGroup(Node->Ops, "Team");
  RunFaces();
  EXPECT_EQ(Views->getNetworkModePane(), "Group: Team");
  Form.miLocalNetwork->trigger();
  RunFaces();
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Form.sbNetworkMode->text().toStdString(), "Local Network");
}

TEST_F(ProgramNetworkDialogs, StatusChangesShowInTheStatusBarAndOnTheBoard) {
  Node->Ops.PostFace("TSbMyStatusConningInfo", {});
  RunFaces();
  // The run loop may have told its own "connecting" before.
  EXPECT_TRUE(Form.sbMyStatus->text().startsWith("Connecting."));
  EXPECT_FALSE(Form.sbMyStatusIcon->pixmap().isNull());
  Node->Ops.PostFace("TSbMyStatusConnInfo", {});
  Node->Ops.PostFace(NetworkModeFace::SbNetworkSecuritySet, {"true"});
  RunFaces();
  EXPECT_EQ(Form.sbMyStatus->text().toStdString(), "Connected");
  EXPECT_EQ(Form.sbNetworkMode->text().toStdString(), "Local Network ( Security )");

  // A group that is not there: its page on the board, whose buttons
  // open the group dialog with the remembered group.
  Node->Ops.PostFace("TPlNetworkGroupNotExist", {"Team <&>"});
  RunFaces();
  TNetworkBoardPanel &board = Dialogs->getBoard();
  ASSERT_TRUE(Views->Status.Board.IsVisible);
  EXPECT_FALSE(board.isHidden());
  EXPECT_EQ(board.pcNetworkWarnning->currentWidget(), board.tsNotConn);
  EXPECT_EQ(board.PcRemoteWarinning->currentWidget(), board.tsGroupNotEixst);
  board.btnSignupGroup->click();
  EXPECT_EQ(Dialogs->getJoinGroup().PcMain->currentWidget(),
            Dialogs->getJoinGroup().tsSignupGroup);
  EXPECT_EQ(Dialogs->getJoinGroup().edtSignName->text().toStdString(), "Team <&>");
  Dialogs->getJoinGroup().hide();
  EXPECT_FALSE(board.btnCheck4Upgrade->isEnabled()) << "no update check in this program";
}

TEST_F(ProgramNetworkDialogs, ASecurityIdErrorOpensTheSettingsOnTheirSecurityId) {
  Node->Ops.PostFace(NetworkModeFace::AdvanceSecurityIDError, {});
  RunFaces();
  EXPECT_EQ(Asked, (TList{"security ID"}));
}

} // namespace
} // namespace vm
