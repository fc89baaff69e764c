// The Add Backup Items dialog and its filter editor, driven as a user
// drives them: no box waits, the small dialogs are answered by the test.

#include "backup/model/ui/BackupDialogHooks.h"
#include "backup/model/ui/CheckFileTree.h"
#include "backup/model/ui/FrameFilter.h"
#include "backup/model/ui/FrmSelectBackupItem.h"

#include "foundation/MyIniFile.h"
#include "foundation/MySize.h"
#include "foundation/ui/MountChangeNotifier.h"
#include "foundation/ui/MyMessageBox.h"
#include "tests/backup/model/BackupTestSupport.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/QtApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// Stands in for message boxes so that none waits for a click. It answers true throughout, which
// also agrees to questions such as the one before a removal.
class TRecordingAnswerer final : public TMessageBoxAnswerer {
public:
  explicit TRecordingAnswerer(std::vector<std::string> &shown) : Shown(shown) {}
  bool Show(QWidget *, TMessageKind, const QString &, const QString &Text) override {
    Shown.push_back(Text.toStdString());
    return true;
  }
  // A reference to the fixture's list, so the texts stay readable although the answerer itself has
  // been given away.
  std::vector<std::string> &Shown;
};

// Missing parent folders are created first, since opening a file for writing does not create them.
// The stream is a temporary, so the file is closed when the statement ends.
void WriteFile(const std::string &path, const std::string &text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path) << text;
}

// Each test gets source files, one destination folder and a new store. The replaced boxes and
// dialogs are settings shared by the whole process, which is why the destructor puts them back.
class BackupDialog : public ::testing::Test {
public:
  // Qt needs an application object before the first widget, and the tests build widgets directly.
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  BackupDialog() : World(Folder / "MyInfo.dat") {
    // Warnings is declared after World but already exists here, because members are built before
    // the constructor body runs.
    MyMessageBox::SetAnswerer(std::make_unique<TRecordingAnswerer>(Warnings));
    Src = Folder / "src";
    // Folder C has two levels below it, with two files in the deepest folder. The tests on partly
    // checked parents rely on this shape.
    for (const char *name : {"A/a.txt", "B/b.txt", "C/c.txt", "C/deep/x/f.txt", "C/deep/x/g.txt",
                             "C/deep/y.txt"})
      WriteFile(Src + "/" + name, name);
    Dest = Folder / "dest";
    // The folder exists on disk, but it is not a destination until a test adds it through
    // DesItemUserApi.
    std::filesystem::create_directories(Dest);
  }
  // The answerer and the hooks can refer to members and to locals of the test. They are cleared
  // before those members are destroyed.
  ~BackupDialog() override {
    MyMessageBox::SetAnswerer(nullptr);
    MyBackupDialogs::SetRunDialog({});
    MyBackupDialogs::SetInputText({});
  }

  // The dialog's settings are kept in this file, apart from the store. Two forms given the same
  // path share their defaults.
  std::string Ini() const { return Folder / "MyConfig.dat"; }

  // The small dialog of the next Run is handled by Answer.
  template <class TDialog> void Answer(std::function<bool(TDialog &)> answer) {
    // The hook stays installed until it is replaced, so one Answer can serve several dialogs. Its
    // result takes the place of OK or Cancel.
    MyBackupDialogs::SetRunDialog([answer](QDialog &dialog) {
      // The cast checks which dialog was opened. With the wrong one the test is marked as failed
      // and the dialog counts as cancelled, so the answer is not run on it.
      auto *typed = dynamic_cast<TDialog *>(&dialog);
      EXPECT_NE(typed, nullptr) << "another dialog was opened";
      return typed && answer(*typed);
    });
  }

  // Reads the texts as the user sees them, while getFilterList gives the stored rules.
  static TList RowTexts(const TFrameFilter &frame) {
    TList texts;
    for (int i = 0; i < frame.LvMask->count(); ++i)
      texts.push_back(frame.LvMask->item(i)->text().toStdString());
    return texts;
  }

