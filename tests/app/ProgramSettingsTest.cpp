// The settings in the program: start-up loads them from "MyConfig.dat" and
// applies them without a window, the network's changes reach the dialog's
// values through the network views, and the views' one chain sends each
// posted change to the view that knows it.

#include "app/ProgramNetworkViews.h"
#include "app/ProgramSettings.h"
#include "app/SettingInfo.h"
#include "app/Vaultmoor.h"
#include "foundation/MyEncrypt.h"
#include "network/MyPcInfoApi.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkNode.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using TList = std::vector<std::string>;

// A back end of the program in its own data folder, with its autostart
// folder beside it.
class ProgramSettings : public ::testing::Test {
protected:
  ProgramSettings()
      : Home("VAULTMOOR_HOME", Folder.Path()),
        Config("XDG_CONFIG_HOME", Folder / "config") {}
  ~ProgramSettings() override {
    if (Vaultmoor)
      Vaultmoor->Exit();
  }

  void Start() {
    Vaultmoor.emplace(Dispatcher, Clock, TVaultmoorStores::Program());
    ASSERT_TRUE(Vaultmoor->Create());
    Dispatcher.RunAll();
    Settings = Objects().Get<TProgramSettings>(VaultmoorSlot::SettingForm);
    Views = Objects().Get<TProgramNetworkViews>(VaultmoorSlot::NetworkViews);
    Node = Objects().Get<TNetworkNode>(VaultmoorSlot::NetworkNode);
    ASSERT_TRUE(Settings && Views && Node);
  }
  TVaultmoorObjects &Objects() { return Vaultmoor->Objects(); }
  template <class T> T &Slot(const char *Name) { return *Objects().Get<T>(Name); }
  bool IsAutostartEntry() const {
    return std::filesystem::exists(std::filesystem::path(Folder / "config") / "autostart" /
                                   "vaultmoor.desktop");
  }

  test::TTempFolder Folder;
  test::TScopedEnvironment Home, Config;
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

TEST_F(ProgramSettings, StartUpTakesTheStoredValuesIntoTheSettings) {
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

  int changes = 0;
  Settings->SetShowValues([&changes] { ++changes; });
  NetworkModeApi::AddGroup(Node->Ops, "Team & Co", "pa55");
  NetworkModeApi::AddConnToPc(Node->Ops, "nas.home", "9600");
  MyPcInfoApi::SetLanPort(Node->Ops, "9700");
  Dispatcher.RunAll();
  ASSERT_EQ(form.cbbGroupItems.size(), 1u);
  EXPECT_EQ(form.cbbGroupItems[0].GroupName, "Team & Co");
  EXPECT_EQ(form.cbbGroupItems[0].Password, "pa55");
  ASSERT_EQ(form.cbbConnToPcItems.size(), 1u);
  EXPECT_EQ(form.cbbConnToPcItems[0].Domain, "nas.home");
  EXPECT_EQ(form.cbbConnToPcItems[0].Port, "9600");
  EXPECT_EQ(form.edtPort, "9700");
  EXPECT_GE(changes, 3);
  // The same changes edit the network menu.
  EXPECT_NE(Views->PmNetwork.FindInSection(1, "Team & Co"), -1);

  NetworkModeApi::SelectGroup(Node->Ops, "Team & Co");
  Dispatcher.RunAll();
  EXPECT_EQ(form.cbbNetworkMode, TSettingNetworkMode::AGroup);
  EXPECT_EQ(form.cbbGroup, "Team & Co");
  EXPECT_EQ(form.edtGroupPassword, "pa55");
  EXPECT_EQ(Views->Settings.ModePaneCaption, "Group: Team & Co");
}

TEST_F(ProgramSettings, AWarningWaitsForTheWindowAndIsShownOnce) {
  struct TWarner final : TXmlStoreWarner {
    void ShowWarnning(const std::string &ShowStr) override { Shown.push_back(ShowStr); }
    TList Shown;
  } warner;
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
  views.Dialogs.Attach(nullptr);
  views.Post().Post({NetworkModeFace::AdvanceSecurityIDError, {}});
  EXPECT_EQ(dialogs.Calls.size(), 2u);
}

TEST(ProgramNetworkViews, TheModePaneShowsTheModeWithTheSecurityMarkWhicheverComesFirst) {
  TProgramNetworkViews views([](std::unique_ptr<TFaceChangeInfo> change) { change->Update(); });
  int told = 0;
  views.AddSettingsListener([&told] { ++told; });
  EXPECT_EQ(views.getNetworkModePane(), "Local Network");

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
