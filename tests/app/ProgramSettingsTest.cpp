// The settings in the program: start-up loads them from "MyConfig.dat" and
// applies them without a window, the network's changes reach the dialog's
// values through the network views, the storage folders' rows reach its
// "Share" list, and the views' one chain sends each posted change to the
// view that knows it.

#include "app/FrmSetting.h"
#include "app/ProgramNetworkViews.h"
#include "app/ProgramSettings.h"
#include "app/SettingInfo.h"
#include "app/Vaultmoor.h"
#include "backup/engine/CloudNodeLink.h"
#include "backup/model/MyCloudApiInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "foundation/MyEncrypt.h"
#include "network/MyPcInfoApi.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkNode.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/QtApplication.h"
#include "tests/support/TempFolder.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// A back end of the program in its own data folder, with its autostart
// folder beside it and the user's home as the one drive.
class ProgramSettings : public ::testing::Test {
protected:
  // Folder is declared before the other members, so its path exists when Home, Config and Volumes
  // are initialised from it. MakeFolder may run in the initialiser list because it uses nothing
  // but Folder.
  ProgramSettings()
      : Home("VAULTMOOR_HOME", Folder.Path()),
        Config("XDG_CONFIG_HOME", Folder / "config"), Volumes(MakeFolder("home")) {}
  // The optional is empty when a test never called Start or has already left through
  // ExitAndReadStore. Exit has to run here, while the dispatcher and the clock that the back end
  // was given are still alive.
  ~ProgramSettings() override {
    if (Vaultmoor)
      Vaultmoor->Exit();
  }

  // Kept apart from the constructor so that a test can first write "MyConfig.dat" or "MyInfo.dat"
  // into Folder. The ASSERT_ macros need a void function and leave only this function, not the
  // test that called it.
  void Start() {
    Vaultmoor.emplace(Dispatcher, Clock, TVaultmoorStores::Program());
    ASSERT_TRUE(Vaultmoor->Create());
    // The manual dispatcher runs posted work only when told to, so what Create posted is run here,
    // before the tests look at the views and the dialog's values.
    Dispatcher.RunAll();
    Settings = Objects().Get<TProgramSettings>(VaultmoorSlot::SettingForm);
    Views = Objects().Get<TProgramNetworkViews>(VaultmoorSlot::NetworkViews);
    Node = Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
    ASSERT_TRUE(Settings && Views && Node);
  }
  TVaultmoorObjects &Objects() { return Vaultmoor->Objects(); }
  // Valid only after Start and for a slot that holds a T: the pointer from Get is dereferenced
  // without a check.
  template <class T> T &Slot(const char *Name) { return *Objects().Get<T>(Name); }
  std::string MakeFolder(const std::string &Name) {
    std::filesystem::create_directories(Folder / Name);
    return Folder / Name;
  }
  // The network listens on ports it chose, and the dialog shows them.
  void WaitForPorts() {
    // Each round runs the dispatcher itself, because the chosen ports reach the form as posted
    // changes. "0" counts as not chosen yet, and both the LAN and the Internet port must have left
    // it.
    TfrmSettingValues &form = Settings->getForm();
    ASSERT_TRUE(test::Eventually([&] {
      Dispatcher.RunAll();
      return form.edtPort != "0" && form.edtInternetPort != "0";
    })) << form.edtPort << " " << form.edtInternetPort;
  }
  // Reads the folders from the running back end's model, so a test can compare it with the
  // dialog's rows and, after the exit, with the file.
  TList LiveFolders() {
    return MyCloudInfoReadUtil::ReadCloudPathList(Slot<TMyCloudInfo>(VaultmoorSlot::MyCloudInfo));
  }
  // The store as the program leaves it.
  test::TStoreFile ExitAndReadStore() {
    // The file is read only after Exit and the destruction of the back end. Resetting the optional
    // also keeps the fixture's destructor from calling Exit again. Settings, Views and Node must
    // not be used after this call.
    Vaultmoor->Exit();
    Vaultmoor.reset();
    return test::TStoreFile(Folder / "MyInfo.dat");
  }
  // Matches an "lc" element whose "cp" child equals the path. The path is bound to $folder instead
  // of being pasted into the expression, so quotes in it need no escaping.
  static bool HasFolder(const test::TStoreFile &Store, const std::string &CloudPath) {
    return Store.Has("/vm/mcif/cpl/lc[cp=$folder]", {{"folder", CloudPath}});
  }
  // Looks below the folder that Config put into XDG_CONFIG_HOME, so an autostart entry in the real
  // user's configuration has no influence on the result.
  bool IsAutostartEntry() const {
    return std::filesystem::exists(std::filesystem::path(Folder / "config") / "autostart" /
                                   "vaultmoor.desktop");
  }

