// The backup side's questions about computers, answered from a node's
// computer model.

#include "app/NetPcInfoModelReader.h"
#include "network/NetworkPcApi.h"
#include "tests/network/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vm {
namespace {

// Fills a node's model through NetworkPcApi, then asks about computers through
// TNetPcInfoReader::Current(), which yields the model reader from its construction to the end of
// the inner scope. The same questions asked after that scope get default answers.
TEST(NetPcInfoModelReader, AnswersFromTheModelWhileItLivesAndTheStandInAfterwards) {
  test::TTestOps ops;
  TNetworkModel &model = ops.Model;
  model.PcInfo.PcID.Set("ME000001");
  NetworkPcApi::AddItem(ops.Ops, "B2", "Bob");
  NetworkPcApi::SetSocketInfo(ops.Ops, "B2", "84.1.2.3", false, "7600");
  NetworkPcApi::SetDeviceType(ops.Ops, "B2", "mac");
  NetworkPcApi::PcOnline(ops.Ops, "B2");
  std::vector<std::string> asked;
  {
    // The callback settles the LAN question: it receives B2's address and its false becomes the
    // false of ReadIsLanPc. The single entry in asked shows that the name, online and device
    // questions do not call it.
    TNetPcInfoModelReader reader(model, [&asked](const std::string &ip) {
      asked.push_back(ip);
      return false;
    });
    TNetPcInfoReader &current = TNetPcInfoReader::Current();
    ASSERT_EQ(&current, &reader);
    EXPECT_EQ(current.ReadMyPcID(), "ME000001");
    EXPECT_EQ(current.ReadName("B2"), "Bob");
    EXPECT_TRUE(current.ReadIsOnline("B2"));
    EXPECT_TRUE(current.ReadIsMac("B2"));
    EXPECT_FALSE(current.ReadIsIos("B2"));
    EXPECT_FALSE(current.ReadIsLanPc("B2"));
    EXPECT_EQ(asked, std::vector<std::string>{"84.1.2.3"});
    // Unknown computers.
    EXPECT_EQ(current.ReadName("Z9"), "Z9");
    EXPECT_TRUE(current.ReadIsLanPc("Z9"));
    EXPECT_FALSE(current.ReadIsOnline("Z9"));
  }
  // Fetched again, because the earlier reference named the reader that has now been destroyed.
  TNetPcInfoReader &after = TNetPcInfoReader::Current();
  EXPECT_EQ(after.ReadName("B2"), "B2");
  EXPECT_FALSE(after.ReadIsOnline("B2"));
  EXPECT_EQ(after.ReadMyPcID(), "");
}

} // namespace
} // namespace vm
