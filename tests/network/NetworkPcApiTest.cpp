// The operations on known computers, as the link, the contacts and the
// connection handlers use them, and the network reset.

#include "network/NetworkPcApi.h"

#include "tests/network/NetworkTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vm {
namespace {

using test::TTestOps;
using TLines = std::vector<std::string>;

TEST(NetworkPcApi, WhatAContactLearnsOfAComputerReachesTheModel) {
  TTestOps ops;
  NetworkPcApi::AddItem(ops.Ops, "B2", "Bob");
  NetworkPcApi::SetSocketInfo(ops.Ops, "B2", "192.168.1.21", true, "9595");
  NetworkPcApi::SetDeviceType(ops.Ops, "B2", "ios");
  NetworkPcApi::BeServer(ops.Ops, "B2");
  NetworkPcApi::PcOnline(ops.Ops, "B2");
  NetworkPcApi::SetCanConnectTo(ops.Ops, "B2", false);
  NetworkPcApi::SetCanConnectFrom(ops.Ops, "B2", false);

  TMyNetPcInfo &pcs = ops.Model.NetPcInfo;
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(pcs, "B2"), "Bob");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(pcs, "B2"), "192.168.1.21");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPort(pcs, "B2"), "9595");
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsConnect(pcs, "B2"));
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsIos(pcs, "B2"));
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsOnline(pcs, "B2"));
  EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsCanConnectTo(pcs, "B2"));
  EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsCanConnectFrom(pcs, "B2"));
}

TEST(NetworkPcApi, OperationsOnAnUnknownComputerChangeNothingButStillPostTheirSteps) {
  TTestOps ops;
  NetworkPcApi::SetSocketInfo(ops.Ops, "Z9", "10.0.0.9", true, "9595");
  NetworkPcApi::SetDeviceType(ops.Ops, "Z9", "ios");
  NetworkPcApi::BeServer(ops.Ops, "Z9");
  NetworkPcApi::PcOnline(ops.Ops, "Z9");
  NetworkPcApi::PcOffline(ops.Ops, "Z9");
  NetworkPcApi::SetCanConnectTo(ops.Ops, "Z9", false);
  NetworkPcApi::SetCanConnectFrom(ops.Ops, "Z9", false);
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(ops.Model.NetPcInfo), 0);
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcNameByIp(ops.Model.NetPcInfo, "10.0.0.9"), "");
  // The store and the views find no row and do nothing themselves.
  EXPECT_EQ(ops.Outlets.Lines("store"), TLines{"store SetNetPcSocket Z9,10.0.0.9,9595,true"});
  EXPECT_EQ(ops.Outlets.Lines("face").size(), 4u);
}

TEST(NetworkPcApi, TheResetTakesEveryComputerSeenOfflineInTurnThenClearsTheLists) {
  TTestOps ops;
  for (const char *id : {"A1", "B2", "C3"}) {
    NetworkPcApi::AddItem(ops.Ops, id, std::string("pc ") + id);
    NetworkPcApi::SetSocketInfo(ops.Ops, id, std::string("10.0.0.") + id[1], true, "9595");
    NetworkPcApi::PcOnline(ops.Ops, id);
  }
  NetworkPcApi::SetCanConnectTo(ops.Ops, "B2", false);
  NetworkPcApi::BeServer(ops.Ops, "C3");
  ops.Links.IsCloudSafe = true;
  const TLines seen = MyNetPcInfoReadUtil::ReadActivatePcList(ops.Model.NetPcInfo);
  ASSERT_THAT(seen, ::testing::UnorderedElementsAre("A1", "B2", "C3"));
  ops.Outlets.Clear();

  TNetworkPcResetHandle(ops.Ops).Update();

  TLines expected;
  for (const auto &id : seen)
    for (const std::string &line :
         {"backup SetNetworkPcIsOnline " + id + ",false", "restore SetPcOnline " + id + ",false",
          "restore SetPcOffline " + id, "face TNetworkStatusSetIsOnlineFace " + id + ",false"})
      expected.push_back(line);
  for (const char *line : {"face TNetworkStatusClearFace", "face TSbNetworkSecuritySetFace true",
                           "face TConnEditionClearFace"})
    expected.push_back(line);
  EXPECT_EQ(ops.Outlets.Lines(), expected);

  TMyNetPcInfo &pcs = ops.Model.NetPcInfo;
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadActivatePcList(pcs).empty());
  for (const char *id : {"A1", "B2", "C3"}) {
    EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsOnline(pcs, id)) << id;
    EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsConnect(pcs, id)) << id;
    EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsCanConnectTo(pcs, id)) << id;
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(pcs, id), std::string("pc ") + id);
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(pcs, id), std::string("10.0.0.") + id[1]);
  }
  // Seen again: known with its old address until a contact confirms it.
  NetworkPcApi::AddItem(ops.Ops, "B2", "pc B2");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadActivatePcList(pcs), TLines{"B2"});

  // A reset with nobody seen only clears.
  ops.Outlets.Clear();
  ops.Links.IsCloudSafe = false;
  NetworkPcApi::PcOffline(ops.Ops, "B2");
  ops.Outlets.Clear();
  TNetworkPcResetHandle(ops.Ops).Update();
  EXPECT_EQ(ops.Outlets.Lines(),
            (TLines{"face TNetworkStatusClearFace", "face TSbNetworkSecuritySetFace false",
                    "face TConnEditionClearFace"}));
}

} // namespace
} // namespace vm
