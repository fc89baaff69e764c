// The main window frame: pages, page buttons, filters, button states, INI
// keys, the debug window's mouse gesture, drops and a kept screenshot.

#include "app/FrmDebugInfo.h"
#include "app/MainForm.h"
#include "foundation/DebugLock.h"
#include "app/MainFormUtil.h"
#include "backup/model/MyBackupFaceInfo.h"

#include "foundation/MyIniFile.h"
#include "foundation/MyString.h"
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"
#include "network/MyUrl.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QLabel>
#include <QScreen>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace vm {
namespace {

// Answers every confirmation with one answer and records the texts.
class TAnswerer final : public TMessageBoxAnswerer {
public:
  // Keeps a reference to the caller's list, so that list must outlive the answerer.
  TAnswerer(std::vector<QString> &asked, bool answer) : Asked(asked), Answer(answer) {}
  // Returns at once without opening a window, so code that asks for confirmation does not block
  // the test.
  bool Show(QWidget *, TMessageKind, const QString &, const QString &Text) override {
    Asked.push_back(Text);
    return Answer;
  }

private:
  std::vector<QString> &Asked;
  bool Answer;
};

// The answerer is shared by the whole process and writes into Asked. The destructor's body runs
// before the members are destroyed, so the answerer is gone before its list is.
class MainFrame : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  ~MainFrame() override { MyMessageBox::SetAnswerer(nullptr); }
  // Confirmations are answered so from now on.
  void AnswerConfirmations(bool answer) {
    MyMessageBox::SetAnswerer(std::make_unique<TAnswerer>(Asked, answer));
  }
  test::TTempFolder Folder;
  std::vector<QString> Asked;
};

