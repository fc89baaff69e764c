// The mobile box in the program: the start-up read brings back the shared
// files and folders and shows the Mobile button; the Mobile page's buttons
// and drops share and remove through the mobile box's operations.

#include "app/MainForm.h"
#include "app/MainFormBackup.h"
#include "app/MainFormMobile.h"
#include "app/ProgramMobileBox.h"
#include "app/Vaultmoor.h"
#include "backup/model/MyCloudInfo.h"
#include "backup/model/ui/BackupDialogHooks.h"
#include "foundation/UiDispatcher.h"
#include "foundation/ui/ViewModelAdapter.h"
#include "tests/app/BackEndTestSupport.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// The fixture runs the real program object on a temporary data folder, with a dispatcher and clock
// that are driven by hand. Start must be called first in a test, since Box and Page are empty
// until then.
class MainFormMobile : public ::testing::Test {
public:
  static void SetUpTestSuite() { test::EnsureQApplication(); }


  // Home is declared before Environment, so its path exists when the variable is set. The data
  // folder must exist before Start writes the store into it.
  MainFormMobile() : Environment("VAULTMOOR_HOME", Home / "data") {
    std::filesystem::create_directories(Home / "data");
  }
  // Page was built from Backup and Box, so it goes first, then Backup, and both go before the
  // program exits. The choosers are shared by the whole process; clearing them drops lambdas that
  // refer to a finished test's locals.
  ~MainFormMobile() override {
    Page.reset();
    Backup.reset();
    if (Vaultmoor)
      Vaultmoor->Exit();
    MyBackupDialogs::SetChooseFiles({});
    MyBackupDialogs::SetChooseFolder({});
  }

  // The store has to be on disk before Create reads it. Page comes after Create because it needs
  // the box from the program's object slots, and the last call lets pending view updates reach the
  // rows.
  void Start(const std::string &Store) {
    test::WriteFileText(Home / "data/MyInfo.dat", Store);
    Vaultmoor.emplace(Dispatcher, Clock, TVaultmoorStores::Program(), test::StepsWithoutTimerThread());
    ASSERT_TRUE(Vaultmoor->Create());
    Box = Vaultmoor->Objects().Get<TProgramMobileBox>(VaultmoorSlot::MyMobileBox);
    auto *cloud = Vaultmoor->Objects().Get<TMyCloudInfo>(VaultmoorSlot::MyCloudInfo);
    ASSERT_TRUE(Box && cloud);
    Backup = std::make_unique<TMainFormBackup>(Form, TBackupPageCommands{});
    Page = std::make_unique<TMainFormMobile>(Form, *Backup, *Box, *cloud);
    test::RunUntilFacesShown(Dispatcher);
  }
  // Takes the key of column 0 from each top-level row in the model's order, so the tests compare
  // paths and their order, not displayed text.
  TList Rows() {
    TList rows;
    QAbstractItemModel *model = Form.vstMobileBox->model();
    for (int row = 0; row < model->rowCount(); ++row)
      rows.push_back(model->index(row, 0).data(TViewModelAdapter::KeyRole).toString().toStdString());
    return rows;
  }

  test::TTempFolder Home;
  test::TScopedEnvironment Environment;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  std::optional<TVaultmoor> Vaultmoor;
  TfrmMainForm Form;
  TProgramMobileBox *Box = nullptr;
  std::unique_ptr<TMainFormBackup> Backup;
  std::unique_ptr<TMainFormMobile> Page;
};

TEST_F(MainFormMobile, TheStoredEntriesComeBackAndTheMobileButtonShows) {
  // a.txt is not written to disk, so its entry must come back although the path is missing. The if
  // value is -1 for the file and 0 for the folder.
  const std::string shared = Home / "a.txt";
  Start("<vm><mmb><mbl><lc><p>" + shared + "</p><if>-1</if></lc>"
        "<lc><p>" + Home.Path() + "</p><if>0</if></lc></mbl></mmb></vm>");
  EXPECT_EQ(MobileBoxReadUtil::ReadPathList(Box->MyMobileBox), (TList{shared, Home.Path()}));
  EXPECT_EQ(Rows(), (TList{shared, Home.Path()}));
  EXPECT_TRUE(Form.tbtnMobileBox->isVisible());
}

TEST_F(MainFormMobile, WithoutEntriesOrAMobileFolderTheButtonStaysHidden) {
  Start("<vm/>");
  EXPECT_TRUE(Rows().empty());
  EXPECT_FALSE(Form.tbtnMobileBox->isVisible());
}

TEST_F(MainFormMobile, TheButtonsAndDropsShareAndRemove) {
  Start("<vm/>");
  const std::string file = Home / "photo.jpg", folder = Home / "album";
  test::WriteFileText(file, "123");
  std::filesystem::create_directories(folder);
  ASSERT_TRUE(Form.tbtnShareMobileFile->isEnabled());
  ASSERT_TRUE(Form.tbtnShareMobileFolder->isEnabled());

  MyBackupDialogs::SetChooseFiles(
      [&](QWidget *, const QString &) { return QStringList{QString::fromStdString(file)}; });
  Form.tbtnShareMobileFile->trigger();
  MyBackupDialogs::SetChooseFolder(
      [&](QWidget *, const QString &, const QString &) { return QString::fromStdString(folder); });
  Form.tbtnShareMobileFolder->trigger();
  // The file chooser is still installed, so this offers photo.jpg a second time and the rows must
  // stay at two.
  Form.tbtnShareMobileFile->trigger();
  test::RunUntilFacesShown(Dispatcher);
  EXPECT_EQ(Rows(), (TList{file, folder})) << "the same file twice is one row";
  EXPECT_FALSE(Form.tbtnRemoveMobile->isEnabled());

  // The Mobile button shows its page; a drop there shares what exists, a
  // missing path is left.
  Form.tbtnMobileBox->setVisible(true);
  Form.tbtnMobileBox->trigger();
  EXPECT_EQ(Form.getPageIndex(), TfrmMainForm::MobilePage);
  EXPECT_FALSE(Form.tbtnBackupPage->isChecked());
  const std::string other = Home / "b.txt";
  test::WriteFileText(other, "b");
  emit Form.FilesDropped({QString::fromStdString(other), QString::fromStdString(Home / "gone")});
  test::RunUntilFacesShown(Dispatcher);
  EXPECT_EQ(Rows(), (TList{file, folder, other}));

  // All three rows are selected, so one Remove has to empty both the view and the box's own path
  // list.
  Form.vstMobileBox->selectAll();
  EXPECT_TRUE(Form.tbtnRemoveMobile->isEnabled());
  Form.tbtnRemoveMobile->trigger();
  test::RunUntilFacesShown(Dispatcher);
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(MobileBoxReadUtil::ReadPathList(Box->MyMobileBox).empty());
}

TEST(MainFormMobileFolder, ADevicesFolderLiesBelowTheMobileBoxOnly) {
  struct TCase {
    std::string DesItemID, Folder;
  } cases[] = {
      {"", "/srv/Box"},
      {"P7:/DCIM", "/srv/Box/P7/ios_Driver"},
      {"..:/x", "/srv/Box"},
      {"a/b:/x", "/srv/Box"},
  };
  // The part before the colon names the folder: "P7:/DCIM" gives P7 and then ios_Driver below the
  // box. A ".." or a name with a slash could lead elsewhere, so those fall back to the box folder
  // itself, as an empty ID does.
  for (const auto &c : cases)
    EXPECT_EQ(TMainFormMobile::getMobileBoxFolder("/srv/Box", c.DesItemID), c.Folder)
        << c.DesItemID;
}

} // namespace
} // namespace vm
