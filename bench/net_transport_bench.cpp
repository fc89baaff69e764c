// The line transport over loopback: raw blocks through RevBuf against a
// plain recv loop on the same kind of connection in the same run (the
// target: at least 0.9 of its speed, a time ratio of at most 1.11), and
// key/value lines sent and read, printed as lines per second.
//
// Sizes: VAULTMOOR_BENCH_NET_MB (raw data per run, default 1024),
// VAULTMOOR_BENCH_NET_LINES (key/value lines per run, default 100000),
// VAULTMOOR_BENCH_ITERATIONS (default 3).

#include "BenchSupport.h"

#include "network/MySocketUtil.h"
#include "network/TcpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace vm;
using namespace vm::bench;

const long NetMb = EnvNumber("VAULTMOOR_BENCH_NET_MB", 1024);
const long NetLines = EnvNumber("VAULTMOOR_BENCH_NET_LINES", 100000);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);
constexpr size_t BlockSize = 1 << 20;

// The bench talks to its own edition only: no notice is ever given.
class TNoEditionNotices final : public TEditionNotices {
public:
  void ShowExistOldEdition(const std::string &, bool) override {}
  void RemoveItem(const std::string &) override {}
};

struct TSetup {
  TNetworkSettings Settings;
  TNetworkTimings Timings;
  TLineLog LineLog;
  TNoEditionNotices Notices;
  TSocketSetup Sockets{Settings, Timings, LineLog, Notices};
};

TSetup &Setup() {
  static TSetup setup;
  return setup;
}

// A connected pair on loopback: the sending end and the receiving one.
struct TPair {
  int SendFd = -1;
  int ReceiveFd = -1;
  TPair() {
    TListenSocket listener;
    if (!listener.Open("127.0.0.1", "0"))
      std::abort();
    SendFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(listener.getPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(SendFd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
      std::abort();
    ReceiveFd = listener.Accept();
  }
};

// Sends the raw data in blocks, as the transfer exchange does.
std::thread StartSender(int fd, int64_t total) {
  return std::thread([fd, total] {
    std::vector<char> block(BlockSize, 'v');
    for (int64_t sent = 0; sent < total;) {
      ssize_t n = ::send(fd, block.data(), std::min<int64_t>(BlockSize, total - sent), MSG_NOSIGNAL);
      if (n <= 0)
        break;
      sent += n;
    }
    ::close(fd);
  });
}

void BM_RevBuf(benchmark::State &state) {
  const int64_t total = int64_t(NetMb) << 20;
  std::vector<char> buffer(BlockSize);
  for (auto _ : state) {
    TPair pair;
    TTcpSocket socket(Setup().Sockets, pair.ReceiveFd);
    std::thread sender = StartSender(pair.SendFd, total);
    int64_t got = 0;
    while (got < total) {
      int64_t n = MySocketUtil::RevBuf(socket, buffer.data(), buffer.size());
      if (n <= 0)
        break;
      got += n;
    }
    sender.join();
    if (got != total)
      state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * total);
}

void BM_PlainRecvReference(benchmark::State &state) {
  const int64_t total = int64_t(NetMb) << 20;
  std::vector<char> buffer(BlockSize);
  for (auto _ : state) {
    TPair pair;
    std::thread sender = StartSender(pair.SendFd, total);
    int64_t got = 0;
    while (got < total) {
      ssize_t n = ::recv(pair.ReceiveFd, buffer.data(), buffer.size(), 0);
      if (n <= 0)
        break;
      got += n;
    }
    sender.join();
    ::close(pair.ReceiveFd);
    if (got != total)
      state.SkipWithError("short read");
  }
  state.SetBytesProcessed(state.iterations() * total);
}

void BM_KeyValueLines(benchmark::State &state) {
  for (auto _ : state) {
    TPair pair;
    TTcpSocket sending(Setup().Sockets, pair.SendFd);
    TTcpSocket receiving(Setup().Sockets, pair.ReceiveFd);
    std::thread sender([&] {
      for (long i = 0; i < NetLines; ++i)
        MySocketUtil::SendJsonStr(sending, "FilePath", "Mac_Driver\\home\\ann\\letters\\" +
                                                           std::to_string(i) + ".txt");
    });
    long read = 0;
    while (read < NetLines && !MySocketUtil::RevJsonStr(receiving).empty())
      ++read;
    sender.join();
    if (read != NetLines)
      state.SkipWithError("lines lost");
  }
  state.counters["lines/s"] =
      benchmark::Counter(double(state.iterations() * NetLines), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_PlainRecvReference)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RevBuf)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyValueLines)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv, {{"BM_RevBuf", "BM_PlainRecvReference", 1.11}});
}
