// The two pop-ups on the offscreen platform: when they show (main window
// shown, minimised or hidden, each switch on or off), where, what they
// say, their timers and the mouse, the finish notice's list, and what
// their buttons and rows open.

#include "app/FrmBackupHint.h"
#include "app/FrmHint.h"
#include "app/HintApi.h"
#include "app/HintBackupWindow.h"
#include "app/MainForm.h"
#include "app/SettingInfo.h"
#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/ui/FormUtil.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vm {
namespace {

// Keeps posted changes instead of running them, so a test decides when the UI work happens. RunAll
// applies them in posting order and then drops them.
class TRecordingPosts final : public THintPosts {
public:
  void PostFace(std::unique_ptr<TFaceChangeInfo> Change) override {
    Changes.push_back(std::move(Change));
  }
  void RunAll() {
    // Update must not post to this same object, because growing the vector during the loop would
    // invalidate it.
    for (auto &change : Changes)
      change->Update();
    Changes.clear();
  }
  std::vector<std::unique_ptr<TFaceChangeInfo>> Changes;
};

// The same idea for the backup model, which finds its sink through a global slot: the constructor
// fills that slot and the destructor empties it, so one sink at a time can be in use.
class TRecordingSink final : public TBackupChangeSink {
public:
  TRecordingSink() { TBackupChangeSink::Install(this); }
  ~TRecordingSink() override { TBackupChangeSink::Install(nullptr); }
  void AddFace(std::unique_ptr<TFaceChangeInfo> Change) override {
    Faces.push_back(std::move(Change));
  }
  void RunAll() {
    for (auto &change : Faces)
      change->Update();
    Faces.clear();
  }
  std::vector<std::unique_ptr<TFaceChangeInfo>> Faces;
};

// Sends the event straight to the form without moving a real pointer, which the offscreen platform
// lacks. sendEvent returns after delivery, so the timer can be checked at once. The same point
// serves as local and window position because the form is a top-level window.
void Enter(QWidget &Form) {
  const QPointF at(5, 5);
  QEnterEvent event(at, at, Form.mapToGlobal(at));
  QCoreApplication::sendEvent(&Form, &event);
}

void Leave(QWidget &Form) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&Form, &event);
}

// Gives the pop-ups a real file to show and replaces the desktop's openers by recorders. Opened
// collects what would be run, Shown what would be revealed in its folder.
class Hints : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  Hints() {
    std::filesystem::create_directories(Folder / "docs");
    test::WriteFileText(Folder / "docs/a.txt", "a");
    // The comma operator stores the path and then yields true, so the caller sees a successful
    // opening.
    MyExplore::SetOpeners(
        [this](const QUrl &url) { return Opened.push_back(url.toLocalFile().toStdString()), true; },
        [this](const QString &path) { return Shown.push_back(path.toStdString()), true; });
  }
  // The openers capture this fixture, so they are cleared before its vectors are gone.
  ~Hints() override { MyExplore::SetOpeners({}, {}); }

  // These names are made up and need not exist: Paths(3) gives f0.txt, f1.txt and f2.txt under
  // /home/ann/docs.
  static std::vector<std::string> Paths(int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
      paths.push_back("/home/ann/docs/f" + std::to_string(i) + ".txt");
    return paths;
  }

  test::TTempFolder Folder;
  test::TScopedEnvironment Home{"VAULTMOOR_HOME", Folder.Path()};
  std::vector<std::string> Opened, Shown;
};

// ---- the restore pop-up ----------------------------------------------------------

