/*
 * Checks the helpers around forms: tool bars turned into popup menus, keys that press buttons,
 * opening of files, folders and web pages, dropped files, control values kept in an ini file, and
 * message boxes. Nothing is opened or shown for real in the opener and message box tests: they
 * replace the process-wide openers and answerer with recorders, then compare what was recorded.
 * These replacements outlive a test unless they are undone, so each of those tests or its fixture
 * puts them back at the end.
 */
#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"

#include "foundation/MyIniFile.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace vm {
namespace {

class FormUtilTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }

  QMainWindow Owner;
  // Qt deletes the tool bar together with Owner, its parent, so the tests never delete it.
  QToolBar *Tb = nullptr;

  void SetUp() override {
    Tb = new QToolBar(&Owner);
    // The menu's name is built from this one: "Pm" and "tbJobs" give "PmtbJobs".
    Tb->setObjectName("tbJobs");
  }

  // Adds a button whose tag steers its menu item: -1 keeps it out of the menu, 1 makes the item
  // follow later changes of the caption, and 0 is a plain button. Without a hint no tool tip is
  // set, and QAction then answers with one made from the caption.
  QAction *Button(const QString &caption, const QString &hint, int tag = 0) {
    QAction *button = Tb->addAction(caption);
    if (!hint.isEmpty())
      button->setToolTip(hint);
    FormUtil::SetTag(button, tag);
    return button;
  }

  // Lists the items in menu order with "-" for a separator, hidden ones included, so it shows what
  // was built and not what a user would see.
  static QStringList Texts(QMenu *menu) {
    QStringList texts;
    for (QAction *item : menu->actions())
      texts << (item->isSeparator() ? QString("-") : item->text());
    return texts;
  }

  // Leaves out hidden items, so it shows the effect of PmPopup.
  static QStringList VisibleTexts(QMenu *menu) {
    QStringList texts;
    for (QAction *item : menu->actions())
      if (item->isVisible())
        texts << (item->isSeparator() ? QString("-") : item->text());
    return texts;
  }
};

TEST_F(FormUtilTest, AToolBarBecomesAMenuOfItsOwner) {
  Button("", "Manually Input");
  Button("Run This Job", "Run This Job");
  Tb->addSeparator();
  Button("Hidden", "", -1);
  Button("Stop", "");
  QMenu *pm = FormUtil::getPopMenu(Tb);
  EXPECT_EQ(pm->objectName(), "PmtbJobs");
  EXPECT_EQ(pm->parent(), &Owner);
  // The button without a caption lends its hint, with the later words in lower case. A caption is
  // taken as it stands, so "Run This Job" keeps its capitals, and the button tagged -1 has no
  // item.
  EXPECT_EQ(Texts(pm), (QStringList{"Manually input", "Run This Job", "-", "Stop"}));
  // Building the menu also rewrites the tool tips of the buttons themselves.
  EXPECT_EQ(Tb->actions()[0]->toolTip(), "Manually input");
  EXPECT_EQ(Tb->actions()[1]->toolTip(), "Run this job");
}

TEST_F(FormUtilTest, HintsKeepOnlyTheirFirstWordsCase) {
  struct TCase {
    QString Hint, Expected;
  };
  // The first word is kept as given, whether "EXPLORER" or "clear"; lowering starts with the
  // second word, and an empty hint stays empty.
  const TCase cases[] = {{"Manually Input", "Manually input"},
                         {"Run All Backup Jobs", "Run all backup jobs"},
                         {"Explorer", "Explorer"},
                         {"EXPLORER", "EXPLORER"},
                         {"clear Success Records", "clear success records"},
                         {"", ""}};
  for (const auto &c : cases)
    EXPECT_EQ(FormUtil::getHintText(c.Hint), c.Expected) << c.Hint.toStdString();
}