  test::TTempFolder Folder;
  test::TBackupWorld World;
  std::vector<std::string> Warnings;
  std::string Src, Dest;
};

// ---- filter editor --------------------------------------------------------------------

TEST_F(BackupDialog, AnEmptyOrMalformedMaskIsRefusedWithAWarning) {
  // These are an empty mask, one of blanks and one whose bracket is not closed. The last shows
  // that the pattern itself is checked, not just its length.
  for (const char *bad : {"", "  ", "*.[ab"}) {
    TFrmEnterMask enter;
    enter.edtMask->setText(bad);
    enter.accept();
    // A refused mask must leave the dialog open, so its result may not become Accepted.
    EXPECT_NE(enter.result(), QDialog::Accepted) << bad;
  }
  // One warning is expected for each of the three masks, in the same words.
  EXPECT_EQ(Warnings, TList(3, TFrmEnterMask::BadMaskText));

  TFrameFilter frame;
  frame.SetIsInclude(false);
  Answer<TFrmEnterMask>([](TFrmEnterMask &enter) {
    enter.edtMask->setText("*.tmp");
    enter.accept();
    return enter.result() == QDialog::Accepted;
  });
  // The answer installed above serves both calls, so the same mask is entered twice.
  frame.SelectType();
  frame.SelectType();
  EXPECT_EQ(RowTexts(frame), TList{"*.tmp"}) << "the same mask twice keeps one row";
}

TEST_F(BackupDialog, SizeRowsReplaceTheirKindAndCancelChangesNothing) {
  TFrameFilter frame;
  // Installs the answer for the next size dialog. The unit is checked before it is changed, so the
  // dialog has to open with MB again after another unit was used.
  auto size = [&](int value, int unit) {
    Answer<TfrmSpaceLimit>([=](TfrmSpaceLimit &limit) {
      EXPECT_EQ(limit.cbbUnit->currentText(), "MB");
      limit.seValue->setValue(value);
      limit.cbbUnit->setCurrentIndex(unit);
      return true;
    });
  };
  size(10, 2);
  // True selects the smaller-than rule. Choosing it again below replaces this row, because a list
  // holds one limit of each kind.
  frame.SelectSize(true);
  size(5, 3);
  frame.SelectSize(true);
  // The rule stores bytes as text: unit index 3 is GB, so the value is 5 times MySize::GB, while
  // the row shows the rounded form.
  TFileFilterList expected{{FilterType::SmallThan, std::to_string(5 * MySize::GB)}};
  EXPECT_EQ(frame.getFilterList(), expected);
  EXPECT_EQ(RowTexts(frame), TList{"Smaller Than 5 GB"});

  // Every dialog from here on is cancelled. Size, mask and file choice are tried in turn, and the
  // list must stay as it was.
  MyBackupDialogs::SetRunDialog([](QDialog &) { return false; });
  frame.SelectSize(false);
  frame.SelectType();
  frame.SetRootPathList({Src});
  frame.SelectFiles();
  EXPECT_EQ(frame.getFilterList(), expected);
}

