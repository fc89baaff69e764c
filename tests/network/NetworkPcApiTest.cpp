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

// Each operation is called once and the model is then read back through MyNetPcInfoReadUtil.
// AddItem has to come first, because the other calls change nothing for a computer the model does
// not hold.
TEST(NetworkPcApi, WhatAContactLearnsOfAComputerReachesTheModel) {
  TTestOps ops;
  NetworkPcApi::AddItem(ops.Ops, "B2", "Bob");
  NetworkPcApi::SetSocketInfo(ops.Ops, "B2", "192.168.1.21", true, "9595");
  NetworkPcApi::SetDeviceType(ops.Ops, "B2", "ios");
  NetworkPcApi::BeServer(ops.Ops, "B2");
  NetworkPcApi::PcOnline(ops.Ops, "B2");
  // False is the telling value for this flag: after a reset it reads true, so a call without
  // effect would be noticed.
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

// AddHeardItem puts a computer into the model unconfirmed, and the outlets stay silent about it
// until SetReachedSocketInfo or PcOnline confirms it. H1 takes the first way and H2 the second,
// and each step builds on the state the earlier ones left.
TEST(NetworkPcApi, AComputerOnlyHeardOfStaysInTheModelUntilReachedOrAnnouncedOnline) {
  TTestOps ops;
  TManualClock clock;
  // Ten new computers a minute leave room for H1 and H2, so the rate refuses nothing in this test.
  TRateLimit newPcs(clock, 10, std::chrono::minutes(1));
  TMyNetPcInfo &pcs = ops.Model.NetPcInfo;
  ASSERT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, newPcs, "H1", "Hal", "10.0.0.5"));
  // A plain SetSocketInfo records the claimed address in the model but does not confirm the
  // computer, so neither the store nor the views hear of it.
  NetworkPcApi::SetSocketInfo(ops.Ops, "H1", "10.0.0.5", true, "9595");
  ASSERT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, newPcs, "H2", "Hugo", "10.0.0.6"));
  NetworkPcApi::SetSocketInfo(ops.Ops, "H2", "10.0.0.6", true, "9595");
  // Known to the model, which contacts and the election read, and nowhere
  // else.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadActivatePcList(pcs), (TLines{"H1", "H2"}));
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(pcs, "H1"), "10.0.0.5");
  EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsConfirmed(pcs, "H1"));
  EXPECT_EQ(ops.Outlets.Lines(), TLines{});

  // Reached at another address: stored and shown there.
  NetworkPcApi::SetReachedSocketInfo(ops.Ops, "H1", "10.0.0.50", true, "9600");
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsConfirmed(pcs, "H1"));
  // The order matters: the views ignore connection info for a computer without a row, so the row
  // is added before its address is shown. The store gets the computer before its socket in the
  // same way.
  EXPECT_EQ(ops.Outlets.Lines(),
            (TLines{"store AddNetPc H1,Hal", "store SetNetPcSocket H1,10.0.0.50,9600,true",
                    "face TNetworkStatusAddFace H1,Hal", "face TPlNetworkNoPcErrorHindeInfo",
                    "face TNetworkStatusSetConnectInfoFace H1,10.0.0.50,9600,true,true"}));
  // Reached again: only the address.
  ops.Outlets.Clear();
  // The new address tells this update from the first one. H1 is confirmed by now, so the lines
  // that add it must not come again.
  NetworkPcApi::SetReachedSocketInfo(ops.Ops, "H1", "10.0.0.51", true, "9600");
  EXPECT_EQ(ops.Outlets.Lines(),
            (TLines{"store SetNetPcSocket H1,10.0.0.51,9600,true",
                    "face TNetworkStatusSetConnectInfoFace H1,10.0.0.51,9600,true,true"}));

  // Announced online: stored and shown with the address it claimed, then
  // online.
  ops.Outlets.Clear();
  NetworkPcApi::PcOnline(ops.Ops, "H2");
  const TLines online = ops.Outlets.Lines();
  // The check keeps begin() + 5 inside the list. Just the first five lines and the last one are
  // fixed, so what is posted between them may change without failing the test.
  ASSERT_GE(online.size(), 5u);
  EXPECT_EQ(TLines(online.begin(), online.begin() + 5),
            (TLines{"store AddNetPc H2,Hugo", "store SetNetPcSocket H2,10.0.0.6,9595,true",
                    "face TNetworkStatusAddFace H2,Hugo", "face TPlNetworkNoPcErrorHindeInfo",
                    "face TNetworkStatusSetConnectInfoFace H2,10.0.0.6,9595,true,true"}));
  EXPECT_EQ(online.back(), "face TNetworkStatusSetIsOnlineFace H2,true");

  // Heard of again once confirmed, it is named as by the add.
  ops.Outlets.Clear();
  // An address is passed here too, but for a confirmed computer the call gives no socket line,
  // just the new name.
  ASSERT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, newPcs, "H2", "Hugo 2", "10.0.0.6"));
  EXPECT_EQ(ops.Outlets.Lines(),
            (TLines{"store AddNetPc H2,Hugo 2", "face TNetworkStatusAddFace H2,Hugo 2",
                    "face TPlNetworkNoPcErrorHindeInfo"}));
}