TEST_F(FormUtilTest, ItemsShowExactlyWhileTheirButtonIsEnabled) {
  QAction *remove = Button("", "Remove this job");
  // This button has no menu item but stands between the two that do. Matching items to buttons by
  // position would give "Run" the state of this disabled one and hide it.
  Button("Hidden", "", -1)->setEnabled(false);
  QAction *run = Button("Run", "");
  QMenu *pm = FormUtil::getPopMenu(Tb);
  // The menu is already built, so PmPopup has to read the state of the buttons again each time it
  // is called.
  remove->setEnabled(false);
  FormUtil::PmPopup(pm);
  EXPECT_EQ(VisibleTexts(pm), QStringList{"Run"});
  remove->setEnabled(true);
  run->setEnabled(false);
  FormUtil::PmPopup(pm);
  EXPECT_EQ(VisibleTexts(pm), QStringList{"Remove this job"});
}

TEST_F(FormUtilTest, AButtonTaggedOneLendsItsCurrentCaption) {
  QAction *run = Button("Start", "", 1);
  QAction *plain = Button("Fixed", "");
  QMenu *pm = FormUtil::getPopMenu(Tb);
  // Both captions change after the menu was built. PmPopup fetches the new one only for the button
  // tagged 1, and the plain item keeps "Fixed".
  run->setText("Pause");
  plain->setText("Changed");
  FormUtil::PmPopup(pm);
  EXPECT_EQ(Texts(pm), (QStringList{"Pause", "Fixed"}));
}

TEST_F(FormUtilTest, AnItemDoesWhatItsButtonDoesOnlyWhileEnabled) {
  QAction *run = Button("Run", "");
  QSignalSpy clicks(run, &QAction::triggered);
  QMenu *pm = FormUtil::getPopMenu(Tb);
  pm->actions()[0]->trigger();
  EXPECT_EQ(clicks.count(), 1);
  run->setEnabled(false);
  // PmPopup has not run since the button was disabled, so the item is not yet hidden. Triggering
  // it must still not click the button, and the count stays at 1.
  pm->actions()[0]->trigger();
  EXPECT_EQ(clicks.count(), 1);
}

TEST_F(FormUtilTest, DeleteAndEnterPressOnlyEnabledButtons) {
  QAction *remove = Button("Remove", "");
  QAction *open = Button("Open", "");
  QSignalSpy removes(remove, &QAction::triggered);
  QSignalSpy opens(open, &QAction::triggered);
  remove->setEnabled(false);
  // The result tells whether the key is one of those handled, not whether a button was pressed:
  // Delete gives true although the remove button is disabled.
  EXPECT_TRUE(MyKeyBorad::CheckDeleteAndEnter(remove, open, Qt::Key_Delete));
  EXPECT_TRUE(MyKeyBorad::CheckDeleteAndEnter(remove, open, Qt::Key_Return));
  EXPECT_TRUE(MyKeyBorad::CheckDeleteAndEnter(remove, open, Qt::Key_Enter));
  EXPECT_FALSE(MyKeyBorad::CheckDeleteAndEnter(remove, open, Qt::Key_Space));
  EXPECT_EQ(removes.count(), 0);
  // Return and the keypad's Enter are different keys in Qt, and each pressed the open button once.
  EXPECT_EQ(opens.count(), 2);
}

// ---- opening files, folders and web pages ----

class OpenTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test::EnsureQApplication(); }
  test::TTempFolder Folder;
  // Opened collects what goes to the opener of URLs, Shown what goes to the one that shows a file
  // in its folder.
  std::vector<QUrl> Opened;
  std::vector<QString> Shown;

  void SetUp() override {
    // The comma expression records the call and then yields true, so the caller takes the opening
    // as successful.
    MyExplore::SetOpeners([this](const QUrl &url) { return Opened.push_back(url), true; },
                          [this](const QString &path) { return Shown.push_back(path), true; });
  }
  // The openers capture this fixture, so they must be replaced before it is destroyed.
  void TearDown() override { MyExplore::SetOpeners({}, {}); }
};

