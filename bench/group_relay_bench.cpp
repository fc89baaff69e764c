// The group relay: 100 computers linked to one server in one process, each
// sending one message to all, so the server relays 10,000 lines; against
// writing the same 10,000 lines straight to 100 sockets read the same way,
// in the same run (the target: a time ratio of at most 3).
//
// Sizes: VAULTMOOR_BENCH_LINKS (default 100), VAULTMOOR_BENCH_ITERATIONS
// (default 20).

#include "BenchSupport.h"

#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/NetworkXmlInfo.h"
#include "network/NetworkStandIns.h"
#include "network/PcStatusMsg.h"
#include "network/TcpConn.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace vm;
using namespace vm::bench;

// Links client nodes to one server node over loopback and times rounds in which each client sends
// one message to all. The reference writes as many lines straight to socket pairs, each read by
// its own thread through the same kind of factory. In both, received messages are counted in a
// TArrivals per receiver, where the benchmark thread waits. A round must call Expect on every
// receiver before its first send, and Wait after the last.
const long Links = EnvNumber("VAULTMOOR_BENCH_LINKS", 100);
const long Iterations = EnvNumber("VAULTMOOR_BENCH_ITERATIONS", 20);

// Counts the messages each computer is given.
class TArrivals {
public:
  // Notifies once, at the arrival that reaches the expected count.
  void Add() {
    std::lock_guard guard(Lock);
    if (++Count == Expected)
      Changed.notify_all();
  }
  // Starts a round at zero. Called after a send, it could wipe out an arrival already counted, and
  // Wait would then run into its time limit.
  void Expect(long count) {
    std::lock_guard guard(Lock);
    Count = 0;
    Expected = count;
  }
  // Returns at once if everything has already arrived, and false if the count is still short after
  // 60 seconds.
  bool Wait() {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, std::chrono::seconds(60), [&] { return Count >= Expected; });
  }

private:
  std::mutex Lock;
  std::condition_variable Changed;
  long Count = 0;
  long Expected = 0;
};

// Serves for both sending and receiving. A message built only to be sent has no arrivals object,
// so Update may be called only on those the factory makes.
class TBenchMsg final : public TPcNodeMsgBase {
public:
  TBenchMsg(TNetworkNode &node, TArrivals *arrivals = nullptr)
      : TPcNodeMsgBase(node), Arrivals(arrivals) {}
  std::string getMsgType() const override { return "bch_note"; }
  void PublishFields(TPublishedFields &fields) override {
    // The base fields go first, then the text that gives the line its payload.
    TPcMsgBase::PublishFields(fields);
    fields.Add("Text", Text);
  }
  void Update() override { Arrivals->Add(); }
  std::string Text = "Mac_Driver\\home\\ann\\letters\\a backed-up file.txt";

private:
  TArrivals *Arrivals;
};

// The creator keeps references to the node and the arrivals, so both must outlive the factory.
std::unique_ptr<TMsgFactory> BenchFactory(TNetworkNode &node, TArrivals &arrivals) {
  auto factory = std::make_unique<TMsgTableFactory>("bch_");
  factory->AddType("bch_note", [&] { return std::make_unique<TBenchMsg>(node, &arrivals); });
  return factory;
}

// A node's timer whose jobs never come due in a run.
class TIdleTimer final : public TNetworkTimer {
public:
  void SetJob(const std::string &, std::function<void()>) override {}
  void AddTimer(const std::string &, TDuration) override {}
  void RemoveTimer(const std::string &) override {}
};

// No security ID and no local backups; restarts, confirm-connect
// contacts, backup reactions and questions are not asked for in a run.
class TBenchHost final : public TNetworkHostInfo,
                         public TNetworkRestart,
                         public TConfirmConnectQueue,
                         public TNetworkPcBackupEvents,
                         public TNetworkAskUser {
public:
  bool getIsCloudSafe() override { return false; }
  std::string getCloudIDNumMD5() override { return {}; }
  void SetNetworkPcIsOnline(const std::string &, bool) override {}
  void PcOnlineBackup(const std::string &) override {}
  void LocalOnlineBackup() override {}
  bool AskYesNo(const std::string &) override { return false; }
  void ShowError(const std::string &) override {}
  void ShowWarning(const std::string &) override {}
  bool getIsExistLocalBackup() override { return false; }
  void RestartNetwork() override {}
  void AddConfirmConnect(const std::string &, const std::string &, const std::string &,
                         const std::string &, const std::string &) override {}
};

// Keeps the listening socket on the loopback address, so the group stays within this machine.
TNetworkSettings Loopback() {
  TNetworkSettings settings;
  settings.ListenAddress = "127.0.0.1";
  return settings;
}

struct TComputer {
  // One Host object fills several of the node's roles. The node is handed the other members while
  // it is built, and its message factory is set before any connection is made.
  explicit TComputer(const std::string &pcID)
      : Node(Loopback(), {Timer, CloudPaths, MobileBox, Host, Store, Faces,
                          {Host, RestoreEvents, CloudEvents}, Host, &Host, &Host, {}}) {
    Node.Model.PcInfo.PcID.Set(pcID);
    Node.Client.AddMsgFactory([this] { return BenchFactory(Node, Arrivals); });
  }
  // Stops the node while the members it works with still exist.
  ~TComputer() { Node.StopRun(); }

  TIdleTimer Timer;
  TNoCloudPaths CloudPaths;
  TMobileBoxOnlineStandIn MobileBox;
  TBenchHost Host;
  // No XML queue runs here: what the operations store goes nowhere.
  TNetworkXmlStore Store;
  TNetworkFaceTrace Faces;
  TRestoreEventsNotYet RestoreEvents;
  TCloudEventsNotYet CloudEvents;
  TArrivals Arrivals;
  // Must stay the last member: it is then built after everything it is given and destroyed before
  // it.
  TNetworkNode Node;
};