TEST_F(Hints, RestorePopUpShowsOnlyWhileTheMainWindowIsOutOfSightAndItsSwitchIsOn) {
  enum class TState { Shown, Minimised, Hidden };
  for (TState state : {TState::Shown, TState::Minimised, TState::Hidden}) {
    // Six combinations of window state and switch, each with new windows, so nothing carries over
    // from the pass before.
    for (bool isOn : {true, false}) {
      TfrmMainForm main;
      THintSettingInfo setting;
      setting.IsShowRestorCompleted = isOn;
      THintFaceInfo faces;
      // The gate asks the main window when it is called, so it follows the state set below
      // although it is bound earlier.
      faces.IsShowHint = [&main] { return main.getIsShowHint(); };
      TRecordingPosts posts;
      THintParts parts{setting, faces, posts};
      TfrmHint hint;
      hint.Bind(faces);
      main.show();
      if (state == TState::Minimised)
        main.showMinimized();
      else if (state == TState::Hidden)
        main.HideToTray();
      MyHintAppApi::ShowRestoreCompelted(parts, Folder / "docs/a.txt", "My Computer", true);
      // The call above just posts a change; the pop-up can appear no sooner than here.
      posts.RunAll();
      // The pop-up needs both conditions: minimised with the switch on shows it, hidden with the
      // switch off does not.
      const bool expected = isOn && state != TState::Shown;
      EXPECT_EQ(hint.isVisible(), expected) << static_cast<int>(state) << isOn;
    }
  }
}

TEST_F(Hints, RestorePopUpIsAFramelessWindowOnTopInTheBottomRightCorner) {
  TfrmHint hint;
  EXPECT_TRUE(hint.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(hint.windowFlags() & Qt::WindowStaysOnTopHint);
  // The fields are the path, the other computer or folder, whether the path is a file, the title
  // and the caption before the origin.
  hint.ShowHint({Folder / "docs/a.txt", "My Computer", true, "File Restoring", "Restore From"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&hint));
  const QRect area = hint.screen()->availableGeometry();
  EXPECT_EQ(hint.frameGeometry().bottomRight(), area.bottomRight());
  // The same rule with plain numbers: 800 - 100 = 700 across and 600 - 50 = 550 down.
  EXPECT_EQ(HintPlace::getBottomRight({100, 50}, {0, 0, 800, 600}), QPoint(700, 550));
}

TEST_F(Hints, NoticesSitInTheFreeCornerClearOfTheTrayIcon) {
  const QRect area(0, 0, 800, 600);
  const QSize size(100, 50);
  // An icon that does not touch the corner changes nothing. One that does pushes the notice up:
  // 576 - 50 = 526, or 100 - 50 = 50 for the tall area. A panel over the full height leaves no
  // room above, so the notice moves left to 780 - 100 = 680.
  const struct {
    const char *Case;
    QRect Tray;
    QPoint At;
  } cases[] = {
      {"no tray icon known", QRect(), QPoint(700, 550)},
      {"a tray icon elsewhere", QRect(10, 580, 20, 20), QPoint(700, 550)},
      {"a tray icon in the corner, inside the free area", QRect(776, 576, 24, 24),
       QPoint(700, 526)},
      {"a panel down the right edge", QRect(780, 0, 20, 600), QPoint(680, 550)},
      {"a tall tray area", QRect(780, 100, 20, 500), QPoint(700, 50)},
      {"a panel across the bottom", QRect(0, 570, 800, 30), QPoint(700, 520)},
  };
  for (const auto &c : cases) {
    const QPoint at = HintPlace::getClearOf(size, area, c.Tray);
    EXPECT_EQ(at, c.At) << c.Case;
    // Besides the exact point, each case has to keep the notice inside the free area and off the
    // tray. An empty rectangle intersects nothing, so the first case passes the last check.
    EXPECT_TRUE(area.contains(QRect(at, size))) << c.Case;
    EXPECT_FALSE(QRect(at, size).intersects(c.Tray)) << c.Case;
  }
}

TEST_F(Hints, EveryNoticeIsPlacedAgainClearOfTheTrayIcon) {
  TfrmHint hint;
  QRect tray;
  // The callback returns the variable's present value, so changing tray later affects the next
  // notice without setting the callback again.
  hint.SetTrayArea([&tray] { return tray; });
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  hint.ShowHint({Folder / "docs/a.txt", "My Computer", true, "File Restoring", "Restore From"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&hint));
  EXPECT_EQ(hint.frameGeometry().bottomRight(), area.bottomRight());

  // Moved away, and a tray icon in the corner: the next notice comes back
  // to the corner, above the icon.
  hint.close();
  // Without this move, a notice that simply kept its old place could pass for one that was placed
  // again.
  hint.move(area.topLeft());
  // QRect's right and bottom are the last pixels inside, so starting 23 before them with a size of
  // 24 ends exactly in the corner.
  tray = QRect(area.right() - 23, area.bottom() - 23, 24, 24);
  hint.ShowHint({Folder / "docs/b.txt", "My Computer", true, "File Restoring", "Restore From"});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&hint));
  EXPECT_FALSE(hint.frameGeometry().intersects(tray));
  EXPECT_TRUE(area.contains(hint.frameGeometry()));
  EXPECT_EQ(hint.frameGeometry().right(), area.right());
  // Bottom is inclusive, so a notice resting directly on the icon ends one pixel above the icon's
  // top.
  EXPECT_EQ(hint.frameGeometry().bottom(), tray.top() - 1);
}

