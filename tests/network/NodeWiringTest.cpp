// The node's own objects answer each other: an "ap_" message that arrives
// on the link becomes a contact of the node.

#include "network/AdvanceConnMsg.h"
#include "network/NetworkNode.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TFakePeer;
using test::TPeerScript;

TEST(NodeWiring, AnAdvanceConnMessageQueuesAContactWithTheOutsideComputer) {
  test::TTestLinks links;
  TNetworkNode node(test::LoopbackSettings(), links.Links(), test::ShortTimings());
  auto outside = TFakePeer::Listen(
      TPeerScript().Send(R"({"MsgType":"ConnResult","MsgStr":"OK"})").Read(), "127.0.0.5");

  TAdvancePcConnMsg msg;
  msg.SetPcID("C3");
  msg.SetConnPcInfo("OUT00001", "outside");
  msg.SetLanSocket("127.0.0.5", std::to_string(outside->Port()));
  msg.SetInternetSocket("127.0.0.5", std::to_string(outside->Port()));
  TMsgFactoryList factories;
  factories.Add(std::make_unique<TAdvanceConnMsgFactory>(node.Ops, node.MsgReceivers));
  EXPECT_TRUE(factories.HandleMsg(msg.getMsg()));

  // The contact opens a "SearchServer" connection to the outside computer.
  ASSERT_TRUE(outside->WaitLines(2, 10s));
  EXPECT_NE(outside->Transcript()[1].find("SearchServer"), std::string::npos);
  EXPECT_EQ(node.MsgReceivers.ContactStandIn.getDroppedCount(), 0u);
  node.StopRun();
}

} // namespace
} // namespace vm
