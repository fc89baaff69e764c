#pragma once
// How the network objects of one node reach each other: the contacts see
// the group link through TNodeLinkHalves, LAN discovery acts through
// TNodeDiscoveryActions, the operations restart through TNodeRestart, and
// the run loop drives the link, the contacts and the timer through
// TNodeRunParts. Each only forwards to the node's
// members.

#include "network/ModeDiscovery.h"
#include "network/GroupLinkHalves.h"
#include "network/LanBroadcast.h"
#include "network/NetworkRunParts.h"
#include "network/PeerMsgReceivers.h"

namespace vm {

class TNetworkNode;

class TNodeLinkHalves final : public TGroupLinkHalves {
public:
  explicit TNodeLinkHalves(TNetworkNode &Node) : Node(Node) {}
  bool getIsBeServer() override;
  int getClientCount() override;
  bool getIsConnServer() override;
  bool ConnectClient(std::unique_ptr<TTcpSocket> &Socket) override;
  bool ConnectServer(std::unique_ptr<TTcpSocket> &Socket) override;
  TServerAddress getServer() override;
  void SendAdvancePcConn(const std::string &ServerPcID, const TAdvancePcConnInfo &Info) override;

private:
  TNetworkNode &Node;
};

class TNodeDiscoveryActions final : public TLanDiscoveryActions {
public:
  explicit TNodeDiscoveryActions(TNetworkNode &Node) : Node(Node) {}
  bool getIsServer() override;
  int getClientCount() override;
  bool getIsLocalMode() override;
  std::string getCloudIDNumMD5() override;
  void QueueLanPing(const std::string &PcID, const std::string &Ip,
                    const std::string &Port) override;
  bool TestConnect(const std::string &Ip, const std::string &Port) override;
  void RestartNetwork() override;
  void ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) override;
  void ShowConnFailed(const std::string &PcID, const std::string &Ip,
                      const std::string &Port) override;
  void Broadcast(const std::string &Datagram) override;
  void SendTo(const std::string &Ip, const std::string &Port, const std::string &Datagram) override;

private:
  TNetworkNode &Node;
};

// The Internet ping an "ap_" message asks for, queued on the node's
// contacts.
class TNodeContactJobs final : public TContactJobReceiver {
public:
  explicit TNodeContactJobs(TNetworkNode &Node) : Node(Node) {}
  void AddInternetPing(const TOutsidePcInfo &Pc) override;

private:
  TNetworkNode &Node;
};

// The operations' restart: the node's run loop, or the watcher of the
// links.
class TNodeRestart final : public TNetworkRestart {
public:
  explicit TNodeRestart(TNetworkNode &Node) : Node(Node) {}
  void RestartNetwork() override;

private:
  TNetworkNode &Node;
};

// What the group-directory and direct-connection discovery start: the
// node's operations, its run loop and the user's message boxes.
class TNodeModeEvents final : public TModeDiscoveryEvents {
public:
  explicit TNodeModeEvents(TNetworkNode &Node) : Node(Node) {}
  void AddNetPc(const std::string &PcID, const std::string &PcName) override;
  void AccountNotExist(const std::string &GroupName, const std::string &Password) override;
  void PasswordError(const std::string &GroupName) override;
  void CloudIDError() override;
  void RestartNetwork() override;
  void ShowErrorBox(const std::string &Text) override;
  void ShowWarningBox(const std::string &Text) override;

private:
  TNetworkNode &Node;
};

class TNodeRunParts final : public TNetworkRunParts {
public:
  explicit TNodeRunParts(TNetworkNode &Node) : Node(Node) {}
  bool getIsConnServer() override;
  bool getIsBeServer() override;
  int getClientCount() override;
  void BeServer() override;
  void ClientLostConn() override;
  void ServerLostConn() override;
  bool ConnectServer(std::unique_ptr<TTcpSocket> &Socket) override;
  void QueueConnectClient(const std::string &PcID) override;
  void QueueLanPing(const std::string &PcID, const std::string &Ip,
                    const std::string &Port) override;
  void QueueInternetPing(const std::string &PcID, const std::string &LanIp,
                         const std::string &LanPort, const std::string &InternetIp,
                         const std::string &InternetPort) override;
  bool getIsContactRunning() override;
  void AddTimerJob(const std::string &Name, std::chrono::milliseconds Interval,
                   std::function<void()> Job) override;
  void RemoveTimerJob(const std::string &Name) override;
  std::string getCloudIDNumMD5() override;
  bool getIsExistLocalBackup() override;

private:
  TNetworkNode &Node;
};

} // namespace vm