TEST_F(BackupDialog, TheIncludeFileChooserStartsWithEveryRootChecked) {
  TFrameFilterPage page;
  // The default rows belong to the exclude side; later in this test the include side is expected
  // to hold just the paths chosen for it.
  page.SetDefaultStatus();
  EXPECT_EQ(RowTexts(*page.FrameExclude), (TList{"System Files", "Hidden Files"}));
  page.SetRootPathList({Src + "/A", Src + "/C"});
  // Accepting untouched returns both roots, which shows that they were checked when the chooser
  // opened.
  Answer<TfrmFileSelect>([](TfrmFileSelect &) { return true; });
  page.FrameInclude->SelectFiles();
  EXPECT_EQ(page.FrameInclude->ReadPathList(), (TList{Src + "/A", Src + "/C"}));

  // Narrowed again: the chooser shows the rows checked; one root is
  // replaced by one of its files.
  Answer<TfrmFileSelect>([&](TfrmFileSelect &select) {
    TCheckFileTree *tree = select.vstFileSelect;
    // The tree is built anew from the rows, so the first root has to be checked again.
    EXPECT_EQ(tree->topLevelItem(0)->checkState(0), Qt::Checked);
    // The root is unchecked before one of its files is checked. Otherwise the whole of C would
    // stay chosen and the file would add nothing.
    tree->SetChecked(tree->topLevelItem(1), false);
    tree->CheckPath(Src + "/C/c.txt");
    return true;
  });
  page.FrameInclude->SelectFiles();
  EXPECT_EQ(page.FrameInclude->ReadPathList(), (TList{Src + "/A", Src + "/C/c.txt"}));

  // On the exclude side the roots start unchecked. Accepting at once must therefore add no path,
  // or everything would be excluded.
  page.FrameExclude->SetRootPathList({Src + "/A"});
  Answer<TfrmFileSelect>([](TfrmFileSelect &select) {
    EXPECT_EQ(select.vstFileSelect->topLevelItem(0)->checkState(0), Qt::Unchecked);
    return true;
  });
  page.FrameExclude->SelectFiles();
  EXPECT_TRUE(page.FrameExclude->ReadPathList().empty());
}

// The rows are System Files, Hidden Files and *.doc, and the first and third are selected.
// Removing one shifts the rows after it, so this pair would expose an index that is used after the
// shift.
TEST_F(BackupDialog, RemoveDeletesTheSelectedRowsOnly) {
  TFrameFilter frame;
  frame.SetIsInclude(false);
  frame.SetDefaultStatus();
  frame.AddRule({FilterType::Mask, "*.doc"});
  EXPECT_FALSE(frame.btnRemove->isEnabled());
  frame.LvMask->item(0)->setSelected(true);
  frame.LvMask->item(2)->setSelected(true);
  EXPECT_TRUE(frame.btnRemove->isEnabled());
  frame.RemoveSelected();
  EXPECT_EQ(RowTexts(frame), TList{"Hidden Files"});
  EXPECT_FALSE(frame.btnRemove->isEnabled());
}

// ---- the dialog ------------------------------------------------------------------------

TEST_F(BackupDialog, TheIncludeListFollowsTheSourcesCheckedAtOk) {
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  TfrmSelectBackupItem form(nullptr, Ini());
  // The first list names the destinations and the second the sources. None is given as a source,
  // so the check marks below decide.
  form.PrepareAddItem({Dest}, {});
  form.CheckSourcePath(Src + "/A");
  // Showing this page carries the checked sources into the include list, which then holds A.
  form.ShowPage(TfrmSelectBackupItem::AdvancedPage);
  EXPECT_EQ(form.FrameFilter->FrameInclude->ReadPathList(), TList{Src + "/A"});
  form.ShowPage(TfrmSelectBackupItem::FilesPage);
  // A is replaced by C without going back to the advanced page. OK has to bring the include list
  // up to date by itself, or C would be filtered by a rule for A.
  form.vstSelectPath->UncheckAll();
  form.CheckSourcePath(Src + "/C");
  form.accept();
  // The first warning explains a refusal; the test for an empty list keeps the index valid.
  ASSERT_EQ(form.result(), QDialog::Accepted) << (Warnings.empty() ? "" : Warnings[0]);
  EXPECT_EQ(form.getSourcePathList(), TList{Src + "/C"});
  EXPECT_TRUE(form.getBackupConfigInfo().IncludeFilterList.empty())
      << "C is backed up whole, not filtered by A";
  EXPECT_EQ(form.getLocalDesList(), TList{Dest});
}

TEST_F(BackupDialog, ANarrowedSourceKeepsItsRuleAndAWholeSourceIsAdded) {
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({Dest}, {Src + "/A", Src + "/C"});
  // Limits source C to one of its folders. A rule for the whole of C must not be added later,
  // since it would let in everything the narrower rule keeps out.
  form.FrameFilter->FrameInclude->AddPath(Src + "/C/deep");
  form.accept();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  // The rule for C/deep remains and comes first. A has no rule below it, so it gets one for the
  // whole folder; without that the path rules would shut out A entirely.
  TFileFilterList expected{{FilterType::Path, Src + "/C/deep"}, {FilterType::Path, Src + "/A"}};
  EXPECT_EQ(form.getBackupConfigInfo().IncludeFilterList, expected);
}