TEST_F(MainFrame, BuildsItsPagesButtonsPanesAndCaption) {
  TfrmMainForm form;
  EXPECT_TRUE(form.windowTitle().startsWith("Vaultmoor  P2P     V")) << form.windowTitle().toStdString();
  ASSERT_EQ(form.Pages()->count(), 4);
  // The order matters: a page's position here is the number that EnterMainPage takes and that the
  // PcMain key stores.
  const char *pages[] = {"tsBackup", "tsRestore", "tsMoblie", "tsStorage"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(form.Pages()->widget(i)->objectName(), pages[i]);
  EXPECT_EQ(form.getPageIndex(), 0);
  EXPECT_TRUE(form.tbtnBackupPage->isChecked());
  // These are actions, so isVisible gives their own flag and is meaningful although the form is
  // not shown in this test.
  EXPECT_FALSE(form.tbtnMobileBox->isVisible());
  EXPECT_FALSE(form.tbtnStorage->isVisible());

  struct TPane {
    QLabel *Pane;
    const char *Hint, *Text;
  };
  for (const auto &p : {TPane{form.sbNetworkMode, "Network Mode", "LAN"},
                        TPane{form.sbDownSpeed, "Network Download Speed", "0 B/S"},
                        TPane{form.sbUpSpeed, "Network Upload Speed", "0 B/S"},
                        TPane{form.sbMyStatus, "My Computer Status", "Not Connected"}}) {
    EXPECT_EQ(p.Pane->toolTip(), p.Hint);
    EXPECT_EQ(p.Pane->text(), p.Text);
  }
  // Every tree has the menu made from its tool bar.
  for (const char *menu : {"PmtbBackup", "PmtbRestore", "PmtbRestoreDown", "PmtbMobileBox",
                           "PmtbStorage"})
    EXPECT_NE(form.findChild<QMenu *>(menu), nullptr) << menu;
  EXPECT_EQ(form.VstBackup->contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(MainFrame, PageButtonsSelectTheirPages) {
  TfrmMainForm form;
  form.tbtnRestorePage->trigger();
  EXPECT_EQ(form.getPageIndex(), 1);
  EXPECT_TRUE(form.tbtnRestorePage->isChecked());
  EXPECT_FALSE(form.tbtnBackupPage->isChecked());
  // Triggering a checkable action normally flips its mark. A second press on the current page's
  // button must leave it checked, or no button would show which page is open.
  form.tbtnRestorePage->trigger();
  EXPECT_TRUE(form.tbtnRestorePage->isChecked()) << "a pressed page button stays down";
  form.tbtnBackupPage->trigger();
  EXPECT_EQ(form.getPageIndex(), 0);
}

TEST_F(MainFrame, EnteringAPageShowsAndPressesItsButton) {
  struct TCase {
    int Index, Page;
  };
  // Pages run from 0 to 3, so 7 and -1 fall back to page 0. A new form for each case keeps a
  // button shown by one case from staying visible in the next.
  for (const auto &c : {TCase{7, 0}, TCase{-1, 0}, TCase{1, 1}, TCase{3, 3}, TCase{2, 2}}) {
    TfrmMainForm form;
    form.EnterMainPage(c.Index);
    EXPECT_EQ(form.getPageIndex(), c.Page) << c.Index;
    QAction *buttons[] = {form.tbtnBackupPage, form.tbtnRestorePage, form.tbtnMobileBox,
                          form.tbtnStorage};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(buttons[i]->isChecked(), i == c.Page) << c.Index << " button " << i;
    // The Storage and Mobile buttons start hidden; entering their page is what makes them visible
    // here.
    EXPECT_EQ(form.tbtnStorage->isVisible(), c.Page == 3);
    EXPECT_EQ(form.tbtnMobileBox->isVisible(), c.Page == 2);
  }
}

TEST_F(MainFrame, ComputerFiltersMarkOneItemAndNameTheFilter) {
  TfrmMainForm form;
  QSignalSpy changes(&form, &TfrmMainForm::BackupPcFilterChanged);
  struct TCase {
    int Index;
    std::string Text;
    int Marked;
  };
  // An index outside the menu, such as 9 or -3, falls back to item 0, "Online". Index 4 gives the
  // text "All" without marking an item, so getBackupPcFilter reports 0 for it.
  for (const auto &c : {TCase{1, "Group", 1}, TCase{2, "All", 2}, TCase{9, "Online", 0},
                        TCase{-3, "Online", 0},
                        // The "Network Status" item keeps its own look.
                        TCase{4, "All", 0}}) {
    form.SetBackupPcFilter(c.Index);
    EXPECT_EQ(form.getBackupPcFilterText(), c.Text) << c.Index;
    EXPECT_EQ(form.getBackupPcFilter(), c.Marked) << c.Index;
    EXPECT_FALSE(form.NetworkStatus2->isChecked());
  }
  // Each of the five calls above sends the signal, including those that fell back to the default.
  EXPECT_EQ(changes.count(), 5);
  form.AllComputers1->trigger();
  EXPECT_EQ(form.getBackupPcFilterText(), "All");
  EXPECT_EQ(form.pmBackupPcFilter->defaultAction(), form.AllComputers1);
  EXPECT_FALSE(form.OnlineComputers1->isChecked());

  // The restore menu has its own texts and follows the same fallback: 5 is no filter here and
  // gives "MyPc", item 0.
  for (const auto &c : {TCase{1, "GroupPc", 1}, TCase{2, "AllPc", 2}, TCase{5, "MyPc", 0}}) {
    form.SetRestorePcFilter(c.Index);
    EXPECT_EQ(form.getRestorePcFilterText(), c.Text) << c.Index;
    EXPECT_EQ(form.getRestorePcFilter(), c.Marked) << c.Index;
  }
  form.ShowAllFiles1->trigger();
  EXPECT_EQ(form.getRestorePcFilterText(), "AllPc");
}

TEST_F(MainFrame, GroupComputersAsksWhichComputersAndChangesTheFilterOnlyOnOk) {
  TfrmMainForm form;
  EXPECT_FALSE(form.ShowGroupFiles1->isEnabled()) << "nothing to ask with yet";
  // Starting from "AllPc" gives a cancelled choice an earlier filter to keep, which the checks
  // below can tell from the group filter.
  form.SetRestorePcFilter(2);
  QSignalSpy changes(&form, &TfrmMainForm::RestorePcFilterChanged);
  bool answer = false;
  int asked = 0;
  // The lambda reads answer by reference, so the test switches between Cancel and OK without
  // installing the chooser again.
  form.SetRestorePcGroupChooser([&] {
    ++asked;
    return answer;
  });
  ASSERT_TRUE(form.ShowGroupFiles1->isEnabled());

  form.ShowGroupFiles1->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(form.getRestorePcFilterText(), "AllPc") << "cancelled";
  EXPECT_EQ(form.getRestorePcFilter(), 2);
  // The trigger has already flipped the checkable item by the time the chooser is asked, so a
  // cancel has to take the mark off again.
  EXPECT_FALSE(form.ShowGroupFiles1->isChecked());
  EXPECT_EQ(changes.count(), 0);

  answer = true;
  form.ShowGroupFiles1->trigger();
  EXPECT_EQ(form.getRestorePcFilterText(), "GroupPc");
  EXPECT_EQ(form.getRestorePcFilter(), 1);
  EXPECT_EQ(changes.count(), 1);
  // The filter stays "GroupPc", but other computers may have been chosen under it. The signal must
  // therefore be sent again, which raises the count from 1 to 2.
  form.ShowGroupFiles1->trigger();
  EXPECT_TRUE(form.ShowGroupFiles1->isChecked()) << "a new choice under the same filter";
  EXPECT_EQ(changes.count(), 2);
  answer = false;
  // This is the opposite case: the trigger takes the mark off an active filter, and the cancel has
  // to put it back.
  form.ShowGroupFiles1->trigger();
  EXPECT_TRUE(form.ShowGroupFiles1->isChecked()) << "cancelled under the group filter";
  EXPECT_EQ(form.getRestorePcFilterText(), "GroupPc");

  // Removing the chooser disables the item again, since there is nothing left to ask with.
  form.SetRestorePcGroupChooser(nullptr);
  EXPECT_FALSE(form.ShowGroupFiles1->isEnabled());
}

TEST_F(MainFrame, IniKeysRoundTrip) {
  const std::string path = Folder / "MyConfig.dat";
  QList<int> sizes;
  {
    TfrmMainForm form;
    form.resize(700, 500);
    form.EnterMainPage(1);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // The splitter has real sizes only after the window is laid out, hence the wait above. Moving
    // the divider keeps the sum: parts of 300 and 100 would become 250 and 150. The sizes are read
    // back because the splitter may adjust them to its minimum sizes.
    QList<int> laid = form.splRestoreDown->sizes();
    form.splRestoreDown->setSizes({laid[0] + laid[1] - 150, 150});
    sizes = form.splRestoreDown->sizes();
    form.SetBackupPcFilter(2);
    form.SetRestorePcFilter(2);
    TMyIniFile ini(path);
    // SaveIni puts the values into the ini object, and UpdateFile then writes them to the file.
    // The block ends before the second form reads that file, so nothing is carried over but the
    // stored text.
    form.SaveIni(ini);
    ASSERT_TRUE(ini.UpdateFile());
  }
  std::string text = test::ReadFileText(path);
  for (const char *line : {"[frmMainForm]", "PcMain=1", "pmBackupPcFilter=2",
                           "pmRestorePcFilter=2", "Width=700", "Height=500", "splRestoreDown="})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;

  TfrmMainForm form;
  // The values are loaded before the window is shown, and the splitter is compared only after it
  // is exposed, when the layout has applied the stored sizes.
  form.LoadIni(TMyIniFile(path));
  EXPECT_EQ(form.size(), QSize(700, 500));
  EXPECT_EQ(form.getPageIndex(), 1);
  EXPECT_EQ(form.getBackupPcFilterText(), "All");
  EXPECT_EQ(form.getRestorePcFilterText(), "AllPc");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.splRestoreDown->sizes(), sizes);
}

TEST_F(MainFrame, IniValuesOutOfRangeFallBack) {
  struct TCase {
    std::string Text;
    int Page;
    std::string Backup, Restore;
    bool IsStorageShown;
  };
  // An empty file gives the defaults. In the second case page 7 becomes 0, backup filter 4 gives
  // "All" and restore filter 3 gives "MyPc". In the third, backup filter 5 gives "Online", while
  // page 3 is valid and brings up the Storage button. A value that is not a number counts as page
  // 0.
  const TCase cases[] = {
      {"", 0, "Online", "MyPc", false},
      {"[frmMainForm]\nPcMain=7\npmBackupPcFilter=4\npmRestorePcFilter=3\n", 0, "All", "MyPc",
       false},
      {"[frmMainForm]\nPcMain=3\npmBackupPcFilter=5\npmRestorePcFilter=1\n", 3, "Online",
       "GroupPc", true},
      {"[frmMainForm]\nPcMain=x\n", 0, "Online", "MyPc", false},
  };
  for (const auto &c : cases) {
    test::WriteFileText(Folder / "MyConfig.dat", c.Text);
    TfrmMainForm form;
    form.LoadIni(TMyIniFile(Folder / "MyConfig.dat"));
    EXPECT_EQ(form.getPageIndex(), c.Page) << c.Text;
    EXPECT_EQ(form.getBackupPcFilterText(), c.Backup) << c.Text;
    EXPECT_EQ(form.getRestorePcFilterText(), c.Restore) << c.Text;
    EXPECT_EQ(form.tbtnStorage->isVisible(), c.IsStorageShown) << c.Text;
  }
}

TEST(MainFormRules, RestoreButtonsFollowTheSelection) {
  struct TCase {
    TRestoreShowSelection Selection;
    int Tag;
    bool Delete, Explorer;
  };
  // Without a selection everything is off, whatever the focus type. A selected restore item gives
  // tag 1, a "Des" row gives 0. Delete is on for a local restore item, and for a network one when
  // this computer is its owner. Explorer needs an item that is not encrypted, and for network rows
  // also a destination on this computer.
  const TCase cases[] = {
      {{false, "LocalRestore"}, 0, false, false},
      {{true, "LocalDes"}, 0, false, true},
      {{true, "LocalRestore", false}, 1, true, true},
      {{true, "LocalRestore", true}, 1, true, false},
      {{true, "NetworkRestore", false, false, true}, 1, false, true},
      {{true, "NetworkRestore", false, true, false}, 1, true, false},
      {{true, "NetworkRestore", true, true, true}, 1, true, false},
      {{true, "NetworkDes", false, false, true}, 0, false, true},
      {{true, "NetworkDes", false, false, false}, 0, false, false},
  };
  for (const auto &c : cases) {
    TRestoreShowButtons b = MainFormUtil::getRestoreShowButtons(c.Selection);
    const auto &s = c.Selection;
    std::string at = s.FocusType + " sel=" + std::to_string(s.IsSelected) +
                     " enc=" + std::to_string(s.IsFocusEncrypted) +
                     " own=" + std::to_string(s.IsOwnerThisPc) +
                     " des=" + std::to_string(s.IsDesThisPc);
    EXPECT_EQ(b.NewRestoreTag, c.Tag) << at;
    EXPECT_EQ(b.Delete, c.Delete) << at;
    EXPECT_EQ(b.Explorer, c.Explorer) << at;
  }
  // The third flag is what separates idle from busy: once it is set, Again and Run go off, while
  // Remove stays available.
  TRestoreDownButtons idle = MainFormUtil::getRestoreDownButtons({true, true, false, true});
  EXPECT_TRUE(idle.Again && idle.Run && idle.Remove);
  TRestoreDownButtons busy = MainFormUtil::getRestoreDownButtons({true, true, true, false});
  EXPECT_FALSE(busy.Again || busy.Run);
  EXPECT_TRUE(busy.Remove);
  // Run opens a completed file, starts what is not completed.
  EXPECT_TRUE(MainFormUtil::getRestoreDownButtons({true, true, false, true, true}).Run);
  // With the fifth flag set, Run depends on the fourth: true allows it, false does not. With the
  // fifth flag off, as in the next check, the fourth no longer matters.
  EXPECT_FALSE(MainFormUtil::getRestoreDownButtons({true, true, false, false, true}).Run);
  EXPECT_TRUE(MainFormUtil::getRestoreDownButtons({true, true, false, false, false}).Run);
  // The default values stand for an empty selection, which must leave the three buttons off.
  TRestoreDownButtons none = MainFormUtil::getRestoreDownButtons({});
  EXPECT_FALSE(none.Again || none.Run || none.Remove);
}

TEST_F(MainFrame, ButtonsAndTheirMenuItemsFollowTheSelection) {
  TfrmMainForm form;
  // Nothing is selected in the empty trees.
  for (QAction *button : {form.tbtnBackupRemove, form.tbtnBackupSelected, form.tbtnBackupOptions,
                          form.tbtnBackupShowLog, form.tbtnBackupExplorer,
                          form.tbtnRestoreRemove, form.tbtnRestoreExplorer,
                          form.tbtnRestoreDownRemove, form.tbtnRemoveMobile})
    EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
  EXPECT_TRUE(form.tbtnBackupSelected->isVisible()) << "disabled in its place";
  EXPECT_TRUE(form.tbtnJobSetSplit->isVisible());

  // The backup buttons follow the rules of the backup views.
  auto views = std::make_unique<TMyBackupFaceInfo>();
  // Install gets a plain pointer and views keeps ownership. That is why the form is detached and
  // the pointer cleared below, before views goes out of scope.
  TMyBackupFaceInfo::Install(views.get());
  form.AttachBackupViews(*views);
  // The destination is added before its backup item, because the item is shown as a child row
  // below it. The selection made next is therefore row 0 of row 0.
  TDesItemAddLocalFace("/media/usb").Update();
  TBackupItemAddFace("/media/usb", "/home/ann/docs").Update();
  QTreeView *tree = form.VstBackup;
  QModelIndex des = tree->model()->index(0, 0);
  tree->setCurrentIndex(tree->model()->index(0, 0, des));
  EXPECT_TRUE(form.tbtnBackupSelected->isVisible());
  EXPECT_TRUE(form.tbtnBackupSelected->isEnabled());
  EXPECT_TRUE(form.tbtnJobSetSplit->isVisible());
  QMenu *menu = form.findChild<QMenu *>("PmtbBackup");
  ASSERT_NE(menu, nullptr);
  // PmPopup is called before the items are read, and again after the selection changes, because it
  // brings the menu in line with the buttons.
  FormUtil::PmPopup(menu);
  auto itemShown = [menu](const QString &text) {
    for (QAction *item : menu->actions())
      if (item->text() == text)
        return item->isVisible();
    // A text that is not in the menu is reported as a failure. Returning false alone would let a
    // check for a hidden item pass when the item is missing or renamed.
    ADD_FAILURE() << "no item " << text.toStdString();
    return false;
  };
  EXPECT_TRUE(itemShown("Run This Job"));
  EXPECT_TRUE(itemShown("Remove this job"));
  EXPECT_TRUE(itemShown("Explorer"));
  EXPECT_FALSE(itemShown("Show logs")) << "the backup-log viewer is not there";
  // The destination itself is no job, so Run disappears from the menu while Remove remains.
  tree->setCurrentIndex(des);
  FormUtil::PmPopup(menu);
  EXPECT_FALSE(itemShown("Run This Job"));
  EXPECT_TRUE(itemShown("Remove this job"));
  form.DetachBackupViews();
  TMyBackupFaceInfo::Install(nullptr);
  EXPECT_FALSE(form.tbtnBackupRemove->isEnabled()) << "no views, nothing selected";

  // The remaining fields keep their defaults, and the result is tag 1 with Delete on, as in the
  // rule table for a local restore item.
  form.ApplyRestoreShowSelection({true, "LocalRestore"});
  EXPECT_EQ(FormUtil::getTag(form.tbtnRestoreSelected), 1);
  EXPECT_TRUE(form.tbtnRestoreRemove->isEnabled());
  form.ApplyMobileSelection(true);
  EXPECT_TRUE(form.tbtnRemoveMobile->isEnabled());
}

TEST_F(MainFrame, AboutShowsTheProgramItsVersionAndItsDataFolder) {
  // The variable is set before the form is made and is put back at the end of the test, so the
  // About window shows the temporary folder and not the user's own.
  test::TScopedEnvironment home("VAULTMOOR_HOME", Folder / "data");
  TfrmMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.miAbout1->trigger();
  TfrmAbout *about = form.getAboutWindow();
  ASSERT_NE(about, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
  EXPECT_EQ(about->windowTitle(), "About");
  EXPECT_EQ(about->lbApp->text(), "Vaultmoor");
  EXPECT_EQ(about->lbEdition->text(), QString::fromStdString("Version " + MyEditionUtil::get()));
  EXPECT_TRUE(about->lbDataFolder->text().contains(QString::fromStdString(Folder / "data")))
      << about->lbDataFolder->text().toStdString();
  EXPECT_FALSE(about->llbApp->isVisible()) << "no home page address, no link";
  QTest::keyClick(about, Qt::Key_Escape);
  EXPECT_FALSE(about->isVisible());
}

TEST_F(MainFrame, CtrlWithTheRightButtonOpensTheDebugWindow) {
  TfrmMainForm form;
  TLineLog lines;
  TFrmDebugInfo info(lines);
  TfrmDebugForm debug(info, TDebugLock::Global());
  form.SetDebugWindow(&debug);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // An action has no area to click; the tool bar's widget for it does. Clicking both a status pane
  // and this button shows that the gesture works on the form's child widgets.
  QWidget *backupButton = form.tbMainForm->widgetForAction(form.tbtnBackupPage);
  for (QWidget *target : {static_cast<QWidget *>(form.sbMyStatus), backupButton}) {
    QTest::mouseClick(target, Qt::RightButton);
    QTest::mouseClick(target, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_FALSE(debug.isVisible()) << "right alone or Ctrl with left";
  }
  QTest::mouseClick(form.sbMyStatus, Qt::RightButton, Qt::ControlModifier);
  ASSERT_EQ(form.getDebugWindow(), &debug);
  EXPECT_TRUE(form.getDebugWindow()->isVisible());
  // The window is closed again so that the next check can succeed only through the second click.
  form.getDebugWindow()->close();
  QTest::mouseClick(backupButton, Qt::RightButton, Qt::ControlModifier);
  EXPECT_TRUE(form.getDebugWindow()->isVisible());
}

// What a right-click at the place opens: the items of the menu that pops
// up (closed again at once), or nothing.
std::vector<QString> RightClickMenu(QWidget *target, QPoint at) {
  std::vector<QString> items;
  bool opened = false;
  // A popup menu may run its own event loop inside sendEvent, which would hold up this function.
  // The timer is set first so that it fires within that loop, notes the items and closes the menu.
  QTimer::singleShot(0, [&] {
    if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
      opened = true;
      for (QAction *item : menu->actions())
        items.push_back(item->text());
      menu->close();
    }
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
  // If no menu opened, the timer is still waiting. It has to run now, while the local variables it
  // refers to exist.
  QApplication::processEvents();
  // A menu without items must not look like no menu at all, so it gets an entry of its own.
  if (opened && items.empty())
    items.push_back("(a menu without items)");
  return items;
}

TEST_F(MainFrame, NoToolBarCanBeHiddenByTheUser) {
  TfrmMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The events are sent straight to each bar, so the bars on pages that are not current are tried
  // as well. By default a Qt main window offers a menu here that can hide its tool bars.
  QToolBar *bars[] = {form.tbMainForm, form.tbBackup, form.tbRestore, form.tbRestoreDown,
                      form.tbMobileBox, form.tbStorage};
  for (QToolBar *bar : bars) {
    SCOPED_TRACE(bar->objectName().toStdString());
    // On an empty place of the bar and on its first button.
    const QPoint empty(bar->width() - 2, bar->height() / 2);
    EXPECT_EQ(RightClickMenu(bar, empty), std::vector<QString>{});
    if (QWidget *button = bar->widgetForAction(bar->actions().front())) {
      EXPECT_EQ(RightClickMenu(button, button->rect().center()), std::vector<QString>{});
    }
  }
  EXPECT_TRUE(form.tbMainForm->isVisible());
  EXPECT_FALSE(form.tbMainForm->isMovable());
  EXPECT_FALSE(form.tbMainForm->isFloatable());
  for (QAction *button : {form.tbtnBackupPage, form.tbtnRestorePage, form.tbtnSettings,
                          form.tbtnHelp, form.tbtnExit})
    EXPECT_TRUE(form.tbMainForm->widgetForAction(button)->isVisible())
        << button->objectName().toStdString();
}

TEST_F(MainFrame, HidingAndShowingTellWhetherHintsPopUp) {
  // With No as the answer, the close further down minimises the window and does not end the
  // program.
  AnswerConfirmations(false);
  TfrmMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_FALSE(form.getIsShowHint());
  form.HideToTray();
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(form.getIsHideForm());
  EXPECT_TRUE(form.getIsShowHint());
  form.ShowYourself();
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(form.getIsHideForm());
  EXPECT_FALSE(form.getIsShowHint());
  form.close(); // no tray here, and not exiting: minimised
  EXPECT_TRUE(form.getIsShowHint());
  form.ShowYourself();
  // The window is hidden first, since a hidden window would otherwise report true. The false at
  // the end can therefore come only from the exit.
  form.HideToTray();
  form.ExitWithoutAsking();
  EXPECT_FALSE(form.getIsShowHint()) << "no hints while exiting";
}

TEST_F(MainFrame, TheFirstCloseToTheTraySaysSoAndLaterOnesDoNot) {
  AnswerConfirmations(false);
  // The form is told that a tray exists, and CreateVaultmoor goes by that. The override is shared
  // by all forms, so it is removed right after; this form keeps its tray.
  TfrmMainForm::SetTrayAvailable([] { return true; });
  TfrmMainForm form;
  form.CreateVaultmoor();
  TfrmMainForm::SetTrayAvailable(nullptr);
  ASSERT_TRUE(form.HasTray());
  std::vector<QString> said;
  form.SetTrayMessenger(
      [&said](const QString &Title, const QString &Text) { said.push_back(Title + ": " + Text); });
  // Three rounds of showing and closing must hide the window each time, but leave one message in
  // the list.
  for (int round = 0; round < 3; ++round) {
    form.ShowYourself();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.close();
    EXPECT_FALSE(form.isVisible()) << round;
    EXPECT_TRUE(form.getIsHideForm()) << round;
  }
  EXPECT_EQ(said, std::vector<QString>{"Vaultmoor: Vaultmoor keeps running in the tray"});
  EXPECT_TRUE(Asked.empty()) << "a tray asks nothing";
}

TEST_F(MainFrame, WithoutATrayClosingAsksWhetherToExitOrToMinimise) {
  // The test depends on a platform without a tray, so it stops here if there is one.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
  for (bool exit : {false, true}) {
    Asked.clear();
    AnswerConfirmations(exit);
    TfrmMainForm form;
    form.CreateVaultmoor();
    QSignalSpy exits(&form, &TfrmMainForm::ExitRequested);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.close();
    EXPECT_EQ(Asked, std::vector<QString>{TfrmMainForm::NoTrayCloseText});
    if (exit) {
      // The wait counts only a signal sent after it begins, so the exit has to come from the event
      // loop and not from within close().
      EXPECT_TRUE(exits.wait(5000)) << "Yes ends the program";
    } else {
      // Pending events are run first, so that an exit put off until later would show up in the
      // count.
      QCoreApplication::processEvents();
      EXPECT_EQ(exits.count(), 0);
      EXPECT_TRUE(form.isVisible() && form.isMinimized()) << "No keeps a minimised window";
      form.ShowYourself();
      EXPECT_TRUE(form.isVisible());
      EXPECT_FALSE(form.isMinimized());
    }
  }
}

TEST_F(MainFrame, AHiddenStartWithoutATrayHasAMinimisedWindow) {
  struct TCase {
    const char *Name;
    bool Hidden;
    bool Minimized;
  };
  for (const auto &c : {TCase{"hidden start", true, true}, TCase{"normal start", false, false}}) {
    TfrmMainForm form;
    // StartHidden must come before CreateVaultmoor and ShowAtStart. With no tray to reach a hidden
    // window by, the hidden start ends as a visible but minimised one and does not count as
    // hidden.
    if (c.Hidden)
      form.StartHidden();
    form.CreateVaultmoor();
    ASSERT_FALSE(form.HasTray());
    form.ShowAtStart();
    EXPECT_TRUE(form.isVisible()) << c.Name;
    EXPECT_EQ(form.isMinimized(), c.Minimized) << c.Name;
    EXPECT_FALSE(form.getIsHideForm()) << c.Name;
  }
}

TEST_F(MainFrame, TheWindowFitsTheAvailableAreaOfItsScreen) {
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  test::WriteFileText(Folder / "MyConfig.dat", "[frmMainForm]\nWidth=3000\nHeight=2000\n");
  // Both the built-in size and a large stored one are tried. frameGeometry includes the window's
  // borders and title bar, so those have to fit on the screen too.
  for (bool stored : {false, true}) {
    TfrmMainForm form;
    if (stored)
      form.LoadIni(TMyIniFile(Folder / "MyConfig.dat"));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_LE(form.frameGeometry().width(), area.width()) << "stored " << stored;
    EXPECT_LE(form.frameGeometry().height(), area.height()) << "stored " << stored;
  }
}

TEST_F(MainFrame, TheHistoryPanelFollowsItsButtons) {
  TfrmMainForm form;
  // A widget is visible only when its parents are, so the restore page has to be current before
  // the panel can be checked.
  form.EnterMainPage(1);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(form.plRestoreDown->isVisible());
  form.tbtnRestoreHistory->trigger();
  EXPECT_FALSE(form.plRestoreDown->isVisible());
  form.tbtnRestoreHistory->trigger();
  EXPECT_TRUE(form.plRestoreDown->isVisible());
  // The height is noted before shrinking, because the second click on btnHide has to bring back
  // exactly this value.
  int height = form.splRestoreDown->sizes()[1];
  form.btnHide->click();
  EXPECT_EQ(form.btnHide->text(), "Show >>");
  // Shrunk to its title: neither its bar nor its list shows.
  EXPECT_EQ(form.splRestoreDown->sizes()[1], form.plMyDownloadTitle->sizeHint().height());
  EXPECT_FALSE(form.tbRestoreDown->isVisible());
  EXPECT_FALSE(form.vstRestoreDown->isVisible());
  form.btnHide->click();
  EXPECT_EQ(form.btnHide->text(), "<< Hide ");
  EXPECT_EQ(form.splRestoreDown->sizes()[1], height);
  EXPECT_TRUE(form.tbRestoreDown->isVisible());
  EXPECT_TRUE(form.vstRestoreDown->isVisible());
}

TEST_F(MainFrame, DroppedFilesAreHandedOn) {
  TfrmMainForm form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  test::WriteFileText(Folder / "a.txt", "x");
  QSignalSpy drops(&form, &TfrmMainForm::FilesDropped);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Folder / "a.txt"))});
  // The event is called through QObject because QWidget's own event function is protected; the
  // call still reaches the form's version.
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Straight to the window, as the desktop's drop reaches it.
  static_cast<QObject &>(form).event(&drop);
  ASSERT_EQ(drops.count(), 1);
  EXPECT_EQ(drops[0][0].toStringList(), QStringList{QString::fromStdString(Folder / "a.txt")});
}

TEST_F(MainFrame, HelpPagesOpenOnlyWithAWebAddress) {
  TfrmMainForm form;
  EXPECT_FALSE(form.OnlineManual1->isEnabled()) << "no address by default";
  std::vector<QUrl> opened;
  // The opener replaces the browser: it records the address and reports success. It refers to a
  // local list, so it is removed before the assertions, which could end the test early.
  MyExplore::SetOpeners([&](const QUrl &url) { return opened.push_back(url), true; }, {});
  form.SetWebPages([](TfrmMainForm::TWebPage page) {
    return page == TfrmMainForm::TWebPage::Home ? QString("https://vaultmoor.test/")
                                                : QString("file:///etc/passwd");
  });
  EXPECT_TRUE(form.HomePage1->isEnabled());
  EXPECT_FALSE(form.OnlineManual1->isEnabled());
  form.HomePage1->trigger();
  // This page has a file address, so its item is disabled and the trigger does nothing. One opened
  // address, the home page, is expected.
  form.ContactUs1->trigger();
  MyExplore::SetOpeners({}, {});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], QUrl("https://vaultmoor.test/"));
}

