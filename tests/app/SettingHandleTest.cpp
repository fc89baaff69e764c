#include "app/SettingHandle.h"
#include "app/SettingLinks.h"

#include "backup/model/BackupItemDialogUtil.h"
#include "backup/model/MyBackupLogApiInfo.h"
#include "foundation/MyEncrypt.h"
#include "network/Addresses.h"
#include "tests/app/SettingTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace vm {
namespace {

using test::TScopedEnvironment;
using test::TTempFolder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::TRecordingAutostart;
using test::TRecordingNetwork;
using test::TRecordingShell;
using test::TRecordingStorage;

// The dialog under test with its surroundings. Api works on the same Form and Parts the tests
// reach into, so a test sets a live value or a form field directly and sees the effect after the
// next call.
class SettingDialog : public ::testing::Test {
protected:
  SettingDialog() : Home("VAULTMOOR_HOME", Folder.Path()) {}

  // The form as start-up leaves it (the INI values applied, the network's
  // fields from its views), then shown.
  void StartUp() {
    // The order counts: LoadIni fills the form from the file, and SetFirstApplySettings hands
    // those values to the Application, CloudSafe and Hint models. FormShow comes last, when the
    // live values it shows are in place.
    Api.LoadIni();
    Api.SetFirstApplySettings();
    test::CopyNetworkViews(Form, Network);
    Api.FormShow();
  }

  // Makes a real directory, because AddSharePath turns down a path that is not an existing folder.
  std::string MakeFolder(const std::string &Name) {
    std::filesystem::create_directories(Folder / Name);
    return Folder / Name;
  }