TEST_F(Hints, RestorePopUpSaysWhatAndWhereAndItsButtonsOpenThePath) {
  TfrmHint hint;
  const std::string file = Folder / "docs/a.txt";
  hint.ShowHint({file, "Bob's PC", true, "Restore File Completed", "Restore From"});
  EXPECT_EQ(hint.lbTitle->text(), "Restore File Completed");
  // The label shows the last part of the path, while getFilePath keeps the full one for the
  // buttons.
  EXPECT_EQ(hint.lbFileName->text(), "Files: a.txt");
  EXPECT_EQ(hint.lbDestination->text(), "Restore From: Bob's PC");
  EXPECT_EQ(hint.getFilePath(), file);
  EXPECT_TRUE(hint.tbtnExplorer->isEnabled());
  EXPECT_TRUE(hint.tbtnRun->isEnabled());
  EXPECT_FALSE(hint.ilShowFile->pixmap().isNull());
  hint.tbtnRun->trigger();
  hint.tbtnExplorer->trigger();
  // Each button goes to its own opener: running the file fills Opened, and showing it in its
  // folder fills Shown.
  EXPECT_EQ(Opened, std::vector<std::string>{file});
  EXPECT_EQ(Shown, std::vector<std::string>{file}) << "the file shown in its folder";

  const std::string folder = Folder / "docs";
  // The third field is now false, which marks a folder. The same window is used again, so the Run
  // button enabled for the file has to be switched off.
  hint.ShowHint({folder, "/media/dest", false, "File Restoring", "Restore From"});
  EXPECT_FALSE(hint.tbtnRun->isEnabled()) << "nothing to run for a folder";
  EXPECT_TRUE(hint.tbtnExplorer->isEnabled());
  EXPECT_EQ(hint.lbFileName->text(), "Files: docs");
  EXPECT_FALSE(hint.ilShowFile->pixmap().isNull());
}

TEST_F(Hints, NamesAreShownAsTextNeverAsMarkup) {
  TfrmHint hint;
  hint.ShowHint({"/home/ann/<b>bold&amp;.txt", "<i>PC</i>", true, "File Restoring",
                 "Restore From"});
  // A label left to detect the format itself would render these tags, yet text() would return the
  // same raw string. The format therefore has to be checked as well as the text.
  for (QLabel *label : {hint.lbTitle, hint.lbFileName, hint.lbDestination})
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  EXPECT_EQ(hint.lbFileName->text(), "Files: <b>bold&amp;.txt");
  EXPECT_EQ(hint.lbDestination->text(), "Restore From: <i>PC</i>");

  TfrmBackupHint backup;
  backup.ShowBackupCompleted({"d", "/home/<b>ann</b>", "<b>Dest</b>", 1, {"/x/<b>y</b>"}});
  for (QLabel *label : {backup.lbFileName, backup.lbBackupTo, backup.lbBackupFiles})
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  EXPECT_EQ(backup.lbBackupTo->text(), "<b>Dest</b>");
}

