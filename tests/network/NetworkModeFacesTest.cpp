// The network mode's views driven by the operations that post to them: the
// network menu with its sections and mark, the settings combos and their
// item objects, the mode pane, this computer's fields, the error routing,
// and the connect dialog's checks.

#include "network/NetworkModeFaces.h"
#include "network/ConnComputerInfo.h"
#include "network/MyPcInfoApi.h"
#include "network/NetworkModeApi.h"

#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using TLines = std::vector<std::string>;

// Plays the settings page and the error dialogs at once and writes their calls to one list, so
// that the order between them can be checked too.
class TRecordingPage final : public TNetworkSettingsPage, public TNetworkErrorDialogs {
public:
  void ResetGroupShow() override { Calls.push_back("ResetGroupShow"); }
  void ResetConnToPcShow() override { Calls.push_back("ResetConnToPcShow"); }
  void ReseConntPage() override { Calls.push_back("ReseConntPage"); }
  std::vector<std::string> ReloadIpList() override {
    Calls.push_back("ReloadIpList");
    return IpList;
  }
  void ShowResetPassword(const std::string &AccountName) override {
    Calls.push_back("ShowResetPassword " + AccountName);
  }
  void ShowGroupNotExist(const std::string &AccountName, const std::string &Password) override {
    Calls.push_back("ShowGroupNotExist " + AccountName + "," + Password);
  }
  void ShowResetCloudID() override { Calls.push_back("ShowResetCloudID"); }

  TLines Calls;
  std::vector<std::string> IpList;
};

// Operations of one computer whose view changes run at once on its views.
struct TViewedOps {
  // Takes the changes that the views under test do not handle themselves.
  struct TOthers final : TNetworkFacePost {
    void Post(TNetworkFace Face) override { Posted.push_back(std::move(Face)); }
    std::vector<TNetworkFace> Posted;
  };

  test::TTestOps Ops;
  TNetworkMenuView Menu;
  TNetworkSettingsView Settings;
  TRecordingPage Page;
  TOthers OthersPost;
  // A reference into OthersPost. A copy of this struct would still look at the list of the
  // original, so each test builds its own object.
  std::vector<TNetworkFace> &Others = OthersPost.Posted;
  // Runs each change at once on the calling thread and frees it afterwards, so a test can look at
  // the views as soon as an operation returns. Menu, Settings, Page and OthersPost have to be
  // declared before this member because it is built from them.
  TNetworkModeFaces FacesObject{{Menu, Settings, Page, Page},
                                OthersPost,
                                [](std::unique_ptr<TFaceChangeInfo> Change) { Change->Update(); }};
  TNetworkFacePost &Faces = FacesObject;
  // Works on the same model, status and links as Ops, but sends view changes to FacesObject.
  // Stores, questions and restarts are still recorded in Ops.Outlets.
  TNetworkOps Viewed{
      Ops.Model, Ops.Status,  Ops.Outlets, FacesObject, {Ops.Outlets, Ops.Outlets, Ops.Outlets},
      Ops.Links, Ops.Outlets, Ops.Links};
  TNetworkOps &operator*() { return Viewed; }
};

// Lists the menu from top to bottom and marks a selected entry with a star, as in "B *". A mark on
// a wrong or second entry thus shows up as a plain text difference.
TLines Captions(const TNetworkMenuView &Menu) {
  TLines lines;
  for (const auto &entry : Menu.getEntries())
    lines.push_back(entry.Caption +
                    (entry.ImageIndex == TNetworkMenuEntry::SelectedImage ? " *" : ""));
  return lines;
}

// Shows the caption together with the password from the item object behind it, as in "B/pb *",
// because the two are separate data and could drift apart.
TLines GroupItems(TNetworkSettingsView &Settings) {
  TLines lines;
  for (int i = 0; i < Settings.CbbGroup.Count(); ++i)
    lines.push_back(Settings.CbbGroup.Item(i).Caption + "/" + Settings.CbbGroup.Data(i)->Password +
                    (Settings.CbbGroup.getItemIndex() == i ? " *" : ""));
  return lines;
}

