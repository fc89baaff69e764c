// Every network operation runs its steps in its fixed order: the model
// first (each later step already sees it changed), then the store, the
// views and the other parts' reactions in the order of that operation.

#include "network/MyPcInfoApi.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkPcApi.h"
#include "network/NetworkReadTarget.h"

#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace vm {
namespace {

using test::TTestOps;
using TLines = std::vector<std::string>;

// A mark is a short picture of the model that is taken as each step is recorded and put after the
// " |" of its line. It shows what the model held at that moment, which is how the tests see that
// the model changed first.
std::string PcMark(TNetworkModel &model) {
  TMyNetPcInfo &pcs = model.NetPcInfo;
  return MyNetPcInfoReadUtil::ReadName(pcs, "B2") + " " + MyNetPcInfoReadUtil::ReadIp(pcs, "B2") +
         (MyNetPcInfoReadUtil::ReadIsOnline(pcs, "B2") ? " online" : "") +
         (MyNetPcInfoReadUtil::ReadIsOnline(pcs, "SELF0001") ? " self online" : "");
}

// Gives the mode as type/value/value, then the groups and addresses that exist. The starting
// settings read "Local// G=pw h.lan:7000", with both mode values empty.
std::string SettingsMark(TNetworkModel &model) {
  TMyNetworkConnInfo &settings = model.NetworkConnInfo;
  const TNetworkModeInfo mode = NetworkModeInfoReadUtil::ReadNetworkMode(settings);
  std::string mark = mode.SelectType + "/" + mode.SelectValue1 + "/" + mode.SelectValue2;
  // Only the names used by the cases are looked up, so a case with a new group or address needs it
  // added to these lists. An absent one is left out instead of being shown empty, which makes a
  // removal visible.
  for (const char *group : {"G", "H"})
    if (NetworkGroupInfoReadUtil::ReadIsExist(settings, group))
      mark += std::string(" ") + group + "=" + NetworkGroupInfoReadUtil::ReadPassword(settings, group);
  for (const auto &[domain, port] : {std::pair{"h.lan", "7000"}, std::pair{"k.lan", "8000"}})
    if (NetworkConnToPcInfoReadUtil::ReadIsExist(settings, domain, port))
      mark += std::string(" ") + domain + ":" + port;
  return mark;
}

std::string MyPcMark(TNetworkModel &model) {
  TPcInfo &pc = model.PcInfo;
  return pc.PcName.get() + " " + pc.LanIp.get() + "/" + pc.RealLanIp.get() + ":" +
         pc.LanPort.get() + " " + pc.InternetIp.get() + ":" + pc.InternetPort.get() +
         (model.IsPortMapOK ? "" : " unmapped");
}

TEST(NetworkOperations, RunTheirStepsInTheirOrderAfterTheModel) {
  using TMark = std::function<std::string(TNetworkModel &)>;
  // Run performs the operation, Mark describes the part of the model it changes, and Steps holds
  // the exact lines expected. A null Mark gives lines without the " |" tail.
  struct TCase {
    const char *Name;
    std::function<void(TNetworkOps &)> Run;
    TMark Mark;
    TLines Steps;
  };
  // The values are the ID, the name, the LAN address, the LAN port and the internet port. The
  // cases hold this by reference, which works because it lives as long as the table.
  const TMyPcInfoSetParams set{"SELF0001", "ann", "10.0.0.7", "9696", "17000"};
  const std::string setMark = " |ann 10.0.0.7/10.0.0.7:9696 :17000";
  const TCase cases[] = {
      // Known computers.
      {"AddItem",
       [](TNetworkOps &o) { NetworkPcApi::AddItem(o, "B2", "Bert"); },
       PcMark,
       {"store AddNetPc B2,Bert |Bert 10.0.0.2", "face TNetworkStatusAddFace B2,Bert |Bert 10.0.0.2",
        "face TPlNetworkNoPcErrorHindeInfo |Bert 10.0.0.2"}},
      {"AddItem of this computer",
       [](TNetworkOps &o) { NetworkPcApi::AddItem(o, "SELF0001", "me"); },
       [](TNetworkModel &m) { return MyNetPcInfoReadUtil::ReadName(m.NetPcInfo, "SELF0001"); },
       {"store AddNetPc SELF0001,me |me", "face TNetworkStatusAddFace SELF0001,me |me"}},
      {"SetSocketInfo",
       [](TNetworkOps &o) { NetworkPcApi::SetSocketInfo(o, "B2", "10.0.0.9", false, "7600"); },
       PcMark,
       {"store SetNetPcSocket B2,10.0.0.9,7600,false |Bob 10.0.0.9",
        "face TNetworkStatusSetConnectInfoFace B2,10.0.0.9,7600,false,true |Bob 10.0.0.9"}},
      {"PcOnline",
       [](TNetworkOps &o) { NetworkPcApi::PcOnline(o, "B2"); },
       PcMark,
       {"backup SetNetworkPcIsOnline B2,true |Bob 10.0.0.2 online",
        "backup PcOnlineBackup B2 |Bob 10.0.0.2 online",
        "restore SetPcOnline B2,true |Bob 10.0.0.2 online",
        "restore CheckPcOnlineRestore B2 |Bob 10.0.0.2 online",
        "cloud PcOnline B2 |Bob 10.0.0.2 online",
        "face TNetworkStatusSetIsOnlineFace B2,true |Bob 10.0.0.2 online"}},
      {"PcOnline of this computer",
       [](TNetworkOps &o) { NetworkPcApi::PcOnline(o, "SELF0001"); },
       PcMark,
       {"backup SetNetworkPcIsOnline SELF0001,true |Bob 10.0.0.2 self online",
        "backup PcOnlineBackup SELF0001 |Bob 10.0.0.2 self online",
        "backup LocalOnlineBackup |Bob 10.0.0.2 self online",
        "restore SetPcOnline SELF0001,true |Bob 10.0.0.2 self online",
        "restore CheckPcOnlineRestore SELF0001 |Bob 10.0.0.2 self online",
        "cloud PcOnline SELF0001 |Bob 10.0.0.2 self online",
        "face TNetworkStatusSetIsOnlineFace SELF0001,true |Bob 10.0.0.2 self online"}},
      {"BeServer",
       [](TNetworkOps &o) { NetworkPcApi::BeServer(o, "B2"); },
       [](TNetworkModel &) { return std::string("-"); },
       {"face TNetworkStatusSetIsServerFace B2,true |-"}},
      {"SetCanConnectTo, SetCanConnectFrom, SetDeviceType: the model only",
       [](TNetworkOps &o) {
         // These calls must record nothing at all, so the three can share one case with an empty
         // list.
         NetworkPcApi::SetCanConnectTo(o, "B2", false);
         NetworkPcApi::SetCanConnectFrom(o, "B2", false);
         NetworkPcApi::SetDeviceType(o, "B2", "mac");
       },
       PcMark,
       {}},
      {"NetworkPcApi RestartNetwork",
       [](TNetworkOps &o) { NetworkPcApi::RestartNetwork(o); },
       nullptr,
       {"restart"}},
      // Groups, addresses and the mode: the model, the views, the store.
      {"AddGroup",
       [](TNetworkOps &o) { NetworkModeApi::AddGroup(o, "H", "hpw"); },
       SettingsMark,
       {"face TPmGroupAddFace H |Local// G=pw H=hpw h.lan:7000",
        "face TCbbGroupAddFace H,hpw |Local// G=pw H=hpw h.lan:7000",
        "store AddGroup H,hpw |Local// G=pw H=hpw h.lan:7000"}},
      {"SetPassword",
       [](TNetworkOps &o) { NetworkModeApi::SetPassword(o, "G", "new"); },
       SettingsMark,
       {"face TCbbGroupSetPasswordFace G,new |Local// G=new h.lan:7000",
        "store SetGroupPassword G,new |Local// G=new h.lan:7000"}},
      {"RemoveGroup",
       [](TNetworkOps &o) { NetworkModeApi::RemoveGroup(o, "G"); },
       SettingsMark,
       {"face TPmGroupRemoveFace G |Local// h.lan:7000",
        "face TCbbGroupRemoveFace G |Local// h.lan:7000", "store RemoveGroup G |Local// h.lan:7000"}},
      {"AddConnToPc",
       [](TNetworkOps &o) { NetworkModeApi::AddConnToPc(o, "k.lan", "8000"); },
       SettingsMark,
       {"face TPmPcConnAddFace k.lan,8000 |Local// G=pw h.lan:7000 k.lan:8000",
        "face TCbbConnToPcAddFace k.lan,8000 |Local// G=pw h.lan:7000 k.lan:8000",
        "store AddPcConn k.lan,8000 |Local// G=pw h.lan:7000 k.lan:8000"}},
      {"RemoveConnToPc",
       [](TNetworkOps &o) { NetworkModeApi::RemoveConnToPc(o, "h.lan", "7000"); },
       SettingsMark,
       {"face TPmPcConnRemoveFace h.lan,7000 |Local// G=pw",
        "face TCbbConnToPcRemoveFace h.lan,7000 |Local// G=pw",
        "store RemovePcConn h.lan,7000 |Local// G=pw"}},
      {"EnterGroup",
       [](TNetworkOps &o) { NetworkModeApi::EnterGroup(o, "G"); },
       SettingsMark,
       {"face TPmNetworkModeSelectFace Group,G, |Group/G/ G=pw h.lan:7000",
        "face TCbbNetworkModeSelectFace Group,G, |Group/G/ G=pw h.lan:7000",
        "store SetNetworkMode Group,G, |Group/G/ G=pw h.lan:7000",
        "restart |Group/G/ G=pw h.lan:7000"}},
      {"EnterConnToPc",
       [](TNetworkOps &o) { NetworkModeApi::EnterConnToPc(o, "h.lan", "7000"); },
       SettingsMark,
       {"face TPmNetworkModeSelectFace ConnPc,h.lan,7000 |ConnPc/h.lan/7000 G=pw h.lan:7000",
        "face TCbbNetworkModeSelectFace ConnPc,h.lan,7000 |ConnPc/h.lan/7000 G=pw h.lan:7000",
        "store SetNetworkMode ConnPc,h.lan,7000 |ConnPc/h.lan/7000 G=pw h.lan:7000",
        "restart |ConnPc/h.lan/7000 G=pw h.lan:7000"}},
      {"EnterLan",
       [](TNetworkOps &o) { NetworkModeApi::EnterLan(o); },
       nullptr,
       {"face TPmNetworkModeSelectFace Local,,", "face TCbbNetworkModeSelectFace Local,,",
        "store SetNetworkMode Local,,", "restart"}},
      {"the errors of the searches",
       [](TNetworkOps &o) {
         // Each error reaches one view and nothing else, so the three lines also show the order of
         // the calls.
         NetworkModeApi::AccountNotExist(o, "G", "pw");
         NetworkModeApi::PasswordError(o, "G");
         NetworkModeApi::CloudIDError(o);
       },
       nullptr,
       {"face TStandardAccountError G,pw", "face TStandardPasswordError G",
        "face TAdvanceSecurityIDError"}},
      // This computer: the model, the settings fields, the store.
      {"SetItem writes the store but leaves the settings fields",
       [&set](TNetworkOps &o) { MyPcInfoApi::SetItem(o, set); },
       MyPcMark,
       {"store SetMyPcInfo SELF0001,ann,10.0.0.7,9696,17000" + setMark}},
      {"SetTempLanIp",
       [](TNetworkOps &o) { MyPcInfoApi::SetTempLanIp(o, "10.0.0.99"); },
       MyPcMark,
       {"face TMyPcInfoSetLanIpFace 10.0.0.99 |self 10.0.0.99/10.0.0.1:9595 :16954"}},
      {"SetLanPort",
       [](TNetworkOps &o) { MyPcInfoApi::SetLanPort(o, "9600"); },
       MyPcMark,
       {"face TMyPcInfoSetLanPortFace 9600 |self 10.0.0.1/10.0.0.1:9600 :16954",
        "store SetLanPort 9600 |self 10.0.0.1/10.0.0.1:9600 :16954"}},
      {"SetInternetIp",
       [](TNetworkOps &o) { MyPcInfoApi::SetInternetIp(o, "203.0.113.4"); },
       MyPcMark,
       {"face TInternetSocketChangeInfo 203.0.113.4 |self 10.0.0.1/10.0.0.1:9595 "
        "203.0.113.4:16954"}},
      {"SetInternetPort",
       [](TNetworkOps &o) { MyPcInfoApi::SetInternetPort(o, "17001"); },
       MyPcMark,
       {"face TMyPcInfoSetInternetPortFace 17001 |self 10.0.0.1/10.0.0.1:9595 :17001",
        "store SetInternetPort 17001 |self 10.0.0.1/10.0.0.1:9595 :17001"}},
      {"SetIsPortMapOK",
       [](TNetworkOps &o) { MyPcInfoApi::SetIsPortMapOK(o, false); },
       MyPcMark,
       {"face TMyPcStatusUpnpPortMapFace false |self 10.0.0.1/10.0.0.1:9595 :16954 unmapped",
        "store SetPortMap false |self 10.0.0.1/10.0.0.1:9595 :16954 unmapped"}},
      // What the start-up read hands on: the model and the views only.
      {"ReadMyPcInfo",
       [&set](TNetworkOps &o) { TNetworkReadTarget(o).ReadMyPcInfo(set); },
       MyPcMark,
       {"face TMyPcInfoRaadFace SELF0001,ann,10.0.0.7,9696,17000" + setMark}},
      {"FirstSetMyPcInfo writes the first values back",
       [&set](TNetworkOps &o) { TNetworkReadTarget(o).FirstSetMyPcInfo(set); },
       MyPcMark,
       {"face TMyPcInfoRaadFace SELF0001,ann,10.0.0.7,9696,17000" + setMark,
        "store SetMyPcInfo SELF0001,ann,10.0.0.7,9696,17000" + setMark}},
      {"ReadIsPortMapOK",
       [](TNetworkOps &o) { TNetworkReadTarget(o).ReadIsPortMapOK(false); },
       MyPcMark,
       {}},
      {"ReadNetPc and ReadNetPcSocket",
       [](TNetworkOps &o) {
         // The computer has to be read before its socket, because a socket for an unknown ID is
         // dropped. Neither call tells a view or writes the store.
         TNetworkReadTarget(o).ReadNetPc("C3", "Cid");
         TNetworkReadTarget(o).ReadNetPcSocket("C3", "10.0.0.3", "9595", true);
       },
       nullptr,
       {}},
      {"ReadGroup, ReadPcConn, ReadNetworkMode",
       [](TNetworkOps &o) {
         // The marks build up from line to line: H is there when k.lan arrives, and both are there
         // when the mode changes. Unlike EnterGroup, reading a mode neither stores it nor restarts
         // the network.
         TNetworkReadTarget target(o);
         target.ReadGroup("H", "hpw");
         target.ReadPcConn("k.lan", "8000");
         target.ReadNetworkMode("Group", "H", "");
       },
       SettingsMark,
       {"face TPmGroupAddFace H |Local// G=pw H=hpw h.lan:7000",
        "face TCbbGroupAddFace H,hpw |Local// G=pw H=hpw h.lan:7000",
        "face TPmPcConnAddFace k.lan,8000 |Local// G=pw H=hpw h.lan:7000 k.lan:8000",
        "face TCbbConnToPcAddFace k.lan,8000 |Local// G=pw H=hpw h.lan:7000 k.lan:8000",
        "face TPmNetworkModeSelectFace Group,H, |Group/H/ G=pw H=hpw h.lan:7000 k.lan:8000",
        "face TCbbNetworkModeSelectFace Group,H, |Group/H/ G=pw H=hpw h.lan:7000 k.lan:8000"}},
  };
  for (const auto &c : cases) {
    // Each case gets its own model and outlets, so the order of the table does not matter. The
    // loop sets no ID for this computer; the cases with SELF0001 rely on TTestOps giving it that
    // one.
    TTestOps ops;
    TPcInfo &self = ops.Model.PcInfo;
    self.PcName.Set("self");
    for (TSharedText *text : {&self.LanIp, &self.RealLanIp})
      text->Set("10.0.0.1");
    self.LanPort.Set("9595");
    self.InternetPort.Set("16954");
    // The starting state is built through the same operations that are tested. B2 has to be added
    // before its socket is set, or the address would be lost.
    NetworkPcApi::AddItem(ops.Ops, "B2", "Bob");
    NetworkPcApi::SetSocketInfo(ops.Ops, "B2", "10.0.0.2", true, "9595");
    NetworkPcApi::AddItem(ops.Ops, "SELF0001", "self");
    NetworkModeApi::AddGroup(ops.Ops, "G", "pw");
    NetworkModeApi::AddConnToPc(ops.Ops, "h.lan", "7000");
    // Building the starting state records steps of its own. Without this they would stand in front
    // of the lines the case expects.
    ops.Outlets.Clear();
    // An empty std::function throws when called, so a case without a mark must not be wrapped. The
    // lambda refers to c and ops, which both last until the end of this round.
    if (c.Mark)
      ops.Outlets.Mark = [&] { return c.Mark(ops.Model); };
    c.Run(ops.Ops);
    // The whole list is compared, so a missing step, an extra one and a wrong order all fail.
    EXPECT_EQ(ops.Outlets.Lines(), c.Steps) << c.Name;
  }
}

TEST(NetworkOperations, AComputerGoesOfflineInTheModelThenItsReactionsThenItsRow) {
  TTestOps ops;
  NetworkPcApi::AddItem(ops.Ops, "B2", "Bob");
  // B2 has to be online first; otherwise the mark would say offline even if the model were changed
  // too late.
  NetworkPcApi::PcOnline(ops.Ops, "B2");
  ops.Outlets.Clear();
  // The mark is a single word here, so each line states directly whether the model had already
  // changed when that step ran.
  ops.Outlets.Mark = [&] {
    return MyNetPcInfoReadUtil::ReadIsOnline(ops.Model.NetPcInfo, "B2") ? "online" : "offline";
  };
  NetworkPcApi::PcOffline(ops.Ops, "B2");
  // The view comes last, after the backup and restore reactions. Unlike going online, there is no
  // cloud step, and nothing is written to the store.
  EXPECT_EQ(ops.Outlets.Lines(),
            (TLines{"backup SetNetworkPcIsOnline B2,false |offline",
                    "restore SetPcOnline B2,false |offline", "restore SetPcOffline B2 |offline",
                    "face TNetworkStatusSetIsOnlineFace B2,false |offline"}));
}

TEST(NetworkOperations, TheReadHandlesChangeTheModelWithoutWritingItBack) {
  TTestOps ops;
  TNetworkReadTarget target(ops.Ops);
  // The ID differs from the SELF0001 used above, so finding SELF0002 in the model shows that the
  // value was taken from this read.
  target.ReadMyPcInfo({"SELF0002", "ann", "10.0.0.7", "9696", "17000"});
  target.ReadIsPortMapOK(false);
  target.ReadNetPc("C3", "Cid");
  // The LAN flag is false on purpose: C3 must still count as connected below, so that mark comes
  // from having a socket and not from being on the LAN.
  target.ReadNetPcSocket("C3", "10.0.0.3", "9595", false);
  target.ReadGroup("H", "hpw");
  target.ReadPcConn("k.lan", "8000");
  target.ReadNetworkMode("ConnPc", "k.lan", "8000");

  // Only the store lines are asked for, because views may well be told about what was read.
  // Writing back values that just came from the store is what must not happen.
  EXPECT_TRUE(ops.Outlets.Lines("store").empty());
  TPcInfo &pc = ops.Model.PcInfo;
  EXPECT_EQ(pc.PcID.get(), "SELF0002");
  // Reading this computer fills the real LAN address too, not just the current one that
  // SetTempLanIp can replace.
  EXPECT_EQ(pc.RealLanIp.get(), "10.0.0.7");
  EXPECT_EQ(pc.LanPort.get(), "9696");
  EXPECT_EQ(pc.InternetPort.get(), "17000");
  EXPECT_FALSE(ops.Model.IsPortMapOK);
  TMyNetPcInfo &pcs = ops.Model.NetPcInfo;
  // C3 is the sole entry: reading this computer's own values fills PcInfo and adds no row for it
  // to the table of known computers.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadActivatePcList(pcs), TLines{"C3"});
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(pcs, "C3"), "Cid");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(pcs, "C3"), "10.0.0.3");
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsConnect(pcs, "C3"));
  TMyNetworkConnInfo &settings = ops.Model.NetworkConnInfo;
  EXPECT_EQ(NetworkGroupInfoReadUtil::ReadPassword(settings, "H"), "hpw");
  EXPECT_TRUE(NetworkConnToPcInfoReadUtil::ReadIsExist(settings, "k.lan", "8000"));
  // The mode arrives as plain text and must equal the one that the ConnPc constant gives.
  EXPECT_EQ(NetworkModeInfoReadUtil::ReadNetworkMode(settings),
            (TNetworkModeInfo{"ConnPc", "k.lan", "8000"}));
}

} // namespace
} // namespace vm