TEST_F(Hints, HintTimeSetsTheTimerAndTheTimeUpCloses) {
  THintSettingInfo setting;
  THintFaceInfo faces;
  TRecordingPosts posts;
  THintParts parts{setting, faces, posts};
  TfrmHint hint;
  hint.Bind(faces);
  EXPECT_EQ(hint.tmrClose->interval(), 8000);
  // The setting is given in seconds and reaches the timer as milliseconds, 3 becoming 3000, once
  // the posted change has run.
  MyHintAppApi::SetShowHintTime(parts, 3);
  posts.RunAll();
  EXPECT_EQ(hint.tmrClose->interval(), 3000);

  hint.ShowHint({Folder / "docs/a.txt", "My Computer", true, "File Restoring", "Restore From"});
  EXPECT_TRUE(hint.tmrClose->isActive());
  // SetCloseTime takes milliseconds, unlike the call above. The timer is then restarted so that
  // the short time counts from now.
  hint.SetCloseTime(20);
  hint.tmrClose->start();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !hint.isVisible(); }, 5000)) << "the time is up";
  // Closing has to stop the timer too, or it would keep firing at a hidden window.
  EXPECT_FALSE(hint.tmrClose->isActive());
}

TEST_F(Hints, TheMouseOverAPopUpStopsItsTimerAndLeavingRestartsIt) {
  TfrmHint hint;
  hint.ShowHint({Folder / "docs/a.txt", "My Computer", true, "File Restoring", "Restore From"});
  TfrmBackupHint backup;
  backup.ShowBackupCompleted({"d", Folder / "docs", "My Computer", 1, {Folder / "docs/a.txt"}});
  // The casts give the list one element type, so the two unrelated windows go through the same
  // steps.
  for (QWidget *form : {static_cast<QWidget *>(&hint), static_cast<QWidget *>(&backup)}) {
    // The timer is looked up by its object name, so both windows have to keep the name tmrClose.
    QTimer *timer = form->findChild<QTimer *>("tmrClose");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    Enter(*form);
    EXPECT_FALSE(timer->isActive()) << form->objectName().toStdString();
    Leave(*form);
    EXPECT_TRUE(timer->isActive()) << form->objectName().toStdString();
  }
}

TEST_F(Hints, CloseButtonClosesAndAHiddenPopUpIsReused) {
  TfrmHint hint;
  hint.ShowHint({"/a.txt", "b", true, "File Restoring", "Restore From"});
  hint.tbnClose->click();
  EXPECT_FALSE(hint.isVisible());
  // Closing hides the window without deleting it: the same object shows the next notice with its
  // new title.
  hint.ShowHint({"/c.txt", "d", true, "Restore File Completed", "Restore From"});
  EXPECT_TRUE(hint.isVisible());
  EXPECT_EQ(hint.lbTitle->text(), "Restore File Completed");
}

// ---- the backup finish notice ------------------------------------------------------

