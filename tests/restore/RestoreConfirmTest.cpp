// The overwrite question of a restore job: the dialog's list (rows, local
// times, ticks, the cancel list) and the asker that carries a worker's
// question to the UI thread and waits for the answer with a stop test.

#include "restore/RestoreConfirm.h"
#include "restore/RestoreConfirmInfo.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace vm {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

// LocalPath is appended to the storage folder with no separator, so it has to begin with a slash:
// "/x/same" becomes "/srv/Storage/copy/x/same". The sizes are fixed, 10 for the file on disk and
// 20 for the replacing one, so a test can tell whether the list swapped them.
TRestoreConfirmInfo Replacement(const std::string &LocalPath, TDateTime LocalDate = {},
                                TDateTime RestoreDate = {}) {
  return {LocalPath, "/srv/Storage/copy" + LocalPath, 10, 20, LocalDate, RestoreDate};
}

// Three different paths, one of them in a subfolder, so an expected cancel list shows exactly
// which rows it holds and in which order.
const std::vector<TRestoreConfirmInfo> ThreeRows = {Replacement("/home/ann/Restored/a.txt"),
                                                    Replacement("/home/ann/Restored/sub/b.odt"),
                                                    Replacement("/home/ann/Restored/c")};

const TRestoreConfirmJob DocsJob{"/home/ann/Documents", "/media/usb/Store", false, 0,
                                 "/home/ann/Restored"};
// Differs from DocsJob in every field, so a question that kept any part of the previous job
// compares unequal.
const TRestoreConfirmJob PhotoEditionJob{"/home/ann/photo.jpg", "Bob's Desktop", true, 2,
                                         "/home/ann/Restored/photo.jpg"};

// Reads the text through the view's cells instead of the row data, so the checks cover what the
// dialog would display. The children of the root are taken in row order.
Texts Column(const TRestoreConfirmList &List, int ColumnIndex) {
  Texts texts;
  for (int row = 0; row < List.Count(); ++row)
    texts.push_back(List.LvConfirm.Cell(List.LvConfirm.Root()->Child(row), ColumnIndex).Text);
  return texts;
}

// ---- the list
// ---------------------------------------------------------------------------

TEST(RestoreConfirmList, RowsShowNamesAndLocalTimesTickedAndKeepTheirValues) {
  // Signs in the Etc zone names run opposite to the usual notation, and these zones have no summer
  // time, so the May and the December date below both move by the same two hours.
  test::TScopedTimeZone zone("Etc/GMT-2"); // two hours east of UTC
  TRestoreConfirmList list;
  // The first row's restore time crosses a year when shifted: 2024-12-31 23:30:05 becomes
  // 2025-01-01 01:30:05. The second row has no dates, and a zero TDateTime is shifted like any
  // other, giving 1899-12-30 02:00:00.
  list.SetItems({Replacement("/home/ann/Restored/a.txt", TDateTime::Encode(2024, 5, 6, 12, 0, 0),
                             TDateTime::Encode(2024, 12, 31, 23, 30, 5)),
                 Replacement("/home/ann/Restored/sub/b.odt")});

  EXPECT_EQ(list.LvConfirm.ColumnCaption(0), "File Name");
  EXPECT_EQ(list.LvConfirm.ColumnCaption(1), "Date Modify");
  EXPECT_EQ(list.LvConfirm.ColumnCaption(2), "Restore to");
  EXPECT_EQ(Column(list, 0), (Texts{"a.txt", "b.odt"}));
  EXPECT_EQ(Column(list, 1), (Texts{"2024-05-06 14:00:00", "1899-12-30 02:00:00"}));
  EXPECT_EQ(Column(list, 2)[0], "2025-01-01 01:30:05") << "the replacing version's time";
  // Asserted, not expected, because the checks after it dereference the row and would crash on
  // null.
  ASSERT_NE(list.Row(0), nullptr);
  EXPECT_TRUE(list.Row(0)->IsChecked && list.Row(1)->IsChecked);
  EXPECT_EQ(list.Row(0)->LocalSize, 10);
  EXPECT_EQ(list.Row(0)->RestoreSize, 20);
  EXPECT_EQ(list.Row(0)->RestorePath, "/srv/Storage/copy/home/ann/Restored/a.txt");
  EXPECT_TRUE(list.getCancelList().empty());
}