TEST_F(BackupDialog, OnlyAClickOrTheSpaceKeyChecksASource) {
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  // The form is shown because the test sends real key presses, which need a window and a focused
  // tree.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TCheckFileTree *tree = form.vstSelectPath;
  // Two neighbouring nodes give the Down key a row to move to.
  tree->AddTopNode(Src + "/A");
  tree->AddTopNode(Src + "/B");
  tree->setFocus();
  ASSERT_GE(tree->topLevelItemCount(), 2);
  tree->setCurrentItem(tree->topLevelItem(0));
  QTest::keyClick(tree, Qt::Key_Down);
  EXPECT_FALSE(tree->HasChecked()) << "moving the focus checks nothing";
  // The row that has the focus is taken as it is, since other top nodes may stand in the tree as
  // well.
  QTreeWidgetItem *focused = tree->currentItem();
  QTest::keyClick(tree, Qt::Key_Space);
  EXPECT_EQ(focused->checkState(0), Qt::Checked);
  // The button follows the check marks, so it becomes available with the first checked source.
  EXPECT_TRUE(form.tbtnUnselectAll->isEnabled());
}

TEST_F(BackupDialog, AFileDeepBelowMarksItsParentsPartlyChecked) {
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  // Checking and then clearing C leaves its node in the tree, and the deeper path is then checked
  // below it.
  form.CheckSourcePath(Src + "/C");
  form.vstSelectPath->UncheckAll();
  form.CheckSourcePath(Src + "/C/deep/x/f.txt");
  // The partly checked folders above the file do not count as sources; only the file itself is
  // returned.
  EXPECT_EQ(form.getSourcePathList(), TList{Src + "/C/deep/x/f.txt"});
  form.CheckSourcePath(Src + "/C/deep/x/g.txt");
  // Folder x is now complete and replaces its two files in the list. Its parent stays partly
  // checked because y.txt is not chosen, so the merging stops at x.
  EXPECT_EQ(form.getSourcePathList(), TList{Src + "/C/deep/x"})
      << "both files of the folder checked: the folder is checked";
}

TEST_F(BackupDialog, OneUsableDestinationIsChosenAndTheDialogOpensOnTheSchedule) {
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  TfrmSelectBackupItem form(nullptr, Ini());
  // Destinations are left open while a source is given. With one usable destination both questions
  // are settled, so the dialog can open past those pages.
  form.PrepareAddItem({}, {Src + "/A"});
  EXPECT_EQ(form.PcMain->currentIndex(), TfrmSelectBackupItem::SchedulePage);
  EXPECT_EQ(form.getLocalDesList(), TList{Dest});
  EXPECT_EQ(form.windowTitle(), "New Backup Job");

  std::string second = Folder / "dest2";
  std::filesystem::create_directories(second);
  DesItemUserApi::AddLocalItem(second);
  // The form is still alive here and learns of the new destination while the operations run.
  World.RunAll();
  EXPECT_EQ(form.getLocalDesList(), (TList{Dest, second}))
      << "a destination added from the dialog is chosen";
  // Preparing again starts the choice afresh. With two destinations none is preferred, so the
  // dialog opens where the user has to pick.
  form.PrepareAddItem({}, {Src + "/A"});
  EXPECT_EQ(form.PcMain->currentIndex(), TfrmSelectBackupItem::BackupToPage);
  EXPECT_TRUE(form.getLocalDesList().empty());
}

