// Two processes: this test program runs a node on 127.0.0.2 in a child
// (its disabled child test); the parent opens a connection to it with the
// handshake, exchanges lines and raw data both ways, kills the child and
// sees the connection lost at its next read.

#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/TcpConn.h"

#include "foundation/WakeSignal.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;

// Exactly 64 blocks of 1 MiB. The parent's hash loop steps in whole blocks, so a size that isn't a
// multiple of 1 MiB would make it hash bytes that were never sent.
constexpr int64_t DataSize = 64 << 20;
constexpr const char *ListeningLine = "child listening on 127.0.0.2:";

// Both waits are raised to 30 s so that a slow machine can make and move 64 MiB without a time-out
// ending the exchange.
TNetworkTimings ExchangeTimings() {
  TNetworkTimings timings = ShortTimings();
  timings.ReadWait = 30s;
  timings.WriteWait = 30s;
  return timings;
}

// The bits taken from the product repeat every 2 MiB; adding the MiB number i >> 20 shifts each
// repeat by 2, so a lost or moved block shows up. With seed 7, byte 0 is 7 and byte 1 is 324027 +
// 7, whose low eight bits are 194.
char PatternByte(int64_t i, int seed) {
  return static_cast<char>(((i * 2654435761u) >> 13) + static_cast<uint64_t>(i >> 20) + seed);
}

std::string PatternBlock(int64_t from, size_t size, int seed) {
  std::string block(size, '\0');
  for (size_t i = 0; i < size; ++i)
    block[i] = PatternByte(from + static_cast<int64_t>(i), seed);
  return block;
}

// Takes the hash so far, so data fed in pieces of any size gives the same result as in one go, and
// the child's reads needn't match the parent's blocks. The unsigned cast keeps bytes from 128 up
// from being sign-extended into the high bits.
uint64_t Fnv(uint64_t hash, const char *data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211u;
  return hash;
}

constexpr uint64_t FnvStart = 14695981039346656037u;

bool SendPattern(TTcpSocket &socket, int64_t size, int seed) {
  constexpr size_t Block = 1 << 20;
  for (int64_t sent = 0; sent < size; sent += Block)
    if (!socket.Send(PatternBlock(sent, static_cast<size_t>(std::min<int64_t>(Block, size - sent)), seed)))
      return false;
  return true;
}

// What the child's node does with a connection of type "Exchange".
void ServeExchange(std::unique_ptr<TTcpSocket> socket) {
  // Each step from here on answers a step of the parent in the same order; a read added on one
  // side only would leave both waiting.
  MySocketUtil::SendData(*socket, MySocketUtil::RevData(*socket) + " from the child");
  SendPattern(*socket, MySocketUtil::RevJsonInt64(*socket), 7);
  const int64_t size = MySocketUtil::RevJsonInt64(*socket);
  std::vector<char> buffer(1 << 20);
  uint64_t hash = FnvStart;
  for (int64_t got = 0; got < size;) {
    int64_t n = MySocketUtil::RevBuf(*socket, buffer.data(),
                                     static_cast<size_t>(std::min<int64_t>(buffer.size(), size - got)));
    // A failed read ends the exchange without a hash; returning also frees the socket.
    if (n <= 0)
      return;
    hash = Fnv(hash, buffer.data(), static_cast<size_t>(n));
    got += n;
  }
  MySocketUtil::SendJsonStr(*socket, "Hash", std::to_string(hash));
  // Holds the connection until the parent ends this process.
  MySocketUtil::RevData(*socket);
}

TEST(NetworkChild, DISABLED_RunsANodeOn127002) {
  TTestLinks links;
  TNetworkNode node(LoopbackSettings("127.0.0.2"), links.Links(), ExchangeTimings());
  // Registered before listening starts, so that no connection can arrive while its type is still
  // unknown.
  node.Dispatch.Register("Exchange", [](std::unique_ptr<TTcpSocket> socket, const std::string &) {
    ServeExchange(std::move(socket));
  });
  ASSERT_TRUE(node.Listener.StartListenLan("0"));
  std::fprintf(stderr, "%s%u\n", ListeningLine, node.Listener.getLanPort());
  std::fflush(stderr);
  // Lives until the parent kills it (or gives up on it).
  TWakeSignal never;
  // Nothing signals this, so a child left without its parent ends by itself after 120 s.
  never.WaitFor(120s);
  node.StopRun();
}

TEST(TwoProcesses, ExchangeLinesAndRawDataAndSeeTheKillAtOnce) {
  TChildProcess child(SelfPath(),
                      {"--gtest_also_run_disabled_tests",
                       "--gtest_filter=NetworkChild.DISABLED_RunsANodeOn127002"},
                      {});
  ASSERT_TRUE(child.WaitForLine(ListeningLine, 30s));
  std::string port;
  // The child's output also holds gtest's own lines, so only a line that begins with the text
  // counts. One ending in ":50123" gives the port "50123".
  for (const auto &line : child.Lines())
    if (line.rfind(ListeningLine, 0) == 0)
      port = line.substr(std::string(ListeningLine).size());

  TTestLinks links;
  TNetworkNode node(LoopbackSettings(), links.Links(), ExchangeTimings());
  TTcpSocket socket(node.SocketSetup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket("127.0.0.2", port);
  conn.SetConnType("Exchange");
  ASSERT_TRUE(conn.Conn());
  EXPECT_EQ(socket.getRemoteIp(), "127.0.0.2");

  MySocketUtil::SendData(socket, "hello");
  EXPECT_EQ(MySocketUtil::RevData(socket), "hello from the child");

  MySocketUtil::SendJsonStr(socket, "Size", DataSize);
  std::vector<char> buffer(1 << 20);
  int64_t got = 0;
  int64_t firstWrong = -1;
  while (got < DataSize) {
    // Asking for a full buffer can't take bytes of a later step: the child sends nothing after
    // these until it has the second size.
    int64_t n = MySocketUtil::RevBuf(socket, buffer.data(), buffer.size());
    ASSERT_GT(n, 0) << "after " << got << " bytes";
    for (int64_t i = 0; i < n && firstWrong < 0; ++i)
      if (buffer[static_cast<size_t>(i)] != PatternByte(got + i, 7))
        firstWrong = got + i;
    got += n;
  }
  EXPECT_EQ(got, DataSize);
  EXPECT_EQ(firstWrong, -1) << "every byte arrived as sent";

  // Seed 11 instead of 7 makes this data differ from what the child sent, so bytes left over from
  // the first direction can't pass.
  MySocketUtil::SendJsonStr(socket, "Size", DataSize);
  ASSERT_TRUE(SendPattern(socket, DataSize, 11));
  uint64_t hash = FnvStart;
  for (int64_t from = 0; from < DataSize; from += buffer.size()) {
    std::string block = PatternBlock(from, buffer.size(), 11);
    hash = Fnv(hash, block.data(), block.size());
  }
  EXPECT_EQ(MySocketUtil::RevJsonStr(socket), std::to_string(hash));

  child.Signal(SIGKILL);
  ASSERT_TRUE(child.WaitExit(30s).has_value());
  // The clock starts once the child is gone. A read that ends within 0.2 s, against a ReadWait of
  // 30 s, was ended by the closed connection and not by the time-out.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MySocketUtil::RevData(socket), "");
  EXPECT_LT(SecondsSince(start), 0.2);
  EXPECT_FALSE(socket.IsConnected());
}

} // namespace
} // namespace vm