TEST(RestoreConfirmList, TheCancelListHoldsTheUntickedRowsInRowOrder) {
  struct TCase {
    const char *Name;
    std::function<void(TRestoreConfirmList &)> Clicks;
    Texts Cancelled;
  };
  const std::string a = ThreeRows[0].LocalPath, b = ThreeRows[1].LocalPath,
                    c = ThreeRows[2].LocalPath;
  // Each case gives the clicks made on a freshly filled list and the local paths that must then be
  // in the cancel list. Rows start ticked, so a case without clicks cancels nothing.
  const std::vector<TCase> cases = {
      {"nothing unticked", [](TRestoreConfirmList &) {}, {}},
      {"the last, then the first",
       [](TRestoreConfirmList &l) {
         // Unticked from the bottom up on purpose: the expected {a, c} can then come from walking
         // the rows, not from remembering the order of the clicks.
         l.SetChecked(2, false);
         l.SetChecked(0, false);
       },
       {a, c}},
      {"ticked again",
       [](TRestoreConfirmList &l) {
         l.SetChecked(1, false);
         l.SetChecked(1, true);
       },
       {}},
      {"Unselect All", [](TRestoreConfirmList &l) { l.UnselectAll(); }, {a, b, c}},
      {"Select All after unticking",
       [](TRestoreConfirmList &l) {
         // Row 1 stays ticked, so SelectAll meets a mix of both states and has to leave all three
         // ticked, not flip them.
         l.SetChecked(0, false);
         l.SetChecked(2, false);
         l.SelectAll();
       },
       {}},
  };
  for (const TCase &test : cases) {
    // A new list for each case, so no tick carries over into the next one.
    TRestoreConfirmList list;
    list.SetItems(ThreeRows);
    test.Clicks(list);
    EXPECT_EQ(list.getCancelList(), test.Cancelled) << test.Name;
  }
}

TEST(RestoreConfirmList, ANewQuestionShowsOnlyItsOwnRowsAndRowsNeverMerge) {
  TRestoreConfirmList list;
  list.SetItems(ThreeRows);
  list.SetChecked(1, false);
  // Two rows with the same path have to stay two rows. The row unticked above had index 1, which
  // exists again here, so a tick state kept by index would show up in the cancel list.
  list.SetItems({Replacement("/x/same"), Replacement("/x/same")});
  EXPECT_EQ(Column(list, 0), (Texts{"same", "same"}));
  EXPECT_TRUE(list.getCancelList().empty()) << "no tick of the last question stays";
  // The list has two rows, so index 5 is out of range: the call reports false and leaves the list
  // as it is.
  EXPECT_FALSE(list.SetChecked(5, false));
  list.ClearItems();
  EXPECT_EQ(list.Count(), 0);
}

TEST(RestoreConfirmList, TheDatesSayWhichFileTheyAreOf) {
  // With UTC the hints show the encoded times unchanged, so the expected texts can be compared
  // with the dates given to the row.
  test::TScopedTimeZone zone("UTC");
  TRestoreConfirmList list;
  list.SetItems({Replacement("/home/ann/Restored/a.txt", TDateTime::Encode(2024, 5, 6, 12, 0, 0),
                             TDateTime::Encode(2024, 12, 31, 23, 30, 5))});
  const TViewNode *row = list.LvConfirm.Root()->Child(0);
  // The two dates differ, so a hint that paired a path with the other file's time would fail here.
  EXPECT_EQ(list.LvConfirm.Cell(row, 1).Hint,
            "On disk: /home/ann/Restored/a.txt\nModified 2024-05-06 12:00:00");
  EXPECT_EQ(list.LvConfirm.Cell(row, 2).Hint,
            "In the backup copy: /srv/Storage/copy/home/ann/Restored/a.txt\n"
            "Modified 2024-12-31 23:30:05");
  EXPECT_TRUE(list.LvConfirm.ColumnHint(0).empty());
  EXPECT_NE(list.LvConfirm.ColumnHint(1).find("the file on disk"), std::string::npos);
  EXPECT_NE(list.LvConfirm.ColumnHint(2).find("the backup copy"), std::string::npos);
}