// The caption of an address is its host alone. The port is taken from the item object, which is
// what tells two entries of one host apart, as in "nas.home/nas.home:7000 *".
TLines AddressItems(TNetworkSettingsView &Settings) {
  TLines lines;
  for (int i = 0; i < Settings.CbbConnToPc.Count(); ++i)
    lines.push_back(Settings.CbbConnToPc.Item(i).Caption + "/" + Settings.CbbConnToPc.Data(i)->Ip +
                    ":" + Settings.CbbConnToPc.Data(i)->Port +
                    (Settings.CbbConnToPc.getItemIndex() == i ? " *" : ""));
  return lines;
}

// These three entries close every menu expected below. The lines before them run in fixed order:
// the local network, the groups and the addresses, with a separator "-" after each part, also
// after an empty one.
const std::string SignUp =
    "Sign Up a Group ( Computers can backup files to each other by joining a same group )";
const std::string Join = "Join a Group ( If you have already signed up a group )";
const std::string Connect = "Connect to a Computer ( for Advanced Users )";

// The model, the menu, the combos and the mode pane are separate places that hold the same facts.
// Each case runs some operations and then compares all the views, so that a change which reaches
// only some of them is noticed.
TEST(NetworkModeViews, OperationsKeepTheMenuCombosAndPaneEqualToTheModel) {
  struct TCase {
    const char *Name;
    std::function<void(TNetworkOps &)> Act;
    TLines Menu;
    std::string Button;
    TLines Groups;
    TLines Addresses;
    std::string Pane;
    int PaneImage;
    int ModeIndex;
  };
  const TCase cases[] = {
      {"nothing: no mark until a mode is selected",
       [](TNetworkOps &) {},
       {"Local Network", "-", "-", "-", SignUp, Join, Connect},
       "Network Mode: Local Network",
       {},
       {},
       "Local Network",
       1,
       0},
      {"a group added twice: one entry, one item with the newer password",
       [](TNetworkOps &o) {
         NetworkModeApi::AddGroup(o, "Team", "old");
         // The second call finds the group by its name and replaces the password in the item it
         // already has.
         NetworkModeApi::AddGroup(o, "Team", "new");
       },
       {"Local Network", "-", "Team", "-", "-", SignUp, Join, Connect},
       "Network Mode: Local Network",
       {"Team/new"},
       {},
       "Local Network",
       1,
       0},
      {"a new password reaches the item object",
       [](TNetworkOps &o) {
         NetworkModeApi::AddGroup(o, "Team", "old");
         NetworkModeApi::SetPassword(o, "Team", "fresh");
       },
       {"Local Network", "-", "Team", "-", "-", SignUp, Join, Connect},
       "Network Mode: Local Network",
       {"Team/fresh"},
       {},
       "Local Network",
       1,
       0},
      {"a selected group",
       [](TNetworkOps &o) {
         NetworkModeApi::AddGroup(o, "A", "pa");
         NetworkModeApi::AddGroup(o, "B", "pb");
         NetworkModeApi::SelectGroup(o, "B");
       },
       {"Local Network", "-", "A", "B *", "-", "-", SignUp, Join, Connect},
       "Network Mode: Group ( B )",
       {"A/pa", "B/pb *"},
       {},
       "Group: B",
       8,
       1},
      {"removing the selected group selects its neighbour",
       [](TNetworkOps &o) {
         NetworkModeApi::AddGroup(o, "A", "pa");
         NetworkModeApi::AddGroup(o, "B", "pb");
         NetworkModeApi::AddGroup(o, "C", "pc");
         NetworkModeApi::SelectGroup(o, "B");
         // B stood at index 1. Once it is gone C has that index and becomes the selected item.
         // Only the combo moves on: the button and the pane still name the mode that was selected
         // last.
         NetworkModeApi::RemoveGroup(o, "B");
       },
       {"Local Network", "-", "A", "C", "-", "-", SignUp, Join, Connect},
       "Network Mode: Group ( B )",
       {"A/pa", "C/pc *"},
       {},
       "Group: B",
       8,
       1},
      {"removing the last selected group selects the one before",
       [](TNetworkOps &o) {
         NetworkModeApi::AddGroup(o, "A", "pa");
         NetworkModeApi::AddGroup(o, "B", "pb");
         NetworkModeApi::SelectGroup(o, "B");
         // B was the last item, at index 1, which no longer exists after the removal. The
         // selection falls back to index 0, which is A.
         NetworkModeApi::RemoveGroup(o, "B");
       },
       {"Local Network", "-", "A", "-", "-", SignUp, Join, Connect},
       "Network Mode: Group ( B )",
       {"A/pa *"},
       {},
       "Group: B",
       8,
       1},
      {"a selected address: the port only in the menu entry",
       [](TNetworkOps &o) {
         NetworkModeApi::AddConnToPc(o, "nas.home", "9595");
         // The same host at another port is an address of its own. Adding it once more below makes
         // no third entry.
         NetworkModeApi::AddConnToPc(o, "nas.home", "7000");
         NetworkModeApi::AddConnToPc(o, "nas.home", "7000");
         NetworkModeApi::SelectConnToPc(o, "nas.home", "7000");
       },
       {"Local Network", "-", "-", "nas.home:9595", "nas.home:7000 *", "-", SignUp, Join, Connect},
       "Network Mode: Computer ( nas.home )",
       {},
       {"nas.home/nas.home:9595", "nas.home/nas.home:7000 *"},
       "Connect: nas.home",
       8,
       2},
      {"removing an address selects the item now at its place",
       [](TNetworkOps &o) {
         NetworkModeApi::AddConnToPc(o, "192.0.2.1", "1");
         NetworkModeApi::AddConnToPc(o, "192.0.2.2", "2");
         NetworkModeApi::AddConnToPc(o, "192.0.2.3", "3");
         // Nothing was selected here, yet the combo ends up with a selection: the removal picks
         // index 1, where the third address now stands. The network mode stays as it was.
         NetworkModeApi::RemoveConnToPc(o, "192.0.2.2", "2");
         // This address was never added, and removing it changes neither the list nor the
         // selection.
         NetworkModeApi::RemoveConnToPc(o, "192.0.2.9", "9");
       },
       {"Local Network", "-", "-", "192.0.2.1:1", "192.0.2.3:3", "-", SignUp, Join, Connect},
       "Network Mode: Local Network",
       {},
       {"192.0.2.1/192.0.2.1:1", "192.0.2.3/192.0.2.3:3 *"},
       "Local Network",
       1,
       0},
      {"a group and an address of the same caption stay in their sections",
       [](TNetworkOps &o) {
         // The group and the address both have the caption "x:1". The views have to search within
         // one section only, or the mark could land on the address as well.
         NetworkModeApi::AddGroup(o, "x:1", "p");
         NetworkModeApi::AddConnToPc(o, "x", "1");
         NetworkModeApi::SelectGroup(o, "x:1");
       },
       {"Local Network", "-", "x:1 *", "-", "x:1", "-", SignUp, Join, Connect},
       "Network Mode: Group ( x:1 )",
       {"x:1/p *"},
       {"x/x:1"},
       "Group: x:1",
       8,
       1},
      {"back to the local network",
       [](TNetworkOps &o) {
         NetworkModeApi::AddGroup(o, "A", "pa");
         NetworkModeApi::SelectGroup(o, "A");
         // The group combo keeps its item, so A is still preselected there; the mode index of 0
         // tells that it is not in use. The local network gets its mark only through this call,
         // unlike in the first case.
         NetworkModeApi::SelectLocalNetwork(o);
       },
       {"Local Network *", "-", "A", "-", "-", SignUp, Join, Connect},
       "Network Mode: Local Network",
       {"A/pa *"},
       {},
       "Local Network",
       1,
       0},
  };
  for (const auto &c : cases) {
    TViewedOps ops;
    c.Act(*ops);
    EXPECT_EQ(Captions(ops.Menu), c.Menu) << c.Name;
    EXPECT_EQ(ops.Menu.getButtonCaption(), c.Button) << c.Name;
    EXPECT_EQ(GroupItems(ops.Settings), c.Groups) << c.Name;
    EXPECT_EQ(AddressItems(ops.Settings), c.Addresses) << c.Name;
    EXPECT_EQ(ops.Settings.ModePaneCaption, c.Pane) << c.Name;
    EXPECT_EQ(ops.Settings.ModePaneImage, c.PaneImage) << c.Name;
    EXPECT_EQ(ops.Settings.NetworkModeIndex, c.ModeIndex) << c.Name;
    // An entry here would mean that the views had passed on a change that they should have
    // handled.
    EXPECT_TRUE(ops.Others.empty()) << c.Name;
  }
}