  // The order of these members matters. Folder comes first because the next ones take paths in it,
  // and Vaultmoor comes after Dispatcher and Clock, so it is destroyed before the two it was built
  // with.
  test::TTempFolder Folder;
  test::TScopedEnvironment Home, Config;
  test::TScopedHomeVolumes Volumes;
  TManualUiDispatcher Dispatcher;
  TManualClock Clock;
  std::optional<TVaultmoor> Vaultmoor;
  TProgramSettings *Settings = nullptr;
  TProgramNetworkViews *Views = nullptr;
  TNetworkNode *Node = nullptr;
};

TEST_F(ProgramSettings, WithoutAnIniStartUpAppliesTheDefaultsAndMakesNoAutostartEntry) {
  Start();
  auto &app = Slot<TApplicationSettingInfo>(VaultmoorSlot::ApplicationSettingInfo);
  auto &hint = Slot<THintSettingInfo>(VaultmoorSlot::HintSettingInfo);
  EXPECT_TRUE(app.IsShowDialogBeforeExist);
  EXPECT_FALSE(app.IsSendReport);
  EXPECT_TRUE(hint.IsShowBackuping);
  EXPECT_TRUE(hint.IsShowRestorCompleted);
  EXPECT_EQ(hint.ShowHintTime, 15);
  EXPECT_FALSE(Slot<TCloudSafeSettingInfo>(VaultmoorSlot::CloudSafeSettingInfo).getIsCloudSafe());
  // No stored choice: the box shows that there is no entry, and start-up
  // leaves it so.
  EXPECT_FALSE(Settings->getForm().chkRunAppStartup);
  EXPECT_FALSE(app.IsRunAppStartUp);
  EXPECT_FALSE(IsAutostartEntry());
}

// Each value checked here is the opposite of, or differs from, the default in the test above: the
// exit question goes from on to off, the report switch from off to on, the hint time from 15 to
// 42. A value that was not loaded would therefore show.
TEST_F(ProgramSettings, StartUpTakesTheStoredValuesIntoTheSettings) {
  // The file must be there before Start, since Create loads it. The security ID is stored encoded,
  // and the check below expects it back as plain text.
  test::WriteFileText(Folder / "MyConfig.dat",
                      "[frmSetting]\n"
                      "chkRunAppStartup=1\n"
                      "chkShowAppExistDialog=0\n"
                      "chkSendReport=1\n"
                      "chkIsCloudID=1\n"
                      "edtCloudIDNum=" + MyEncrypt::EncodeStr("Blue Door 7") + "\n"
                      "chkBackupingHint=0\n"
                      "seHintTime=42\n");
  Start();
  auto &app = Slot<TApplicationSettingInfo>(VaultmoorSlot::ApplicationSettingInfo);
  auto &safe = Slot<TCloudSafeSettingInfo>(VaultmoorSlot::CloudSafeSettingInfo);
  auto &hint = Slot<THintSettingInfo>(VaultmoorSlot::HintSettingInfo);
  EXPECT_FALSE(app.IsShowDialogBeforeExist);
  EXPECT_TRUE(app.IsSendReport);
  EXPECT_TRUE(app.IsRunAppStartUp) << "the stored choice";
  EXPECT_TRUE(safe.getIsCloudSafe());
  EXPECT_EQ(safe.getCloudIDNum(), "Blue Door 7");
  EXPECT_FALSE(hint.IsShowBackuping);
  EXPECT_EQ(hint.ShowHintTime, 42);
  EXPECT_FALSE(IsAutostartEntry()) << "start-up never writes the entry";
}

