// Transfers cut off in the middle: the connection shut down from a third
// thread, and a receiving process killed. The end that is left reports a
// lost connection, and a transfer resumed from what the receiver holds
// gives the file byte for byte, plain and ciphered.

#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr int64_t MiB = 1024 * 1024;
constexpr int64_t FileSize = 20 * MiB + 333;
// Past the first batch, so a part of the file is written when it ends.
constexpr int64_t CutAt = 10 * MiB;

std::string EnvText(const char *name) {
  const char *text = std::getenv(name);
  return text ? text : "";
}

// Resumes from the receiver's size and checks the file against the source.
void ResumeAndCompare(const std::string &source, const std::string &target, bool isEncrypt,
                      const std::string &data) {
  const int64_t held = static_cast<int64_t>(GetFile(target).size());
  ASSERT_GT(held, 0);
  ASSERT_LT(held, FileSize);
  TFileTransfer transfer(source, target);
  transfer.SetCipher(isEncrypt, false);
  transfer.Send.SetReadStreamPos(held);
  const auto outcome = transfer.Run();
  EXPECT_TRUE(outcome.IsSent);
  EXPECT_TRUE(outcome.IsReceived);
  EXPECT_TRUE(GetFile(target) == (isEncrypt ? Ciphered(data) : data));
}

// Shuts the sender's connection down from a thread of its own once the
// receiver has taken At bytes, and holds the receiver there until the
// connection is down, so that the rest of the file cannot arrive first on
// a busy machine.
class TCutAfter {
public:
  TCutAfter(TFileTransfer &Transfer, int64_t At)
      : IsDown(Down.get_future().share()), Cutter([this, &Transfer] {
          if (Cut.get_future().wait_for(30s) == std::future_status::ready)
            Transfer.Sockets.Sender->Disconnect();
          Down.set_value();
        }) {
    Transfer.ReceiveOperator.OnSpace = [this, At](int64_t bytes) {
      if ((Received += bytes) >= At && !IsCutDone.exchange(true)) {
        Cut.set_value();
        IsDown.wait_for(30s);
      }
    };
  }
  ~TCutAfter() { Join(); }
  TCutAfter(const TCutAfter &) = delete;
  TCutAfter &operator=(const TCutAfter &) = delete;

  void Join() {
    if (Cutter.joinable())
      Cutter.join();
  }
  bool IsCut() const { return IsCutDone.load(); }

private:
  std::promise<void> Cut, Down;
  std::shared_future<void> IsDown;
  std::atomic<int64_t> Received{0};
  std::atomic<bool> IsCutDone{false};
  std::thread Cutter;
};

class CutTransfer : public ::testing::TestWithParam<bool> {};

TEST_P(CutTransfer, AConnectionShutDownFromAnotherThreadIsALostConnection) {
  const bool isEncrypt = GetParam();
  TTempFolder temp;
  const std::string data = RandomBytes(FileSize, 3);
  PutFile(temp / "source.bin", data);
  {
    TFileTransfer transfer(temp / "source.bin", temp / "target.bin");
    transfer.SetCipher(isEncrypt, false);
    TCutAfter cut(transfer, CutAt);
    const auto outcome = transfer.Run();
    cut.Join();
    EXPECT_FALSE(outcome.IsSent);
    EXPECT_FALSE(outcome.IsReceived);
    EXPECT_EQ(transfer.ReceiveOperator.Record.Errors(), std::vector<std::string>{"LostConnectError"});
    EXPECT_EQ(transfer.SendOperator.Record.Errors(), std::vector<std::string>{"LostConnectError"});
    EXPECT_TRUE(transfer.ReceiveOperator.Record.IsMarked());
  }
  ResumeAndCompare(temp / "source.bin", temp / "target.bin", isEncrypt, data);
}

TEST_P(CutTransfer, AReceiverThatIsKilledLeavesASenderWithALostConnection) {
  const bool isEncrypt = GetParam();
  TTempFolder temp;
  const std::string data = RandomBytes(FileSize, 4);
  PutFile(temp / "source.bin", data);
  TTransferSockets sockets;
  TChildProcess child(SelfPath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=TransferKillChild.DISABLED_ReceivesUntilKilled"},
                      {{"VM_TRANSFER_PORT", std::to_string(sockets.Listener.getPort())},
                       {"VM_TRANSFER_TARGET", temp / "target.bin"}});
  // The child connects to the listener as the pair's sender did.
  auto accepting = std::async(std::launch::async, [&] { return sockets.Listener.Accept(); });
  if (accepting.wait_for(60s) != std::future_status::ready)
    sockets.Listener.Shutdown();
  const int fd = accepting.get();
  ASSERT_GE(fd, 0) << "the receiving child never connected";
  TTcpSocket socket(sockets.Net.Setup, fd);
  TRecordingSendOperator sendOperator;
  TNetworkSendFileHandle send(temp / "source.bin");
  send.SetTcpSocket(&socket);
  send.SetEncryptInfo(isEncrypt, TransferKey());
  send.SetSendFileOperator(&sendOperator);
  EXPECT_FALSE(send.Update());
  EXPECT_EQ(sendOperator.Record.Errors(), std::vector<std::string>{"LostConnectError"});
  const auto code = child.WaitExit(60s);
  ASSERT_TRUE(code.has_value());
  ASSERT_EQ(*code, 128 + SIGKILL);
  ResumeAndCompare(temp / "source.bin", temp / "target.bin", isEncrypt, data);
}

INSTANTIATE_TEST_SUITE_P(PlainAndCiphered, CutTransfer, ::testing::Bool());

// The child: receives into VM_TRANSFER_TARGET and kills itself once CutAt
// bytes have arrived.
TEST(TransferKillChild, DISABLED_ReceivesUntilKilled) {
  TLoopbackSockets net;
  SetTransferWaits(net.Timings);
  auto socket = net.Connect(static_cast<uint16_t>(std::atoi(EnvText("VM_TRANSFER_PORT").c_str())));
  TRecordingReceiveOperator receiveOperator;
  int64_t received = 0;
  receiveOperator.OnSpace = [&](int64_t bytes) {
    if ((received += bytes) >= CutAt)
      ::raise(SIGKILL);
  };
  TNetworkReceiveFileHandle receive(EnvText("VM_TRANSFER_TARGET"));
  receive.SetTcpSocket(socket.get());
  receive.SetRecieveFileOperator(&receiveOperator);
  receive.Update();
  FAIL() << "the transfer ended before the kill point";
}

} // namespace
} // namespace vm
