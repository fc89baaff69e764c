// "Settings - Vaultmoor" driven as a user drives it, offscreen: the
// controls show the record, edits reach it and enable "Apply", a failing
// check brings up its page and control, the shared folders are added,
// typed, dropped and removed, the mode combo shows its page, the "Delete"
// buttons, OK, Cancel and the free space measured away from the UI thread;
// kept screenshots of every page.

#include "app/FrmSetting.h"
#include "app/ProgramSettings.h"

#include "backup/model/MyBackupLogApiInfo.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "foundation/MyEncrypt.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/FormUtil.h"
#include "tests/app/SettingTestSupport.h"
#include "tests/restore/ui/RestoreDialogSupport.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <gmock/gmock.h>
#include "network/MyUrl.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>

namespace vm {
namespace {

using test::TRecordingAutostart;
using test::TRecordingNetwork;
using test::TRecordingStorage;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Upper bound in milliseconds for waiting on a worker thread. The waits end as soon as their
// condition holds, so the ten seconds are spent only when something fails.
constexpr int WaitMs = 10000;

// Replaces the field's text as typed keys.
void Type(QLineEdit *Edit, const QString &Text) {
  // With the old text selected, the first key replaces it. Real keys also pass the field's
  // validator and count as the user's edit, which setText would not.
  Edit->selectAll();
  QTest::keyClicks(Edit, Text);
}

class FrmSetting : public ::testing::Test {
protected:
  // Qt needs its application object before the first widget is made.
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  // The variable has to be set before Parts is initialised further down, because Parts asks
  // MyIniFile for the file path at that moment.
  FrmSetting() : Home("VAULTMOOR_HOME", Folder.Path()) {
    // Starts from the default network mode and no shared folders; a test that needs others sets
    // them before StartUp.
    Network.Mode = {};
    Storage.Live = {};
    // 1536 bytes are 1.5 times 1024, so a measured folder shows "1.5 KB".
    Parts.FreeSpace = [](const std::string &) -> int64_t { return 1536; };
  }
  // The hooks are static and outlive the test, while the functions the tests put in refer to their
  // local variables. Clearing them keeps the next test from calling into a finished one.
  ~FrmSetting() override {
    MyBackupDialogs::SetChooseFolder({});
    MyBackupDialogs::SetInputText({});
  }

  // The record as start-up leaves it, then the window shown.
  void StartUp() {
    Load();
    Open();
  }
  void Load() {
    Api.LoadIni();
    Api.SetFirstApplySettings();
  }
  // The network's fields from its views, as in the program.
  void Open() {
    // The record is filled before the window is built on it, so that ShowSetting finds the
    // network's values there.
    Api.ReloadIpList();
    test::CopyNetworkViews(Values, Network);
    Values.edtInternetIp = "203.0.113.9";
    // The callback notes the group name handed over by the sign-up link. Passing nullptr instead
    // means that there is no sign-up, and the link is then disabled.
    Form = std::make_unique<TfrmSetting>(Values, Parts, Api, [this](const std::string &Group) {
      SignUps.push_back(Group);
    });
    // The warner needs the window, but the shell is part of Parts, which the window itself is
    // built from. So the shell exists first and gets its warner afterwards.
    Warner = std::make_unique<TfrmSettingWarner>(Form.get());
    Shell.SetWarner(Warner.get());
    Form->ShowSetting();
    // Showing starts a measuring of free space. Waiting for its end lets the tests read the space
    // column at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Form->getIsMeasuringSpace(); }, WaitMs));
  }

  // "MyConfig.dat" with the security ID switched on.
  void WriteSecurityID(const std::string &ID) {
    // Has to run before StartUp, whose Load reads this file. The ID is written in the encoded form
    // that loading expects.
    test::WriteFileText(Parts.IniPath, std::string("[frmSetting]\nchkIsCloudID=1\nedtCloudIDNum=") +
                                           MyEncrypt::EncodeStr(ID) + "\n");
  }
  std::string MakeFolder(const std::string &Name) {
    std::filesystem::create_directories(Folder / Name);
    return Folder / Name;
  }
  void ShowPage(TSettingPage Page) { Form->PcMain->setCurrentWidget(Form->getPage(Page)); }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    // Column 0 holds the path, in the order shown; the free space is in column 1.
    for (int i = 0; i < Form->lvSharePath->topLevelItemCount(); ++i)
      rows.push_back(Form->lvSharePath->topLevelItem(i)->text(0).toStdString());
    return rows;
  }
  QAction *MenuItem(const QString &Caption) {
    // Finds an item by its exact caption. The result is null if the menu has no such item, which
    // is how a test shows that "Add Folder" is left out.
    for (QAction *item : Form->PmSharePath->actions())
      if (item->text() == Caption)
        return item;
    return nullptr;
  }
  bool HasFocus(QWidget *Control) const {
    // Asks the window for its focus widget, which works even when the window is not the active
    // one, as can happen offscreen. Focus on a child inside the control counts as well.
    QWidget *focus = Form->focusWidget();
    return focus && (focus == Control || Control->isAncestorOf(focus));
  }