TEST_F(ProgramSettings, TheNetworksChangesReachTheDialogsValues) {
  Start();
  TfrmSettingValues &form = Settings->getForm();
  EXPECT_EQ(form.edtPcID, Node->Model.PcInfo.PcID.get());
  EXPECT_EQ(form.edtPcName, Node->Model.PcInfo.PcName.get());
  EXPECT_EQ(form.edtPort, Node->Model.PcInfo.LanPort.get());
  EXPECT_FALSE(form.cbbIPItems.empty()) << "the address list from the start";

  // The listener is set after Start, so the count covers only the changes made from here on.
  int changes = 0;
  Settings->SetShowValues([&changes] { ++changes; });
  NetworkModeApi::AddGroup(Node->Ops, "Team & Co", "pa55");
  NetworkModeApi::AddConnToPc(Node->Ops, "nas.home", "9600");
  MyPcInfoApi::SetLanPort(Node->Ops, "9700");
  Dispatcher.RunAll();
  ASSERT_EQ(form.cbbGroupItems.size(), 1u);
  // The ampersand has to come through unchanged in the dialog's list, in the menu and in the mode
  // pane's caption.
  EXPECT_EQ(form.cbbGroupItems[0].GroupName, "Team & Co");
  EXPECT_EQ(form.cbbGroupItems[0].Password, "pa55");
  ASSERT_EQ(form.cbbConnToPcItems.size(), 1u);
  EXPECT_EQ(form.cbbConnToPcItems[0].Domain, "nas.home");
  EXPECT_EQ(form.cbbConnToPcItems[0].Port, "9600");
  EXPECT_EQ(form.edtPort, "9700");
  // One call for each of the three changes above is the least expected. It is a lower bound
  // because other posted changes may call the listener too.
  EXPECT_GE(changes, 3);
  // The same changes edit the network menu.
  EXPECT_NE(Views->PmNetwork.FindInSection(1, "Team & Co"), -1);

  // Only the name is given here, so the password expected in the dialog has to come from the group
  // that AddGroup stored.
  NetworkModeApi::SelectGroup(Node->Ops, "Team & Co");
  Dispatcher.RunAll();
  EXPECT_EQ(form.cbbNetworkMode, TSettingNetworkMode::AGroup);
  EXPECT_EQ(form.cbbGroup, "Team & Co");
  EXPECT_EQ(form.edtGroupPassword, "pa55");
  EXPECT_EQ(Views->Settings.ModePaneCaption, "Group: Team & Co");
}

// ---- the "Share" list -------------------------------------------------------------

TEST_F(ProgramSettings, TheShareListHoldsTheStoredFoldersAndAnApplyOfAnotherSettingKeepsThem) {
  // One folder on disk, one whose disk is not there: both are shared.
  const std::string kept = MakeFolder("srv/store"), away = Folder / "media/usb/Vaultmoor.Storage";
  // Written by hand in the same nesting that HasFolder queries: vm, mcif, cpl, then one lc with
  // its cp for each folder.
  test::WriteFileText(Folder / "MyInfo.dat", "<vm><mcif><cpl><lc><cp>" + kept +
                                                 "</cp></lc><lc><cp>" + away +
                                                 "</cp></lc></cpl></mcif></vm>");
  Start();
  TfrmSettingValues &form = Settings->getForm();
  EXPECT_EQ(form.lvSharePath, (TList{kept, away})) << "before the dialog was ever shown";

  // The user opens Settings, turns the exit question off and presses OK.
  WaitForPorts();
  TfrmSettingApi &api = Settings->getApi();
  api.ResetShowState();
  form.chkShowAppExistDialog = !form.chkShowAppExistDialog;
  // The test writes into the values directly, so no widget reports an edit and the change has to
  // be announced by hand.
  api.SetChanged();
  ASSERT_TRUE(api.OkClick());
  Dispatcher.RunAll();
  // The model and the dialog's rows are both compared, in order. An apply that dropped folders
  // missing on disk would lose the second one here, although the user changed something else.
  EXPECT_EQ(LiveFolders(), (TList{kept, away}));
  EXPECT_EQ(form.lvSharePath, (TList{kept, away}));

  // Removing one in the dialog withdraws that one only, and its row goes.
  api.ResetShowState();
  // No SetChanged follows: OkClick has to carry out the removal from this call alone.
  api.RemoveSharePaths({away});
  ASSERT_TRUE(api.OkClick());
  Dispatcher.RunAll();
  EXPECT_EQ(LiveFolders(), (TList{kept}));
  EXPECT_EQ(form.lvSharePath, (TList{kept}));
  const test::TStoreFile store = ExitAndReadStore();
  // Must hold before the two checks below, because a store that could not be read would also lack
  // the removed folder.
  ASSERT_TRUE(store.getIsRead());
  EXPECT_TRUE(HasFolder(store, kept));
  EXPECT_FALSE(HasFolder(store, away));
}

