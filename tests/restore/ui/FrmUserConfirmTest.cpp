// The "Restore Confirm" dialog driven as a user drives it: rows ticked and
// unticked in the list, the tool buttons, OK, Cancel, the close button and
// Escape; a worker's question through the asker; a kept screenshot.

#include "restore/ui/FrmUserConfirm.h"

#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// The tests compare against LocalPath, the first field, since answers name rows by it. Only the
// first row has dates, given in UTC; the other two leave them unset.
const std::vector<TRestoreConfirmInfo> Rows = {
    {"/home/ann/Restored/report.odt", "/srv/copy/report.odt", 1000, 1200,
     TDateTime::Encode(2024, 5, 6, 12, 0, 0), TDateTime::Encode(2024, 5, 7, 9, 15, 0)},
    {"/home/ann/Restored/photo.jpg", "/srv/copy/photo.jpg", 5, 6, {}, {}},
    {"/home/ann/Restored/notes.txt", "/srv/copy/notes.txt", 7, 8, {}, {}},
};

// An older edition of a file over the current one.
const TRestoreConfirmJob Job{"/home/ann/Documents/report.odt", "/media/usb/Store", true, 2,
                             "/home/ann/Restored/report.odt"};

// Ask puts a question to the one form and its callback stores the reply in Answer. The reply
// arrives only when the user acts, so a test asks, drives the widgets and then looks at Answer.
class FrmUserConfirm : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The old answer is dropped before the question is shown, so that a reply from an earlier round
  // can't pass for this one.
  void Ask(const std::vector<TRestoreConfirmInfo> &Question = Rows) {
    Answer.reset();
    Form.ShowQuestion({Job, Question}, [this](TRestoreConfirmAnswer Got) { Answer = std::move(Got); });
  }

  QString Cell(int Row, int Column) const {
    return Form.lvConfirm->model()->index(Row, Column).data().toString();
  }
  // The check box belongs to column 0 of each row, so both this and IsTicked address that cell.
  void Tick(int Row, bool Checked) {
    Form.lvConfirm->model()->setData(Form.lvConfirm->model()->index(Row, 0),
                                     Checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
  bool IsTicked(int Row) const {
    return Form.lvConfirm->model()->index(Row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  void Click(QAction *Button) {
    QTest::mouseClick(Form.tbMain->widgetForAction(Button), Qt::LeftButton);
  }

  TfrmUserConfirm Form;
  // Empty means no reply so far, which is different from a reply whose IsConfirm is false.
  std::optional<TRestoreConfirmAnswer> Answer;
};

TEST_F(FrmUserConfirm, TheDialogShowsItsCaptionColumnsAndButtons) {
  EXPECT_EQ(Form.windowTitle(), "Restore Confirm");
  EXPECT_EQ(Form.objectName(), "frmUserConfirm");
  EXPECT_EQ(Form.size(), QSize(502, 382));
  EXPECT_EQ(Form.tbtnSelectAll->text(), "Select All");
  EXPECT_EQ(Form.tbtnUnselectAll->text(), "Unselect All");
  EXPECT_EQ(Form.btnOK->text(), "OK");
  EXPECT_EQ(Form.btnCancel->text(), "Cancel");
  QAbstractItemModel *model = Form.lvConfirm->model();
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "File Name");
  EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Date Modify");
  EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Restore to");
  EXPECT_GE(Form.lvConfirm->header()->sectionSize(1), 130);
  EXPECT_GE(Form.lvConfirm->header()->sectionSize(2), 130);
  // Each date column says which file its date is of.
  EXPECT_TRUE(model->headerData(1, Qt::Horizontal, Qt::ToolTipRole)
                  .toString()
                  .contains("the file on disk"));
  EXPECT_TRUE(model->headerData(2, Qt::Horizontal, Qt::ToolTipRole)
                  .toString()
                  .contains("the backup copy"));
}

TEST_F(FrmUserConfirm, TheQuestionNamesItsJobAndShowsBothDatesWhole) {
  Ask();
  const QString text = Form.lbJob->text();
  for (const char *part : {"/home/ann/Documents/report.odt", "/media/usb/Store", "kept edition 2",
                           "/home/ann/Restored/report.odt"})
    EXPECT_TRUE(text.contains(part)) << part << " in " << text.toStdString();
  // Asks whether the label would show along with the form, so the result doesn't depend on the
  // window being on screen.
  EXPECT_TRUE(Form.lbJob->isVisibleTo(&Form));
  QHeaderView *header = Form.lvConfirm->header();
  for (int column : {1, 2}) {
    // The column must be wider than the text itself, or the date would be cut short; the check
    // after it asks the same for the column's caption.
    const int textWidth = Form.lvConfirm->fontMetrics().horizontalAdvance(Cell(0, column));
    EXPECT_GT(header->sectionSize(column), textWidth) << column;
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << column;
  }
  EXPECT_TRUE(Form.lvConfirm->model()->index(0, 1).data(Qt::ToolTipRole).toString().startsWith(
      "On disk: /home/ann/Restored/report.odt"));
  // Takes the question back without an answer, so the test leaves no open question behind.
  Form.WithdrawQuestion();
}

TEST_F(FrmUserConfirm, RowsShowTheFileNameAndTheLocalTimesTicked) {
  // The sign in these zone names is reversed, so GMT-2 is ahead of UTC. It must be set before Ask,
  // as the cells hold local times: 12:00 becomes 14:00 and 9:15 becomes 11:15.
  test::TScopedTimeZone zone("Etc/GMT-2"); // two hours east of UTC
  Ask();
  ASSERT_TRUE(Form.isVisible());
  ASSERT_EQ(Form.lvConfirm->model()->rowCount(), 3);
  EXPECT_EQ(Cell(0, 0), "report.odt");
  // Only the time is looked for, because the form of the date depends on the locale.
  EXPECT_TRUE(Cell(0, 1).contains("14:00")) << Cell(0, 1).toStdString();
  EXPECT_TRUE(Cell(0, 2).contains("11:15")) << Cell(0, 2).toStdString();
  // The helper is given 14:00, already local, so it must only format; if it converted too, the
  // text would show 16:00.
  EXPECT_EQ(Cell(0, 1).toStdString(),
            TfrmUserConfirm::LocaleTimeText(TDateTime::Encode(2024, 5, 6, 14, 0, 0)));
  // Every row starts ticked, so pressing OK at once leaves nothing out.
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(IsTicked(row)) << row;
}

TEST_F(FrmUserConfirm, OkCancelCloseAndEscapeAnswerAsTheUserMeantIt) {
  // CancelList names the rows left unticked, by LocalPath and in row order. It is empty both when
  // every row is accepted and when the whole dialog is refused, so IsConfirm has to tell these
  // apart.
  struct TCase {
    const char *Name;
    std::function<void()> Do;
    bool IsConfirm;
    Texts CancelList;
  };
  const std::vector<TCase> cases = {
      {"OK with every row ticked",
       [&] { QTest::mouseClick(Form.btnOK, Qt::LeftButton); },
       true,
       {}},
      {"Cancel", [&] { QTest::mouseClick(Form.btnCancel, Qt::LeftButton); }, false, {}},
      {"the window's close button", [&] { Form.close(); }, false, {}},
      {"every row unticked, then OK",
       [&] {
         for (int row = 0; row < 3; ++row)
           Tick(row, false);
         QTest::mouseClick(Form.btnOK, Qt::LeftButton);
       },
       true,
       {Rows[0].LocalPath, Rows[1].LocalPath, Rows[2].LocalPath}},
      {"Unselect All, then OK",
       [&] {
         Click(Form.tbtnUnselectAll);
         QTest::mouseClick(Form.btnOK, Qt::LeftButton);
       },
       true,
       {Rows[0].LocalPath, Rows[1].LocalPath, Rows[2].LocalPath}},
      {"one unticked, then OK",
       [&] {
         Tick(1, false);
         QTest::mouseClick(Form.btnOK, Qt::LeftButton);
       },
       true,
       {Rows[1].LocalPath}},
      {"Select All after unticking, then OK",
       [&] {
         Tick(0, false);
         Tick(2, false);
         // Two rows are unticked first, so the empty list shows that the button ticked them again.
         Click(Form.tbtnSelectAll);
         QTest::mouseClick(Form.btnOK, Qt::LeftButton);
       },
       true,
       {}},
  };
  for (const TCase &test : cases) {
    // Each round shows the same three rows afresh and ticked, so ticks from one case don't reach
    // the next.
    Ask();
    test.Do();
    // Stops the test when no answer came, since the next lines read through the optional.
    ASSERT_TRUE(Answer.has_value()) << test.Name;
    EXPECT_EQ(Answer->IsConfirm, test.IsConfirm) << test.Name;
    EXPECT_EQ(Answer->CancelList, test.CancelList) << test.Name;
    EXPECT_FALSE(Form.isVisible()) << test.Name;
  }

  Ask();
  // Unlike the close button, which answers with a refusal, Escape neither closes the dialog nor
  // answers.
  QTest::keyClick(&Form, Qt::Key_Escape);
  EXPECT_TRUE(Form.isVisible()) << "Escape has no effect";
  EXPECT_FALSE(Answer.has_value());
  Form.WithdrawQuestion();
  EXPECT_FALSE(Form.isVisible());
  EXPECT_FALSE(Answer.has_value()) << "a withdrawn question has no answer";
}

TEST_F(FrmUserConfirm, AWorkersQuestionReachesTheDialogAndTheNextShowsOnlyItsOwnRows) {
  // Work meant for the window's thread waits here until the test calls RunAll, so the test decides
  // when the dialog is touched, and always from its own thread.
  TManualUiDispatcher ui;
  TRestoreConfirmAsker asker(ui, 5ms);
  asker.SetForm(&Form);
  // Confirm blocks until it is answered, so it runs on a thread of its own while this one plays
  // the user. The question is copied into the task, which may start after this call has returned.
  auto ask = [&](std::vector<TRestoreConfirmInfo> question) {
    return std::async(std::launch::async, [&asker, question] {
      return asker.Confirm(
          {Job, question}, [] { return true; }, [] {});
    });
  };
  // The worker's question shows only if this thread keeps running the queued work. The deadline
  // turns a question that never appears into a failed check and not an endless wait, and the last
  // test() counts a condition met in the final round.
  auto runUiUntil = [&](const std::function<bool()> &test) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!test() && std::chrono::steady_clock::now() < deadline) {
      ui.RunAll();
      std::this_thread::sleep_for(1ms);
    }
    return test();
  };

  auto first = ask(Rows);
  ASSERT_TRUE(runUiUntil([&] { return Form.isVisible(); }));
  Tick(0, false);
  QTest::mouseClick(Form.btnOK, Qt::LeftButton);
  // This waits without running queued work, so the answer has to be given before it.
  TRestoreConfirmAnswer got = first.get();
  EXPECT_TRUE(got.IsConfirm);
  EXPECT_EQ(got.CancelList, Texts{Rows[0].LocalPath});

  // A single row after three, the first of them unticked: rows or ticks left from the first
  // question would show up in the count, the name or the tick.
  auto second = ask({Rows[2]});
  ASSERT_TRUE(runUiUntil([&] { return Form.isVisible(); }));
  ASSERT_EQ(Form.lvConfirm->model()->rowCount(), 1);
  EXPECT_EQ(Cell(0, 0), "notes.txt");
  EXPECT_TRUE(IsTicked(0));
  Form.close();
  EXPECT_FALSE(second.get().IsConfirm);
  // The form is detached only after both workers have had their answers.
  asker.SetForm(nullptr);
}

TEST_F(FrmUserConfirm, AScreenshotOfTheDialogIsKept) {
  Ask();
  // Leaves one row unticked so that the picture shows both states.
  Tick(1, false);
  const std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/restore-confirm.png";
  // The form is drawn straight into an image, so windows lying over it on the screen don't matter.
  EXPECT_TRUE(Form.grab().save(QString::fromStdString(path))) << path;
  Form.WithdrawQuestion();
}

} // namespace
} // namespace vm