  // The order of these members matters: Folder comes before Home, which points into it, and both
  // come before Parts, which takes its file path from there.
  test::TTempFolder Folder;
  test::TScopedEnvironment Home;
  test::TScopedRecordingBoxes Boxes;
  TApplicationSettingInfo Application;
  TCloudSafeSettingInfo CloudSafe;
  THintSettingInfo Hint;
  TRecordingNetwork Network;
  TRecordingStorage Storage;
  TRecordingAutostart Autostart;
  // Receives the seconds that the shell is given, so a test can see that applying passed them on.
  int HintTime = 0;
  TSettingShell Shell{[this](int Seconds) { HintTime = Seconds; }};
  std::unique_ptr<TfrmSettingWarner> Warner;
  TSettingParts Parts{Application, CloudSafe, Hint,  Network,
                      Storage,     Autostart, Shell, MyIniFile::getIniFilePath()};
  TfrmSettingValues Values;
  TfrmSettingApi Api{Values, Parts};
  std::vector<std::string> SignUps;
  // Declared last and so destroyed first, while the record, Api and Parts it refers to still
  // exist.
  std::unique_ptr<TfrmSetting> Form;
};

TEST_F(FrmSetting, TheControlsShowTheRecord) {
  // The second name contains markup, to show that a folder name appears letter by letter.
  const std::string a = MakeFolder("A"), b = MakeFolder("B <b>x</b>");
  Storage.Live = {a, b};
  WriteSecurityID("Secret-1");
  StartUp();

  EXPECT_EQ(Form->windowTitle(), "Settings - Vaultmoor");
  EXPECT_EQ(Form->objectName(), "frmSetting");
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Form->PcMain->tabPosition(), QTabWidget::West);
  // The flag says whether the tab can be seen. "Hints" and "Email" are hidden, yet their pages and
  // controls exist and are looked up by name below.
  const std::vector<std::pair<QString, bool>> tabs = {
      {"Genernal", true}, {"Network", true}, {"Security", true},
      {"Share", true},    {"Hints", false},  {"Email", false}};
  ASSERT_EQ(Form->PcMain->count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Form->PcMain->tabText(i), tabs[static_cast<size_t>(i)].first);
    EXPECT_EQ(Form->PcMain->isTabVisible(i), tabs[static_cast<size_t>(i)].second);
  }
  // Every control answers to its name.
  for (const char *name :
       {"chkShowAppExistDialog", "chkRunAppStartup", "ShowHintCheckbox", "chkSendReport",
        "edtPcName", "edtPcID", "cbbNetworkMode", "pcNetworkConn", "cbbGroup", "edtGroupPassword",
        "btnDeleteGroup", "cbbConnToPc", "edtConnToPcPort", "btnDeleteConnToPc", "cbbIP",
        "edtPort", "edtInternetPort", "edtInternetIp", "chkIsCloudID", "edtCloudIDNum",
        "lbReqCloudIDNum", "lvSharePath", "chkBackupingHint", "chkBackupedHint",
        "chkRestoringHint", "chkRestoredHint", "seHintTime", "CheckBoxEmail", "EditEmail",
        "btnOK", "btnCancel", "btnApply", "tsGenernal", "tsNetwork", "tsSecurity", "tsShare",
        "tsHints", "tsEmail"})
    EXPECT_NE(Form->findChild<QWidget *>(name), nullptr) << name;

  EXPECT_EQ(Form->chkRunAppStartup->text(), "Start application when I log in.");
  EXPECT_TRUE(Form->chkShowAppExistDialog->isChecked());
  EXPECT_FALSE(Form->chkRunAppStartup->isChecked());
  EXPECT_TRUE(Form->ShowHintCheckbox->isChecked());
  EXPECT_FALSE(Form->chkSendReport->isChecked());
  EXPECT_EQ(Form->edtPcName->text(), "Ann");
  EXPECT_EQ(Form->edtPcID->text(), "AB12CD34");
  EXPECT_TRUE(Form->edtPcID->isReadOnly());
  EXPECT_EQ(Form->cbbNetworkMode->currentText(), "Local Network");
  EXPECT_EQ(Form->cbbNetworkMode->count(), 3);
  EXPECT_EQ(Form->cbbNetworkMode->itemText(1), "a Group");
  EXPECT_EQ(Form->cbbNetworkMode->itemText(2), "a Computer");
  EXPECT_EQ(Form->pcNetworkConn->currentWidget(), Form->tsLocalNetwork);
  EXPECT_FALSE(Form->btnDeleteGroup->isVisibleTo(Form.get()));
  EXPECT_FALSE(Form->btnDeleteConnToPc->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->cbbIP->count(), 2);
  EXPECT_EQ(Form->cbbIP->currentText(), "192.168.1.5");
  EXPECT_EQ(Form->edtPort->text(), "9595");
  EXPECT_EQ(Form->edtInternetPort->text(), "9596");
  EXPECT_EQ(Form->edtInternetIp->text(), "203.0.113.9");
  EXPECT_TRUE(Form->edtInternetIp->isReadOnly());
  EXPECT_TRUE(Form->chkIsCloudID->isChecked());
  // text() gives the real characters although the field draws them masked, so the decoded ID can
  // be compared.
  EXPECT_EQ(Form->edtCloudIDNum->text(), "Secret-1");
  EXPECT_TRUE(Form->edtCloudIDNum->isEnabled());
  EXPECT_FALSE(Form->lbReqCloudIDNum->isVisibleTo(Form.get()));
  EXPECT_EQ(Form->edtCloudIDNum->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->edtGroupPassword->echoMode(), QLineEdit::Password);
  EXPECT_EQ(Form->seHintTime->value(), 15);
  EXPECT_EQ(Form->seHintTime->minimum(), 1);
  EXPECT_EQ(Form->seHintTime->maximum(), 99999);
  EXPECT_TRUE(Form->chkBackupingHint->isChecked());
  // Filling the controls from the record must not count as an edit, or "Apply" would be on in a
  // window nobody has touched.
  EXPECT_FALSE(Form->btnApply->isEnabled());

  // Names are text, never markup.
  for (QLabel *label : Form->findChildren<QLabel *>())
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
  EXPECT_EQ(Form->lvSharePath->headerItem()->text(0), "My Share Path");
  EXPECT_EQ(Form->lvSharePath->headerItem()->text(1), "Avaliable Space");
  EXPECT_EQ(Form->lvSharePath->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_THAT(Rows(), ElementsAre(a, b));
  EXPECT_EQ(Form->lvSharePath->topLevelItem(1)->text(1), "1.5 KB");

  // Only the digits of a port are taken.
  Type(Form->edtPort, "9a6b0");
  EXPECT_EQ(Form->edtPort->text(), "960");
}