TEST_F(OpenTest, OnlyWebAddressesOpenInTheBrowser) {
  struct TCase {
    QString Url;
    bool IsOpened;
  };
  const TCase cases[] = {{"https://example.test/manual", true},
                         {"http://example.test", true},
                         {"HTTPS://example.test/a?b=c", true},
                         {"file:///etc/passwd", false},
                         {"javascript:alert(1)", false},
                         {"ftp://example.test", false},
                         {"https://", false},
                         {"", false},
                         {"/usr/bin/xterm", false},
                         {"--help", false}};
  for (const auto &c : cases) {
    Opened.clear();
    EXPECT_EQ(MyInternetExplorer::OpenWeb(c.Url), c.IsOpened) << c.Url.toStdString();
    // The opener must be left alone when the answer is false, and called exactly once when it is
    // true.
    EXPECT_EQ(Opened.size(), c.IsOpened ? 1u : 0u) << c.Url.toStdString();
  }
}

TEST_F(OpenTest, AFileOpensAsItselfAndIsShownInItsFolder) {
  // The blank and the shell characters in the name must arrive unchanged, neither split nor
  // interpreted on the way.
  const std::string file = Folder / "a b;$(x).txt";
  test::WriteFileText(file, "x");
  EXPECT_TRUE(MyExplore::OpenFile(file));
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0], QUrl::fromLocalFile(QString::fromStdString(file)));
  // Given a file, OpenFolder hands the file's own path to the second opener, so that the file can
  // be pointed out in its folder.
  EXPECT_TRUE(MyExplore::OpenFolder(file));
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], QString::fromStdString(file));
}

TEST_F(OpenTest, AFolderOpensAndAMissingPathDoesNothing) {
  // A folder goes to the URL opener, unlike a file given to the same method.
  EXPECT_TRUE(MyExplore::OpenFolder(Folder.Path()));
  ASSERT_EQ(Opened.size(), 1u);
  EXPECT_EQ(Opened[0].toLocalFile(), QString::fromStdString(Folder.Path()));
  EXPECT_FALSE(MyExplore::OpenFile(Folder.Path())) << "a folder is no file to open";
  EXPECT_FALSE(MyExplore::OpenFile(Folder / "missing"));
  EXPECT_FALSE(MyExplore::OpenFolder(Folder / "missing"));
  EXPECT_FALSE(MyExplore::OpenFolder(""));
  // Still the one entry from the first call: none of the refused paths reached either opener.
  EXPECT_EQ(Opened.size(), 1u);
  EXPECT_TRUE(Shown.empty());
}

TEST(SelectFolder, ANetworkSharePathIsNotPreselected) {
  // The literal stands for \\server\share\docs. Such a path gives an empty start folder, while a
  // local one comes back as it is.
  EXPECT_EQ(MySelectFolderDialog::getStartFolder("\\\\server\\share\\docs"), "");
  EXPECT_EQ(MySelectFolderDialog::getStartFolder("/tmp"), "/tmp");
  EXPECT_EQ(MySelectFolderDialog::getStartFolder(""), "");
}

TEST(DropFiles, LinksGiveTheirTargetsAndOtherAddressesAreLeftOut) {
  test::TTempFolder folder;
  test::WriteFileText(folder / "target.txt", "x");
  std::filesystem::create_symlink(folder / "target.txt", folder / "link.txt");
  QMimeData drop;
  // The link is replaced by its target, the web address is dropped, and "plain" is kept although
  // no such file exists. The order of the remaining paths is that of the drop.
  drop.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder / "link.txt")),
                QUrl("https://example.test/a.txt"),
                QUrl::fromLocalFile(QString::fromStdString(folder / "plain"))});
  TDropFileHandle handle(&drop);
  EXPECT_EQ(handle.FilePathList,
            (QStringList{QString::fromStdString(folder / "target.txt"),
                         QString::fromStdString(folder / "plain")}));
  // A drop without mime data gives an empty list.
  EXPECT_TRUE(TDropFileHandle(nullptr).FilePathList.isEmpty());
}

// ---- dialog settings ----

