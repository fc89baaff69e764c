#pragma once
// Discovery of the computers of a network cycle. The discovery of the LAN
// mode broadcasts this computer on the discovery port, hears the others
// there, and while this computer is server searches every 20 s for
// computers that missed it.

#include "foundation/DebugThread.h"
#include "network/Addresses.h"
#include "network/LanBroadcast.h"
#include "network/NetworkRunParts.h"
#include "network/NetworkStatusApi.h"
#include "network/NetworkSettings.h"
#include "network/NetworkTimings.h"
#include "network/UdpSocket.h"

#include <functional>
#include <memory>
#include <string>

namespace vm {

class TSearchServerRun {
public:
  static constexpr const char *StatusOK = "OK";

  virtual ~TSearchServerRun() = default;
  virtual void Update() = 0;
  // This computer became the server of the cycle: each mode tells whom it
  // concerns.
  virtual void BeServer() = 0;
  // "OK", or why discovery cannot go on in this cycle.
  virtual std::string getRunNetworkStatus() { return StatusOK; }
};

// What LAN discovery works with.
struct TLanDiscoverySetup {
  TNetworkModel &Model;
  const TNetworkSettings &Settings;
  const TNetworkTimings &Timings;
  const TAddressEnvironment &Environment;
  TBroadcastReceiveQueue &Queue;
  TNetworkStatusApis &Status;
  std::function<bool()> IsServer;
  std::function<std::string()> CloudIDNumMD5;
};

class SendBroadcastUtil {
public:
  // One datagram to the discovery port of every broadcast target (those
  // of the settings, else every adapter's broadcast address), sent from
  // the address the computer listens on; errors are ignored.
  static void SendMsg(const TNetworkSettings &Settings, const TAddressEnvironment &Environment,
                      const std::string &Text);
  static std::vector<std::string> getTargets(const TNetworkSettings &Settings,
                                             const TAddressEnvironment &Environment);
};

class TLanSearchServer;

// Hears the discovery port and queues what arrives.
class TLanReceiveThread final : public TDebugThread {
public:
  TLanReceiveThread(TUdpSocket &Socket, TBroadcastReceiveQueue &Queue);
  ~TLanReceiveThread() override;

protected:
  void Execute() override;

private:
  TUdpSocket &Socket;
  TBroadcastReceiveQueue &Queue;
};

// While this computer is server, a "SearchPc" datagram every period.
class TLanSearchPcThread final : public TDebugThread {
public:
  explicit TLanSearchPcThread(TLanSearchServer &Server);
  ~TLanSearchPcThread() override;

protected:
  void Execute() override;

private:
  TLanSearchServer &Server;
};

// Half a second after this computer became server, the mobile devices on
// the LAN are told where it is; a cycle that ends first tells nobody.
class TMobileAnnounceThread final : public TDebugThread {
public:
  explicit TMobileAnnounceThread(TLanSearchServer &Server);
  ~TMobileAnnounceThread() override;

protected:
  void Execute() override;

private:
  TLanSearchServer &Server;
};

class TLanSearchServer final : public TSearchServerRun {
public:
  explicit TLanSearchServer(TLanDiscoverySetup Setup);
  ~TLanSearchServer() override;

  void Update() override;
  // The new server is announced to mobile devices.
  void BeServer() override { AnnounceThread.Start(); }

  // The datagram that announces this computer.
  std::string getBroadcastMsg(const std::string &BroadcastType) const;
  void Broadcast(const std::string &BroadcastType);

private:
  friend class TLanSearchPcThread;
  friend class TMobileAnnounceThread;

  TLanDiscoverySetup Setup;
  TUdpSocket UdpServer;
  std::string ListenError;
  std::unique_ptr<TLanReceiveThread> ReceiveThread;
  TLanSearchPcThread SearchThread;
  TMobileAnnounceThread AnnounceThread{*this};
};

} // namespace vm
