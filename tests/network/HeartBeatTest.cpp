// The keep-alive line of long answers, on a manual clock and a real
// loopback connection to a scripted peer.

#include "network/HeartBeat.h"

#include "network/MySocketUtil.h"

#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace test;

class HeartBeat : public ::testing::Test {
protected:
  std::unique_ptr<TTcpSocket> ConnectTo(TFakePeer &peer) { return Sockets.Connect(peer.Port()); }

  TLoopbackSockets Sockets;
  TManualClock Clock;
};

TEST_F(HeartBeat, ALineGoesOutOnlyAfterMoreThanTenSecondsOfWork) {
  auto peer = TFakePeer::Listen(TPeerScript().Expect("<23>").Expect("<23>").Expect("answer"));
  auto socket = ConnectTo(*peer);
  THeatBeatHelper helper(*socket, Clock);
  const std::chrono::milliseconds steps[] = {10000ms, 1ms, 5000ms, 5000ms, 1ms};
  for (const auto step : steps) {
    Clock.Advance(step);
    helper.CheckHeartBeat();
  }
  MySocketUtil::SendData(*socket, "answer");
  ASSERT_TRUE(peer->WaitDone(10s));
  EXPECT_TRUE(peer->Failures().empty()) << ::testing::PrintToString(peer->Failures());
  // At 10 s nothing, just after one line; 10 s after that, the second.
  EXPECT_EQ(peer->Transcript(), (std::vector<std::string>{"< <23>", "< <23>", "< answer"}));
}

TEST_F(HeartBeat, TheWaitingSideReadsPastKeepAlivesToTheAnswer) {
  auto peer = TFakePeer::Listen(TPeerScript().Send("<23>").Send("<23>").Send("<23>").Send("0").Close());
  auto socket = ConnectTo(*peer);
  EXPECT_EQ(HeartBeatReceiver::CheckReceive(*socket), "0");
  EXPECT_EQ(HeartBeatReceiver::CheckReceive(*socket), "") << "lost";
}

} // namespace
} // namespace vm