// One edit made as the user makes it, and the question whether the record now holds it. IsWritten
// sees just the record, so a change that stays in the control fails the row.
struct TEditRow {
  const char *Name;
  std::function<void(TfrmSetting &)> Edit;
  std::function<bool(const TfrmSettingValues &)> IsWritten;
};

TEST_F(FrmSetting, EveryEditReachesTheRecordAndEnablesApply) {
  StartUp();
  auto click = [](QCheckBox *Box) { Box->click(); };
  // The order of the rows matters in places: the security ID can be typed because the row before
  // it switched the field on, and the red mark is expected while no ID is there yet.
  const std::vector<TEditRow> rows = {
      {"exit confirmation", [&](auto &f) { click(f.chkShowAppExistDialog); },
       [](auto &v) { return !v.chkShowAppExistDialog; }},
      {"start switch", [&](auto &f) { click(f.chkRunAppStartup); },
       [](auto &v) { return v.chkRunAppStartup; }},
      {"reports", [&](auto &f) { click(f.chkSendReport); },
       [](auto &v) { return v.chkSendReport; }},
      {"name", [](auto &f) { Type(f.edtPcName, "Bob"); },
       [](auto &v) { return v.edtPcName == "Bob"; }},
      {"LAN port", [](auto &f) { Type(f.edtPort, "9600"); },
       [](auto &v) { return v.edtPort == "9600"; }},
      {"Internet port", [](auto &f) { Type(f.edtInternetPort, "9700"); },
       [](auto &v) { return v.edtInternetPort == "9700"; }},
      {"LAN address",
       [](auto &f) {
         // Down moves from the first address in the list to the second, which is the one expected
         // in the record.
         f.cbbIP->setFocus();
         QTest::keyClick(f.cbbIP, Qt::Key_Down);
       },
       [](auto &v) { return v.cbbIP == "192.0.2.2"; }},
      {"security switch", [&](auto &f) { click(f.chkIsCloudID); },
       [](auto &v) { return v.chkIsCloudID && v.lbReqCloudIDNumVisible; }},
      {"security ID", [](auto &f) { Type(f.edtCloudIDNum, "Secret-2"); },
       [](auto &v) { return v.edtCloudIDNum == "Secret-2"; }},
      {"hint while backing up", [&](auto &f) { f.chkBackupingHint->click(); },
       [](auto &v) { return !v.chkBackupingHint; }},
      {"hint restored", [&](auto &f) { f.chkRestoredHint->click(); },
       [](auto &v) { return !v.chkRestoredHint; }},
      {"hint seconds", [](auto &f) { f.seHintTime->setValue(30); },
       [](auto &v) { return v.seHintTime == 30; }},
      {"e-mail switch", [](auto &f) { f.CheckBoxEmail->click(); },
       [](auto &v) { return v.CheckBoxEmail; }},
      {"e-mail address", [](auto &f) { Type(f.EditEmail, "a@b.example"); },
       [](auto &v) { return v.EditEmail == "a@b.example"; }},
      {"group password",
       [](auto &f) {
         // One step down turns the mode from "Local Network" to "a Group", the mode that the
         // password belongs to.
         f.cbbNetworkMode->setFocus();
         QTest::keyClick(f.cbbNetworkMode, Qt::Key_Down);
         Type(f.edtGroupPassword, "pw");
       },
       [](auto &v) { return v.edtGroupPassword == "pw"; }},
  };
  for (const TEditRow &row : rows) {
    SCOPED_TRACE(row.Name);
    // Showing the window again turns "Apply" off, so that each row has to enable it by itself.
    // Hiding does not take back earlier edits: the ID field switched on by one row is still
    // enabled after the loop.
    Form->hide();
    Form->ShowSetting();
    ASSERT_FALSE(Form->btnApply->isEnabled());
    // The keys and clicks are sent straight to the controls, so the page that holds them need not
    // be the one showing.
    ShowPage(TSettingPage::Genernal);
    row.Edit(*Form);
    EXPECT_TRUE(row.IsWritten(Values));
    // Checks the flag in the record and then the button, since a button left behind by its flag
    // would be useless to the user.
    EXPECT_TRUE(Values.IsApplyEnabled);
    EXPECT_TRUE(Form->btnApply->isEnabled());
  }
  // The security switch enables its field and shows the mark.
  EXPECT_TRUE(Form->edtCloudIDNum->isEnabled());
}

TEST_F(FrmSetting, TheComputerIdCannotBeEditedAndLooksReadOnly) {
  StartUp();
  ShowPage(TSettingPage::Genernal);
  QLineEdit *id = Form->edtPcID;
  ASSERT_EQ(id->text(), "AB12CD34");
  // Click, typed text and Backspace are the ways a user would try to change the field. None may
  // alter the text, the record or "Apply".
  QTest::mouseClick(id, Qt::LeftButton);
  Type(id, "XYZ");
  QTest::keyClick(id, Qt::Key_Backspace);
  EXPECT_EQ(id->text(), "AB12CD34");
  EXPECT_EQ(Values.edtPcID, "AB12CD34");
  EXPECT_FALSE(Form->btnApply->isEnabled());
  // It is drawn on the window's background, unlike a field that edits.
  const QImage idShot = id->grab().toImage();
  const QImage nameShot = Form->edtPcName->grab().toImage();
  // Five pixels from the right edge at half height is inside the frame and beyond the short text,
  // so the colour found there is the field's background.
  const QPoint inside(idShot.width() - 5, idShot.height() / 2);
  EXPECT_EQ(idShot.pixelColor(inside), Form->palette().color(QPalette::Window));
  EXPECT_NE(idShot.pixelColor(inside), nameShot.pixelColor(inside));
}

// The LAN IP box opens on the address in use, also when that one is on no
// adapter the box lists (the network listens on one address).
TEST_F(FrmSetting, TheLanIpBoxShowsTheAddressInUseWhenItOpens) {
  // The chosen address is on no adapter now.
  Network.MyPc.LanIp = "192.0.2.7";
  Network.LanIpInUse = "127.0.0.1";
  Load();
  Open();
  ShowPage(TSettingPage::Network);
  EXPECT_EQ(Form->cbbIP->currentText(), "127.0.0.1");
  // The two listed addresses plus the one in use, which was added to them. Adding it is no edit,
  // so "Apply" stays off.
  EXPECT_EQ(Form->cbbIP->count(), 3);
  EXPECT_FALSE(Form->btnApply->isEnabled());
}

