// The network status window and the edition window offscreen, fed by the
// changes the status operations post: the page shown first, a failed
// address opening its computer, the explanation of the selected own row,
// Escape; kept screenshots of both pages and of the edition window.

#include "network/ui/FrmNetworkStatus.h"

#include "network/MyNetPcInfo.h"
#include "network/ui/NetworkStatusIcons.h"
#include "tests/support/QtApplication.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vm {
namespace {

// Feeds the status and edition windows through the same operations that report network changes,
// then reads their models and widgets. An operation on TNetworkStatusApis posts a face, this class
// applies it to the views within the same call, and the windows show the views. A test can
// therefore check a widget on the line after an operation, with no event loop in between. The
// views must outlive both the poster and the windows. The last test checks the icon table by
// itself.
class TDirectPost final : public TNetworkFacePost {
public:
  explicit TDirectPost(TNetworkStatusViews &Views) : Views(Views) {}
  void Post(TNetworkFace Face) override { Views.Apply(Face); }

private:
  TNetworkStatusViews &Views;
};

// Returns false if the picture could not be written, so a missing or read-only artefact folder
// fails the calling test.
bool KeepScreenshot(QWidget &Window, const std::string &Name) {
  const std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/" + Name + ".png";
  return Window.grab().save(QString::fromStdString(path));
}

class FrmNeworkStatus : public ::testing::Test {
protected:
  // The form is created in the body, after the application exists, because Qt does not allow a
  // widget before that. As a plain member it would be built too early.
  FrmNeworkStatus() {
    test::EnsureQApplication();
    Form = std::make_unique<TfrmNeworkStatus>(Views.Window);
  }

  // Sets up one computer for each situation: A1 is online and reached, B2 is online but neither of
  // its two addresses connects, and C3 has no address. For this computer the internet socket is
  // marked as successful and the LAN socket is not, which leaves the LAN row as the problem the
  // second test looks at.
  void Fill() {
    Apis.Status.AddItem("A1", "Ann <b>laptop</b>");
    Apis.Status.SetIsOnline("A1", true);
    Apis.Status.SetIsServer("A1", true);
    Apis.Status.SetConnInfo("A1", "192.168.1.4", true, true, "9595");
    Apis.Status.AddItem("B2", "Bob");
    Apis.Status.SetIsOnline("B2", true);
    Apis.Status.SetConnInfo("B2", "192.168.1.7", true, false, "9595");
    Apis.Status.SetConnInfo("B2", "203.0.113.7", false, false, "9595");
    Apis.Status.AddItem("C3", "Carl");
    Apis.MyStatus.GroupConnections("family");
    Apis.MyStatus.SetBroadcastPort("6542", "");
    Apis.MyStatus.SetLanSocket("192.168.1.5", "9595");
    Apis.MyStatus.SetInternetSocket("203.0.113.4", "9595");
    Apis.MyStatus.SetInternetSocketSuccess();
    Apis.MyStatus.SetIsExistUpnp(true, "http://192.168.1.1:5000/ctl");
    Apis.MyStatus.SetIsPortMapCompleted(false);
  }

  // Making a row current is what selecting it by mouse or keyboard does, so the explanation reacts
  // as it would for a user.
  void Select(int Row) {
    Form->LvMyNetworkStatus->setCurrentIndex(Form->LvMyNetworkStatus->model()->index(Row, 0));
  }