// Selecting an item makes the page refresh that combo and then the connection page. Adding an item
// makes no call.
TEST(NetworkModeViews, TheSettingsPageIsToldAfterEachComboChange) {
  TViewedOps ops;
  NetworkModeApi::AddGroup(*ops, "A", "pa");
  NetworkModeApi::AddGroup(*ops, "B", "pb");
  NetworkModeApi::SelectGroup(*ops, "A");
  // A is selected at index 0. Removing B leaves one item, which is selected again, and that gives
  // the third call in the list.
  NetworkModeApi::RemoveGroup(*ops, "B");
  // The combo is empty now, so its index goes to -1 and the page is not called.
  NetworkModeApi::RemoveGroup(*ops, "A");
  NetworkModeApi::AddConnToPc(*ops, "h", "1");
  NetworkModeApi::SelectConnToPc(*ops, "h", "1");
  EXPECT_EQ(ops.Page.Calls, (TLines{"ResetGroupShow", "ReseConntPage", "ResetGroupShow",
                                    "ResetConnToPcShow", "ReseConntPage"}))
      << "a removal that empties the combo selects nothing";
  EXPECT_EQ(ops.Settings.CbbGroup.getItemIndex(), -1);
}

// A click has only the caption of its entry to go by. An address is split at its colon, so a
// caption with more than one gives no clear host and port and is ignored.
TEST(NetworkModeViews, MenuClicksSelectOrAskAndASecondColonDoesNothing) {
  struct TCase {
    const char *Name;
    TNetworkMenuEntry Entry;
    TLines Lines;
  };
  const TCase cases[] = {
      {"a group not selected",
       {"", "A", TNetworkMenuKind::Group},
       {"store SetNetworkMode Group,A,", "restart"}},
      {"the selected group asks",
       {"", "A", TNetworkMenuKind::Group, 3},
       {"ask " + std::string(NetworkModeApi::RestartQuestion)}},
      {"an address",
       {"", "h:7000", TNetworkMenuKind::ConnToPc},
       {"store SetNetworkMode ConnPc,h,7000", "restart"}},
      {"an address with a second colon", {"", "fe80::1:7000", TNetworkMenuKind::ConnToPc}, {}},
      {"a fixed entry", {"miLocalNetwork", "Local Network", TNetworkMenuKind::Fixed}, {}},
  };
  // The IPv6 address is added first to show that its click is ignored although the address is
  // known. The captions of the other entries need not be stored for a click to select them.
  for (const auto &c : cases) {
    TViewedOps ops;
    NetworkModeApi::AddGroup(*ops, "A", "pa");
    NetworkModeApi::AddConnToPc(*ops, "fe80::1", "7000");
    ops.Ops.Outlets.Clear();
    NetworkMenuClick(*ops, c.Entry);
    // The question appears without a restart after it, since the click on a selected entry waits
    // for a Yes.
    TLines lines;
    for (const auto &line : ops.Ops.Outlets.Lines())
      if (line.rfind("store", 0) == 0 || line == "restart" || line.rfind("ask", 0) == 0)
        lines.push_back(line);
    EXPECT_EQ(lines, c.Lines) << c.Name;
  }
}