TEST_F(FrmSetting, TheCompletionHintSwitchIsSavedAtOnceWithoutApply) {
  StartUp();
  // The setting is read back through MyBackupSettingIni and not from the record, so a changed
  // answer proves that the click itself saved it. Before the first click it reads as on.
  ASSERT_TRUE(MyBackupSettingIni::ReadIsShowJobFinish());
  Form->ShowHintCheckbox->click();
  EXPECT_FALSE(MyBackupSettingIni::ReadIsShowJobFinish());
  EXPECT_FALSE(Form->btnApply->isEnabled());
  Form->ShowHintCheckbox->click();
  EXPECT_TRUE(MyBackupSettingIni::ReadIsShowJobFinish());
}

// One edit that must fail the check, with the warning it brings and the page and control it leads
// to. Focus is an object name, looked up with findChild.
struct TFailRow {
  const char *Name;
  std::function<void(TfrmSetting &)> Edit;
  std::string Text;
  TSettingPage Page;
  const char *Focus;
};

TEST_F(FrmSetting, AFailingCheckBringsUpItsPageAndFocusesTheControl) {
  StartUp();
  // One message serves the three port rows: 0 and 65536 lie just outside the range 1 to 65535, and
  // an empty field has no number at all.
  const std::string port = TCheckApplyClick::PortError;
  const std::vector<TFailRow> rows = {
      {"no name",
       [](auto &f) {
         // Type with an empty text would send no key and leave the old name, so the selection is
         // deleted with a key instead.
         f.edtPcName->selectAll();
         QTest::keyClick(f.edtPcName, Qt::Key_Delete);
       },
       TCheckApplyClick::PcNameEmpty, TSettingPage::Genernal, "edtPcName"},
      {"LAN port 0", [](auto &f) { Type(f.edtPort, "0"); }, port,
       TSettingPage::Network, "edtPort"},
      {"LAN port 65536", [](auto &f) { Type(f.edtPort, "65536"); }, port,
       TSettingPage::Network, "edtPort"},
      {"LAN port empty",
       [](auto &f) {
         f.edtPort->selectAll();
         QTest::keyClick(f.edtPort, Qt::Key_Delete);
       },
       port, TSettingPage::Network, "edtPort"},
      {"ID empty", [](auto &f) { f.chkIsCloudID->click(); },
       TCheckApplyClick::CloudIDEmpty, TSettingPage::Security, "edtCloudIDNum"},
      {"group name",
       [](auto &f) {
         // Switches to "a Group" while no group name has been entered, which the check must
         // refuse.
         f.cbbNetworkMode->setFocus();
         QTest::keyClick(f.cbbNetworkMode, Qt::Key_Down);
       },
       TCheckApplyClick::GroupNameEmpty, TSettingPage::Network, "cbbGroup"},
  };
  for (const TFailRow &row : rows) {
    SCOPED_TRACE(row.Name);
    // Unlike hide(), reject() puts the live values back. Without it, the wrong value of one row
    // would still be there to fail the check in the next.
    Form->reject();
    Form->ShowSetting();
    // Starts from a page that no row expects, so that arriving at row.Page can only come from the
    // failed check.
    ShowPage(TSettingPage::Share);
    Boxes.Shown.clear();
    row.Edit(*Form);
    ASSERT_TRUE(Form->btnApply->isEnabled());
    Form->btnApply->click();
    EXPECT_THAT(Boxes.Shown, ElementsAre("Warning: " + row.Text));
    EXPECT_EQ(Form->PcMain->currentWidget(), Form->getPage(row.Page));
    EXPECT_TRUE(HasFocus(Form->findChild<QWidget *>(row.Focus)));
    // Nothing was applied, so the edit is still waiting and the user can correct it and try again.
    // The network must not have been called either.
    EXPECT_TRUE(Form->btnApply->isEnabled());
    EXPECT_THAT(Network.Calls, IsEmpty());
    // OK keeps the window open.
    Boxes.Shown.clear();
    // OK runs the same check: it warns once more and must not close the window over a value that
    // was refused.
    Form->btnOK->click();
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Boxes.Shown.size(), 1u);
  }
  // Not one of the failed attempts may have written the settings file.
  EXPECT_FALSE(std::filesystem::exists(Parts.IniPath));
}

TEST_F(FrmSetting, AddFolderSharesOnlyAnExistingFolder) {
  const std::string a = MakeFolder("A");
  const std::string missing = Folder / "missing";
  StartUp();
  std::vector<QString> titles;
  // The hook reads this variable at each call, so a new value sets what the next dialog returns.
  // An empty one stands for a dialog that was cancelled.
  std::string answer = a;
  MyBackupDialogs::SetChooseFolder([&](QWidget *, const QString &Title, const QString &) {
    titles.push_back(Title);
    return QString::fromStdString(answer);
  });
  ShowPage(TSettingPage::Share);
  Form->tbtnAddFolder->trigger();
  EXPECT_THAT(titles, ElementsAre("Select path to share"));
  EXPECT_THAT(Rows(), ElementsAre(a));
  EXPECT_TRUE(Form->btnApply->isEnabled());
  // The row appears at once and its space later, when the measuring has come back from the worker.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Form->lvSharePath->topLevelItem(0)->text(1) == "1.5 KB"; }, WaitMs));

  answer = missing;
  Form->tbtnAddFolder->trigger();
  EXPECT_THAT(Boxes.Shown, ElementsAre("Warning: " + missing + " does not exist."));
  // A missing folder is reported and the list stays as it was.
  EXPECT_THAT(Rows(), ElementsAre(a));

  answer.clear();
  Boxes.Shown.clear();
  Form->tbtnAddFolder->trigger();
  EXPECT_THAT(Boxes.Shown, IsEmpty());
  // Adding a row changes just the list in the window. The storage hears of it on OK, and then
  // once, for the folder that was really added.
  EXPECT_THAT(Storage.Calls, IsEmpty());
  Form->btnOK->click();
  EXPECT_THAT(Storage.Calls, ElementsAre("AddItem " + a));
}

