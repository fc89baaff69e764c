// The debug window: its line logs fed by the line log through the UI
// change queue (switches, the 1000-line rule, masked secrets), the thread
// list after "Refresh", and the window's four pages offscreen.

#include "app/FrmDebug.h"
#include "app/FrmDebugInfo.h"

#include "foundation/DebugLock.h"
#include "tests/support/QtApplication.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vm {
namespace {

// Joins a line log, the debug model and a manually run UI queue. A logged line passes from LineLog
// to Info, waits in the queue, and reaches a memo when Dispatcher.RunAll is called.
class FrmDebugInfoTest : public ::testing::Test {
protected:
  FrmDebugInfoTest() { TMyFaceChange::Install(&Queue); }
  // The queue is taken out of the global slot before the member is destroyed, so no later change
  // can be posted to a dead object.
  ~FrmDebugInfoTest() override { TMyFaceChange::Install(nullptr); }

  // Flattens the list to one "id name" text per row, in display order, so that a single comparison
  // checks content and sorting.
  std::vector<std::string> ListRows() {
    std::vector<std::string> rows;
    auto &list = Info.getDebugList();
    for (int i = 0; i < list.Root()->ChildCount(); ++i) {
      const TViewNode *node = list.Root()->Child(i);
      rows.push_back(list.Cell(node, 0).Text + " " + list.Cell(node, 1).Text);
    }
    return rows;
  }