TEST(RestoreConfirmList, TheQuestionNamesItsJob) {
  struct TCase {
    TRestoreConfirmJob Job;
    std::string Text;
  };
  // The edition line depends on two fields. Without IsDeleted it is the current copy; with
  // IsDeleted and number 2 it is that kept edition; with IsDeleted and number 0 no single edition
  // is named and the text speaks of the chosen ones.
  const TCase cases[] = {
      {DocsJob, "Copy: /home/ann/Documents  ( /media/usb/Store )\n"
                "Edition: the current copy\n"
                "Restore to: /home/ann/Restored"},
      {PhotoEditionJob, "Copy: /home/ann/photo.jpg  ( Bob's Desktop )\n"
                        "Edition: kept edition 2 (1 is the newest)\n"
                        "Restore to: /home/ann/Restored/photo.jpg"},
      {{"/home/ann/Old", "/media/usb/Store", true, 0, "/home/ann/Back"},
       "Copy: /home/ann/Old  ( /media/usb/Store )\n"
       "Edition: the kept editions chosen\n"
       "Restore to: /home/ann/Back"},
  };
  for (const TCase &test : cases)
    EXPECT_EQ(TRestoreConfirmList::JobText(test.Job), test.Text);

  TRestoreConfirmList list;
  // The same list takes two questions in a row, and each has to replace both the job and the rows:
  // first three rows, then one.
  list.SetQuestion({PhotoEditionJob, ThreeRows});
  EXPECT_EQ(list.getJob(), PhotoEditionJob);
  EXPECT_EQ(list.Count(), 3);
  list.SetQuestion({DocsJob, {ThreeRows[0]}});
  EXPECT_EQ(list.getJob(), DocsJob);
  EXPECT_EQ(list.Count(), 1) << "the rows of the last question go";
}

// ---- the asker
// --------------------------------------------------------------------------

// A form that records each question and answers when the test says so.
class TRecordingForm final : public TRestoreConfirmForm {
public:
  // Returns without answering, so the question stays open and the worker keeps waiting until the
  // test calls Answer.
  void ShowQuestion(const TRestoreConfirmQuestion &Question, TAnswered Answered) override {
    Shown.push_back(Question);
    Pending = std::move(Answered);
  }
  // Dropping the callback makes a later Answer fail its assertion instead of answering a question
  // that has already gone.
  void WithdrawQuestion() override {
    ++Withdrawn;
    Pending = nullptr;
  }
  void Answer(TRestoreConfirmAnswer Answer) {
    ASSERT_TRUE(Pending) << "no question is shown";
    // The callback is taken out and Pending cleared before the call. If answering leads straight
    // to the next question, ShowQuestion stores a new callback in Pending, and clearing it
    // afterwards would lose that one.
    TAnswered answered = std::move(Pending);
    Pending = nullptr;
    answered(std::move(Answer));
  }

  std::vector<TRestoreConfirmQuestion> Shown;
  TAnswered Pending;
  int Withdrawn = 0;
};

// The test thread is the UI thread: it runs what the worker posts.
class RestoreConfirmAsker : public ::testing::Test {
protected:
  static constexpr auto Step = 5ms;

  RestoreConfirmAsker() { Asker.SetForm(&Form); }