TEST_F(FrmSetting, ManuallyInputOffersAnExistingClipboardPathAndWarnsForAMissingOne) {
  const std::string a = MakeFolder("A");
  const std::string missing = Folder / "missing";
  StartUp();
  std::vector<QString> offered;
  std::string answer;
  bool isOk = true;
  // Text goes both ways: it comes in with what the window offers and goes out with what the user
  // typed. Returning false means that the dialog was cancelled.
  MyBackupDialogs::SetInputText([&](QWidget *, const QString &Title, const QString &Prompt,
                                    QString &Text) {
    EXPECT_EQ(Title, "Manually Input");
    EXPECT_EQ(Prompt, "Folder Name");
    offered.push_back(Text);
    Text = QString::fromStdString(answer);
    return isOk;
  });
  ShowPage(TSettingPage::Share);

  // The blanks and the line break around the path are cut off before it is checked and offered, so
  // the dialog opens with the bare path.
  QApplication::clipboard()->setText(QString::fromStdString("  " + a + "\n"));
  answer = a;
  Form->tbtnManuallyInput->trigger();
  // A clipboard path that does not exist is not offered, so the field starts empty. The same path
  // typed by hand brings the warning.
  QApplication::clipboard()->setText(QString::fromStdString(missing));
  answer = missing;
  Form->tbtnManuallyInput->trigger();
  // The hook still fills Text with the missing path, but a cancelled dialog must ignore it. That
  // is why there is one warning below and not two.
  isOk = false;
  Form->tbtnManuallyInput->trigger();

  EXPECT_THAT(offered, ElementsAre(QString::fromStdString(a), QString(), QString()));
  EXPECT_THAT(Rows(), ElementsAre(a));
  EXPECT_THAT(Boxes.Shown, ElementsAre("Warning: " + missing + " does not exist."));
}

TEST_F(FrmSetting, TheContextMenuOffersManualInputAndRemoveOfTheSelectedRows) {
  const std::string a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C");
  Storage.Live = {a, b, c};
  StartUp();
  ShowPage(TSettingPage::Share);
  // The tool bar shows only "Add Folder"; the menu leaves it out.
  const QList<QAction *> shown = Form->tbSharePath->actions();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0], Form->tbtnAddFolder);
  EXPECT_TRUE(Form->tbSharePath->isVisible());
  EXPECT_FALSE(Form->tbSharePathButtons->isVisible());
  EXPECT_EQ(MenuItem("Add Folder"), nullptr);
  ASSERT_NE(MenuItem("Manually Input"), nullptr);
  ASSERT_NE(MenuItem("Remove"), nullptr);

  // PmPopup brings the items up to date with the selection, so it has to run again after the
  // selection has changed. With no row selected, "Remove" is hidden.
  FormUtil::PmPopup(Form->PmSharePath);
  EXPECT_TRUE(MenuItem("Manually Input")->isVisible());
  EXPECT_FALSE(MenuItem("Remove")->isVisible());

  // The first and the third row leave a gap between them. Removing the first moves the third up by
  // one, so a removal that relied on old row numbers would take the wrong one.
  Form->lvSharePath->topLevelItem(0)->setSelected(true);
  Form->lvSharePath->topLevelItem(2)->setSelected(true);
  FormUtil::PmPopup(Form->PmSharePath);
  ASSERT_TRUE(MenuItem("Remove")->isVisible());
  MenuItem("Remove")->trigger();
  EXPECT_THAT(Boxes.Shown, Contains(::testing::HasSubstr("Are you sure to remove?")));
  EXPECT_THAT(Rows(), ElementsAre(b));
  EXPECT_TRUE(Form->btnApply->isEnabled());
  // The selected rows are gone, so nothing is left for "Remove" to act on.
  EXPECT_FALSE(Form->tbtnRemove->isEnabled());
  Form->btnApply->click();
  // The storage is told on "Apply", with one call for each removed folder in the order of the
  // list.
  EXPECT_THAT(Storage.Calls, ElementsAre("RemoveItem " + a, "RemoveItem " + c));
}

TEST_F(FrmSetting, DropsShareExistingFoldersOnlyWhileTheSharePageShows) {
  const std::string a = MakeFolder("A"), b = MakeFolder("B");
  const std::string missing = Folder / "missing";
  StartUp();
  // Sends the two events of a real drag: the drop follows only if the window accepted the drag on
  // entering. The result says whether it did.
  auto drop = [&](const std::vector<std::string> &Paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string &path : Paths)
      urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(Form.get(), &enter);
    if (!enter.isAccepted())
      return false;
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(Form.get(), &event);
    return true;
  };
  ShowPage(TSettingPage::Genernal);
  EXPECT_FALSE(drop({a}));
  // DropPaths checks the page as well, so calling it without the drag events adds nothing either.
  Form->DropPaths({QString::fromStdString(a)});
  EXPECT_THAT(Rows(), IsEmpty());

  ShowPage(TSettingPage::Share);
  // The missing folder stands between two existing ones, to show that it is skipped with a warning
  // and does not stop the rest.
  EXPECT_TRUE(drop({a, missing, b}));
  EXPECT_THAT(Rows(), ElementsAre(a, b));
  EXPECT_THAT(Boxes.Shown, ElementsAre("Warning: " + missing + " does not exist."));
  EXPECT_TRUE(Form->btnApply->isEnabled());
}