TEST_F(ProgramSettings, TheFirstRunFolderAndAMobileBoxAddedWhileTheDialogShowsAreInTheShareList) {
  // Both paths lie in the folder that Volumes was given as the home drive. Without a "MyInfo.dat"
  // the program starts with the storage folder as its one shared folder.
  const std::string storage = Folder / "home/Vaultmoor.Storage";
  const std::string box = Folder / "home/Vaultmoor.Mobile Box";
  Start();
  TfrmSettingValues &form = Settings->getForm();
  EXPECT_EQ(form.lvSharePath, (TList{storage}));

  WaitForPorts();
  int shown = 0;
  Settings->SetShowValues([&shown] { ++shown; });
  TfrmSettingApi &api = Settings->getApi();
  api.FormShow();
  // Leaves an edit pending while the new row arrives, so a refresh that reloaded all the values
  // would overwrite the name and fail the check below.
  form.edtPcName = "Ann's new name";
  api.SetChanged();
  // A mobile device comes online meanwhile.
  MyCloudPathUserApi::AddMoblieBox(Slot<TNodeMyCloud>(VaultmoorSlot::MyCloudNodeLink).Parts());
  Dispatcher.RunAll();
  EXPECT_EQ(form.lvSharePath, (TList{storage, box}));
  EXPECT_GE(shown, 1) << "the open window shows the new row";
  EXPECT_EQ(form.edtPcName, "Ann's new name") << "the user's edit stays";

  ASSERT_TRUE(api.OkClick());
  Dispatcher.RunAll();
  // The mobile box was added by the back end after FormShow and not by the dialog. Applying a list
  // remembered from the opening of the window would withdraw it again.
  EXPECT_EQ(LiveFolders(), (TList{storage, box}));
  const test::TStoreFile store = ExitAndReadStore();
  EXPECT_TRUE(HasFolder(store, storage));
  EXPECT_TRUE(HasFolder(store, box));
}

// The window opens on this computer's LAN address in use, listed among
// its addresses, without the user opening the box first.
TEST_F(ProgramSettings, TheLanIpBoxShowsTheAddressInUseWhenTheWindowOpens) {
  // Qt needs the application object before the first widget. The fixture does not create it, and
  // this is its only test that opens a real window.
  test::EnsureQApplication();
  Start();
  WaitForPorts();
  const std::string inUse = Node->Model.PcInfo.LanIp.get();
  // With an empty address the comparison with the box's text could succeed without showing
  // anything.
  ASSERT_FALSE(inUse.empty());
  {
    TfrmSetting window(Settings->getForm(), Settings->getParts(), Settings->getApi(), {});
    Settings->SetShowValues([&window] { window.ShowValues(); });
    window.ShowSetting();
    EXPECT_EQ(window.cbbIP->currentText().toStdString(), inUse) << window.cbbIP->count() << " " << window.cbbIP->itemText(0).toStdString();
    EXPECT_NE(window.cbbIP->findText(QString::fromStdString(inUse)), -1);
    // Filling widgets from code makes Qt emit change signals as well, and those must not count as
    // the user's edit.
    EXPECT_FALSE(window.btnApply->isEnabled()) << "showing it is no edit";
    window.reject();
    // The callback holds a reference to the window, so it is removed before the window's scope
    // ends. A later change would otherwise call into a destroyed object.
    Settings->SetShowValues(nullptr);
  }
}