TEST_F(BackupDialog, DestinationNamesTakeTheRoomTheSpaceColumnLeaves) {
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  form.PcMain->setCurrentIndex(TfrmSelectBackupItem::BackupToPage);
  form.show();
  // Column widths are settled once the window has been laid out, so they are measured after this
  // wait.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QTreeView *list = form.vstNetworkDes;
  QHeaderView *header = list->header();
  // Both widths are kept, so the 200 added pixels can be traced to the name column alone.
  const int name = header->sectionSize(0), space = header->sectionSize(1);
  EXPECT_GE(name, 420);
  EXPECT_GE(space, header->sectionSizeHint(1)) << "\"Available Space\" shows whole";
  form.resize(form.width() + 200, form.height());
  // The resize reaches the header through the event loop, so pending events are handled before
  // measuring again.
  QApplication::processEvents();
  EXPECT_EQ(header->sectionSize(0), name + 200) << "a wider window widens the names";
  EXPECT_EQ(header->sectionSize(1), space);
  form.reject();
}

// OK stops at the first thing that is wrong, gives one warning and moves to the page concerned.
// The test mends one fault at a time, so the collected warnings also prove the order of the
// checks.
TEST_F(BackupDialog, OkChecksSourcesDestinationsAndPasswords) {
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  form.accept();
  EXPECT_EQ(form.PcMain->currentIndex(), TfrmSelectBackupItem::FilesPage);
  form.CheckSourcePath(Src + "/A");
  form.accept();
  EXPECT_EQ(form.PcMain->currentIndex(), TfrmSelectBackupItem::BackupToPage);
  // A destination added while the dialog exists is chosen by it, so no check mark has to be set
  // here.
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  form.chkIsEncrypt->setChecked(true);
  // Leaves the advanced page, so the jump back to it after OK can be seen.
  form.ShowPage(TfrmSelectBackupItem::SchedulePage);
  form.accept();
  EXPECT_EQ(form.PcMain->currentIndex(), TfrmSelectBackupItem::AdvancedPage);
  // The form is not shown in this test, so isVisible would be false in any case. isHidden reports
  // whether the label itself was hidden.
  EXPECT_FALSE(form.lbReqPassword->isHidden());
  form.edtEncPassword->setText("one");
  form.edtEncPassword2->setText("two");
  form.accept();
  // The bytes C3 A9 are an accented letter in UTF-8. Both fields agree, so the comparison passes
  // and the check for ASCII is the one that refuses.
  form.edtEncPassword->setText("s\xC3\xA9same");
  form.edtEncPassword2->setText("s\xC3\xA9same");
  form.accept();
  // Checked after the last refusal; one accepted attempt would have left the result at Accepted.
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_EQ(Warnings, (TList{SelectBackupItemUtil::NoSourceText,
                             SelectBackupItemUtil::NoDestinationText,
                             SelectBackupItemUtil::NoPasswordText,
                             SelectBackupItemUtil::NotMatchedText,
                             BackupPasswordUtil::NotAsciiText}));
  form.edtEncPassword->setText("sesame");
  form.edtEncPassword2->setText("sesame");
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(BackupDialog, ItemSettingsCheckThePasswordToo) {
  TBackupConfigInfo config;
  // Schedule type 4 uses both values: 3 is the weekday, shown as Wednesday, and 21 the hour, shown
  // as 21:00.
  config.SetScheduleInfo(4, 3, 21);
  // Encryption is on with an empty password, so pressing OK without a change has to be refused.
  config.SetEncryptInfo(true, "", "");
  config.SetDeleteInfo(true, 7);
  config.SetIncludeFilterList({{FilterType::Mask, "*.doc"}});
  TfrmSelectBackupItem form(nullptr, Ini());
  // Settings of an existing item keep their source, which is why the Files page is hidden.
  form.PrepareItemProperies(Src + "/A", false, config);
  EXPECT_EQ(form.windowTitle(), "A Settings");
  EXPECT_FALSE(form.PcMain->isTabVisible(TfrmSelectBackupItem::FilesPage));
  EXPECT_EQ(form.cbbWeek1->currentText(), "Wednesday");
  EXPECT_EQ(form.cbbWeek2->currentText(), "21:00");
  EXPECT_EQ(form.cbbMin->currentText(), "30") << "an unused control shows its first value";
  form.accept();
  EXPECT_EQ(Warnings, TList{SelectBackupItemUtil::NoPasswordText});
  form.edtEncPassword->setText("pw");
  form.edtEncPassword2->setText("pw");
  form.accept();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  // The values that were not touched must come back unchanged through the controls, including the
  // mask rule.
  TBackupConfigInfo changed = form.getBackupConfigInfo();
  EXPECT_EQ(changed.ScheduleType, 4);
  EXPECT_EQ(changed.ScheduleValue1, 3);
  EXPECT_EQ(changed.ScheduleValue2, 21);
  EXPECT_EQ(changed.KeepEditionCount, 7);
  EXPECT_EQ(changed.Password, "pw");
  EXPECT_EQ(changed.IncludeFilterList, (TFileFilterList{{FilterType::Mask, "*.doc"}}));
}

TEST_F(BackupDialog, TheChosenValuesBecomeTheDefaultsButThePasswordStaysInMemory) {
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  {
    // The first form lives in this block and is gone before the file is read, so the second can
    // know just what was stored.
    TfrmSelectBackupItem form(nullptr, Ini());
    form.PrepareAddItem({Dest}, {Src + "/A"});
    EXPECT_EQ(form.cbbSchedule->currentText(), "Every few hours");
    EXPECT_EQ(form.seKeepEditionCount->value(), 5);
    // The entry at index 3 takes its hour from cbbDay, where index 22 stands for 22:00.
    form.cbbSchedule->setCurrentIndex(3);
    form.cbbDay->setCurrentIndex(22);
    form.chkIsEncrypt->setChecked(true);
    form.edtEncPassword->setText("sesame");
    form.edtEncPassword2->setText("sesame");
    form.edtEncPasswordHint->setText("cave");
    form.seKeepEditionCount->setValue(3);
    form.accept();
    ASSERT_EQ(form.result(), QDialog::Accepted);
    // The same form is prepared again: the password is still there, although the file examined
    // below must not contain it.
    form.PrepareAddItem({Dest}, {Src + "/A"});
    EXPECT_EQ(form.edtEncPassword->text(), "sesame") << "kept for this run";
  }
  std::stringstream text;
  text << std::ifstream(Ini()).rdbuf();
  // The whole file is searched for the text, so the password may not turn up under any key. The
  // hint differs from it and can be stored without disturbing the check.
  EXPECT_EQ(text.str().find("sesame"), std::string::npos) << text.str();
  // A new form reads the schedule, the encryption mark, the hint and the count from the file, but
  // starts with an empty password.
  TfrmSelectBackupItem again(nullptr, Ini());
  again.PrepareAddItem({Dest}, {Src + "/A"});
  EXPECT_EQ(again.cbbDay->currentText(), "22:00");
  EXPECT_TRUE(again.chkIsEncrypt->isChecked());
  EXPECT_EQ(again.edtEncPassword->text(), "");
  EXPECT_EQ(again.edtEncPasswordHint->text(), "cave");
  EXPECT_EQ(again.seKeepEditionCount->value(), 3);
}

// The item of a context menu that stands for a tool-bar button, as the
// menu shows it when it drops down.
QAction *MenuItem(QMenu &menu, const QString &caption) {
  // Menus bring their items up to date when they are about to show. The signal is sent by hand, so
  // visibility can be read without opening the menu.
  emit menu.aboutToShow();
  // The search ignores case and also finds hidden items, so callers test isVisible themselves. A
  // null result means the menu has no such item.
  for (QAction *item : menu.actions())
    if (item->text().compare(caption, Qt::CaseInsensitive) == 0)
      return item;
  return nullptr;
}

TEST_F(BackupDialog, TheDestinationListsMenuOffersManuallyInputAndRemove) {
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  form.ShowPage(TfrmSelectBackupItem::BackupToPage);
  EXPECT_EQ(form.tbDes->actions(), QList<QAction *>{form.tbtnAddDes}) << "the shown tool bar";
  auto *menu = form.findChild<QMenu *>("PmtbDes");
  ASSERT_NE(menu, nullptr);
  // This command already has its button on the tool bar, so the menu must not offer it a second
  // time.
  EXPECT_EQ(MenuItem(*menu, "Add Backup Destination"), nullptr);
  ASSERT_NE(MenuItem(*menu, "Remove"), nullptr);
  EXPECT_FALSE(MenuItem(*menu, "Remove")->isVisible()) << "nothing selected";

  const std::string typed = Folder / "typed";
  std::filesystem::create_directories(typed);
  TList asked;
  // Replaces the text prompt: it notes the title and prompt, puts in the folder and returns true
  // for OK.
  MyBackupDialogs::SetInputText(
      [&](QWidget *, const QString &title, const QString &prompt, QString &text) {
        asked.push_back(title.toStdString() + ": " + prompt.toStdString());
        text = QString::fromStdString(typed);
        return true;
      });
  QAction *manually = MenuItem(*menu, "Manually Input");
  ASSERT_NE(manually, nullptr);
  EXPECT_TRUE(manually->isVisible());
  manually->trigger();
  // The trigger merely requests the new destination; it is in the store and in the list after this
  // run.
  World.RunAll();
  EXPECT_EQ(asked, TList{"Manually Input: Folder Name"});
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), (TList{Dest, typed}));

  QAbstractItemModel *list = form.vstNetworkDes->model();
  ASSERT_EQ(list->rowCount(), 2);
  // Selects the whole first row, which is Dest. Remove is offered once something is selected.
  form.vstNetworkDes->selectionModel()->select(
      list->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Looked up again through MenuItem, because its visibility is refreshed when the menu is about
  // to show.
  QAction *remove = MenuItem(*menu, "Remove");
  EXPECT_TRUE(remove->isVisible());
  remove->trigger();
  World.RunAll();
  // Removal asks first, and the recording answerer agrees. The question ends up in the same list
  // as the warnings.
  EXPECT_EQ(Warnings, TList{MyMessageBox::RemoveText});
  EXPECT_EQ(DesItemInfoReadUtil::ReadLocaDesList(), TList{typed});
  // The row must leave the visible list as well as the store.
  EXPECT_EQ(list->rowCount(), 1);
}