TEST_F(FrmSetting, TheModeComboShowsThePageOfItsMode) {
  StartUp();
  ShowPage(TSettingPage::Network);
  Form->cbbNetworkMode->setFocus();
  QTest::keyClick(Form->cbbNetworkMode, Qt::Key_Down);
  EXPECT_EQ(Values.cbbNetworkMode, TSettingNetworkMode::AGroup);
  EXPECT_EQ(Form->pcNetworkConn->currentWidget(), Form->tsGroupNetwork);
  QTest::keyClick(Form->cbbNetworkMode, Qt::Key_Down);
  EXPECT_EQ(Values.cbbNetworkMode, TSettingNetworkMode::AComputer);
  EXPECT_EQ(Form->pcNetworkConn->currentWidget(), Form->tsConnToPc);
  // Home jumps from the third entry straight back to the first, and the page has to follow that
  // too.
  QTest::keyClick(Form->cbbNetworkMode, Qt::Key_Home);
  EXPECT_EQ(Values.cbbNetworkMode, TSettingNetworkMode::LocalNetwork);
  EXPECT_EQ(Form->pcNetworkConn->currentWidget(), Form->tsLocalNetwork);
  EXPECT_TRUE(Form->btnApply->isEnabled());

  // Cancel shows the live mode again.
  Network.Mode = {NetworkSelectType::ConnPc, "nas.home", "7000"};
  Form->btnCancel->click();
  EXPECT_FALSE(Form->isVisible());
  Form->ShowSetting();
  EXPECT_EQ(Form->cbbNetworkMode->currentIndex(), 2);
  EXPECT_EQ(Form->pcNetworkConn->currentWidget(), Form->tsConnToPc);
  EXPECT_EQ(Form->cbbConnToPc->currentText(), "nas.home");
  EXPECT_EQ(Form->edtConnToPcPort->text(), "7000");
}

TEST_F(FrmSetting, RememberedEntriesFillTheirFieldsAndDeleteRemovesThem) {
  Values.cbbGroupItems = {{"Team", "pw1"}, {"Home <i>", "pw2"}};
  Values.cbbConnToPcItems = {{"192.0.2.9", "9595"}};
  StartUp();
  ShowPage(TSettingPage::Network);
  Form->cbbNetworkMode->setCurrentIndex(1);
  // The mode is written into the record by hand, and ShowValues then brings the matching page and
  // the remembered entries to the controls.
  Values.cbbNetworkMode = TSettingNetworkMode::AGroup;
  Form->ShowValues();
  ASSERT_EQ(Form->cbbGroup->count(), 2);
  EXPECT_EQ(Form->cbbGroup->itemText(1), "Home <i>");

  Form->cbbGroup->setFocus();
  // No group is selected yet, so the first Down lands on the first entry, "Team", and the second
  // on "Home <i>". Each brings its own password along.
  QTest::keyClick(Form->cbbGroup, Qt::Key_Down);
  EXPECT_EQ(Form->cbbGroup->currentText(), "Team");
  EXPECT_EQ(Form->edtGroupPassword->text(), "pw1");
  EXPECT_TRUE(Form->btnDeleteGroup->isVisible());
  QTest::keyClick(Form->cbbGroup, Qt::Key_Down);
  EXPECT_EQ(Form->edtGroupPassword->text(), "pw2");

  // Typing forgets the password and hides "Delete".
  QTest::keyClicks(Form->cbbGroup->lineEdit(), "x");
  EXPECT_EQ(Values.cbbGroup, "Home <i>x");
  EXPECT_EQ(Form->edtGroupPassword->text(), "");
  EXPECT_FALSE(Form->btnDeleteGroup->isVisible());

  // Nothing typed matches an item any more: the first one comes next.
  EXPECT_EQ(Form->cbbGroup->currentIndex(), -1);
  QTest::keyClick(Form->cbbGroup, Qt::Key_Down);
  ASSERT_TRUE(Form->btnDeleteGroup->isVisible());
  Form->btnDeleteGroup->click();
  // "Delete" asks the network to remove the entry, by its name alone.
  EXPECT_THAT(Network.Calls, ElementsAre("RemoveGroup Team"));

  // The sign-up link opens the sign-up with the group typed so far.
  EXPECT_TRUE(Form->lkSignupGroup->isEnabled());
  // The box still holds "Team" after the deletion was asked for, so this is the name the sign-up
  // receives.
  Form->lkSignupGroup->click();
  EXPECT_THAT(SignUps, ElementsAre("Team"));

  Values.cbbNetworkMode = TSettingNetworkMode::AComputer;
  Form->ShowValues();
  Form->cbbConnToPc->setFocus();
  QTest::keyClick(Form->cbbConnToPc, Qt::Key_Down);
  EXPECT_EQ(Form->edtConnToPcPort->text(), "9595");
  ASSERT_TRUE(Form->btnDeleteConnToPc->isVisible());
  Form->btnDeleteConnToPc->click();
  // A computer is removed by address and port, as the same address may be remembered with several
  // ports.
  EXPECT_THAT(Network.Calls, ElementsAre("RemoveGroup Team", "RemoveConnToPc 192.0.2.9 9595"));
}

TEST_F(FrmSetting, DeleteWithNoRememberedComputerClearsAddressAndPort) {
  Network.Mode = {NetworkSelectType::ConnPc, "nas.home", "7000"};
  StartUp();
  // With no computer remembered, the button is brought up through the record to reach this case.
  Values.btnDeleteConnToPcVisible = true;
  Form->ShowValues();
  ShowPage(TSettingPage::Network);
  EXPECT_EQ(Form->cbbConnToPc->currentText(), "nas.home");
  ASSERT_TRUE(Form->btnDeleteConnToPc->isVisible());
  Form->btnDeleteConnToPc->click();
  // There is no entry to remove, so the button just clears the two fields and hides itself,
  // without a call to the network.
  EXPECT_EQ(Form->cbbConnToPc->currentText(), "");
  EXPECT_EQ(Form->edtConnToPcPort->text(), "");
  EXPECT_FALSE(Form->btnDeleteConnToPc->isVisible());
  EXPECT_THAT(Network.Calls, IsEmpty());
}

