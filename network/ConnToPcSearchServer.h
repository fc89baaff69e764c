#pragma once
// Discovery of the direct-connection mode: this computer connects to one
// computer given by host name or address and port, proves that both have
// the same security ID, and then joins that computer's server, or has the
// server it belongs to ping this one. A partner that is busy or has no
// group link yet is tried again after a pause, in a loop within the same
// cycle; an address that cannot be resolved or reached starts a countdown
// after which the network restarts.

#include "foundation/DebugThread.h"
#include "network/LanSearchServer.h"
#include "network/ModeDiscovery.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

// The countdown of a direct connection that failed: each step it shows
// the steps left, and at 0 it restarts the network, once a step until the
// cycle ends.
class TRestartConnectToPcThread final : public TDebugThread {
public:
  explicit TRestartConnectToPcThread(const TModeDiscoverySetup &Setup);
  ~TRestartConnectToPcThread() override;
  void RunRestart();

protected:
  void Execute() override;

private:
  int RemainSteps(std::chrono::steady_clock::time_point Now) const;

  const TModeDiscoverySetup &Setup;
  std::mutex Lock;
  bool IsCounting = false;
  std::chrono::steady_clock::time_point StartTime;
};

class TConnToPcSearchServer final : public TSearchServerRun {
public:
  static constexpr const char *StatusIpError = "IpError";
  static constexpr const char *StatusNotConn = "NotConn";
  static constexpr const char *StatusSecurityError = "SecurityError";

  TConnToPcSearchServer(TModeDiscoverySetup Setup, const TSocketSetup &SocketSetup);
  ~TConnToPcSearchServer() override;

  void SetConnPcInfo(std::string Host, std::string PortText);
  void Update() override;
  // A direct connection has nobody to tell: the partner's group meets the
  // new server through its contacts.
  void BeServer() override {}
  std::string getRunNetworkStatus() override { return RunNetworkStatus; }
  // How many times the partner was tried in this cycle.
  int getAttemptCount() const { return AttemptCount; }

private:
  enum class TAttempt { Done, TryAgain };

  TAttempt ConnectOnce();
  bool ResolveIp();
  // A "SearchServer" connection to the partner that is not busy, or none.
  bool ConnTargetPc();
  bool CheckSecurityID();
  void ShowSecurityError();
  // The partner belongs to another server: its server is told about this
  // computer and pings it, or is pinged when it does not.
  void AdvanceConnServer();
  void ShowCannotConn(const std::string &Status);
  void DropSocket();
  // Waits while the cycle runs, one connecting step each countdown step;
  // false when the cycle ended.
  bool WaitRunning(std::chrono::milliseconds Wait, const std::function<bool()> &IsDone = {});
  std::string PcSocketText() const { return Domain + ":" + Port; }

  TModeDiscoverySetup Setup;
  const TSocketSetup &SocketSetup;
  std::string Domain;
  std::string Ip;
  std::string Port;
  std::unique_ptr<TTcpSocket> TcpSocket;
  std::string CloudIdNumberResult;
  std::string RunNetworkStatus = StatusOK;
  int AttemptCount = 0;
  TRestartConnectToPcThread RestartConnectToPcThread;
};

} // namespace vm