TEST(FormIni, ControlsRoundTripThroughTheFileUnderTheirNames) {
  test::EnsureQApplication();
  test::TTempFolder folder;
  const std::string path = folder / "MyConfig.dat";
  // The splitter may adjust the sizes asked for to its handle and its own width, so the ones it
  // reports are kept for comparison.
  QList<int> savedSizes;
  // Builds the same controls for the saved form and for the loaded one. The object names must be
  // equal in both, since they are the keys in the file. The controls are children of the form and
  // are deleted with it.
  auto make = [](QWidget &form, QCheckBox *&check, QLineEdit *&edit, QSpinBox *&spin,
                 QComboBox *&combo, QSplitter *&splitter) {
    form.setObjectName("frmSetting");
    check = new QCheckBox(&form);
    check->setObjectName("chkIsCloudID");
    edit = new QLineEdit(&form);
    edit->setObjectName("edtName");
    spin = new QSpinBox(&form);
    spin->setObjectName("seCount");
    spin->setRange(0, 1000);
    combo = new QComboBox(&form);
    combo->setObjectName("cbbKind");
    combo->addItems({"a", "b", "c"});
    splitter = new QSplitter(&form);
    splitter->setObjectName("splMain");
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
  };
  {
    // This form and its ini object are gone before the second form is made, so the values below
    // can come only from the file.
    QWidget form;
    QCheckBox *check;
    QLineEdit *edit;
    QSpinBox *spin;
    QComboBox *combo;
    QSplitter *splitter;
    make(form, check, edit, spin, combo, splitter);
    check->setChecked(true);
    // The equals sign also separates key and value in the file, so the text must be read back
    // whole and not end at it.
    edit->setText("Ann's = folder");
    spin->setValue(42);
    combo->setCurrentIndex(2);
    splitter->resize(300, 100);
    splitter->setSizes({200, 95});
    savedSizes = splitter->sizes();
    TMyIniFile ini(path);
    // The section is the object name of the form, as the reads under "frmSetting" below show.
    MyFormIni::Save(ini, MyFormIni::getSection(&form), {check, edit, spin, combo, splitter});
    // The second half reads the file back, so there is no point in going on when writing fails.
    ASSERT_TRUE(ini.UpdateFile());
  }
  TMyIniFile ini(path);
  // A checked box is stored as "1", and a combo box by the index of its item and not by its text.
  EXPECT_EQ(ini.ReadString("frmSetting", "chkIsCloudID", ""), "1");
  EXPECT_EQ(ini.ReadInteger("frmSetting", "cbbKind", -1), 2);
  QWidget form;
  QCheckBox *check;
  QLineEdit *edit;
  QSpinBox *spin;
  QComboBox *combo;
  QSplitter *splitter;
  make(form, check, edit, spin, combo, splitter);
  // With the same width as when saving, the splitter can take the stored sizes without scaling
  // them.
  splitter->resize(300, 100);
  MyFormIni::Load(ini, "frmSetting", {check, edit, spin, combo, splitter});
  EXPECT_TRUE(check->isChecked());
  EXPECT_EQ(edit->text(), "Ann's = folder");
  EXPECT_EQ(spin->value(), 42);
  EXPECT_EQ(combo->currentIndex(), 2);
  EXPECT_EQ(splitter->sizes(), savedSizes);
  // The pane sizes are stored in one value, joined by a comma, such as "200,95".
  EXPECT_EQ(ini.ReadString("frmSetting", "splMain", ""),
            QString("%1,%2").arg(savedSizes[0]).arg(savedSizes[1]).toStdString());
}

