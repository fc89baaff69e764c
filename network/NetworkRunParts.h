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

} // namespace vm
