// The update notice offscreen: a newer version opens its page only when
// asked; the answers of a check by hand; nothing for the automatic one.

#include "app/UpdateCheckNotice.h"

#include "foundation/ui/FormUtil.h"
#include "tests/support/QtApplication.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace vm {
namespace {

// Each test runs with MyExplore's openers replaced: a page that would go to the browser is
// appended to Opened instead, so a test can check which address was asked for and how often.
class UpdateNotice : public ::testing::Test {
protected:
  // Run once before the first test of the suite, because the message boxes are widgets and need a
  // QApplication.
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  UpdateNotice() {
    MyExplore::SetOpeners(
        [this](const QUrl &url) {
          Opened.push_back(url.toString());
          return true;
        },
        [](const QString &) { return true; });
  }
  // The URL opener holds this, so it is taken out before Opened is destroyed with the fixture.
  ~UpdateNotice() override { MyExplore::SetOpeners({}, {}); }
  std::vector<QString> Opened;
};

TEST_F(UpdateNotice, ANewerVersionOffersItsPage) {
  TUpdateCheckResult result{TUpdateCheckState::Newer, {"18.0", "https://example.com/v18"}};
  auto box = TUpdateNotice::Prepare(result, false);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text(), "Vaultmoor 18.0 is available.");
  QPushButton *open = TUpdateNotice::getOpenPageButton(*box);
  ASSERT_TRUE(open);
  box->show();
  box->grab().save(QString(VAULTMOOR_ARTEFACT_DIR) + "/update_notice.png");
  // Showing the box must open nothing, so the single entry expected below can come from the click
  // alone.
  EXPECT_TRUE(Opened.empty());
  QTest::mouseClick(open, Qt::LeftButton);
  EXPECT_EQ(Opened, std::vector<QString>{"https://example.com/v18"});
}

TEST_F(UpdateNotice, ByHandAlwaysAnswersTheAutomaticCheckOnlyOfNews) {
  struct TCase {
    TUpdateCheckState State;
    bool IsByHand;
    const char *Text; // null: no notice
  } cases[] = {
      {TUpdateCheckState::UpToDate, true, "Vaultmoor is up to date."},
      {TUpdateCheckState::Failed, true, "The update check failed."},
      {TUpdateCheckState::UpToDate, false, nullptr},
      {TUpdateCheckState::Failed, false, nullptr},
  };
  for (const auto &c : cases) {
    auto box = TUpdateNotice::Prepare({c.State, {}}, c.IsByHand);
    // A null Text means Prepare must return no box; the loop goes on before the box would be
    // dereferenced.
    if (!c.Text) {
      EXPECT_FALSE(box);
      continue;
    }
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), c.Text);
    EXPECT_FALSE(TUpdateNotice::getOpenPageButton(*box));
  }
}

} // namespace
} // namespace vm