// A click cannot split this caption, but the operations get host and port as separate values. The
// entry is found by its whole caption, so marking and removing it work as for other addresses.
TEST(NetworkModeViews, AnAddressWithASecondColonIsOneEntry) {
  TViewedOps ops;
  NetworkModeApi::AddConnToPc(*ops, "fe80::1", "7000");
  NetworkModeApi::SelectConnToPc(*ops, "fe80::1", "7000");
  EXPECT_EQ(Captions(ops.Menu),
            (TLines{"Local Network", "-", "-", "fe80::1:7000 *", "-", SignUp, Join, Connect}));
  NetworkModeApi::RemoveConnToPc(*ops, "fe80::1", "7000");
  EXPECT_EQ(Captions(ops.Menu), (TLines{"Local Network", "-", "-", "-", SignUp, Join, Connect}));
}

TEST(NetworkModeViews, ThisComputersFieldsFollowItsSettings) {
  TViewedOps ops;
  ops.Page.IpList = {"192.168.1.4", "192.0.2.7"};
  ops.Settings.IpList = {"192.168.1.4", "192.0.2.7"};
  ops.Settings.IpIndex = 0;
  // The name holds markup on purpose: it has to arrive in the field letter for letter.
  TMyPcInfoSetParams params{"SELF0001", "Ann's <b>PC</b>", "192.0.2.7", "9595", "9696"};
  TMyPcInfoReadHandle(*ops, params).Update();
  EXPECT_EQ(ops.Settings.PcID, "SELF0001");
  EXPECT_EQ(ops.Settings.PcName, "Ann's <b>PC</b>");
  EXPECT_EQ(ops.Settings.getSelectedIp(), "192.0.2.7");
  EXPECT_EQ(ops.Settings.LanPort, "9595");
  EXPECT_EQ(ops.Settings.InternetPort, "9696");

  MyPcInfoApi::SetLanPort(*ops, "9000");
  MyPcInfoApi::SetInternetPort(*ops, "9100");
  MyPcInfoApi::SetInternetIp(*ops, "203.0.113.9");
  EXPECT_EQ(ops.Settings.LanPort, "9000");
  EXPECT_EQ(ops.Settings.InternetPort, "9100");
  EXPECT_EQ(ops.Settings.InternetIp, "203.0.113.9");

  // The new address is missing from the list the combo holds so far. The list has to be loaded
  // again from the page before the address can be selected.
  ops.Page.IpList = {"172.16.0.2", "192.0.2.8"};
  MyPcInfoApi::SetTempLanIp(*ops, "192.0.2.8");
  EXPECT_EQ(ops.Settings.IpList, ops.Page.IpList);
  EXPECT_EQ(ops.Settings.getSelectedIp(), "192.0.2.8");

  TMyPcInfoRaadFace(ops.Settings, "S", "N", "192.0.2.1", "1", "2").Update();
  EXPECT_EQ(ops.Settings.getSelectedIp(), "192.0.2.8") << "no address equal: no change";
}