TEST_F(FrmSetting, OkWithApplyDisabledClosesWithoutSaving) {
  StartUp();
  // Nothing was edited, so OK only has to close: no file, no network call and no restart, which
  // would interrupt the network for nothing.
  Form->btnOK->click();
  EXPECT_FALSE(Form->isVisible());
  EXPECT_FALSE(Values.IsShown);
  EXPECT_FALSE(std::filesystem::exists(Parts.IniPath));
  EXPECT_THAT(Network.Calls, IsEmpty());
  EXPECT_EQ(Network.RestartCount, 0);
  EXPECT_THAT(Boxes.Shown, IsEmpty());
}

TEST_F(FrmSetting, OkAfterAnEditAppliesSavesAndCloses) {
  StartUp();
  Type(Form->edtPcName, "Bob");
  Form->btnOK->click();
  EXPECT_FALSE(Form->isVisible());
  // The one edit has to arrive everywhere: the name in the live network, one restart to use it,
  // the file on disk, and the 15 hint seconds passed to the shell.
  EXPECT_EQ(Network.MyPc.PcName, "Bob");
  EXPECT_EQ(Network.RestartCount, 1);
  EXPECT_TRUE(std::filesystem::exists(Parts.IniPath));
  EXPECT_EQ(HintTime, 15);
}

TEST_F(FrmSetting, CancelPutsBackTheLiveValues) {
  const std::string a = MakeFolder("A"), b = MakeFolder("B");
  Storage.Live = {a};
  StartUp();
  Type(Form->edtPcName, "Bob");
  Form->DropPaths({QString::fromStdString(b)});
  ShowPage(TSettingPage::Share);
  // Folder B is handed over twice and must still be listed once.
  Form->DropPaths({QString::fromStdString(b)});
  EXPECT_THAT(Rows(), ElementsAre(a, b));
  // Escape has to act like Cancel and not merely hide the window.
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  EXPECT_FALSE(Form->isVisible());
  // The record is already put back when the window closes, before it is shown again.
  EXPECT_EQ(Values.edtPcName, "Ann");
  Form->ShowSetting();
  EXPECT_EQ(Form->edtPcName->text(), "Ann");
  EXPECT_THAT(Rows(), ElementsAre(a));
  EXPECT_THAT(Storage.Calls, IsEmpty());
  EXPECT_EQ(Network.RestartCount, 0);
}

TEST_F(FrmSetting, AStartSwitchTheApplyPutsBackShowsTheOldState) {
  // Both ways of registering the start fail. The plain one is tried first and the elevated one
  // after it, as the order of the calls below shows.
  Autostart.IsStartupOk = false;
  Autostart.IsElevatedOk = false;
  StartUp();
  Form->chkRunAppStartup->click();
  ASSERT_TRUE(Form->chkRunAppStartup->isChecked());
  Form->btnApply->click();
  EXPECT_THAT(Autostart.Calls, ElementsAre("Startup 1", "StartupElevated 1"));
  // The switch goes back to off, in the control and in the application's settings, so the window
  // does not claim a start that was never registered.
  EXPECT_FALSE(Form->chkRunAppStartup->isChecked());
  EXPECT_FALSE(Application.IsRunAppStartUp);
  EXPECT_FALSE(Form->btnApply->isEnabled());
}

TEST_F(FrmSetting, ResetCloudIDShowsTheSecurityPageWithTheIDFieldFocused) {
  // A stored ID comes with the switch on. The field is therefore enabled, and a disabled one could
  // not take the focus.
  WriteSecurityID("Old-ID");
  StartUp();
  // Closes the window first, so that ShowResetCloudID has to show it by itself.
  Form->btnCancel->click();
  Form->ShowResetCloudID();
  EXPECT_TRUE(Form->isVisible());
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsSecurity);
  EXPECT_TRUE(HasFocus(Form->edtCloudIDNum));
  // Asked again while shown: the page comes back.
  ShowPage(TSettingPage::Genernal);
  Form->ShowResetCloudID();
  EXPECT_EQ(Form->PcMain->currentWidget(), Form->tsSecurity);
}

// A free-space probe that holds until the test lets it go.
class THeldProbe {
public:
  // Runs on the measuring thread, while the test calls WaitEntered and Release from its own. Both
  // sides share the counter and the flag under the mutex.
  int64_t Probe(const std::string &) {
    std::unique_lock lock(Mutex);
    // Counted before the wait, so that the test can learn that a measuring is under way while it
    // is still held.
    ++Entered;
    Changed.notify_all();
    // Bounded, so that a measuring on the UI thread fails the test instead
    // of holding it.
    Changed.wait_for(lock, std::chrono::milliseconds(WaitMs), [this] { return IsReleased; });
    // 2048 bytes are shown as "2 KB", which tells this answer from the fixture's 1.5 KB.
    return 2048;
  }
  // Count is the number of calls since the start, not of those being held now. Returns false when
  // the time runs out.
  bool WaitEntered(int Count) {
    std::unique_lock lock(Mutex);
    return Changed.wait_for(lock, std::chrono::milliseconds(WaitMs),
                            [&] { return Entered >= Count; });
  }
  void Release() {
    std::lock_guard lock(Mutex);
    // Stays set, so later calls go through without waiting.
    IsReleased = true;
    Changed.notify_all();
  }

private:
  std::mutex Mutex;
  // One condition variable carries both news, the entering and the release. It needs notify_all,
  // as waking a single thread could pick the one that waits for the other news.
  std::condition_variable Changed;
  int Entered = 0;
  bool IsReleased = false;
};

