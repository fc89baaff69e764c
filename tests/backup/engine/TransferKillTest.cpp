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

class CutTransfer : public ::testing::TestWithParam<bool> {};

TEST_P(CutTransfer, AConnectionShutDownFromAnotherThreadIsALostConnection) {
  const bool isEncrypt = GetParam();
  TTempFolder temp;
  const std::string data = RandomBytes(FileSize, 3);
  PutFile(temp / "source.bin", data);
  {
    TFileTransfer transfer(temp / "source.bin", temp / "target.bin");
    transfer.SetCipher(isEncrypt, false);
    std::promise<void> cut;
    std::atomic<int64_t> received{0};
    bool isCut = false;
    transfer.ReceiveOperator.OnSpace = [&](int64_t bytes) {
      if ((received += bytes) >= CutAt && !isCut) {
        isCut = true;
        cut.set_value();
      }
    };
    std::thread cutter([&] {
      if (cut.get_future().wait_for(30s) == std::future_status::ready)
        transfer.Sockets.Sender->Disconnect();
    });
    const auto outcome = transfer.Run();
    cutter.join();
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

struct TMidBatchCase {
  const char *Name;
  bool IsEncrypt;
  bool IsDecrypt;
};

class CutMidBatch : public ::testing::TestWithParam<TMidBatchCase> {};

// A batch cut off part of the way keeps the whole pieces that arrived of
// it, and only those: the target ends on a piece boundary past the last
// whole batch, holds the data's own bytes (deciphered when the receiver
// deciphers) and goes on from there.
TEST_P(CutMidBatch, KeepsTheWholePiecesThatArrivedAndResumesFromThem) {
  const auto &param = GetParam();
  // Past the first batch and off a piece boundary.
  constexpr int64_t cutAt = 10 * MiB + 100 * 1024;
  TTempFolder temp;
  const std::string data = RandomBytes(FileSize, 5);
  PutFile(temp / "source.bin", data);
  const std::string expected = param.IsEncrypt && !param.IsDecrypt ? Ciphered(data) : data;
  {
    TFileTransfer transfer(temp / "source.bin", temp / "target.bin");
    transfer.SetCipher(param.IsEncrypt, param.IsDecrypt);
    std::promise<void> cut;
    std::atomic<int64_t> received{0};
    std::atomic<bool> isCut{false};
    transfer.ReceiveOperator.OnSpace = [&](int64_t bytes) {
      if ((received += bytes) >= cutAt && !isCut.exchange(true))
        cut.set_value();
    };
    std::thread cutter([&] {
      if (cut.get_future().wait_for(30s) == std::future_status::ready)
        transfer.Sockets.Sender->Disconnect();
    });
    const auto outcome = transfer.Run();
    cutter.join();
    ASSERT_TRUE(isCut.load());
    EXPECT_FALSE(outcome.IsSent);
    EXPECT_FALSE(outcome.IsReceived);
    EXPECT_TRUE(transfer.ReceiveOperator.Record.IsMarked());
  }
  const std::string held = GetFile(temp / "target.bin");
  const auto size = static_cast<int64_t>(held.size());
  EXPECT_EQ(size % TransferSize::PieceSize, 0);
  EXPECT_GE(size, cutAt - cutAt % TransferSize::PieceSize);
  ASSERT_LT(size, FileSize);
  EXPECT_TRUE(held == expected.substr(0, held.size()));

  TFileTransfer resumed(temp / "source.bin", temp / "target.bin");
  resumed.SetCipher(param.IsEncrypt, param.IsDecrypt);
  resumed.Send.SetReadStreamPos(size);
  const auto outcome = resumed.Run();
  EXPECT_TRUE(outcome.IsSent);
  EXPECT_TRUE(outcome.IsReceived);
  EXPECT_TRUE(GetFile(temp / "target.bin") == expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CutMidBatch,
                         ::testing::Values(TMidBatchCase{"Plain", false, false},
                                           TMidBatchCase{"CipheredAsStored", true, false},
                                           TMidBatchCase{"CipheredAndDeciphered", true, true}),
                         [](const auto &info) { return std::string(info.param.Name); });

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