TEST_F(MainFrame, HelpPagesAreThoseOfTheWebAddressesAndDisabledWithoutABase) {
  TfrmMainForm form;
  MyProductUrl urls;
  // The lambda reads urls each time it is asked, so changing the base later needs no new call to
  // SetWebPages.
  form.SetWebPages([&urls](TfrmMainForm::TWebPage page) {
    return TfrmMainForm::WebPageOf(&urls, page);
  });
  QAction *items[] = {form.OnlineManual1, form.ContactUs1, form.HomePage1};
  for (QAction *item : items)
    EXPECT_FALSE(item->isEnabled()) << "no set chosen";
  urls.IniUrl("");
  // The form is not told about a new base. The items are brought up to date when the Help menu is
  // about to show, so the test sends that signal itself.
  emit form.pmHelp->aboutToShow();
  for (QAction *item : items)
    EXPECT_FALSE(item->isEnabled()) << "an empty base";

  urls.IniUrl("https://vaultmoor.test");
  emit form.pmHelp->aboutToShow();
  std::vector<QUrl> opened;
  MyExplore::SetOpeners([&](const QUrl &url) { return opened.push_back(url), true; }, {});
  for (QAction *item : items) {
    EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    item->trigger();
  }
  MyExplore::SetOpeners({}, {});
  // The base has no closing slash, so one is added before the page name. The manual and contact
  // items lead to the same support page, and the home page is the base with just the slash.
  EXPECT_EQ(opened, (std::vector<QUrl>{QUrl("https://vaultmoor.test/support.asp"),
                                       QUrl("https://vaultmoor.test/support.asp"),
                                       QUrl("https://vaultmoor.test/")}));
  EXPECT_EQ(TfrmMainForm::WebPageOf(nullptr, TfrmMainForm::TWebPage::Home), "");
}

