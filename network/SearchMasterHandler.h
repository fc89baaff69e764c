#pragma once
// The life of this computer's network, run by one thread in cycles: reset
// the computer model and the election, confirm addresses and ports, map
// the Internet port, listen, run discovery, wait while contacts run, let
// the election decide, become server or join the elected one, and then
// sleep until something asks for a restart, which tears the cycle down
// and runs it again. A restart request is kept under the loop's lock, so
// one that comes at any moment is never lost.

#include "foundation/DebugThread.h"
#include "network/ConfirmNetworkInfo.h"
#include "network/LanSearchServer.h"
#include "network/ModeDiscovery.h"
#include "network/Listener.h"
#include "network/NetworkRunParts.h"
#include "network/NetworkTimer.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

class TMySearchMasterHandler;

// The direct join of a cycle: a "Server" connection to the elected server
// and the client half of the join on it.
class TConnServerHandle {
public:
  TConnServerHandle(TNetworkRunParts &Run, std::string ServerIp, std::string ServerPort)
      : Run(Run), ServerIp(std::move(ServerIp)), ServerPort(std::move(ServerPort)) {}
  // True when the link stands and has taken the socket; else the socket
  // stays with the caller.
  bool Update(std::unique_ptr<TTcpSocket> &TcpSocket);

private:
  TNetworkRunParts &Run;
  std::string ServerIp;
  std::string ServerPort;
};

class TMasterThread final : public TDebugThread {
public:
  explicit TMasterThread(TMySearchMasterHandler &Handler);
  ~TMasterThread() override;

protected:
  void Execute() override;

private:
  TMySearchMasterHandler &Handler;
};

class TMySearchMasterHandler {
public:
  static constexpr const char *PortMappingJob = NetworkTimerJob::PortMapping;
  static constexpr const char *RestartNetworkJob = NetworkTimerJob::RestartNetwork;

  struct TParts {
    TNetworkModel &Model;
    // The operations of this computer, over the same model and status.
    TNetworkOps &Ops;
    const TNetworkSettings &Settings;
    const TNetworkTimings &Timings;
    const TAddressEnvironment &Environment;
    const TSocketSetup &SocketSetup;
    TMyListener &Listener;
    TBroadcastReceiveQueue &BroadcastQueue;
    TNetworkRunParts &Run;
    TNetworkStatusApis &Status;
    TPublicIpLookup &IpLookup;
    // The router search of one cycle.
    std::function<std::unique_ptr<TRouterPortMapping>()> NewRouter;
    // Told how each cycle settled.
    std::function<void(const std::string &Line)> Trace;
    // What the discovery of the group-directory and direct-connection
    // modes starts, and the group directory's address (empty without a web
    // service). Without events every mode discovers on the LAN.
    TModeDiscoveryEvents *ModeEvents = nullptr;
    std::string DirectoryUrl;
  };

  explicit TMySearchMasterHandler(TParts Parts);
  ~TMySearchMasterHandler();
  TMySearchMasterHandler(const TMySearchMasterHandler &) = delete;
  TMySearchMasterHandler &operator=(const TMySearchMasterHandler &) = delete;

  // The first start, at the end of the program's start-up.
  void StartRun();
  // From any thread: the cycle under way ends at its next look and a new
  // one starts.
  void RestartNetwork();
  // Shut-down: the cycle ends, its network is stopped, and the thread has
  // ended when this returns.
  void StopRun();

  // Running, and the cycle under way has not been asked to restart.
  bool getIsRun();
  // Cycles begun so far.
  int getCycleCount();
  // Where the cycle is, for traces and tests: "Run", "Wait", "Join",
  // "Settled", "Stopped".
  std::string getStage();

private:
  friend class TMasterThread;

  void Execute();
  void ResetNetwork();
  void RunNetwork();
  // Waits Wait while contacts run; at most RunLoopWaitOverrun longer.
  void WaitNetwork(std::chrono::milliseconds Wait);
  void BeServerHandle();
  bool ConnServer();
  void JoinServer();
  // Sleeps until a restart or the stop.
  void Suspend();
  // How the cycle settled: "server, N computers", "joined <server ID>, N
  // computers" or "failed: <discovery status>".
  std::string getSettledText();
  void StopNetwork();
  bool IsStatusOK() const { return RunNetworkStatus == TSearchServerRun::StatusOK; }
  // The discovery of the selected network mode.
  std::unique_ptr<TSearchServerRun> CreateSearchServer();
  TModeDiscoverySetup ModeSetup();
  void SetStage(const char *Stage);
  void MapPortAgain();
  void RestartLoneServer();
  bool IsStopping();
  // The connection of a join or a discovery under way, which a restart
  // and the stop end.
  void SetSocketUnderWay(TTcpSocket *Socket);

  TParts Parts;

  std::mutex Lock;
  std::condition_variable Changed;
  bool IsRun = true;
  bool IsConnecting = false;
  bool IsRestartRequested = false;
  int CycleCount = 0;
  std::string Stage = "Stopped";

  std::mutex RouterLock;
  std::unique_ptr<TRouterPortMapping> Router;
  std::unique_ptr<TSearchServerRun> SearchServerRun;
  std::string RunNetworkStatus = TSearchServerRun::StatusOK;
  // The connection of a join or a discovery under way.
  TTcpSocket *JoiningSocket = nullptr;
  std::unique_ptr<TMasterThread> MasterThread;
};

} // namespace vm