  // Asks from a worker thread, as a restore job does.
  std::future<TRestoreConfirmAnswer> AskFromWorker(std::vector<TRestoreConfirmInfo> Rows,
                                                   TRestoreConfirmJob Job = DocsJob) {
    // The question is built here and moved into the task, so the worker owns its rows and job and
    // nothing of the caller's has to outlive this call.
    TRestoreConfirmQuestion question{std::move(Job), std::move(Rows)};
    // The async policy forces a real thread. A deferred task would run Confirm inside get() on the
    // test thread, where nobody is left to run the posted UI work.
    return std::async(std::launch::async, [this, question = std::move(question)] {
      return Asker.Confirm(
          question, [this] { return IsRun.load(); }, [this] { ++Steps; });
    });
  }

  // Runs the UI thread's work until the test holds, within a bound.
  template <class TTest> bool RunUiUntil(TTest Test) {
    // The bound turns a lost answer into a failed assertion after five seconds instead of a
    // hanging test.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The condition is tested before any work is run, so one that already holds returns at once
    // and leaves the queue untouched.
    while (!Test()) {
      if (std::chrono::steady_clock::now() >= deadline)
        return false;
      Ui.RunAll();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  static bool IsDone(std::future<TRestoreConfirmAnswer> &Answer) {
    return Answer.wait_for(0s) == std::future_status::ready;
  }

  // Ui and Form are declared before Asker, which refers to both, so they are destroyed after it.
  TManualUiDispatcher Ui;
  TRecordingForm Form;
  TRestoreConfirmAsker Asker{Ui, Step};
  // Written by the test thread and read by the worker's stop test, hence atomic; Steps goes the
  // other way.
  std::atomic<bool> IsRun{true};
  std::atomic<int> Steps{0};
};

TEST_F(RestoreConfirmAsker, TheWorkerWaitsInStepsUntilTheUiThreadAnswers) {
  auto answer = AskFromWorker(ThreeRows);
  ASSERT_TRUE(RunUiUntil([&] { return Form.Shown.size() == 1; }));
  EXPECT_EQ(Form.Shown[0].Rows, ThreeRows);
  EXPECT_EQ(Form.Shown[0].Job, DocsJob) << "the question names its job";
  // The worker keeps waiting, calling WhileWaiting once a step.
  ASSERT_TRUE(RunUiUntil([&] { return Steps >= 3; }));
  EXPECT_FALSE(IsDone(answer));

  Form.Answer({true, {ThreeRows[1].LocalPath}});
  // Nothing runs the UI queue while get() blocks, so the answer has to reach the worker directly
  // from the form's callback.
  TRestoreConfirmAnswer got = answer.get();
  EXPECT_TRUE(got.IsConfirm);
  EXPECT_EQ(got.CancelList, Texts{ThreeRows[1].LocalPath});
  EXPECT_EQ(Form.Withdrawn, 0);
}

TEST_F(RestoreConfirmAsker, AStoppedJobEndsItsWaitUnconfirmedAndItsQuestionLeavesTheDialog) {
  auto answer = AskFromWorker(ThreeRows);
  ASSERT_TRUE(RunUiUntil([&] { return Form.Shown.size() == 1; }));
  IsRun = false;
  // The worker notices the stop by itself at one of its steps, without UI work. Its withdrawal is
  // posted, so it reaches the form when the queue is next run, as the line after these checks
  // does.
  TRestoreConfirmAnswer got = answer.get();
  EXPECT_FALSE(got.IsConfirm);
  EXPECT_TRUE(got.IsStopped) << "no answer of the user's";
  ASSERT_TRUE(RunUiUntil([&] { return Form.Withdrawn == 1; }));

  // The next job's question shows its own rows only; a late close of the
  // withdrawn one is not taken as its answer.
  IsRun = true;
  const std::vector<TRestoreConfirmInfo> second = {Replacement("/home/ann/Other/z.txt")};
  auto next = AskFromWorker(second);
  ASSERT_TRUE(RunUiUntil([&] { return Form.Shown.size() == 2; }));
  EXPECT_EQ(Form.Shown[1].Rows, second);
  Form.Answer({true, {}});
  EXPECT_TRUE(next.get().IsConfirm);
}

TEST_F(RestoreConfirmAsker, AQuestionWithdrawnBeforeItsTurnIsNeverShown) {
  // The job runs when it asks and is stopped one step later, before the
  // UI thread has run anything.
  std::atomic<int> asked{0};
  // Called on the test thread, so no UI work can run until it returns. The stop test sees asked as
  // 0 and says run, then sees 1 and says stop.
  TRestoreConfirmAnswer got = Asker.Confirm(
      {DocsJob, ThreeRows}, [&] { return asked++ == 0; }, [] {});
  EXPECT_FALSE(got.IsConfirm);
  // Both posts still run, in order. The question finds itself already given up and does not reach
  // the form, so the withdrawal has nothing to take back.
  EXPECT_EQ(Ui.RunAll(), 2u) << "the question and its withdrawal";
  EXPECT_TRUE(Form.Shown.empty());
  EXPECT_EQ(Form.Withdrawn, 0);
}

TEST_F(RestoreConfirmAsker, ShutDownAnswersCancelToTheWaitingAndToLaterQuestions) {
  auto answer = AskFromWorker(ThreeRows);
  ASSERT_TRUE(RunUiUntil([&] { return Form.Shown.size() == 1; }));
  Asker.Shutdown();
  const TRestoreConfirmAnswer got = answer.get();
  EXPECT_FALSE(got.IsConfirm);
  EXPECT_TRUE(got.IsStopped);
  // No UI work is run here, so a question asked after the shut-down has to be answered at once,
  // without waiting for the dialog.
  EXPECT_FALSE(AskFromWorker(ThreeRows).get().IsConfirm) << "asked after the shut-down";
  Ui.RunAll();
  EXPECT_EQ(Form.Shown.size(), 1u);
}

TEST_F(RestoreConfirmAsker, WithoutADialogOrWhenItGoesTheQuestionIsNotConfirmed) {
  auto answer = AskFromWorker(ThreeRows);
  ASSERT_TRUE(RunUiUntil([&] { return Form.Shown.size() == 1; }));
  // Taking the form away while a question is open withdraws it from that form and releases the
  // waiting worker, with no queued UI work needed.
  Asker.SetForm(nullptr);
  EXPECT_FALSE(answer.get().IsConfirm);
  EXPECT_EQ(Form.Withdrawn, 1);

  auto unasked = AskFromWorker(ThreeRows);
  ASSERT_TRUE(RunUiUntil([&] { return IsDone(unasked); }));
  EXPECT_FALSE(unasked.get().IsConfirm);
}

TEST_F(RestoreConfirmAsker, TwoWorkersQuestionsTakeTurnsInTheDialog) {
  const std::vector<TRestoreConfirmInfo> second = {Replacement("/home/ann/Other/z.txt")};
  auto first = AskFromWorker(ThreeRows);
  ASSERT_TRUE(RunUiUntil([&] { return Form.Shown.size() == 1; }));
  auto other = AskFromWorker(second, PhotoEditionJob);
  size_t ran = 0;
  ASSERT_TRUE(RunUiUntil([&] { return (ran += Ui.RunAll()) >= 1; })) << "the second question";
  EXPECT_EQ(Form.Shown.size(), 1u) << "the second waits for the first";
  Form.Answer({false, {}});
  const TRestoreConfirmAnswer cancelled = first.get();
  EXPECT_FALSE(cancelled.IsConfirm);
  // IsStopped separates the two ways of not confirming: the user's cancel leaves it false, a
  // stopped job or the shut-down sets it.
  EXPECT_FALSE(cancelled.IsStopped) << "the user's cancel";
  ASSERT_TRUE(RunUiUntil([&] { return Form.Shown.size() == 2; }));
  EXPECT_EQ(Form.Shown[1], (TRestoreConfirmQuestion{PhotoEditionJob, second}));
  Form.Answer({true, {}});
  EXPECT_TRUE(other.get().IsConfirm);
}

} // namespace
} // namespace vm