TEST_F(BackupDialog, TheSourceTreesMenuOffersRefreshForAFocusedFolder) {
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  EXPECT_FALSE(form.tbSelectFile->actions().contains(form.tbtnRefresh)) << "not on the tool bar";
  EXPECT_EQ(form.tbSelectFile->actions().size(), 5);
  auto *menu = form.findChild<QMenu *>("PmtbSelectFile");
  ASSERT_NE(menu, nullptr);
  // One item more than the tool bar has buttons; Refresh, which is missing there, is found in this
  // menu below.
  EXPECT_EQ(menu->actions().size(), 6);
  WriteFile(Src + "/e.txt", "e");
  QTreeWidgetItem *node = form.vstSelectPath->AddTopNode(Src);
  // The children are listed before D is created, so the tree is out of date until Refresh runs.
  form.vstSelectPath->ListChildren(node);
  const int before = node->childCount();
  form.vstSelectPath->setCurrentItem(node);
  std::filesystem::create_directories(Src + "/D");
  QAction *refresh = MenuItem(*menu, "Refresh");
  ASSERT_NE(refresh, nullptr);
  EXPECT_TRUE(refresh->isVisible());
  refresh->trigger();
  EXPECT_EQ(node->childCount(), before + 1) << "the new folder is listed";

  QTreeWidgetItem *file = nullptr;
  // The file is searched by its path, since the order of the children is not assumed.
  for (int i = 0; i < node->childCount(); ++i)
    if (TCheckFileTree::PathOf(node->child(i)) == Src + "/e.txt")
      file = node->child(i);
  ASSERT_NE(file, nullptr);
  form.vstSelectPath->setCurrentItem(file);
  EXPECT_FALSE(MenuItem(*menu, "Refresh")->isVisible()) << "a file has nothing to list";
}

