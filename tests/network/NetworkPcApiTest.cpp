// The operations on known computers, as the link, the contacts and the
// connection handlers use them.

#include "network/NetworkPcApi.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

TEST(NetworkPcApi, WhatAContactLearnsOfAComputerReachesTheModel) {
  TNetworkModel model;
  NetworkPcApi::AddItem(model, "B2", "Bob");
  NetworkPcApi::SetSocketInfo(model, "B2", "192.168.1.21", true, "9595");
  NetworkPcApi::SetDeviceType(model, "B2", "ios");
  NetworkPcApi::BeServer(model, "B2");
  NetworkPcApi::PcOnline(model, "B2");
  NetworkPcApi::SetCanConnectTo(model, "B2", false);
  NetworkPcApi::SetCanConnectFrom(model, "B2", false);

  TMyNetPcInfo &pcs = model.NetPcInfo;
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(pcs, "B2"), "Bob");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(pcs, "B2"), "192.168.1.21");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPort(pcs, "B2"), "9595");
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsConnect(pcs, "B2"));
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsIos(pcs, "B2"));
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsOnline(pcs, "B2"));
  EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsCanConnectTo(pcs, "B2"));
  EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsCanConnectFrom(pcs, "B2"));
}

TEST(NetworkPcApi, OperationsOnAnUnknownComputerChangeNothing) {
  TNetworkModel model;
  NetworkPcApi::SetSocketInfo(model, "Z9", "10.0.0.9", true, "9595");
  NetworkPcApi::SetDeviceType(model, "Z9", "ios");
  NetworkPcApi::BeServer(model, "Z9");
  NetworkPcApi::PcOnline(model, "Z9");
  NetworkPcApi::PcOffline(model, "Z9");
  NetworkPcApi::SetCanConnectTo(model, "Z9", false);
  NetworkPcApi::SetCanConnectFrom(model, "Z9", false);
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(model.NetPcInfo), 0);
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcNameByIp(model.NetPcInfo, "10.0.0.9"), "");
}

TEST(NetworkPcApi, TheResetTakesEveryComputerSeenOfflineAndKeepsWhatWasLearned) {
  TNetworkModel model;
  for (const char *id : {"A1", "B2", "C3"}) {
    NetworkPcApi::AddItem(model, id, std::string("pc ") + id);
    NetworkPcApi::SetSocketInfo(model, id, std::string("10.0.0.") + id[1], true, "9595");
    NetworkPcApi::PcOnline(model, id);
  }
  NetworkPcApi::SetCanConnectTo(model, "B2", false);
  NetworkPcApi::BeServer(model, "C3");

  TNetworkPcResetHandle(model).Update();

  TMyNetPcInfo &pcs = model.NetPcInfo;
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadActivatePcList(pcs).empty());
  for (const char *id : {"A1", "B2", "C3"}) {
    EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsOnline(pcs, id)) << id;
    EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsConnect(pcs, id)) << id;
    EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsCanConnectTo(pcs, id)) << id;
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(pcs, id), std::string("pc ") + id);
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(pcs, id), std::string("10.0.0.") + id[1]);
  }
  // Seen again: known with its old address until a contact confirms it.
  NetworkPcApi::AddItem(model, "B2", "pc B2");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadActivatePcList(pcs), std::vector<std::string>{"B2"});
}

} // namespace
} // namespace vm