TEST_F(Hints, FinishNoticeListsTenFilesAndThenAMoreRow) {
  struct TCase {
    int Files;
    int Rows;
  };
  TfrmBackupHint backup;
  // Ten files give ten rows plus the "..." row, nine give nine. Going from long to short also
  // shows that the list is emptied for each notice: leftover rows would spoil the later counts.
  for (const TCase &c : {TCase{10, 11}, TCase{9, 9}, TCase{1, 1}}) {
    backup.ShowBackupCompleted({"d", "/home/ann/docs", "My Computer", c.Files, Paths(c.Files)});
    ASSERT_EQ(backup.lvFileBackup->topLevelItemCount(), c.Rows) << c.Files;
    QTreeWidgetItem *first = backup.lvFileBackup->topLevelItem(0);
    EXPECT_EQ(first->text(0), "f0.txt");
    // The visible text is the bare name; the full path travels with the row under PathRole.
    EXPECT_EQ(first->data(0, TfrmBackupHint::PathRole).toString(), "/home/ann/docs/f0.txt");
    EXPECT_EQ(first->toolTip(0), "/home/ann/docs/f0.txt");
    EXPECT_FALSE(first->icon(0).isNull());
    EXPECT_FALSE(first->icon(1).isNull()) << "the loaded status";
  }
  // Shown again because the loop ended on a notice with a single row.
  backup.ShowBackupCompleted({"d", "/home/ann/docs", "My Computer", 10, Paths(10)});
  QTreeWidgetItem *more = backup.lvFileBackup->topLevelItem(10);
  EXPECT_EQ(more->text(0), "...");
  // The extra row carries no path and no icons, as it stands for no particular file.
  EXPECT_TRUE(more->data(0, TfrmBackupHint::PathRole).toString().isEmpty());
  EXPECT_TRUE(more->icon(0).isNull());
  EXPECT_TRUE(more->icon(1).isNull());
  EXPECT_EQ(backup.lvFileBackup->columnCount(), 2);
  EXPECT_TRUE(backup.lvFileBackup->isHeaderHidden());
}

TEST_F(Hints, FinishNoticeWithoutFilesIsTheShortWindow) {
  TfrmBackupHint backup;
  EXPECT_TRUE(backup.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(backup.windowFlags() & Qt::WindowStaysOnTopHint);
  // Without files the list panel is hidden and the window shrinks. The next notice uses the same
  // window, so it also shows that the window grows back.
  backup.ShowBackupCompleted({"d", "/home/ann/docs", "My Computer", 0, {}});
  EXPECT_EQ(backup.height(), TfrmBackupHint::ShortHeight);
  EXPECT_FALSE(backup.plBackupFiles->isVisible());
  // The count and the list are separate values: the text states 1,234 files, with a thousands
  // separator, although three paths are passed.
  backup.ShowBackupCompleted({"d", "/home/ann/docs", "/media/usb", 1234, Paths(3)});
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&backup));
  EXPECT_EQ(backup.height(), TfrmBackupHint::ListHeight);
  EXPECT_TRUE(backup.plBackupFiles->isVisible());
  EXPECT_EQ(backup.lbTitle->text(), "Backup Completed");
  EXPECT_EQ(backup.lbFileName->text(), "docs");
  EXPECT_EQ(backup.lbBackupTo->text(), "/media/usb");
  EXPECT_EQ(backup.lbBackupFiles->text(), "1,234 files has been backed up");
  EXPECT_EQ(backup.tmrClose->interval(), 10000);
  EXPECT_TRUE(backup.tmrClose->isActive());
  EXPECT_FALSE(backup.btnShowLog->isVisible());
  const QRect area = backup.screen()->availableGeometry();
  EXPECT_EQ(backup.frameGeometry().bottomRight(), area.bottomRight());
}

TEST_F(Hints, FinishNoticeRowsOpenTheFolderAndTheMoreRowAndShowLogsOpenTheLog) {
  TfrmBackupHint backup;
  std::vector<std::string> logs;
  backup.SetOpenBackupLog([&logs](const std::string &des, const std::string &path) {
    logs.push_back(des + " " + path);
  });
  const std::string file = Folder / "docs/a.txt";
  std::vector<std::string> paths = Paths(9);
  // The real file goes to the front of nine made-up paths. That makes ten, so row 0 can be opened
  // and row 10 is the "..." row.
  paths.insert(paths.begin(), file);
  backup.ShowBackupCompleted({"des1", Folder / "docs", "My Computer", 10, paths});
  QTreeWidget *list = backup.lvFileBackup;
  // Emitting the signal directly tests the handler without having to hit a row with the mouse.
  emit list->itemDoubleClicked(list->topLevelItem(0), 0);
  EXPECT_EQ(Shown, std::vector<std::string>{file});
  EXPECT_TRUE(logs.empty());
  emit list->itemDoubleClicked(list->topLevelItem(10), 0);
  ASSERT_EQ(logs.size(), 1u);
  // The log is opened for the destination and folder of the notice, not for a path of the row.
  EXPECT_EQ(logs[0], "des1 " + (Folder / "docs"));
  backup.btnShowLog->click();
  EXPECT_EQ(logs.size(), 2u);

  backup.SetOpenBackupLog([](const std::string &, const std::string &) {
    throw std::runtime_error("no log window");
  });
  // The handler is called directly because an exception has to be caught inside it: Qt does not
  // support exceptions thrown through its signal delivery.
  EXPECT_NO_THROW(backup.btnShowLogClick());
}