// Three bounds are tried one after the other on the same model, so the computers added for one
// bound count towards the next. R1 to R3 share address(1), and R4 has address(2).
TEST(NetworkPcApi, ComputersOnlyHeardOfAreBoundedByRatePerAddressAndInAll) {
  TTestOps ops;
  TManualClock clock;
  TMyNetPcInfo &pcs = ops.Model.NetPcInfo;
  auto address = [](size_t n) { return "10.1." + std::to_string(n / 100) + "." + std::to_string(n % 100); };

  // Three new computers a minute; one known already takes nothing.
  TRateLimit rate(clock, 3, std::chrono::minutes(1));
  for (const char *id : {"R1", "R2", "R3"})
    ASSERT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, rate, id, id, address(1))) << id;
  // R1 to R3 have used up the three of this minute, so R4 is refused until the clock moves on by
  // the whole minute.
  EXPECT_FALSE(NetworkPcApi::AddHeardItem(ops.Ops, rate, "R4", "R4", address(2)));
  // The rate is still used up here, which shows that a known computer is accepted without asking
  // it.
  EXPECT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, rate, "R1", "R1", address(1)));
  clock.Advance(std::chrono::minutes(1));
  EXPECT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, rate, "R4", "R4", address(2)));
  EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsExist(pcs, "R5"));

  // From one address at most MaxHeardPerAddress that are not confirmed;
  // a confirmed one makes room.
  TRateLimit unbounded(clock, 100000, std::chrono::minutes(1));
  // The loop starts at 3 because R1, R2 and R3 already count for address(1). It fills the address
  // exactly to the bound, so A-last is the first one too many.
  const size_t perAddress = TMyNetPcInfo::MaxHeardPerAddress;
  for (size_t i = 3; i < perAddress; ++i)
    ASSERT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, unbounded, "A" + std::to_string(i), "a",
                                           address(1)));
  EXPECT_FALSE(NetworkPcApi::AddHeardItem(ops.Ops, unbounded, "A-last", "a", address(1)));
  // Confirming R1 takes it out of the unconfirmed count of address(1), which frees one place for
  // A-last. It also writes the one store line expected at the end.
  NetworkPcApi::SetReachedSocketInfo(ops.Ops, "R1", address(1), true, "9595");
  EXPECT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, unbounded, "A-last", "a", address(1)));

  // In all at most MaxHeardPcs: the one heard of first makes room, and
  // confirmed computers stay.
  for (size_t n = 3; MyNetPcInfoReadUtil::ReadPcCount(pcs) < int(TMyNetPcInfo::MaxHeardPcs) + 1; ++n)
    ASSERT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, unbounded, "F" + std::to_string(n), "f",
                                           address(n)));
  // The loop above stops at MaxHeardPcs unconfirmed computers plus the confirmed R1, so the bound
  // is reached but nobody has been dropped yet. Its addresses start at n = 3 and differ from each
  // other, which keeps the bound per address out of play.
  ASSERT_TRUE(MyNetPcInfoReadUtil::ReadIsExist(pcs, "R2"));
  ASSERT_TRUE(NetworkPcApi::AddHeardItem(ops.Ops, unbounded, "NEWEST", "n", address(999)));
  // One computer came and one went, so the count stays as it was.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcCount(pcs), int(TMyNetPcInfo::MaxHeardPcs) + 1);
  // R1 was heard of earlier but is confirmed, which leaves R2 as the oldest one that may be
  // dropped.
  EXPECT_FALSE(MyNetPcInfoReadUtil::ReadIsExist(pcs, "R2")) << "the first one heard of";
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsExist(pcs, "R3"));
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsConfirmed(pcs, "R1"));
  EXPECT_TRUE(MyNetPcInfoReadUtil::ReadIsExist(pcs, "NEWEST"));
  // Of all the computers added here just R1 was confirmed, so the store has heard of no other, not
  // even of the dropped R2.
  EXPECT_EQ(ops.Outlets.Lines("store AddNetPc"), TLines{"store AddNetPc R1,R1"});
}