TEST(FormIni, MissingOrBadValuesLeaveTheControlsAsTheyAre) {
  test::EnsureQApplication();
  test::TTempFolder folder;
  // Each value is unusable in its own way: index 9 with two items, a pane size that is no number,
  // a width of zero and a height far too large. The check box has no key at all.
  test::WriteFileText(folder / "MyConfig.dat",
                      "[frm]\ncbbKind=9\nsplMain=1,x\nWidth=0\nHeight=100000\n");
  TMyIniFile ini(folder / "MyConfig.dat");
  QWidget form;
  form.resize(400, 300);
  auto *combo = new QComboBox(&form);
  combo->setObjectName("cbbKind");
  combo->addItems({"a", "b"});
  // Not the default index, so a fallback to the first item would be noticed.
  combo->setCurrentIndex(1);
  auto *check = new QCheckBox(&form);
  check->setObjectName("chkMissing");
  check->setChecked(true);
  auto *splitter = new QSplitter(&form);
  splitter->setObjectName("splMain");
  splitter->addWidget(new QWidget);
  splitter->addWidget(new QWidget);
  QList<int> sizes = splitter->sizes();
  MyFormIni::Load(ini, "frm", {combo, check, splitter});
  MyFormIni::LoadSize(ini, "frm", &form);
  EXPECT_EQ(combo->currentIndex(), 1);
  EXPECT_TRUE(check->isChecked());
  // One bad part spoils the whole list: the valid 1 before the "x" is not applied either.
  EXPECT_EQ(splitter->sizes(), sizes);
  EXPECT_EQ(form.size(), QSize(400, 300));
}

// ---- message boxes ----

struct TShown {
  // Kept to compare addresses; the tests never follow it.
  QWidget *Owner;
  TMessageKind Kind;
  QString Caption;
  QString Text;
};

// Records each box and gives the same fixed answer to all. The list is held by reference because
// the answerer itself is handed over to MyMessageBox, while the test still has to read the list;
// it must therefore outlive the time the answerer is installed.
class TRecordingAnswerer final : public TMessageBoxAnswerer {
public:
  TRecordingAnswerer(std::vector<TShown> &shown, bool answer) : Shown(shown), Answer(answer) {}
  bool Show(QWidget *owner, TMessageKind kind, const QString &caption,
            const QString &text) override {
    Shown.push_back({owner, kind, caption, text});
    return Answer;
  }

private:
  std::vector<TShown> &Shown;
  bool Answer;
};

// A command that cannot open its path says so, naming it; one that opens it
// says nothing.
TEST(OpenOrWarn, APathThatIsNotOpenedIsNamedInAWarning) {
  test::EnsureQApplication();
  test::TTempFolder folder;
  const std::string file = folder / "a.txt";
  test::WriteFileText(file, "x");
  bool isOpenerThere = true;
  // Both openers read the flag by reference, so each case can change the outcome without
  // installing new ones.
  MyExplore::SetOpeners([&](const QUrl &) { return isOpenerThere; },
                        [&](const QString &) { return isOpenerThere; });
  std::vector<TShown> shown;
  // The former answerer comes back from this call and is kept so that it can be put in place again
  // at the end.
  auto before = MyMessageBox::SetAnswerer(std::make_unique<TRecordingAnswerer>(shown, true));
  QWidget owner;
  const QString noProgram = "could not be opened: the desktop has no program that opens it.";
  struct TCase {
    const char *Name;
    std::function<bool()> Open;
    bool IsOpenerThere;
    QString Warning; // empty: none
  };
  // Short names for the paths of the file and the folder as they appear, in quotes, in the
  // warnings.
  const QString q = QString::fromStdString(file), f = QString::fromStdString(folder.Path());
  // The warning depends on the path before the opener: a missing folder and a folder run as a file
  // have their own texts even with an opener there. When only the opener fails, OpenFolderOrWarn
  // says "file" or "folder" by what the path is.
  const TCase cases[] = {
      {"a folder opened", [&] { return MyExplore::OpenFolderOrWarn(folder.Path(), &owner); },
       true, ""},
      {"a file run", [&] { return MyExplore::OpenFileOrWarn(file, &owner); }, true, ""},
      {"a folder without an opener",
       [&] { return MyExplore::OpenFolderOrWarn(folder.Path(), &owner); }, false,
       "The folder \"" + f + "\" " + noProgram},
      {"a file shown in its folder without an opener",
       [&] { return MyExplore::OpenFolderOrWarn(file, &owner); }, false,
       "The file \"" + q + "\" " + noProgram},
      {"a file run without an opener", [&] { return MyExplore::OpenFileOrWarn(file, &owner); },
       false, "The file \"" + q + "\" " + noProgram},
      {"a missing folder",
       [&] { return MyExplore::OpenFolderOrWarn(folder / "gone", &owner); }, true,
       "The folder \"" + f + "/gone\" does not exist."},
      {"a folder run as a file",
       [&] { return MyExplore::OpenFileOrWarn(folder.Path(), &owner); }, true,
       "\"" + f + "\" is not a file."},
      {"nothing to open", [&] { return MyExplore::OpenFolderOrWarn("", &owner); }, true, ""},
  };
  for (const TCase &c : cases) {
    shown.clear();
    isOpenerThere = c.IsOpenerThere;
    const bool isOpened = c.Open();
    // An empty path is the one case that opens nothing and still gives no warning, so the absence
    // of a warning alone does not mean success.
    EXPECT_EQ(isOpened, c.Warning.isEmpty() && std::string(c.Name) != "nothing to open")
        << c.Name;
    if (c.Warning.isEmpty()) {
      EXPECT_TRUE(shown.empty()) << c.Name;
      continue;
    }
    // The checks below read the first entry, which must exist.
    ASSERT_EQ(shown.size(), 1u) << c.Name;
    EXPECT_EQ(shown[0].Kind, TMessageKind::Warning) << c.Name;
    EXPECT_EQ(shown[0].Owner, &owner) << c.Name;
    EXPECT_EQ(shown[0].Text, c.Warning) << c.Name;
  }
  MyMessageBox::SetAnswerer(std::move(before));
  MyExplore::SetOpeners({}, {});
}