  TNetworkStatusViews Views;
  TDirectPost Post{Views};
  TMyNetPcInfo NetPcInfo;
  TNetworkStatusApis Apis{Post, NetPcInfo};
  // Declared last so that it is destroyed before the views whose models it displays.
  std::unique_ptr<TfrmNeworkStatus> Form;
};

TEST_F(FrmNeworkStatus, ShowsTheComputersFirstWithFailedAddressesOpened) {
  Fill();
  // Chooses the other page before the show, so the check below proves that showing brings the
  // computers' page back.
  Form->PcMain->setCurrentWidget(Form->tsMyPcConn);
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  EXPECT_EQ(Form->windowTitle(), "Nework Status");
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsNetworkConn);
  auto *model = Form->vstNetworkStatus->model();
  ASSERT_EQ(model->rowCount(), 3);
  EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "Can Connect");
  EXPECT_EQ(model->index(0, 0).data().toString(), "Ann <b>laptop</b>");
  EXPECT_EQ(model->index(0, 5).data().toString(), "Server");
  // Two addresses were reported for Bob but he has one child row, which holds the second address,
  // 203.0.113.7. He is expanded without a click because his connections failed.
  const QModelIndex bob = model->index(1, 0);
  EXPECT_EQ(model->rowCount(bob), 1);
  EXPECT_TRUE(Form->vstNetworkStatus->isExpanded(bob));
  EXPECT_EQ(model->index(0, 1, bob).data().toString(), "203.0.113.7");
  // This column shows its state as a picture, so the check asks for the decoration and not the
  // text.
  EXPECT_FALSE(model->index(0, 4, bob).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(KeepScreenshot(*Form, "network-status-computers"));
}

TEST_F(FrmNeworkStatus, TheSelectedOwnRowExplainsItsProblem) {
  Fill();
  Form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
  Form->PcMain->setCurrentWidget(Form->tsMyPcConn);
  struct TCase {
    int Row;
    int Page; // -1: no explanation
  };
  // Row 7 comes twice: the second time proves that the explanation returns after rows without one,
  // and it leaves row 7 selected for the screenshot and the step after it.
  for (const TCase c : {TCase{7, 2}, TCase{0, -1}, TCase{11, -1}, TCase{3, -1}, TCase{7, 2}}) {
    Select(c.Row);
    EXPECT_EQ(Form->plHint->isVisible(), c.Page >= 0) << c.Row;
    if (c.Page >= 0) {
      EXPECT_EQ(Form->PcErrorMsg->currentIndex(), c.Page) << c.Row;
    }
  }
  EXPECT_TRUE(KeepScreenshot(*Form, "network-status-my-computer"));
  // The row the user looks at stops being a problem.
  Apis.MyStatus.SetLanSocketSuccess();
  // The selection has not moved, so the explanation must also follow a change in the data.
  EXPECT_FALSE(Form->plHint->isVisible());
  auto *model = Form->LvMyNetworkStatus->model();
  EXPECT_EQ(model->rowCount(), 15);
  EXPECT_EQ(model->index(0, 1).data().toString(), "Group: family");
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(Form->isVisible());
}

TEST(FrmEditonNotMatch, ListsTheHostsOfAnotherEdition) {
  test::EnsureQApplication();
  TNetworkStatusViews views;
  TDirectPost post(views);
  TMyNetPcInfo netPcInfo;
  TNetworkStatusApis apis(post, netPcInfo);
  // Both hosts are reported before the window exists; it has to show what the views already hold.
  apis.EditionError.AddItem("192.168.1.9", "Dora");
  apis.EditionError.AddItem("192.168.1.12", "Ed");
  TfrmEditonNotMatch form(views.LvComputer);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Vaultmoor");
  EXPECT_EQ(form.lbTitle->textFormat(), Qt::PlainText);
  auto *model = form.lvComputer->model();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Computer IP");
  EXPECT_EQ(model->index(1, 1).data().toString(), "Ed");
  EXPECT_TRUE(KeepScreenshot(form, "edition-not-match"));
}

TEST(NetworkStatusIcons, EveryIconOfTheTableHasAPicture) {
  test::EnsureQApplication();
  // The loop relies on the values from PcOffline to EditionPc being consecutive. An icon added
  // after EditionPc is not covered until the upper bound is moved.
  for (int icon = static_cast<int>(TNetworkStatusIcon::PcOffline);
       icon <= static_cast<int>(TNetworkStatusIcon::EditionPc); ++icon)
    EXPECT_FALSE(NetworkStatusIcons::getIcon(static_cast<TNetworkStatusIcon>(icon)).isNull())
        << icon;
  // None is the one value that must give an empty icon, so rows without a state stay blank.
  EXPECT_TRUE(NetworkStatusIcons::getIcon(TNetworkStatusIcon::None).isNull());
}

} // namespace
} // namespace vm