TEST_F(FrmSetting, FreeSpaceIsMeasuredAwayFromTheWindowAndShownWhenKnown) {
  const std::string a = MakeFolder("A");
  Storage.Live = {a};
  THeldProbe probe;
  // Lets the probe go on every way out of the test. A failed ASSERT would otherwise leave the
  // worker waiting until its time runs out.
  struct TRelease {
    THeldProbe &Probe;
    ~TRelease() { Probe.Release(); }
  } release{probe};
  // Replaced before the window is built, so that its first measuring already uses the held probe.
  Parts.FreeSpace = [&probe](const std::string &Path) { return probe.Probe(Path); };
  Load();
  // Built here and not through Open, which waits for the measuring to end, and that cannot happen
  // while the probe is held.
  Form = std::make_unique<TfrmSetting>(Values, Parts, Api, nullptr);
  Form->ShowSetting();
  // The window is up and answers while the volume does not.
  ASSERT_TRUE(probe.WaitEntered(1));
  EXPECT_TRUE(Form->isVisible());
  EXPECT_TRUE(Form->getIsMeasuringSpace());
  // The row is there, but its space stays empty until the answer comes.
  EXPECT_EQ(Form->lvSharePath->topLevelItem(0)->text(1), "");
  Type(Form->edtPcName, "Bob");
  EXPECT_TRUE(Form->btnApply->isEnabled());

  probe.Release();
  // The wait also runs the event loop, which the worker's answer needs in order to reach the
  // window.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return Form->lvSharePath->topLevelItem(0)->text(1) == "2 KB"; }, WaitMs));
  EXPECT_FALSE(Form->getIsMeasuringSpace());
}

// Without a way to sign up (no web-service address) the link is disabled
// and says why.
TEST_F(FrmSetting, WithoutASignUpTheLinkIsDisabledAndSaysWhy) {
  Load();
  Form = std::make_unique<TfrmSetting>(Values, Parts, Api, nullptr);
  // The null callback alone decides this, so the window need not be shown.
  EXPECT_FALSE(Form->lkSignupGroup->isEnabled());
  EXPECT_EQ(Form->lkSignupGroup->toolTip().toStdString(), MyUrl::NotSetHint);
}

TEST(SharePathSpaceMeter, AMeasuringAskedMeanwhileRunsAfterWithTheLatestFolders) {
  THeldProbe probe;
  // Keeps posted work until RunPosted is called, so the test decides when an answer is handled.
  TManualUiDispatcher dispatcher;
  std::vector<std::vector<std::string>> told;
  std::promise<void> posted;
  {
    struct TRelease {
      THeldProbe &Probe;
      ~TRelease() { Probe.Release(); }
    } release{probe};
    // Makes one list of "path=text" for each time the meter reports, so the number of reports can
    // be checked as well as their content.
    TSharePathSpaceMeter meter(
        dispatcher, [&probe](const std::string &Path) { return probe.Probe(Path); },
        [&](const TSharePathSpaceMeter::TSpace &Space) {
          std::vector<std::string> paths;
          for (const auto &[path, text] : Space)
            paths.push_back(path + "=" + text);
          told.push_back(paths);
        });
    meter.Start({"/a"});
    // Waits until "/a" is really being measured. Without that, the next two requests might not
    // meet a running one.
    ASSERT_TRUE(probe.WaitEntered(1));
    meter.Start({"/b"});
    // Takes the place of the waiting "/b", which is never reported: just the latest request is
    // kept.
    meter.Start({"/c"});
    EXPECT_TRUE(meter.getIsRunning());
    probe.Release();
    // The first answer starts the latest measuring instead of being told.
    for (int round = 0; round < 2; ++round) {
      // The first round handles the answer for "/a", which starts the measuring of "/c". The
      // second handles the answer for "/c", and nothing is left to do.
      ASSERT_TRUE(dispatcher.WaitPending(std::chrono::milliseconds(WaitMs)));
      ASSERT_EQ(dispatcher.RunPosted(), 1u);
    }
    EXPECT_FALSE(meter.getIsRunning());
  }
  // One report in all, and that for the folders asked for last. Telling the outdated "/a" would
  // show space for rows no longer listed.
  EXPECT_THAT(told, ElementsAre(ElementsAre("/c=2 KB")));
}

TEST_F(FrmSetting, ScreenshotsOfEveryPageAndModePage) {
  const std::string a = MakeFolder("Documents"), b = MakeFolder("Backups for others");
  Storage.Live = {a, b};
  Values.cbbGroupItems = {{"Team", "pw1"}};
  Values.cbbConnToPcItems = {{"nas.home", "9595"}};
  StartUp();
  // Takes the larger of the two sizes in width and height, so the window can grow to fit its
  // content but does not shrink.
  Form->resize(Form->sizeHint().expandedTo(Form->size()));
  const std::vector<std::pair<TSettingPage, std::string>> pages = {
      {TSettingPage::Genernal, "genernal"}, {TSettingPage::Network, "network-local"},
      {TSettingPage::Security, "security"}, {TSettingPage::Share, "share"},
      {TSettingPage::Hints, "hints"},       {TSettingPage::Email, "email"}};
  for (const auto &[page, name] : pages) {
    ShowPage(page);
    EXPECT_TRUE(test::KeepScreenshot(*Form, "setting-" + name));
  }
  ShowPage(TSettingPage::Network);
  Form->cbbNetworkMode->setFocus();
  QTest::keyClick(Form->cbbNetworkMode, Qt::Key_Down);
  // Picks the remembered "Team", so that the picture shows the group page with a name, a password
  // and "Delete".
  QTest::keyClick(Form->cbbGroup, Qt::Key_Down);
  EXPECT_TRUE(test::KeepScreenshot(*Form, "setting-network-group"));
  QTest::keyClick(Form->cbbNetworkMode, Qt::Key_Down);
  Form->cbbConnToPc->setFocus();
  QTest::keyClick(Form->cbbConnToPc, Qt::Key_Down);
  EXPECT_TRUE(test::KeepScreenshot(*Form, "setting-network-computer"));
  // Switched on after the first round of pictures, which shows the security page with the switch
  // off.
  Form->chkIsCloudID->click();
  ShowPage(TSettingPage::Security);
  EXPECT_TRUE(test::KeepScreenshot(*Form, "setting-security-on"));
}

} // namespace
} // namespace vm