// Z9 is never added. The operations must not create an entry for it as a side effect, and none of
// them may fail.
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
  // The lookup by address gives an empty name, so the address passed to SetSocketInfo was not kept
  // either.
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadPcNameByIp(ops.Model.NetPcInfo, "10.0.0.9"), "");
  // Nothing is stored of it; the views find no row and do nothing
  // themselves.
  EXPECT_EQ(ops.Outlets.Lines("store"), TLines{});
  // The seven calls post three view changes between them. The count is checked here, not their
  // texts.
  EXPECT_EQ(ops.Outlets.Lines("face").size(), 3u);
}

// The setup gives the reset something to undo: three computers online and connected, one of them
// barred from connecting to and one a server. Afterwards the states are back, while names and
// addresses are kept.
TEST(NetworkPcApi, TheResetTakesEveryComputerSeenOfflineInTurnThenClearsTheLists) {
  TTestOps ops;
  for (const char *id : {"A1", "B2", "C3"}) {
    NetworkPcApi::AddItem(ops.Ops, id, std::string("pc ") + id);
    NetworkPcApi::SetSocketInfo(ops.Ops, id, std::string("10.0.0.") + id[1], true, "9595");
    NetworkPcApi::PcOnline(ops.Ops, id);
  }
  NetworkPcApi::SetCanConnectTo(ops.Ops, "B2", false);
  NetworkPcApi::BeServer(ops.Ops, "C3");
  // The reset passes this flag on in TSbNetworkSecuritySetFace, which reads true here and false in
  // the second reset below.
  ops.Links.IsCloudSafe = true;
  // The test takes the order from the model instead of assuming one. The list must be read before
  // the reset, which empties it.
  const TLines seen = MyNetPcInfoReadUtil::ReadActivatePcList(ops.Model.NetPcInfo);
  ASSERT_THAT(seen, ::testing::UnorderedElementsAre("A1", "B2", "C3"));
  ops.Outlets.Clear();

  TNetworkPcResetHandle(ops.Ops).Update();

  // Four lines for each of three computers and three closing lines make fifteen. Comparing the
  // whole list fixes that one computer is finished before the next begins and that the lists are
  // cleared last. The server C3 gets the same four lines as the others.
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
    // The computers leave the active list but not the model, so they can still be read by id.
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadName(pcs, id), std::string("pc ") + id);
    EXPECT_EQ(MyNetPcInfoReadUtil::ReadIp(pcs, id), std::string("10.0.0.") + id[1]);
  }
  // Seen again: known with its old address until a contact confirms it.
  NetworkPcApi::AddItem(ops.Ops, "B2", "pc B2");
  EXPECT_EQ(MyNetPcInfoReadUtil::ReadActivatePcList(pcs), TLines{"B2"});

  // A reset with nobody seen only clears.
  ops.Outlets.Clear();
  ops.Links.IsCloudSafe = false;
  // With B2 offline the reset finds nobody to take offline. The Clear that follows drops the lines
  // PcOffline itself posted.
  NetworkPcApi::PcOffline(ops.Ops, "B2");
  ops.Outlets.Clear();
  TNetworkPcResetHandle(ops.Ops).Update();
  EXPECT_EQ(ops.Outlets.Lines(),
            (TLines{"face TNetworkStatusClearFace", "face TSbNetworkSecuritySetFace false",
                    "face TConnEditionClearFace"}));
}

} // namespace
} // namespace vm
