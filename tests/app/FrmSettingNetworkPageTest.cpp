// The network's view changes reach the settings record: remembered groups
// and computers, the selected entries with their password or port, the
// mode, this computer's fields without overwriting what the user typed.

#include "app/FrmSettingNetworkPage.h"

#include "network/NetworkModeFaces.h"
#include "tests/app/SettingTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vm {
namespace {

using ::testing::ElementsAre;

// The faces change View, View.OnChanged then makes Page copy it into Values, and the tests read
// the result from Values. An expectation therefore covers the whole way from a network message to
// the settings record.
class FrmSettingNetworkPage : public ::testing::Test {
protected:
  FrmSettingNetworkPage() {
    View.OnChanged = [this] { Page.CopyView(); };
  }
  // Joins name and password as "Team/pw1", so that one comparison checks both and the order.
  std::vector<std::string> Groups() const {
    std::vector<std::string> groups;
    for (const TNetworkGroupInfo &group : Values.cbbGroupItems)
      groups.push_back(group.GroupName + "/" + group.Password);
    return groups;
  }

  // Page is built from View, Values and Network, so these must stay declared above it.
  test::TRecordingNetwork Network;
  TNetworkSettingsView View;
  TfrmSettingValues Values;
  int ShowCount = 0;
  TFrmSettingNetworkPage Page{View, Values, Network, [this] { ++ShowCount; }};
};

TEST_F(FrmSettingNetworkPage, RememberedGroupsAndTheirSelectionFillTheRecord) {
  TCbbGroupAddFace(View, Page, "Team", "pw1").Update();
  TCbbGroupAddFace(View, Page, "Home", "pw2").Update();
  // A name already remembered gets the new password and keeps its place: "Team" stays first and
  // turns from pw1 to pw3.
  TCbbGroupAddFace(View, Page, "Team", "pw3").Update();
  EXPECT_THAT(Groups(), ElementsAre("Team/pw3", "Home/pw2"));
  EXPECT_GT(ShowCount, 0);

  TCbbGroupSelectFace(View, Page, "Home").Update();
  EXPECT_EQ(Values.cbbGroup, "Home");
  EXPECT_EQ(Values.edtGroupPassword, "pw2");
  EXPECT_TRUE(Values.btnDeleteGroupVisible);

  // The selected group removed: the one now at its place is shown.
  TCbbGroupRemoveFace(View, Page, "Home").Update();
  EXPECT_THAT(Groups(), ElementsAre("Team/pw3"));
  EXPECT_EQ(Values.cbbGroup, "Team");
  EXPECT_EQ(Values.edtGroupPassword, "pw3");
}

TEST_F(FrmSettingNetworkPage, TheSelectedModeAndComputerReachTheRecord) {
  TCbbConnToPcAddFace(View, Page, "nas.home", "9595").Update();
  // A computer is told apart by address and port together, so the same address with port 7000
  // becomes a second entry, where a second "Team" did not.
  TCbbConnToPcAddFace(View, Page, "nas.home", "7000").Update();
  ASSERT_EQ(Values.cbbConnToPcItems.size(), 2u);
  EXPECT_EQ(Values.cbbConnToPcItems[1].Port, "7000");

  // The port is needed here, as "nas.home" alone fits both remembered entries.
  TCbbNetworkModeSelectFace(View, Page, NetworkSelectType::ConnPc, "nas.home", "7000").Update();
  EXPECT_EQ(Values.cbbNetworkMode, TSettingNetworkMode::AComputer);
  EXPECT_EQ(Values.cbbConnToPc, "nas.home");
  EXPECT_EQ(Values.edtConnToPcPort, "7000");
  EXPECT_TRUE(Values.btnDeleteConnToPcVisible);

  TCbbNetworkModeSelectFace(View, Page, NetworkSelectType::Local, "", "").Update();
  EXPECT_EQ(Values.cbbNetworkMode, TSettingNetworkMode::LocalNetwork);
}

TEST_F(FrmSettingNetworkPage, ThisComputersFieldsFollowTheNetworkAndLeaveTypedOnesAlone) {
  TMyPcInfoSetLanIpFace(View, Page, "192.0.2.2").Update();
  EXPECT_THAT(Values.cbbIPItems, ElementsAre("192.168.1.5", "192.0.2.2"));
  EXPECT_EQ(Values.cbbIP, "192.0.2.2");
  TMyPcInfoRaadFace(View, "AB12CD34", "Ann", "192.0.2.2", "9595", "9596").Update();
  EXPECT_EQ(Values.edtPcID, "AB12CD34");
  EXPECT_EQ(Values.edtPcName, "Ann");
  EXPECT_EQ(Values.edtPort, "9595");
  EXPECT_EQ(Values.edtInternetPort, "9596");

  // View still holds "Ann" from the update above. A copy of every field on each change would put
  // it back over "Typed", so a change may carry over just what it brought.
  Values.edtPcName = "Typed";
  TInternetSocketChangeInfo(View, "203.0.113.9").Update();
  EXPECT_EQ(Values.edtInternetIp, "203.0.113.9");
  EXPECT_EQ(Values.edtPcName, "Typed");
  // The same rule for a port: 9595 becomes 9600 and the typed name stays.
  TMyPcInfoSetLanPortFace(View, "9600").Update();
  EXPECT_EQ(Values.edtPort, "9600");
  EXPECT_EQ(Values.edtPcName, "Typed");
}

} // namespace
} // namespace vm