// The Help menu's disabled items say in their tool tips why.
TEST_F(MainFrame, DisabledHelpItemsSayWhy) {
  TfrmMainForm form;
  emit form.pmHelp->aboutToShow();
  // Qt menus do not show tool tips unless told to, so without this setting the reasons would stay
  // unseen.
  EXPECT_TRUE(form.pmHelp->toolTipsVisible());
  for (QAction *item : {form.Upgrade1, form.OnlineManual1, form.ContactUs1, form.HomePage1}) {
    SCOPED_TRACE(item->objectName().toStdString());
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->toolTip().toStdString(), MyUrl::NotSetHint);
  }
  EXPECT_FALSE(form.Log1->isEnabled());
  // An action without a tool tip of its own returns its text. A difference therefore shows that a
  // reason was set for the log item.
  EXPECT_NE(form.Log1->toolTip(), form.Log1->text());
  form.SetWebPages([](TfrmMainForm::TWebPage) { return QString("http://127.0.0.1:9/manual"); });
  EXPECT_TRUE(form.OnlineManual1->isEnabled());
  // Once the item is enabled, the tool tip equals the text again, so the old reason has been
  // cleared.
  EXPECT_EQ(form.OnlineManual1->toolTip(), form.OnlineManual1->text());
}

TEST_F(MainFrame, KeepsAScreenshotOfEachPage) {
  TfrmMainForm form;
  form.resize(1000, 650);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const char *names[] = {"backup", "restore", "mobile", "storage"};
  for (int page = 0; page < 4; ++page) {
    form.EnterMainPage(page);
    // Lets the page change be laid out and painted before the picture is taken.
    QApplication::processEvents();
    QImage shot = form.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // The picture is in device pixels: a 1000 by 650 window at a ratio of 2 gives 2000 by 1300.
    EXPECT_EQ(shot.size(), form.size() * shot.devicePixelRatio());
    QString file = QString(VAULTMOOR_ARTEFACT_DIR) + "/main-window-" + names[page] + ".png";
    EXPECT_TRUE(shot.save(file)) << file.toStdString();
  }
}

} // namespace
} // namespace vm
