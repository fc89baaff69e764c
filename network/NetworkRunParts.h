#pragma once
// What the network run loop drives besides the addresses, the listeners
// and discovery: the group link, the contacts, the timer, and the state of
// this computer held outside the network. The node gives its own objects;
// a test gives fakes, so the cycle can be driven step by step.

#include "network/ConfirmNetworkInfo.h"
#include "network/TcpSocket.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class TNetworkRunParts {
public:
  virtual ~TNetworkRunParts() = default;

  // The group link of this computer.
  virtual bool getIsConnServer() = 0;
  virtual bool getIsBeServer() = 0;
  virtual int getClientCount() = 0;
  virtual void BeServer() = 0;
  virtual void ClientLostConn() = 0;
  virtual void ServerLostConn() = 0;
  // The client half of a join on a connection of type "Server"; true
  // when the link took the socket.
  virtual bool ConnectServer(std::unique_ptr<TTcpSocket> &Socket) = 0;

  // Contacts: the new server connects to a client; a contact with a
  // computer at its LAN address; whether contacts are under way.
  virtual void QueueConnectClient(const std::string &PcID) = 0;
  virtual void QueueLanPing(const std::string &PcID, const std::string &Ip,
                            const std::string &Port) = 0;
  // The same at its LAN address, then at its Internet address.
  virtual void QueueInternetPing(const std::string &PcID, const std::string &LanIp,
                                 const std::string &LanPort, const std::string &InternetIp,
                                 const std::string &InternetPort) = 0;
  virtual bool getIsContactRunning() = 0;

  // Periodic jobs of the program's timer.
  virtual void AddTimerJob(const std::string &Name, std::chrono::milliseconds Interval,
                           std::function<void()> Job) = 0;
  virtual void RemoveTimerJob(const std::string &Name) = 0;

  // This computer's security-ID digest; empty without a security ID.
  virtual std::string getCloudIDNumMD5() = 0;
  // A local destination holds a backup item.
  virtual bool getIsExistLocalBackup() = 0;
};

// The status bar, the network status rows and the error panel as the run
// loop changes them.
class TNetworkStatusShow : public TRouterStatusShow {
public:
  // The status bar: connecting (one more step each second), connected,
  // not connected; whether the network mode may be changed now.
  virtual void SetConnecting() = 0;
  virtual void SetConnected() = 0;
  virtual void SetNotConnected() = 0;
  virtual void SetCanChangeNetwork(bool CanChange) = 0;
  // The error panel: hidden; the tips for a computer without partners.
  virtual void HideError() = 0;
  virtual void ShowNoPc() = 0;
  // The rows of this computer's sockets and of discovery.
  virtual void ClearStatusList() = 0;
  virtual void SetLanSocket(const std::string &Ip, const std::string &Port) = 0;
  virtual void SetInternetSocket(const std::string &Ip, const std::string &Port) = 0;
  virtual void LanConnections() = 0;
  virtual void SetBroadcastPort(const std::string &Port, const std::string &ErrorStr) = 0;
  // A contact with a computer failed at an address.
  virtual void SetConnFailed(const std::string &PcID, const std::string &Ip,
                             const std::string &Port, bool IsLanConn) = 0;
};

// Until the network status views exist, every change goes to the debug
// trace of the calling thread.
class TNetworkStatusTrace final : public TNetworkStatusShow {
public:
  void SetIsExistUpnp(bool IsExist, const std::string &UpnpUrl) override;
  void SetIsPortMapCompleted(bool IsCompleted) override;
  void SetConnecting() override;
  void SetConnected() override;
  void SetNotConnected() override;
  void SetCanChangeNetwork(bool CanChange) override;
  void HideError() override;
  void ShowNoPc() override;
  void ClearStatusList() override;
  void SetLanSocket(const std::string &Ip, const std::string &Port) override;
  void SetInternetSocket(const std::string &Ip, const std::string &Port) override;
  void LanConnections() override;
  void SetBroadcastPort(const std::string &Port, const std::string &ErrorStr) override;
  void SetConnFailed(const std::string &PcID, const std::string &Ip, const std::string &Port,
                     bool IsLanConn) override;
};

} // namespace vm