// A change takes one of three ways: to a view, to an error dialog, or on to the next receiver if
// these views do not know it.
TEST(NetworkModeViews, ErrorsGoToTheirDialogsAndOtherChangesPassOn) {
  TViewedOps ops;
  NetworkModeApi::AccountNotExist(*ops, "Team", "pw");
  NetworkModeApi::PasswordError(*ops, "Team");
  NetworkModeApi::CloudIDError(*ops);
  EXPECT_EQ(ops.Page.Calls,
            (TLines{"ShowGroupNotExist Team,pw", "ShowResetPassword Team", "ShowResetCloudID"}));
  NetworkModeApi::RefreshSecurity(*ops);
  // The change has a known name but lacks its values. It is passed on like an unknown one, without
  // reading values that are not there.
  ops.Faces.Post({NetworkModeFace::PmGroupAdd, {}});
  // Fatal, because the two lines below index the list.
  ASSERT_EQ(ops.Others.size(), 2u);
  EXPECT_EQ(ops.Others[0].Name, NetworkModeFace::SbNetworkSecuritySet);
  EXPECT_EQ(ops.Others[1].Name, NetworkModeFace::PmGroupAdd) << "too few values";
}

// Ok returns the error text, or an empty string once the target has been called.
TEST(ConnComputerInfo, OkChecksTheAddressAndThePort) {
  struct TTarget final : TConnToPcTarget {
    void ConnToAPc(const std::string &Domain, const std::string &Port) override {
      Sent.push_back(Domain + ":" + Port);
    }
    TLines Sent;
  };
  struct TCase {
    std::string Ip, Port, Error;
  };
  const std::string portError = TConnComputerInfo::PortErrorText;
  // The address is checked before the port, so with both empty the address is reported. A port has
  // to be a whole number from 1 to 65535 with nothing after it: "12ab" fails although it begins
  // with digits, and 65536 is the first value too high.
  const TCase cases[] = {
      {"", "9595", TConnComputerInfo::EmptyIpText},
      {"", "", TConnComputerInfo::EmptyIpText},
      {"nas", "", portError},
      {"nas", "abc", portError},
      {"nas", "0", portError},
      {"nas", "70000", portError},
      {"nas", "65536", portError},
      {"nas", "-1", portError},
      {"nas", "12ab", portError},
      {"nas", "1", ""},
      {"nas", "65535", ""},
      {"192.0.2.5", "9595", ""},
  };
  for (const auto &c : cases) {
    TTarget target;
    TConnComputerInfo info;
    info.Ip = c.Ip;
    info.Port = c.Port;
    EXPECT_EQ(info.Ok(target), c.Error) << c.Ip << " " << c.Port;
    // The target is called once for valid input and not at all after an error.
    EXPECT_EQ(target.Sent, c.Error.empty() ? TLines{c.Ip + ":" + c.Port} : TLines{})
        << c.Ip << " " << c.Port;
  }
}