  // Members are built in the order they are declared, and this order is needed: Folder gives Home
  // its path, Home redirects the program's data folder before Parts asks for the INI path, and
  // Parts and Form have to exist before Api.
  TTempFolder Folder;
  TScopedEnvironment Home;
  TApplicationSettingInfo Application;
  TCloudSafeSettingInfo CloudSafe;
  THintSettingInfo Hint;
  TRecordingNetwork Network;
  TRecordingStorage Storage;
  TRecordingAutostart Autostart;
  TRecordingShell Shell;
  // The INI path is fetched once, here. A test that wants a second dialog on the same file passes
  // Parts, or Parts.IniPath, on to it.
  TSettingParts Parts{Application, CloudSafe, Hint,  Network,
                      Storage,     Autostart, Shell, MyIniFile::getIniFilePath()};
  TfrmSettingValues Form;
  TfrmSettingApi Api{Form, Parts};
};

// The temporary home holds no INI file yet, so each value checked here is a default and not
// something read back.
TEST_F(SettingDialog, StartUpAppliesTheIniDefaultsWithoutTouchingTheAutostartEntry) {
  Autostart.IsEntryExist = false;
  StartUp();
  EXPECT_TRUE(Application.IsShowDialogBeforeExist);
  EXPECT_FALSE(Application.IsSendReport);
  EXPECT_TRUE(Hint.IsShowBackuping);
  EXPECT_TRUE(Hint.IsShowBackupCompleted);
  EXPECT_TRUE(Hint.IsShowRestoring);
  EXPECT_TRUE(Hint.IsShowRestorCompleted);
  EXPECT_EQ(Hint.ShowHintTime, 15);
  // The hint time has two receivers: the Hint model and the shell, which is told of it separately.
  EXPECT_EQ(Shell.HintTime, 15);
  EXPECT_FALSE(CloudSafe.getIsCloudSafe());
  // No stored choice: the box shows that there is no entry, and none is made.
  EXPECT_FALSE(Form.chkRunAppStartup);
  EXPECT_FALSE(Application.IsRunAppStartUp);
  EXPECT_THAT(Autostart.Calls, IsEmpty());
  EXPECT_EQ(Form.edtPcName, "Ann");
  EXPECT_FALSE(Form.IsApplyEnabled);

  // With still no stored choice, a fresh form now shows the box ticked because the entry exists.
  // Reading the entry must not write it, so the call list stays empty.
  Autostart.IsEntryExist = true;
  TfrmSettingValues other;
  TfrmSettingApi otherApi(other, Parts);
  otherApi.LoadIni();
  otherApi.SetFirstApplySettings();
  EXPECT_TRUE(other.chkRunAppStartup);
  EXPECT_THAT(Autostart.Calls, IsEmpty());
}

// One way to spoil a valid form: Change breaks it, Text is the single warning expected, and Page
// and Focus are where the dialog has to lead the user.
struct TCheckRow {
  const char *Name;
  std::function<void(TfrmSettingValues &)> Change;
  std::string Text;
  TSettingPage Page;
  std::string Focus;
};

// Each row breaks one thing in an otherwise valid form, so the warning, page and focused control
// can be pinned to a single check.
TEST_F(SettingDialog, TheApplyCheckStopsAtTheFirstFailureOnItsPage) {
  const std::string port = TCheckApplyClick::PortError;
  const std::vector<TCheckRow> rows = {
      {"no name", [](auto &f) { f.edtPcName.clear(); }, TCheckApplyClick::PcNameEmpty,
       TSettingPage::Genernal, "edtPcName"},
      {"LAN port 0", [](auto &f) { f.edtPort = "0"; }, port, TSettingPage::Network, "edtPort"},
      {"LAN port 65536", [](auto &f) { f.edtPort = "65536"; }, port, TSettingPage::Network,
       "edtPort"},
      {"LAN port empty", [](auto &f) { f.edtPort.clear(); }, port, TSettingPage::Network,
       "edtPort"},
      {"Internet port", [](auto &f) { f.edtInternetPort = "x1"; }, port, TSettingPage::Network,
       "edtInternetPort"},
      {"ID empty", [](auto &f) { f.chkIsCloudID = true; }, TCheckApplyClick::CloudIDEmpty,
       TSettingPage::Security, "edtCloudIDNum"},
      {"ID not ASCII",
       [](auto &f) {
         // The ID is checked only while this box is on: the start-up form has it off with an empty
         // ID, and that form passes at the end of the test.
         f.chkIsCloudID = true;
         f.edtCloudIDNum = "Grüße";
       },
       BackupPasswordUtil::NotAsciiText, TSettingPage::Security, "edtCloudIDNum"},
      {"group name",
       [](auto &f) {
         // The password is filled in so that the missing group name is the only fault. The next
         // row turns this round.
         f.cbbNetworkMode = TSettingNetworkMode::AGroup;
         f.edtGroupPassword = "pw";
       },
       TCheckApplyClick::GroupNameEmpty, TSettingPage::Network, "cbbGroup"},
      {"group password",
       [](auto &f) {
         f.cbbNetworkMode = TSettingNetworkMode::AGroup;
         f.cbbGroup = "Team";
       },
       TCheckApplyClick::PasswordEmpty, TSettingPage::Network, "edtGroupPassword"},
      {"group password not ASCII",
       [](auto &f) {
         f.cbbNetworkMode = TSettingNetworkMode::AGroup;
         f.cbbGroup = "Team";
         // A tab is an ASCII character, yet it is refused with the same text as "Grüße": the check
         // wants more than codes below 128.
         f.edtGroupPassword = "pass\tword";
       },
       BackupPasswordUtil::NotAsciiText, TSettingPage::Network, "edtGroupPassword"},
      {"address",
       [](auto &f) {
         // A valid port is given, so the empty address is what stops the check.
         f.cbbNetworkMode = TSettingNetworkMode::AComputer;
         f.edtConnToPcPort = "9595";
       },
       TCheckApplyClick::DomainEmpty, TSettingPage::Network, "cbbConnToPc"},
      {"computer port",
       [](auto &f) {
         f.cbbNetworkMode = TSettingNetworkMode::AComputer;
         f.cbbConnToPc = "127.0.0.1";
         // Above 65535, the highest port number, like the 65536 of the LAN row.
         f.edtConnToPcPort = "70000";
       },
       port, TSettingPage::Network, "edtConnToPcPort"},
  };
  StartUp();
  // A valid form to start each row from; otherwise the fault, page and focus of one row would
  // carry over into the next.
  const TfrmSettingValues good = Form;
  for (const TCheckRow &row : rows) {
    SCOPED_TRACE(row.Name);
    Form = good;
    row.Change(Form);
    // The rows change fields directly, which does not enable Apply. With it disabled, OkClick
    // would close the form without checking anything.
    Form.IsApplyEnabled = true;
    Shell.Warnings.clear();
    Network.Calls.clear();
    // A refused OK must have no effect: the form stays open, the network is not called and no INI
    // file appears. The check therefore has to finish before the first value is applied or
    // written.
    EXPECT_FALSE(Api.OkClick());
    EXPECT_THAT(Shell.Warnings, ElementsAre(row.Text));
    EXPECT_EQ(Form.ActivePage, row.Page);
    EXPECT_EQ(Form.FocusControl, row.Focus);
    EXPECT_TRUE(Form.IsShown);
    EXPECT_THAT(Network.Calls, IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(Parts.IniPath));
  }
  // The counter-test: the unspoiled form passes and closes, so the failures above came from the
  // rows' changes and not from the starting values.
  Form = good;
  Form.IsApplyEnabled = true;
  Shell.Warnings.clear();
  EXPECT_TRUE(Api.OkClick());
  EXPECT_THAT(Shell.Warnings, IsEmpty());
  EXPECT_FALSE(Form.IsShown);
}

// A change to the form and the number of network restarts that a single OK may cause for it, 0 or
// 1.
struct TRestartRow {
  const char *Name;
  std::function<void(TfrmSettingValues &)> Change;
  int Restarts;
};

// A restart is expected when a value of this computer or of its security differs from the live
// one, and not merely because an apply ran: the "nothing" row presses OK with Apply enabled and
// expects 0.
TEST_F(SettingDialog, TheNetworkRestartsOnlyForComputerAndSecurityChanges) {
  const std::vector<TRestartRow> rows = {
      {"exit confirmation", [](auto &f) { f.chkShowAppExistDialog = !f.chkShowAppExistDialog; },
       0},
      {"security off", [](auto &f) { f.chkIsCloudID = false; }, 1},
      {"ID changed", [](auto &f) { f.edtCloudIDNum = "Other-ID"; }, 1},
      {"nothing", [](auto &) {}, 0},
      {"name", [](auto &f) { f.edtPcName = "Bob"; }, 1},
      {"LAN port", [](auto &f) { f.edtPort = "9600"; }, 1},
  };
  for (const TRestartRow &row : rows) {
    SCOPED_TRACE(row.Name);
    // The live values are set anew for each row, since the OK of the row before has changed them.
    // "Security off" and "Other-ID" are changes only against this starting state.
    CloudSafe.SetCloudSafe(true, "Secret-1");
    Network.MyPc = {"AB12CD34", "Ann", "192.168.1.5", "9595", "9596"};
    // Loads the live values into the form. It has to come before row.Change, which it would
    // otherwise overwrite.
    Api.SetCancelSettings();
    Api.FormShow();
    // Cleared after the form is loaded, so that only restarts caused by OkClick are counted.
    Network.RestartCount = 0;
    row.Change(Form);
    Api.SetChanged();
    ASSERT_TRUE(Api.OkClick());
    EXPECT_EQ(Network.RestartCount, row.Restarts);
  }
  // These checks see the state left by the last row, "LAN port": the name is back to "Ann" because
  // each row resets it, and the port is 9600. A row added after it would change what they see.
  EXPECT_EQ(Network.MyPc.PcName, "Ann");
  EXPECT_EQ(Network.MyPc.LanPort, "9600");
  EXPECT_EQ(Network.MyPc.PcID, "AB12CD34");
}

// The live LAN address is not among the adapters the box lists, so the box
// shows no selection: an apply keeps the live address and restarts nothing
// for it.
TEST_F(SettingDialog, ALanIpBoxWithoutASelectionKeepsTheLiveAddress) {
  const std::vector<TRestartRow> rows = {
      {"exit confirmation", [](auto &f) { f.chkShowAppExistDialog = !f.chkShowAppExistDialog; },
       0},
      {"name", [](auto &f) { f.edtPcName = "Bob"; }, 1},
      {"an address chosen", [](auto &f) { f.cbbIP = "192.0.2.2"; }, 1},
  };
  for (const TRestartRow &row : rows) {
    SCOPED_TRACE(row.Name);
    Network.MyPc = {"AB12CD34", "Ann", "192.0.2.7", "9595", "9596"};
    Api.SetCancelSettings();
    Api.FormShow();
    Form.cbbIP.clear(); // as the network views copy a box without a selection
    Network.RestartCount = 0;
    // The calls are cleared together with the count, so the SetMyPcInfo calls below belong to this
    // row's OK alone.
    Network.Calls.clear();
    row.Change(Form);
    Api.SetChanged();
    ASSERT_TRUE(Api.OkClick());
    EXPECT_EQ(Network.RestartCount, row.Restarts);
    // The computer's values are handed over exactly as often as the network restarts: not at all
    // for the exit confirmation, once for a new name, once for a new address.
    EXPECT_EQ(std::count_if(Network.Calls.begin(), Network.Calls.end(),
                            [](const std::string &call) { return call.starts_with("SetMyPcInfo"); }),
              row.Restarts);
    // Name is a C string; making one side a std::string compares the text and not the pointers.
    EXPECT_EQ(Network.MyPc.LanIp, row.Name == std::string("an address chosen") ? "192.0.2.2"
                                                                               : "192.0.2.7");
  }
}

// The box shows the address in use when the chosen one is on no adapter;
// showing it is no choice: an apply of another setting keeps the chosen
// one, and picking an adapter's address still changes it.
TEST_F(SettingDialog, TheLanIpBoxShowsTheAddressInUseAndShowingItChoosesNothing) {
  Network.MyPc = {"AB12CD34", "Ann", "192.0.2.7", "9595", "9596"};
  Network.LanIpInUse = "127.0.0.1";
  Api.SetCancelSettings();
  Api.FormShow();
  // The address in use is put in front of the two adapter addresses, as it is not among them.
  EXPECT_THAT(Form.cbbIPItems, ElementsAre("127.0.0.1", "192.168.1.5", "192.0.2.2"));
  EXPECT_EQ(Form.cbbIP, "127.0.0.1");
  Form.edtPcName = "Bob";
  Api.SetChanged();
  ASSERT_TRUE(Api.OkClick());
  EXPECT_EQ(Network.MyPc.PcName, "Bob");
  EXPECT_EQ(Network.MyPc.LanIp, "192.0.2.7");

  Api.FormShow();
  Form.cbbIP = "192.0.2.2";
  Api.SetChanged();
  ASSERT_TRUE(Api.OkClick());
  EXPECT_EQ(Network.MyPc.LanIp, "192.0.2.2");
}

TEST_F(SettingDialog, GroupModeJoinsOnEveryApplyAndLocalEntersOnlyFromAnotherMode) {
  StartUp();
  // The live mode is already the local network, so applying it again must not enter it a second
  // time.
  Form.cbbNetworkMode = TSettingNetworkMode::LocalNetwork;
  Api.SetApplySettings();
  EXPECT_THAT(Network.Calls, IsEmpty());

  Form.cbbNetworkMode = TSettingNetworkMode::AGroup;
  Form.cbbGroup = "Team";
  Form.edtGroupPassword = "pw";
  Api.SetApplySettings();
  // The live mode is set by hand to the group just joined. The next apply still joins "Team",
  // which is why the call is expected twice.
  Network.Mode = {NetworkSelectType::Group, "Team", ""};
  Api.SetApplySettings();
  Form.cbbNetworkMode = TSettingNetworkMode::AComputer;
  Form.cbbConnToPc = "127.0.0.1";
  Form.edtConnToPcPort = "9595";
  Api.SetApplySettings();
  // Now the live mode is another one, so the same choice that did nothing at the start of the test
  // leads to EnterLan.
  Form.cbbNetworkMode = TSettingNetworkMode::LocalNetwork;
  Api.SetApplySettings();
  EXPECT_THAT(Network.Calls, ElementsAre("JoinAGroup Team pw", "JoinAGroup Team pw",
                                         "ConnToAPc 127.0.0.1 9595", "EnterLan"));
}

TEST_F(SettingDialog, SharedFoldersApplyAsDifferencesAndCancelBringsBackTheLiveSet) {
  const std::string a = MakeFolder("A"), b = MakeFolder("B"), c = MakeFolder("C");
  const std::string d = MakeFolder("D");
  Storage.Live = {a, b};
  StartUp();
  EXPECT_THAT(Form.lvSharePath, ElementsAre(a, b));

  // Adding a folder changes only the form's list. Storage hears of it at an apply, so Cancel can
  // drop c and d by showing the live folders again.
  ASSERT_TRUE(Api.AddSharePath(c));
  ASSERT_TRUE(Api.AddSharePath(d));
  Api.CancelClick();
  EXPECT_THAT(Form.lvSharePath, ElementsAre(a, b));
  EXPECT_THAT(Storage.Calls, IsEmpty());

  Api.FormShow();
  Api.RemoveSharePaths({a});
  ASSERT_TRUE(Api.AddSharePath(c));
  EXPECT_TRUE(Form.IsApplyEnabled);
  ASSERT_TRUE(Api.OkClick());
  // Only the differences are sent, additions before removals: from the live a, b to the wanted b,
  // c this is one AddItem for c and one RemoveItem for a, while b is left alone.
  EXPECT_THAT(Storage.Calls, ElementsAre("AddItem " + c, "RemoveItem " + a));
  EXPECT_THAT(Storage.Live, ElementsAre(b, c));
}

TEST_F(SettingDialog, AnApplyWithdrawsOnlyTheFoldersTheUserRemovedInTheDialog) {
  const std::string a = MakeFolder("A"), b = MakeFolder("B"), late = MakeFolder("Late");
  Storage.Live = {a, b};
  StartUp();
  // A folder becomes live while the dialog shows; its row is still on its
  // way when the user removes another folder, removes and adds back a
  // third, and presses OK.
  Storage.Live.push_back(late);
  // Both removals are noted, and adding b back cancels its own. The form then lists only b while
  // a, b and late are live; taking the live folders missing from the list would withdraw a and
  // late, but only a may go.
  Api.RemoveSharePaths({a, b});
  ASSERT_TRUE(Api.AddSharePath(b));
  ASSERT_TRUE(Api.OkClick());
  EXPECT_THAT(Storage.Calls, ElementsAre("RemoveItem " + a));
  EXPECT_THAT(Storage.Live, ElementsAre(b, late));
  EXPECT_THAT(Form.lvSharePath, ElementsAre(b, late)) << "the list shows the live folders";

  // The list lost its rows some other way: an apply of another setting
  // withdraws nothing.
  Storage.Calls.clear();
  Api.FormShow();
  // Emptied directly and not through RemoveSharePaths, so no removal by the user is on record.
  Form.lvSharePath.clear();
  Form.chkShowAppExistDialog = !Form.chkShowAppExistDialog;
  Api.SetChanged();
  ASSERT_TRUE(Api.OkClick());
  EXPECT_THAT(Storage.Calls, IsEmpty());
  EXPECT_THAT(Storage.Live, ElementsAre(b, late));

  // A removal the user cancelled is not withdrawn by a later apply.
  Api.FormShow();
  Api.RemoveSharePaths({b});
  Api.CancelClick();
  Api.FormShow();
  // The list lacks b once more, as it did after the cancelled removal. Had Cancel kept that
  // removal on record, this apply would withdraw b.
  Form.lvSharePath = {late};
  Api.SetChanged();
  ASSERT_TRUE(Api.OkClick());
  EXPECT_THAT(Storage.Calls, IsEmpty());
  EXPECT_THAT(Storage.Live, ElementsAre(b, late));
}

TEST_F(SettingDialog, ShowingTheFormMeasuresTheSharedFoldersAndAHungVolumeShowsNoSpace) {
  const std::string a = MakeFolder("A"), hung = MakeFolder("Hung");
  Storage.Live = {a, hung};
  // Set before StartUp because showing the form does the measuring. Api already exists and still
  // uses this function, so it has to refer to Parts and not to a copy. 1536 bytes are 1.5 times
  // 1024, hence "1.5 KB"; the -1 gives an empty text.
  Parts.FreeSpace = [&](const std::string &Path) -> int64_t { return Path == a ? 1536 : -1; };
  StartUp();
  EXPECT_EQ(Form.SharePathSpace.at(a), "1.5 KB");
  EXPECT_EQ(Form.SharePathSpace.at(hung), "");
}

TEST_F(SettingDialog, OnlyAnExistingFolderIsShared) {
  StartUp();
  const std::string file = Folder / "file.txt";
  test::WriteFileText(file, "x");
  const std::string missing = Folder / "missing";
  // The file does exist, but it is no folder, so it gets the same refusal as a path that is not
  // there.
  EXPECT_FALSE(Api.AddSharePath(file));
  EXPECT_FALSE(Api.AddSharePath(missing));
  EXPECT_THAT(Shell.Warnings, ElementsAre(file + " does not exist.", missing + " does not exist."));
  EXPECT_THAT(Form.lvSharePath, IsEmpty());
  // A refused folder is not a change and leaves Apply disabled.
  EXPECT_FALSE(Form.IsApplyEnabled);
}

TEST_F(SettingDialog, OkWithApplyDisabledClosesAndSavesNothing) {
  StartUp();
  Form.edtPcName.clear(); // would fail the check
  Form.chkShowAppExistDialog = false;
  // SetChanged was not called, so OK acts as a plain close: it returns true in spite of the empty
  // name, and the model keeps its old exit confirmation.
  EXPECT_TRUE(Api.OkClick());
  EXPECT_FALSE(Form.IsShown);
  EXPECT_THAT(Shell.Warnings, IsEmpty());
  EXPECT_THAT(Network.Calls, IsEmpty());
  EXPECT_TRUE(Application.IsShowDialogBeforeExist);
  EXPECT_FALSE(std::filesystem::exists(Parts.IniPath));
  EXPECT_FALSE(std::filesystem::exists(MyBackupSettingIni::getFilePath()));
}

TEST_F(SettingDialog, AFailingAutostartPutsTheBoxBack) {
  StartUp();
  ASSERT_FALSE(Form.chkRunAppStartup);
  // Both ways of making the entry fail. The plain one is tried first, the elevated one only after
  // it.
  Autostart.IsStartupOk = false;
  Autostart.IsElevatedOk = false;
  Form.chkRunAppStartup = true;
  Api.SetChanged();
  // OK still succeeds: a failed autostart entry only resets the box and the model, and does not
  // hold the dialog open.
  ASSERT_TRUE(Api.OkClick());
  EXPECT_THAT(Autostart.Calls, ElementsAre("Startup 1", "StartupElevated 1"));
  EXPECT_FALSE(Form.chkRunAppStartup);
  EXPECT_FALSE(Application.IsRunAppStartUp);

  Autostart.Calls.clear();
  // The elevated way is left failing. With the plain one working it must not be tried, so a single
  // call is expected.
  Autostart.IsStartupOk = true;
  Api.FormShow();
  Form.chkRunAppStartup = true;
  Api.SetChanged();
  ASSERT_TRUE(Api.OkClick());
  EXPECT_THAT(Autostart.Calls, ElementsAre("Startup 1"));
  EXPECT_TRUE(Application.IsRunAppStartUp);
}

TEST_F(SettingDialog, JobFinishIsWrittenAtTheClickAndSendEmailOnApply) {
  StartUp();
  // This box has its own path: the click alone writes setting.ini, without SetChanged or an apply,
  // and leaves the form's INI file unmade.
  Api.ShowHintCheckboxClick(false);
  EXPECT_FALSE(MyBackupSettingIni::ReadIsShowJobFinish());
  EXPECT_FALSE(std::filesystem::exists(Parts.IniPath));
  Form.CheckBoxEmail = true;
  Form.EditEmail = "ann@example.org";
  // The address is in the form but not in the file until the apply.
  EXPECT_EQ(MyBackupSettingIni::ReadEmailAddress(), "");
  Api.SetChanged();
  ASSERT_TRUE(Api.ApplyClick());
  EXPECT_TRUE(MyBackupSettingIni::ReadIsSendEmail());
  EXPECT_EQ(MyBackupSettingIni::ReadEmailAddress(), "ann@example.org");

  // Neither LoadIni nor FormShow is called here: building the Api is enough to read these backup
  // settings into the form.
  TfrmSettingValues reopened;
  TfrmSettingApi reopenedApi(reopened, Parts);
  EXPECT_FALSE(reopened.ShowHintCheckbox);
  EXPECT_TRUE(reopened.CheckBoxEmail);
  EXPECT_EQ(reopened.EditEmail, "ann@example.org");
}

TEST_F(SettingDialog, TheIniHoldsSwitchesAsDigitsAndTheIdEnciphered) {
  StartUp();
  Form.chkIsCloudID = true;
  Form.edtCloudIDNum = "My Secret-ID 42";
  Form.chkBackupingHint = false;
  Form.chkSendReport = true;
  Form.seHintTime = 30;
  Api.SetChanged();
  ASSERT_TRUE(Api.ApplyClick());

  TMyIniFile ini(Parts.IniPath);
  const char *s = FormSettingIni::Section;
  EXPECT_EQ(ini.ReadString(s, "chkIsCloudID", ""), "1");
  EXPECT_EQ(ini.ReadString(s, "chkBackupingHint", ""), "0");
  // This switch was not touched, yet it is in the file: an apply writes the unchanged values too.
  EXPECT_EQ(ini.ReadString(s, "chkBackupedHint", ""), "1");
  EXPECT_EQ(ini.ReadString(s, "chkSendReport", ""), "1");
  EXPECT_EQ(ini.ReadString(s, "chkShowAppExistDialog", ""), "1");
  EXPECT_EQ(ini.ReadString(s, "chkRunAppStartup", ""), "0");
  EXPECT_EQ(ini.ReadString(s, "seHintTime", ""), "30");
  const std::string stored = ini.ReadString(s, "edtCloudIDNum", "");
  EXPECT_NE(stored, "My Secret-ID 42");
  // Searches the whole file for the start of the ID, so a readable copy under another key would be
  // found as well. The line after it shows that the stored form can be turned back into the ID.
  EXPECT_EQ(test::ReadFileText(Parts.IniPath).find("My Secret-ID"), std::string::npos);
  EXPECT_EQ(MyEncrypt::DecodeStr(stored), "My Secret-ID 42");
  struct stat info {};
  ASSERT_EQ(::stat(Parts.IniPath.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for group and others. The file holds the ID, so this has to stay.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Fresh models and a fresh form on the same INI path stand for a new start, so the values below
  // can only have come from the file.
  TApplicationSettingInfo application;
  TCloudSafeSettingInfo cloudSafe;
  THintSettingInfo hint;
  TSettingParts parts{application, cloudSafe, hint,  Network,
                      Storage,     Autostart, Shell, Parts.IniPath};
  TfrmSettingValues restarted;
  TfrmSettingApi restartedApi(restarted, parts);
  restartedApi.LoadIni();
  restartedApi.SetFirstApplySettings();
  EXPECT_TRUE(cloudSafe.getIsCloudSafe());
  EXPECT_EQ(cloudSafe.getCloudIDNum(), "My Secret-ID 42");
  EXPECT_FALSE(hint.IsShowBackuping);
  EXPECT_EQ(hint.ShowHintTime, 30);
  EXPECT_TRUE(application.IsSendReport);
}

TEST_F(SettingDialog, AFailedWriteWarnsNamingTheFileAndKeepsTheValues) {
  StartUp();
  // A folder where each file should be: neither can be written.
  std::filesystem::create_directories(Parts.IniPath);
  std::filesystem::create_directories(MyBackupSettingIni::getFilePath());
  Form.chkShowAppExistDialog = false;
  Api.SetChanged();
  // The apply counts as done although nothing could be saved: the values are in force for this
  // run, and the user is told by the warnings.
  EXPECT_TRUE(Api.ApplyClick());
  // One warning for each file, the form's INI first. This is an ASSERT because the next lines
  // index into the list.
  ASSERT_THAT(Shell.Warnings,
              ElementsAre(TfrmSettingApi::getWriteErrorText(Parts.IniPath),
                          TfrmSettingApi::getWriteErrorText(MyBackupSettingIni::getFilePath())));
  EXPECT_NE(Shell.Warnings[0].find("MyConfig.dat"), std::string::npos);
  EXPECT_NE(Shell.Warnings[1].find("setting.ini"), std::string::npos);
  EXPECT_FALSE(Application.IsShowDialogBeforeExist);

  Shell.Warnings.clear();
  // The click writes only setting.ini, so only that file is named.
  Api.ShowHintCheckboxClick(false);
  EXPECT_THAT(Shell.Warnings,
              ElementsAre(TfrmSettingApi::getWriteErrorText(MyBackupSettingIni::getFilePath())));
}

TEST_F(SettingDialog, NetworkControlsFollowTheRememberedEntries) {
  StartUp();
  Form.cbbGroupItems = {{"Team", "pw1"}, {"Home", "pw2"}};
  Form.cbbConnToPcItems = {{"192.0.2.9", "9595"}};
  // The index counts from 0, so 1 is "Home" and brings its password "pw2" along.
  NetworkConnChangeUtil::SelectGroup(Form, 1);
  EXPECT_EQ(Form.cbbGroup, "Home");
  EXPECT_EQ(Form.edtGroupPassword, "pw2");
  EXPECT_TRUE(Form.btnDeleteGroupVisible);
  // "Hom" is only the beginning of a remembered name and matches no entry. The password of "Home"
  // must not stay behind for it, and there is nothing to delete.
  NetworkConnChangeUtil::TypeGroup(Form, "Hom");
  EXPECT_EQ(Form.edtGroupPassword, "");
  EXPECT_FALSE(Form.btnDeleteGroupVisible);
  NetworkConnChangeUtil::SelectConnToPc(Form, 0);
  EXPECT_EQ(Form.edtConnToPcPort, "9595");
  EXPECT_TRUE(Form.btnDeleteConnToPcVisible);
  // The entry to remove is taken from the address and port that the selection put into the form.
  NetworkConnChangeUtil::DeleteConnToPc(Form, Network);
  EXPECT_THAT(Network.Calls, ElementsAre("RemoveConnToPc 192.0.2.9 9595"));

  // With no remembered computers "Delete" clears both fields.
  Form.cbbConnToPcItems.clear();
  Form.cbbConnToPc = "example.org";
  Form.edtConnToPcPort = "9000";
  Form.btnDeleteConnToPcVisible = true;
  NetworkConnChangeUtil::DeleteConnToPc(Form, Network);
  EXPECT_EQ(Form.cbbConnToPc, "");
  EXPECT_EQ(Form.edtConnToPcPort, "");
  EXPECT_FALSE(Form.btnDeleteConnToPcVisible);

  // Cancel shows the live mode with its remembered password.
  Network.Mode = {NetworkSelectType::Group, "Team", ""};
  // Differs from the live mode, so that Cancel visibly brings the group back. The password "pw1"
  // is found through the name "Team" in the remembered entries.
  Form.cbbNetworkMode = TSettingNetworkMode::AComputer;
  Api.CancelClick();
  EXPECT_EQ(Form.cbbNetworkMode, TSettingNetworkMode::AGroup);
  EXPECT_EQ(Form.cbbGroup, "Team");
  EXPECT_EQ(Form.edtGroupPassword, "pw1");
}

TEST_F(SettingDialog, ResetCloudIdOpensTheSecurityPageOnTheIdField) {
  StartUp();
  // Enabled beforehand, so that the check below shows the form opening with Apply disabled.
  Form.IsApplyEnabled = true;
  Api.ShowResetCloudID();
  EXPECT_TRUE(Form.IsShown);
  EXPECT_EQ(Form.ActivePage, TSettingPage::Security);
  EXPECT_EQ(Form.FocusControl, "edtCloudIDNum");
  EXPECT_FALSE(Form.IsApplyEnabled);
  // Ticking the box through the Api marks the ID as required and counts as a change, unlike
  // setting the form's field directly.
  Api.SetIsCloudID(true);
  EXPECT_TRUE(Form.lbReqCloudIDNumVisible);
  EXPECT_TRUE(Form.IsApplyEnabled);
  Api.ReloadIpList();
  // Just the adapters' addresses; an extra entry in front appears only when the address in use is
  // on none of them.
  EXPECT_THAT(Form.cbbIPItems, ElementsAre("192.168.1.5", "192.0.2.2"));
}

// Runs the real link. XDG_CONFIG_HOME points into a temporary folder before the link is built,
// which keeps the test away from the user's own autostart entries.
TEST(SettingAutostartLink, WritesAndRemovesTheSessionEntryInThisProcess) {
  TTempFolder folder;
  TScopedEnvironment config("XDG_CONFIG_HOME", folder.Path());
  TSettingAutostartLink link("/opt/vault moor/vaultmoor");
  EXPECT_FALSE(link.getIsEntryExist());
  ASSERT_TRUE(link.Startup(true));
  EXPECT_TRUE(link.getIsEntryExist());
  EXPECT_NE(test::ReadFileText(folder / "autostart/vaultmoor.desktop").find("vaultmoor"),
            std::string::npos);
  // Removing by the elevated way deletes the entry that the plain way wrote: both work on the same
  // one.
  ASSERT_TRUE(link.StartupElevated(false));
  EXPECT_FALSE(link.getIsEntryExist());
}

TEST(SettingNetworkLink, AnApplyReachesTheComputerModelAndTheNetworkMode) {
  TTempFolder folder;
  TScopedEnvironment home("VAULTMOOR_HOME", folder.Path());
  // Here a real computer model sits behind the dialog, and what would go to the store or restart
  // the network is recorded as lines of text.
  test::TTestOps ops;
  TPcInfo &pc = ops.Model.PcInfo;
  pc.PcName.Set("Ann");
  // The address in use and the chosen one are equal, so the box shows it and the apply leaves it
  // unchanged.
  pc.RealLanIp.Set("127.0.0.1");
  pc.LanIp.Set("127.0.0.1");
  pc.LanPort.Set("9595");
  pc.InternetPort.Set("9596");
  TSettingNetworkLink network(ops.Ops, TAddressEnvironment::System());
  TApplicationSettingInfo application;
  TCloudSafeSettingInfo cloudSafe;
  THintSettingInfo hint;
  TRecordingStorage storage;
  TRecordingAutostart autostart;
  TRecordingShell shell;
  TSettingParts parts{application, cloudSafe, hint,  network,
                      storage,     autostart, shell, MyIniFile::getIniFilePath()};
  TfrmSettingValues form;
  TfrmSettingApi api(form, parts);
  // Fills the form from the model through the link; the two checks below show that this path works
  // before anything is edited.
  api.SetCancelSettings();
  EXPECT_EQ(form.edtPcID, "SELF0001");
  EXPECT_EQ(form.cbbIP, "127.0.0.1");
  api.FormShow();

  form.edtPcName = "Bob";
  form.cbbNetworkMode = TSettingNetworkMode::AGroup;
  form.cbbGroup = "Team";
  form.edtGroupPassword = "pw";
  api.SetChanged();
  ASSERT_TRUE(api.OkClick());
  EXPECT_EQ(pc.PcName.get(), "Bob");
  EXPECT_EQ(network.getNetworkMode(), (TNetworkModeInfo{NetworkSelectType::Group, "Team", ""}));
  // One store call carries the whole record, with only the name changed: ID, name, LAN address,
  // LAN port, Internet port.
  EXPECT_THAT(ops.Outlets.Lines("store SetMyPcInfo"),
              ElementsAre("store SetMyPcInfo SELF0001,Bob,127.0.0.1,9595,9596"));
  // Asks for at least one restart and not for an exact number, as this OK changes both the name
  // and the network mode.
  EXPECT_FALSE(ops.Outlets.Lines("restart").empty());
}

} // namespace
} // namespace vm