TEST_F(BackupDialog, DroppedPathsAreSourcesOnFilesAndDestinationsOnBackupTo) {
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  // The form is on the Files page here, so the dropped folder becomes a checked source.
  form.DropPaths({QString::fromStdString(Src + "/B")});
  EXPECT_EQ(form.getSourcePathList(), TList{Src + "/B"});
  form.ShowPage(TfrmSelectBackupItem::BackupToPage);
  // A folder and a file are dropped together, and the file is left out because a destination has
  // to be a folder.
  form.DropPaths({QString::fromStdString(Dest), QString::fromStdString(Src + "/B/b.txt")});
  World.RunAll();
  EXPECT_EQ(form.getLocalDesList(), TList{Dest});
  // Neither list belongs to this page, so the drop below must change nothing.
  form.ShowPage(TfrmSelectBackupItem::SchedulePage);
  form.DropPaths({QString::fromStdString(Src + "/C")});
  EXPECT_EQ(form.getSourcePathList(), TList{Src + "/B"});
}

TEST_F(BackupDialog, ADrivePluggedInOrTakenOutWhileTheDialogShowsGetsOrLosesItsNode) {
  std::filesystem::create_directories(Folder / "home");
  const std::string usb = Folder / "usb";
  std::filesystem::create_directories(usb);
  // Replaces the machine's volumes with a fake source, so a drive can come and go by changing a
  // text.
  test::TScopedHomeVolumes volumes(Folder / "home");
  const std::string withoutUsb = volumes.Source->MountInfo;
  // The numbers match the 8:17 in the mount line further down, which marks that device as
  // removable.
  volumes.Source->Removable = {{8, 17}};
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {});
  form.show();
  auto *mounts = form.findChild<TMountChangeNotifier *>();
  ASSERT_NE(mounts, nullptr);
  auto hasNode = [&] { return form.vstSelectPath->FindTopNode(usb) != nullptr; };
  // The menu for adding destinations offers a storage folder on the drive, so it has to follow the
  // same change as the tree.
  auto hasStorageItem = [&] {
    for (QAction *action : form.pmAddDes->actions())
      if (action->text().toStdString() == usb + "/Vaultmoor.Storage")
        return true;
    return false;
  };
  // Makes sure the node is not there at the start; the later checks would otherwise prove nothing.
  ASSERT_FALSE(hasNode());

  volumes.Source->MountInfo = withoutUsb + test::MountLine(2, "8:17", usb, "vfat", "/dev/sdb1");
  // The signal is sent by hand in place of a real mount. The form then reads the changed text
  // again and adds the node and the menu item.
  emit mounts->Changed();
  EXPECT_TRUE(hasNode());
  EXPECT_TRUE(hasStorageItem());

  volumes.Source->MountInfo = withoutUsb;
  // With the line gone, the same signal has to take both away again.
  emit mounts->Changed();
  EXPECT_FALSE(hasNode());
  EXPECT_FALSE(hasStorageItem());
}

TEST_F(BackupDialog, ScreenshotsOfThePages) {
  DesItemUserApi::AddLocalItem(Dest);
  World.RunAll();
  TfrmSelectBackupItem form(nullptr, Ini());
  form.PrepareAddItem({}, {Src + "/C/deep/y.txt"});
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // The names are in the order of the page numbers and are indexed by them, so the two must be
  // changed together.
  const char *names[] = {"files", "backupto", "schedule", "advanced"};
  for (int page = 0; page < 4; ++page) {
    form.ShowPage(page);
    // The filter choice is clicked so that the picture shows that state of the page.
    if (page == TfrmSelectBackupItem::AdvancedPage)
      form.rbFilter->click();
    // Lets layout and painting catch up with the page change before the picture is taken.
    QCoreApplication::processEvents();
    std::string path = std::string(VAULTMOOR_ARTEFACT_DIR) + "/dialog-" + names[page] + ".png";
    // Checks that the picture could be saved; its content is not compared with anything.
    EXPECT_TRUE(form.grab().save(QString::fromStdString(path))) << path;
  }
}

} // namespace
} // namespace vm