TEST(ConnComputerInfo, TheMenuPreselects9595AndTheBoardKeepsTheRememberedPort) {
  TConnComputerInfo info;
  info.ShowDnsError("nas.home", "7000");
  EXPECT_EQ(info.Ip, "nas.home");
  EXPECT_EQ(info.Port, "7000");
  // Opening the dialog from here clears the address left by the last error and puts in the default
  // port in place of 7000.
  info.ShowConnToPc();
  EXPECT_EQ(info.Ip, "");
  EXPECT_EQ(info.Port, "9595");
  // The failed address brings its own port along, so the default set just before does not replace
  // it.
  info.ShowDnsError("nas.home", "7000");
  EXPECT_EQ(info.Port, "7000");
}

// Runs the whole way from the dialog to the views. Ok passes the address to the target, which
// calls the network operation; that adds and selects the address, and the menu and pane follow
// within the same call.
TEST(ConnComputerInfo, OkConnectsThroughTheNetworkOperations) {
  TViewedOps ops;
  TNetworkOpsConnToPc target(*ops);
  TConnComputerInfo info;
  info.Ip = "nas.home";
  info.Port = "7000";
  EXPECT_EQ(info.Ok(target), "");
  EXPECT_EQ(Captions(ops.Menu),
            (TLines{"Local Network", "-", "-", "nas.home:7000 *", "-", SignUp, Join, Connect}));
  EXPECT_EQ(ops.Settings.ModePaneCaption, "Connect: nas.home");
}

} // namespace
} // namespace vm