// The server and its linked computers, made once.
struct TGroup {
  TGroup() : Server("S0") {
    // Port 0 lets the system pick a free port; the clients ask the listener for the real number
    // when they connect.
    if (!Server.Node.Listener.StartListenLan("0"))
      std::abort();
    // The server takes its role before the first client connects.
    Server.Node.Server.BeServer();
    for (long i = 0; i < Links; ++i) {
      // Held by pointer so that a computer keeps its address when the vector grows, as its node
      // and factory refer to its members.
      auto &computer = *Computers.emplace_back(std::make_unique<TComputer>("P" + std::to_string(i)));
      auto socket = std::make_unique<TTcpSocket>(computer.Node.SocketSetup);
      TMyTcpConn conn(*socket);
      conn.SetConnSocket("127.0.0.1", std::to_string(Server.Node.Listener.getLanPort()));
      conn.SetConnType(ConnType::Server);
      if (!conn.Conn() || !computer.Node.Client.ConnectServer(socket))
        std::abort();
    }
    // The presence messages of the joins are through.
    while (Server.Node.Server.getClientCount() != Links)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The client count shows only that all have joined; the pause keeps late join traffic out of
    // the first timed round.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  TComputer Server;
  std::vector<std::unique_ptr<TComputer>> Computers;
};

// Built on the first call, which the benchmark makes before its timed loop, and kept until the
// program ends.
TGroup &Group() {
  static TGroup group;
  return group;
}

void BM_GroupRelay(benchmark::State &state) {
  TGroup &group = Group();
  for (auto _ : state) {
    // All counters are reset before anyone sends, because the first message can reach every
    // computer while the others are still waiting for their turn. Each computer expects Links
    // messages, its own included.
    for (auto &computer : group.Computers)
      computer->Arrivals.Expect(Links);
    for (auto &computer : group.Computers) {
      TBenchMsg msg(computer->Node);
      msg.SetPcID(computer->Node.Model.PcInfo.PcID.get());
      computer->Node.Client.SendMsgToAll(msg);
    }
    for (auto &computer : group.Computers)
      if (!computer->Arrivals.Wait())
        state.SkipWithError("lines lost");
  }
  // Each round delivers Links times Links lines: 100 computers and 20 iterations make 200,000,
  // which the counter divides by the elapsed time.
  state.counters["lines/s"] =
      benchmark::Counter(double(state.iterations() * Links * Links), benchmark::Counter::kIsRate);
}

// The same lines written straight to as many sockets, each read by a
// thread of its own that dispatches them to the same factory.
struct TDirect {
  // Opens the socket pairs first and starts the reader threads after that, so no vector they index
  // grows while they run. Entry i of Senders, Readers and Arrivals belongs to the same connection.
  TDirect() : Computer("D0") {
    TListenSocket listener;
    if (!listener.Open("127.0.0.1", "0"))
      std::abort();
    for (long i = 0; i < Links; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(listener.getPort());
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // The connection completes in the listener's backlog, so this one thread can connect first
      // and accept afterwards without blocking itself.
      if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        std::abort();
      Senders.push_back(std::make_unique<TTcpSocket>(Computer.Node.SocketSetup, fd));
      Readers.push_back(std::make_unique<TTcpSocket>(Computer.Node.SocketSetup, listener.Accept()));
      Arrivals.push_back(std::make_unique<TArrivals>());
    }
    for (long i = 0; i < Links; ++i)
      Threads.emplace_back([this, i] {
        TMsgFactoryList factories;
        factories.Add(BenchFactory(Computer.Node, *Arrivals[size_t(i)]));
        while (true) {
          // The long wait keeps an idle reader from giving up between rounds; an empty line ends
          // the thread.
          std::string line = MySocketUtil::RevLine(*Readers[size_t(i)], std::chrono::hours(1));
          if (line.empty())
            return;
          factories.HandleMsg(line);
        }
      });
  }
  // Disconnecting ends the reads the threads are blocked in. Without it the joins could wait as
  // long as the read timeout.
  ~TDirect() {
    for (auto &reader : Readers)
      reader->Disconnect();
    for (auto &thread : Threads)
      thread.join();
  }
  TComputer Computer;
  std::vector<std::unique_ptr<TTcpSocket>> Senders, Readers;
  std::vector<std::unique_ptr<TArrivals>> Arrivals;
  std::vector<std::thread> Threads;
};

void BM_DirectWritesReference(benchmark::State &state) {
  TDirect direct;
  std::vector<std::string> lines;
  // The lines are built once before timing, so the reference pays for writing, reading and
  // dispatching but not for composing messages.
  for (long i = 0; i < Links; ++i) {
    TBenchMsg msg(direct.Computer.Node);
    msg.SetPcID("P" + std::to_string(i));
    lines.push_back(msg.getMsg());
  }
  for (auto _ : state) {
    for (auto &arrivals : direct.Arrivals)
      arrivals->Expect(Links);
    // One thread does all the writing: the line of P0 goes to every socket, then the line of P1,
    // so each reader gets Links lines.
    for (const std::string &line : lines)
      for (auto &sender : direct.Senders)
        MySocketUtil::SendString(*sender, line);
    for (auto &arrivals : direct.Arrivals)
      if (!arrivals->Wait())
        state.SkipWithError("lines lost");
  }
  state.counters["lines/s"] =
      benchmark::Counter(double(state.iterations() * Links * Links), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_DirectWritesReference)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupRelay)->Iterations(Iterations)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return RunWithRatios(argc, argv, {{"BM_GroupRelay", "BM_DirectWritesReference", 3.0}});
}