  TManualUiDispatcher Dispatcher;
  TMyFaceChange Queue{Dispatcher};
  TLineLog LineLog;
  // Declared after LineLog, which it is built on, and so destroyed before it.
  TFrmDebugInfo Info{LineLog};
};

TEST_F(FrmDebugInfoTest, FifteenHundredLinesLeaveTheLast499) {
  Info.SetMarkReceive(true);
  for (int i = 1; i <= 1500; ++i)
    LineLog.Received("line " + std::to_string(i));
  // Nothing reaches the memo but through the UI queue.
  EXPECT_TRUE(Info.getReceiveMemo().Lines().empty());
  Dispatcher.RunAll();
  const auto &lines = Info.getReceiveMemo().Lines();
  ASSERT_EQ(lines.size(), 499u);
  EXPECT_EQ(lines.front(), "line 1002");
  EXPECT_EQ(lines.back(), "line 1500");
  EXPECT_TRUE(Info.getSendMemo().Lines().empty());
}

// The limit is tested before a line is added: with 1000 lines held one more still fits, and with
// 1001 the memo is cleared first. The next line therefore stands alone.
TEST_F(FrmDebugInfoTest, TheMemoHoldsAtMost1001Lines) {
  TDebugLogMemo memo;
  for (int i = 0; i < 1001; ++i)
    memo.Add("x");
  EXPECT_EQ(memo.Lines().size(), 1001u);
  memo.Add("y");
  EXPECT_EQ(memo.Lines(), std::vector<std::string>{"y"});
}

// The queue runs after the last switch change, when both switches are off. That "between" still
// appears shows that a switch counts at the moment a line is logged, not when the queue is run.
TEST_F(FrmDebugInfoTest, OnlyLinesWhileTheSwitchIsOnAppear) {
  LineLog.Received("before");
  LineLog.Sent("sent before");
  Info.SetMarkReceive(true);
  LineLog.Received("between");
  Info.SetMarkReceive(false);
  LineLog.Received("after");
  Info.SetMarkSend(true);
  LineLog.Sent("sent between");
  Info.SetMarkSend(false);
  LineLog.Sent("sent after");
  Dispatcher.RunAll();
  EXPECT_EQ(Info.getReceiveMemo().Lines(), std::vector<std::string>{"between"});
  EXPECT_EQ(Info.getSendMemo().Lines(), std::vector<std::string>{"sent between"});
}

TEST_F(FrmDebugInfoTest, SecretsShowAsStars) {
  Info.SetMarkReceive(true);
  Info.SetMarkSend(true);
  // The password sits in a JSON string inside another JSON string, so its quotes arrive escaped.
  // Masking has to recognise that form as well as the plain one.
  LineLog.Received("Receive From AB12CD34: "
                   "{\"MsgType\":\"Join\",\"MsgStr\":\"{\\\"Password\\\":\\\"hunter2\\\"}\"}");
  LineLog.Received("{\"PcID\":\"AB12CD34\",\"SecurityID\":\"s3cret\"}");
  LineLog.Sent("{\"CloudIDNumMD5\":\"abcdef\",\"CloudIDNumber\":\"12345\"}");
  Dispatcher.RunAll();
  for (const auto *memo : {&Info.getReceiveMemo(), &Info.getSendMemo()})
    for (const auto &line : memo->Lines()) {
      for (const char *secret : {"hunter2", "s3cret", "abcdef", "12345"})
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  ASSERT_EQ(Info.getReceiveMemo().Lines().size(), 2u);
  // The key stays readable and just the value turns into stars, while PcID in the same line is
  // left as it is.
  EXPECT_NE(Info.getReceiveMemo().Lines()[1].find("\"SecurityID\":\"***\""), std::string::npos);
  EXPECT_NE(Info.getReceiveMemo().Lines()[1].find("AB12CD34"), std::string::npos);
}

TEST_F(FrmDebugInfoTest, RefreshListsThreadsInAscendingIdWhateverTheirOrder) {
  TDebugLock table;
  // The IDs go in unsorted and with different digit counts: sorted as text, "12" and "300" would
  // come before "7".
  for (uint32_t id : {905u, 12u, 300u, 7u, 301u})
    table.AddDebug(id, "T" + std::to_string(id));
  Info.Refresh(table);
  EXPECT_EQ(ListRows(), (std::vector<std::string>{"7 T7", "12 T12", "300 T300", "301 T301",
                                                  "905 T905"}));
  EXPECT_NE(Info.getResult().find("ThreadName: T905"), std::string::npos);
  // One thread leaves and a smaller ID joins, so the second refresh has to drop a row from the
  // middle and put one at the top.
  table.RemoveDebug(300);
  table.AddDebug(1, "T1");
  Info.Refresh(table);
  EXPECT_EQ(ListRows(),
            (std::vector<std::string>{"1 T1", "7 T7", "12 T12", "301 T301", "905 T905"}));
}

// Asks the table from another thread while the list takes its rows; the
// asking thread is joined once Refresh has returned.
class TTableAsker final : public TViewTreeListener {
public:
  explicit TTableAsker(TDebugLock &table) : Table(table) {}
  // Destroying a std::thread that is still joinable ends the program, so the thread is joined here
  // even if a test stops early.
  ~TTableAsker() override { Join(); }
  // The first row asks the question; later insertions find the thread joinable and return.
  void RowsAboutToBeInserted(TViewNode *, int, int) override {
    if (Asker.joinable())
      return;
    // The promise is shared with the thread because the wait below can time out first, and the
    // thread still needs it after this function has returned.
    auto asked = std::make_shared<std::promise<void>>();
    auto answer = asked->get_future();
    Asker = std::thread([this, asked] {
      Table.Count();
      asked->set_value();
    });
    // If Refresh still held the table, Count would block and the wait would run out after two
    // seconds. Waiting with a limit, not joining here, turns that deadlock into a failed check.
    IsTableFree = answer.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  }
  void RowsInserted() override {}
  void RowsAboutToBeRemoved(TViewNode *, int, int) override {}
  void RowsRemoved() override {}
  void RowChanged(TViewNode *) override {}
  void LayoutAboutToBeChanged() override {}
  void LayoutChanged() override {}
  void Join() {
    // The check allows a second call: the test joins, then the destructor does so again.
    if (Asker.joinable())
      Asker.join();
  }

  TDebugLock &Table;
  std::thread Asker;
  bool IsTableFree = false;
};

TEST_F(FrmDebugInfoTest, TheListIsFilledAfterTheTableIsLetGo) {
  TDebugLock table;
  table.AddDebug(2, "T2");
  table.AddDebug(1, "T1");
  TTableAsker asker(table);
  Info.getDebugList().AddListener(&asker);
  Info.Refresh(table);
  // The list belongs to the fixture and outlives the local listener, so the listener has to be
  // removed before it goes out of scope.
  Info.getDebugList().RemoveListener(&asker);
  asker.Join();
  EXPECT_TRUE(asker.IsTableFree);
  EXPECT_EQ(ListRows(), (std::vector<std::string>{"1 T1", "2 T2"}));
}

TEST_F(FrmDebugInfoTest, TheDayLogIsTheSinkAgainOnceTheWindowModelIsGone) {
  {
    TLineLog log;
    {
      TFrmDebugInfo info(log);
      info.SetMarkReceive(true);
    }
    // Destroying the model switches receiving off again, although the test had left it on.
    EXPECT_FALSE(log.IsMarkReceive.load());
    // With the switch turned on by hand, a line still wired to the destroyed model would be queued
    // for the UI. The empty queue below shows that none was.
    log.IsMarkReceive = true;
    log.Received("to the day log");
  }
  EXPECT_EQ(Dispatcher.PendingCount(), 0u);
}

class FrmDebugFormTest : public FrmDebugInfoTest {
protected:
  // Qt needs an application object before the first widget is made, so it is set up ahead of the
  // suite's tests.
  static void SetUpTestSuite() { test::EnsureQApplication(); }
};

TEST_F(FrmDebugFormTest, FourPagesSwitchesLogsAndRefresh) {
  TDebugLock table;
  table.AddDebug(42, "TBackupFileHandleThread");
  table.AddDebug(3, "TTimerHandleThread");
  TfrmDebugForm form(Info, table);
  form.ShowCentred(nullptr);
  EXPECT_EQ(form.windowTitle(), "frmDebug");
  EXPECT_EQ(form.lbEditionNumber->text(), "26");
  ASSERT_EQ(form.PageControl->count(), 4);

  // The clicks are checked on LineLog itself, which shows that a tick box reaches the log's switch
  // through the model and that the two switches are independent.
  QTest::mouseClick(form.chkMarkReceive, Qt::LeftButton);
  EXPECT_TRUE(LineLog.IsMarkReceive.load());
  EXPECT_FALSE(LineLog.IsMarkSend.load());
  form.PageControl->setCurrentWidget(form.tsSend);
  QTest::mouseClick(form.chkSend, Qt::LeftButton);
  EXPECT_TRUE(LineLog.IsMarkSend.load());
  LineLog.Received("{\"MsgType\":\"Ping\",\"Password\":\"x1\"}");
  LineLog.Received("second");
  LineLog.Sent("out");
  Dispatcher.RunAll();
  // The window shows the masked text, with the two logged lines joined by a line break.
  EXPECT_EQ(form.mmoReceive->toPlainText(),
            "{\"MsgType\":\"Ping\",\"Password\":\"***\"}\nsecond");
  EXPECT_EQ(form.mmoSend->toPlainText(), "out");
  form.grab().save(QString(VAULTMOOR_ARTEFACT_DIR) + "/frm_debug_send.png");
  form.PageControl->setCurrentWidget(form.tsReceive);
  form.grab().save(QString(VAULTMOOR_ARTEFACT_DIR) + "/frm_debug_receive.png");
  // Clearing has to empty both the widget and the model's memo, and leave the sent lines alone.
  QTest::mouseClick(form.btnClear, Qt::LeftButton);
  EXPECT_TRUE(form.mmoReceive->toPlainText().isEmpty());
  EXPECT_TRUE(Info.getReceiveMemo().Lines().empty());
  EXPECT_EQ(form.mmoSend->toPlainText(), "out");

  QTest::mouseClick(form.btnRefresh, Qt::LeftButton);
  EXPECT_TRUE(form.mmoResult->toPlainText().contains("ThreadName: TTimerHandleThread"));
  auto *model = form.lvDebug->model();
  ASSERT_EQ(model->rowCount(), 2);
  // ID 3 was added after 42 but comes first, as the model sorts by ID; column 1 holds the thread's
  // name.
  EXPECT_EQ(model->index(0, 0).data().toString(), "3");
  EXPECT_EQ(model->index(1, 1).data().toString(), "TBackupFileHandleThread");
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Thread ID");
  form.PageControl->setCurrentWidget(form.tsList);
  form.grab().save(QString(VAULTMOOR_ARTEFACT_DIR) + "/frm_debug_list.png");
  form.PageControl->setCurrentWidget(form.tsDetails);
  form.grab().save(QString(VAULTMOOR_ARTEFACT_DIR) + "/frm_debug_details.png");

  QTest::mouseClick(form.btnClose, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
}

} // namespace
} // namespace vm
