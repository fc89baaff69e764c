// The writer of a group link: lines go out whole and in order, and a link
// whose queue is full is dropped instead of growing without bound.

#include "network/LinkSendThread.h"
#include "network/NetworkNode.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace test;

// Each test drives a writer over a real loopback connection to a scripted peer. SetUp starts the
// peer and connects Socket to it, so a live link exists before any line is queued. One test runs
// the writer and lets the peer check the order of arrival; the other leaves it unstarted, so its
// queue can only fill.
class LinkSendThread : public ::testing::Test {
protected:
  void SetUp() override {
    Peer = TFakePeer::Listen(TPeerScript().Within(5s).Expect("first").Expect("second").Silent());
    ASSERT_TRUE(Socket.Connect("127.0.0.1", std::to_string(Peer->Port())));
  }
  void TearDown() override { Node.StopRun(); }

  TTestLinks Links;
  TNetworkNode Node{LoopbackSettings(), Links.Links(), ShortTimings()};
  std::unique_ptr<TFakePeer> Peer;
  // Built from Node's socket setup, so Node has to stay declared above it.
  TTcpSocket Socket{Node.SocketSetup};
};

TEST_F(LinkSendThread, LinesGoOutInTheOrderTheyWereQueued) {
  TLinkSendThread writer("writer", Socket, false);
  EXPECT_TRUE(writer.AddSendMsg(std::string("first")));
  writer.Start();
  // The first line was waiting before Start and this one comes after it, so both ways into the
  // queue are covered.
  EXPECT_TRUE(writer.AddSendMsg(std::string("second")));
  EXPECT_TRUE(Peer->WaitLines(2, 5s));
  EXPECT_TRUE(Peer->Failures().empty());
  writer.Stop();
}

TEST_F(LinkSendThread, AFullQueueDropsTheLinkAndTakesNothingMore) {
  struct TCase {
    std::string Name;
    size_t LineSize;
    size_t Accepted;
  };
  const size_t big = 1 << 20;
  for (const TCase &c : {TCase{"lines", 10, TLinkSendThread::MaxSendMsgCount},
                         TCase{"bytes", big, TLinkSendThread::MaxSendMsgBytes / big}}) {
    TTcpSocket socket(Node.SocketSetup);
    ASSERT_TRUE(socket.Connect("127.0.0.1", std::to_string(Peer->Port())));
    // Not started: nothing is taken off the queue.
    TLinkSendThread writer("writer", socket, false);
    auto line = std::make_shared<const std::string>(c.LineSize, 'x');
    for (size_t i = 0; i < c.Accepted; ++i)
      ASSERT_TRUE(writer.AddSendMsg(line)) << c.Name << " " << i;
    EXPECT_TRUE(socket.IsConnected()) << c.Name;
    // One line past the limit is refused and ends the link, and the lines already queued are
    // discarded with it. The drop is final: the short line tried last is refused although the
    // queue is empty again.
    EXPECT_FALSE(writer.AddSendMsg(line)) << c.Name;
    EXPECT_TRUE(writer.IsDropped());
    EXPECT_FALSE(socket.IsConnected()) << c.Name << ": the link's reader ends";
    EXPECT_EQ(writer.getCount(), 0u);
    EXPECT_FALSE(writer.AddSendMsg(std::string("later"))) << c.Name;
  }
}

} // namespace
} // namespace vm