TEST_F(Hints, FinishNoticeOfTheBackupModelShowsOnlyWhileTheMainWindowIsOutOfSight) {
  // The sink is in place before the first notice, since ShowBackupCompleted hands its work to the
  // installed one.
  TRecordingSink sink;
  TfrmMainForm main;
  TfrmBackupHint backup;
  TTrayBalloon balloon;
  // Constructing the window also makes it the current hint window, which is how the backup model
  // finds it without being given a reference.
  THintBackupWindow window(backup, balloon, [&main] { return main.getIsShowHint(); });
  EXPECT_EQ(&TBackupHintWindow::Current(), &window);
  main.show();
  BackupHintAppApi::ShowBackupCompleted({"d", Folder / "docs", "My Computer", 1, {"/a"}});
  sink.RunAll();
  EXPECT_FALSE(backup.isVisible());
  main.HideToTray();
  BackupHintAppApi::ShowBackupCompleted({"d", Folder / "docs", "My Computer", 1, {"/a"}});
  sink.RunAll();
  EXPECT_TRUE(backup.isVisible());
  // Closed first, so the last check below cannot be met by the notice from the step before.
  backup.close();
  // The main window is out of sight here too, but exiting makes the gate answer no.
  main.ExitWithoutAsking();
  BackupHintAppApi::ShowBackupCompleted({"d", Folder / "docs", "My Computer", 1, {"/a"}});
  sink.RunAll();
  EXPECT_FALSE(backup.isVisible()) << "no notice while exiting";

  {
    // This second window takes over the global slot for the length of the block. Its empty gate
    // counts as a refusal, not as permission.
    THintBackupWindow ungated(backup, balloon, {});
    ungated.ShowBackupCompleted({"d", "/x", "y", 1, {"/a"}});
    EXPECT_FALSE(backup.isVisible()) << "without a gate nothing shows";
  }
  // Installing does not stack: when the inner window goes, the slot does not return to the outer
  // one, although that still exists.
  EXPECT_NE(&TBackupHintWindow::Current(), &window) << "the last one uninstalled itself";
}

TEST_F(Hints, PictureOfBothPopUps) {
  TfrmHint hint;
  hint.ShowHint({Folder / "docs/a.txt", "My Computer", true, "Restore File Completed",
                 "Restore From"});
  TfrmBackupHint shortNotice;
  shortNotice.ShowBackupCompleted({"d", Folder / "docs", "/media/usb", 0, {}});
  TfrmBackupHint listNotice;
  // The notice states 25 files but is given ten paths, enough to fill the list and bring up the
  // "..." row for the picture.
  listNotice.ShowBackupCompleted({"d", Folder / "docs", "/media/usb", 25, Paths(10)});
  const std::string dir = VAULTMOOR_ARTEFACT_DIR;
  // save returns false when the picture cannot be written, so an absent artefact folder fails the
  // test.
  EXPECT_TRUE(hint.grab().save(QString::fromStdString(dir + "/hint-restore.png")));
  EXPECT_TRUE(shortNotice.grab().save(QString::fromStdString(dir + "/hint-backup-short.png")));
  EXPECT_TRUE(listNotice.grab().save(QString::fromStdString(dir + "/hint-backup-list.png")));
}

} // namespace
} // namespace vm