TEST(MessageBox, BoxesCarryTheirCaptionsAndTheMainWindowOwnsThem) {
  test::EnsureQApplication();
  std::vector<TShown> shown;
  auto before = MyMessageBox::SetAnswerer(std::make_unique<TRecordingAnswerer>(shown, true));
  QWidget main, dialog;
  // Boxes called without an owner get this window, while an owner passed in is used as it is.
  MyMessageBox::SetMainWindow(&main);
  MyMessageBox::ShowError("Disk full");
  MyMessageBox::ShowError(&dialog, "Bad name");
  MyMessageBox::ShowWarnning("Careful");
  MyMessageBox::ShowOk(&dialog, "Done");
  // True is the recorder's answer, passed on by the confirmation.
  EXPECT_TRUE(MyMessageBox::ShowRemoveComfirm());
  EXPECT_TRUE(MyMessageBox::ShowClearComfirm());
  // The window is a local of this test, so the pointer to it is taken back. Both resets come
  // before the assertion, which would return early and leave them undone.
  MyMessageBox::SetMainWindow(nullptr);
  MyMessageBox::SetAnswerer(std::move(before));

  // Six calls give six boxes in the order of the calls, so index 0 is the first error and 5 the
  // question about clearing.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0].Owner, &main);
  EXPECT_EQ(shown[0].Caption, "Error");
  EXPECT_EQ(shown[0].Kind, TMessageKind::Error);
  EXPECT_EQ(shown[1].Owner, &dialog);
  EXPECT_EQ(shown[2].Caption, "Warning");
  EXPECT_EQ(shown[2].Owner, &main);
  EXPECT_EQ(shown[3].Caption, "OK");
  EXPECT_EQ(shown[4].Kind, TMessageKind::Confirm);
  EXPECT_EQ(shown[4].Text, "Are you sure to remove?");
  EXPECT_EQ(shown[5].Text, "Are you sure to clear all success records?");
}

TEST(MessageBox, AConfirmationAnsweredNoIsFalse) {
  test::EnsureQApplication();
  std::vector<TShown> shown;
  // The recorder answers false this time, as if the user had declined.
  auto before = MyMessageBox::SetAnswerer(std::make_unique<TRecordingAnswerer>(shown, false));
  EXPECT_FALSE(MyMessageBox::ShowConfirm("Are you sure to restart network?"));
  MyMessageBox::SetAnswerer(std::move(before));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, "Are you sure to restart network?");
}

} // namespace
} // namespace vm
