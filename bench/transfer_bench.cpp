// The transfer exchange over loopback: a file of random data from one end
// to the other, plain and ciphered, against a raw socket copy of the same
// file in the same run (read, send, receive, write, with the same 512 KiB
// buffers): the target is at least 0.7 of its speed, a time ratio of at
// most 1.43. A text file of the same size goes compressed; its time is
// printed against the same reference without a target.
//
// Sizes: VAULTMOOR_BENCH_TRANSFER_MB (default 2048),
// VAULTMOOR_BENCH_ITERATIONS (default 3). Files go below
// VAULTMOOR_BENCH_DIR (default /tmp).

#include "BenchSupport.h"

#include "backup/engine/FileCipher.h"
#include "backup/engine/NetworkReceiveHandle.h"
#include "backup/engine/NetworkSendHandle.h"
#include "network/TcpSocket.h"

#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace vm;
using namespace vm::bench;

const long TransferMb = EnvNumber("VAULTMOOR_BENCH_TRANSFER_MB", 2048);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 3);
constexpr size_t BufferSize = 524288;

class TNoEditionNotices final : public TEditionNotices {
public:
  void ShowExistOldEdition(const std::string &, bool) override {}
  void RemoveItem(const std::string &) override {}
};

// Notes a failure of either end, so a failed run is seen.
template <class TOperator> class TFailureOperator final : public TOperator {
public:
  void LostConnectError() override { IsFailed = true; }
  void TransferFileError() override { IsFailed = true; }
  void ReadFileError() override { IsFailed = true; }
  void WriteFileError() override { IsFailed = true; }
  void RevFileLackSpaceHandle() override { IsFailed = true; }
  bool IsFailed = false;
};
using TBenchSendOperator = TFailureOperator<TSendFileOperator>;
using TBenchReceiveOperator = TFailureOperator<TReceiveFileOperator>;

struct TSetup {
  TSetup() {
    const size_t size = size_t(TransferMb) << 20;
    WriteRandom(Scratch / "random.bin", size, 1);
    std::ofstream text(Scratch / "text.txt", std::ios::binary);
    for (size_t done = 0; done < size;) {
      const std::string line = "line " + std::to_string(done) + " of a text that compresses\n";
      text << line;
      done += line.size();
    }
  }
  TScratch Scratch;
  TNetworkSettings Settings;
  TNetworkTimings Timings;
  TLineLog LineLog;
  TNoEditionNotices Notices;
  TSocketSetup Sockets{Settings, Timings, LineLog, Notices};
  std::shared_ptr<const TFileCipherKey> Key = TFileCipherKey::Derive("bench");
};

TSetup &Setup() {
  static TSetup setup;
  return setup;
}

struct TPair {
  TPair() {
    if (!Listener.Open("127.0.0.1", "0"))
      std::abort();
    Sender = std::make_unique<TTcpSocket>(Setup().Sockets);
    if (!Sender->Connect("127.0.0.1", std::to_string(Listener.getPort())))
      std::abort();
    Receiver = std::make_unique<TTcpSocket>(Setup().Sockets, Listener.Accept());
  }
  TListenSocket Listener;
  std::unique_ptr<TTcpSocket> Sender;
  std::unique_ptr<TTcpSocket> Receiver;
};

void RunExchange(benchmark::State &state, const std::string &name, bool isEncrypt) {
  const std::string source = Setup().Scratch / name;
  const std::string target = Setup().Scratch / ("received-" + name);
  for (auto _ : state) {
    state.PauseTiming();
    RemoveAll(target);
    TPair pair;
    state.ResumeTiming();
    TBenchSendOperator sendOperator;
    TBenchReceiveOperator receiveOperator;
    TNetworkSendFileHandle send(source);
    send.SetTcpSocket(pair.Sender.get());
    send.SetEncryptInfo(isEncrypt, Setup().Key);
    send.SetSendFileOperator(&sendOperator);
    TNetworkReceiveFileHandle receive(target);
    receive.SetTcpSocket(pair.Receiver.get());
    receive.SetRecieveFileOperator(&receiveOperator);
    bool isReceived = false;
    std::thread receiving([&] { isReceived = receive.Update(); });
    const bool isSent = send.Update();
    receiving.join();
    if (!isSent || !isReceived || sendOperator.IsFailed || receiveOperator.IsFailed)
      state.SkipWithError("transfer failed");
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(TransferMb) << 20));
}

void BM_ExchangeRandom(benchmark::State &state) { RunExchange(state, "random.bin", false); }
void BM_ExchangeRandomCiphered(benchmark::State &state) { RunExchange(state, "random.bin", true); }
void BM_ExchangeText(benchmark::State &state) { RunExchange(state, "text.txt", false); }

// The same file read, sent, received and written with nothing between.
void BM_RawSocketCopyReference(benchmark::State &state) {
  const std::string source = Setup().Scratch / "random.bin";
  const std::string target = Setup().Scratch / "received-raw.bin";
  for (auto _ : state) {
    state.PauseTiming();
    RemoveAll(target);
    TPair pair;
    state.ResumeTiming();
    std::thread sender([&] {
      const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
      std::vector<char> buffer(BufferSize);
      while (true) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n <= 0 || !pair.Sender->Send(std::string_view(buffer.data(), size_t(n))))
          break;
      }
      ::close(in);
      pair.Sender->Disconnect();
    });
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<char> buffer(BufferSize);
    int64_t got = 0;
    while (true) {
      const int64_t n = pair.Receiver->ReadSome(buffer.data(), buffer.size(), std::chrono::seconds(60));
      if (n <= 0 || ::write(out, buffer.data(), size_t(n)) != n)
        break;
      got += n;
    }
    ::close(out);
    sender.join();
    if (got != int64_t(TransferMb) << 20)
      state.SkipWithError("short copy");
  }
  state.SetBytesProcessed(state.iterations() * (int64_t(TransferMb) << 20));
}

BENCHMARK(BM_RawSocketCopyReference)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeRandom)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeRandomCiphered)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExchangeText)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv,
                       {{"BM_ExchangeRandom", "BM_RawSocketCopyReference", 1.43},
                        {"BM_ExchangeRandomCiphered", "BM_RawSocketCopyReference", 1.43},
                        {"BM_ExchangeText", "BM_RawSocketCopyReference", 0}});
}
