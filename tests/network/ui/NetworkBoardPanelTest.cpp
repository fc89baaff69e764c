// The warning board offscreen: each warning shows its page with its text
// as plain text, and its buttons act with the group, address and port the
// board remembers; a kept screenshot of every page.

#include "network/ui/NetworkBoardPanel.h"

#include "network/MyNetPcInfo.h"
#include "tests/support/QtApplication.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace vm {
namespace {

// Takes the warning board through a table of warnings and checks page, text, height and button for
// each. A call on ErrorStatus posts a face, the views apply it, and OnBoardChanged makes the panel
// refresh, all before the call returns. In the other direction a click on the panel calls one of
// these actions, which writes its name and arguments down as one string. Comparing that string
// shows whether the panel remembered the group, address and port of the warning.
class TRecordingActions final : public TNetworkBoardActions {
public:
  void NewBackupJob() override { Calls.push_back("NewBackupJob"); }
  void JoinGroup() override { Calls.push_back("JoinGroup"); }
  void SignupGroup(const std::string &GroupName) override {
    Calls.push_back("Signup " + GroupName);
  }
  void InputPasswordAgain(const std::string &GroupName) override {
    Calls.push_back("Password " + GroupName);
  }
  void ConnectNow() override { Calls.push_back("ConnectNow"); }
  void InputAddressAgain(const std::string &Domain, const std::string &Port) override {
    Calls.push_back("Address " + Domain + " " + Port);
  }
  void InputSecurityIDAgain() override { Calls.push_back("SecurityID"); }
  void ShowEditionDetails() override { Calls.push_back("Details"); }
  void CheckForUpdates() override { Calls.push_back("CheckForUpdates"); }
  void HideBoard() override { Calls.push_back("Hide"); }
  std::vector<std::string> Calls;
};

// Applies a change inside the call that caused it, so the panel can be checked right after a
// warning is raised. It keeps a reference, so the views must outlive it.
class TDirectPost final : public TNetworkFacePost {
public:
  explicit TDirectPost(TNetworkStatusViews &Views) : Views(Views) {}
  void Post(TNetworkFace Face) override { Views.Apply(Face); }

private:
  TNetworkStatusViews &Views;
};

TEST(NetworkBoardPanel, EveryWarningShowsItsPageAndItsButtonsUseWhatTheBoardRemembers) {
  test::EnsureQApplication();
  TNetworkStatusViews views;
  TDirectPost post(views);
  TMyNetPcInfo netPcInfo;
  TNetworkStatusApis apis(post, netPcInfo);
  TRecordingActions actions;
  QWidget window;
  window.resize(600, 220);
  // The window is the panel's parent and deletes it, hence no delete here.
  auto *panel = new TNetworkBoardPanel(views.Board, actions, &window);
  panel->setGeometry(0, 0, 600, 220);
  // Connects the views to the panel; without it the board's data would change and the panel would
  // stay as it was. The callback holds a bare pointer, so the board must not change once the
  // window is gone.
  views.OnBoardChanged = [panel] { panel->Refresh(); };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The window is open, yet the board stays hidden as long as there is no warning.
  EXPECT_FALSE(panel->isVisible());

  auto &error = apis.ErrorStatus;
  // SubPage is null for a page that has no inner pages, and Label is null where no text is
  // compared; Text is read only together with Label.
  struct TCase {
    const char *Name;
    std::function<void()> Show;
    QWidget *Page, *SubPage;
    QLabel *Label;
    const char *Text;
    QPushButton *Button;
    const char *Call;
  };
  const TCase cases[] = {
      {"no-pc", [&] { error.ShowNoPc(); }, panel->tsNoPc, nullptr, nullptr, nullptr,
       panel->btnJoinAGroup, "JoinGroup"},
      {"group-not-exist", [&] { error.ShowGroupNotExist("<i>family</i>"); }, panel->tsNotConn,
       panel->tsGroupNotEixst, panel->lbGroupNotExist, "Group \"<i>family</i>\" does not exist.",
       panel->btnSignupGroup, "Signup <i>family</i>"},
      {"group-password", [&] { error.ShowGroupPasswordError("work"); }, panel->tsNotConn,
       panel->tsGroupPasswordError, panel->lbGroupPassword, "Group \"work\" password is incorrect.",
       panel->btnInputAgain, "Password work"},
      {"ip-error",
       [&] {
         // Two calls make up this warning: the first sets the address, the second the time until
         // the next attempt. The 90 is checked after the loop as "1.5 Minutes", that is 90 / 60.
         error.ShowIpError("nas.example", "9595");
         error.ShowConnAgainRemain(90);
       },
       panel->tsNotConn, panel->tsIpError, panel->lbIpError,
       "Can not parse \"nas.example\" to ip address.", panel->btnInputDomain,
       "Address nas.example 9595"},
      {"not-conn-pc", [&] { error.ShowCannotConn("127.0.0.5", "9600"); }, panel->tsNotConn,
       panel->tsNotConnPc, panel->lbNotConnPcTitle,
       "Remote computer \"127.0.0.5:9600\" cannot connect.", panel->Button3,
       "Address 127.0.0.5 9600"},
      {"security-id", [&] { error.ShowSecurityError("127.0.0.5", "9600", "OtherSet"); },
       panel->tsNotConn, panel->tsSecurityIDError, panel->lbConnPcSecurityID,
       "127.0.0.5:9600 set up Security ID Number but You did not", panel->Button4, "SecurityID"},
      {"edition-new", [&] { error.ShowExistOldEdition("127.0.0.8", false); },
       panel->tsEditionNotMatch, panel->tsNewEdition, nullptr, nullptr, panel->btnEditionDetails,
       "Details"},
      {"edition-old", [&] { error.ShowExistOldEdition("127.0.0.9", true); },
       panel->tsEditionNotMatch, panel->tsOldEdition, nullptr, nullptr, panel->btnCheck4Upgrade,
       "CheckForUpdates"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Hides the board first, so its being visible afterwards is due to this warning and not left
    // over from the one before.
    error.HideError();
    EXPECT_FALSE(panel->isVisible());
    c.Show();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(c.Page->isVisible());
    if (c.SubPage) {
      EXPECT_TRUE(c.SubPage->isVisible());
    }
    if (c.Label) {
      EXPECT_EQ(c.Label->text().toStdString(), c.Text);
      // The group name with tags shows why this matters: as rich text the label would drop them
      // and print the name in italics.
      EXPECT_EQ(c.Label->textFormat(), Qt::PlainText);
    }
    // The page for no computers has a height of its own; the others share one.
    EXPECT_EQ(panel->height(), c.Page == panel->tsNoPc ? TNetworkBoardPanel::NoPcHeight
                                                       : TNetworkBoardPanel::WarningHeight);
    // Fits the window to the panel, so the picture holds the board without an empty strip below
    // it.
    window.resize(600, panel->height());
    // The layouts take the new texts as the event loop would.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(window.grab().save(
        QString::fromStdString(std::string(VAULTMOOR_ARTEFACT_DIR) + "/board-" + c.Name + ".png")));
    // Emptied just before the click, so the first entry is what this button did.
    actions.Calls.clear();
    QTest::mouseClick(c.Button, Qt::LeftButton);
    // Stops here if the button did nothing, because front on an empty vector is undefined.
    ASSERT_FALSE(actions.Calls.empty());
    // Looks at the first call only, since the button of the last case makes two.
    EXPECT_EQ(actions.Calls.front(), c.Call);
  }
  // Read after the loop: the warnings that followed the address error have left this label's text
  // alone.
  EXPECT_EQ(panel->lbIpErrorTime->text().toStdString(),
            "It will connect again after 1.5 Minutes or you can ");
  // "Check For Updates" also hides the board.
  EXPECT_EQ(actions.Calls, (std::vector<std::string>{"CheckForUpdates", "Hide"}));
}

} // namespace
} // namespace vm