TEST_F(ProgramSettings, AWarningWaitsForTheWindowAndIsShownOnce) {
  struct TWarner final : TXmlStoreWarner {
    void ShowWarnning(const std::string &ShowStr) override { Shown.push_back(ShowStr); }
    TList Shown;
  } warner;
  // Without a warner the shell keeps "first" and hands it over when one is set, while "second"
  // goes straight through. Setting the same warner again must not repeat either, so the list ends
  // with two entries.
  TSettingShell shell;
  shell.ShowWarnning("first");
  shell.SetWarner(&warner);
  shell.ShowWarnning("second");
  shell.SetWarner(&warner);
  EXPECT_EQ(warner.Shown, (TList{"first", "second"}));
}

// ---- the views' chain --------------------------------------------------------------

class TRecordingDialogs final : public TNetworkErrorDialogs {
public:
  // The calls are recorded as text in one list, so a single comparison checks which dialog was
  // asked for, with which account and in what order.
  void ShowResetPassword(const std::string &AccountName) override {
    Calls.push_back("password " + AccountName);
  }
  void ShowGroupNotExist(const std::string &AccountName, const std::string &) override {
    Calls.push_back("no group " + AccountName);
  }
  void ShowResetCloudID() override { Calls.push_back("security ID"); }
  TList Calls;
};

TEST(ProgramNetworkViews, EachPostedChangeReachesTheViewThatKnowsIt) {
  // The function given here runs each change at once on the calling thread, in place of a
  // dispatcher. That is why the checks can follow a Post directly, without a RunAll.
  TProgramNetworkViews views([](std::unique_ptr<TFaceChangeInfo> change) { change->Update(); });
  TRecordingDialogs dialogs;
  views.Dialogs.Attach(&dialogs);

  views.Post().Post({"TSbMyStatusConnInfo", {}});
  EXPECT_EQ(views.Status.StatusBar.MyStatus, "Connected");
  views.Post().Post({NetworkModeFace::PmGroupAdd, {"Team"}});
  EXPECT_NE(views.PmNetwork.FindInSection(1, "Team"), -1);
  views.Post().Post({NetworkModeFace::StandardPasswordError, {"Team"}});
  views.Post().Post({NetworkModeFace::AdvanceSecurityIDError, {}});
  EXPECT_EQ(dialogs.Calls, (TList{"password Team", "security ID"}));
  // A name nobody knows, and a change for a dialog not attached, are only
  // written down.
  views.Post().Post({"TNoSuchFace", {"x"}});
  // Once detached, the recorder must receive nothing more: the count stays at the two calls from
  // above, although the same change was delivered before.
  views.Dialogs.Attach(nullptr);
  views.Post().Post({NetworkModeFace::AdvanceSecurityIDError, {}});
  EXPECT_EQ(dialogs.Calls.size(), 2u);
}

TEST(ProgramNetworkViews, TheModePaneShowsTheModeWithTheSecurityMarkWhicheverComesFirst) {
  TProgramNetworkViews views([](std::unique_ptr<TFaceChangeInfo> change) { change->Update(); });
  int told = 0;
  views.AddSettingsListener([&told] { ++told; });
  EXPECT_EQ(views.getNetworkModePane(), "Local Network");

  // The mark is posted while the mode is still the local network. It has to survive the change of
  // mode, giving "Group: G ( Security )" and not just "Group: G".
  views.Post().Post({NetworkModeFace::SbNetworkSecuritySet, {"true"}});
  views.Post().Post({NetworkModeFace::CbbNetworkModeSelect, {NetworkSelectType::Group, "G", ""}});
  EXPECT_EQ(views.getNetworkModePane(), "Group: G ( Security )");
  views.Post().Post({NetworkModeFace::SbNetworkSecuritySet, {"true"}});
  EXPECT_EQ(views.getNetworkModePane(), "Group: G ( Security )") << "the mark once";
  views.Post().Post({NetworkModeFace::SbNetworkSecuritySet, {"false"}});
  EXPECT_EQ(views.getNetworkModePane(), "Group: G");
  EXPECT_GE(told, 1);
}

} // namespace
} // namespace vm
