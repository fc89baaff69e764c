#pragma once
// Contact jobs: what a contact sender thread does with one computer. The
// send handler's queue owns them.

#include <chrono>
#include <string>

namespace vm {

class TMasterSendInfo {
public:
  using TTime = std::chrono::steady_clock::time_point;

  virtual ~TMasterSendInfo() = default;
  virtual std::string getClassName() const = 0;
  // Not to be run before this time.
  virtual TTime getSendTime() const { return TTime(); }
};

// The new server connects to a client and runs the server half of the join.
class TMasterConnClientInfo final : public TMasterSendInfo {
public:
  explicit TMasterConnClientInfo(std::string ClientPcID) : ClientPcID(std::move(ClientPcID)) {}
  std::string getClassName() const override { return "TMasterConnClientInfo"; }

  const std::string ClientPcID;
};

// A contact over a "SearchServer" connection at the computer's LAN address.
class TMasterSendConnInfo : public TMasterSendInfo {
public:
  enum class TExchange { Ping, ConfirmConnect };

  TMasterSendConnInfo(std::string PcID, std::string Ip, std::string Port)
      : PcID(std::move(PcID)), Ip(std::move(Ip)), Port(std::move(Port)),
        SendTime(std::chrono::steady_clock::now()) {}

  virtual TExchange getExchange() const = 0;
  TTime getSendTime() const override { return SendTime; }
  void SetSendTime(TTime Value) { SendTime = Value; }
  // How often the computer has answered busy to this job.
  int getBusyCount() const { return BusyCount; }
  void AddBusyCount() { ++BusyCount; }

  const std::string PcID;
  const std::string Ip;
  const std::string Port;

private:
  TTime SendTime;
  int BusyCount = 0;
};

class TMasterSendLanPingInfo final : public TMasterSendConnInfo {
public:
  using TMasterSendConnInfo::TMasterSendConnInfo;
  std::string getClassName() const override { return "TMasterSendLanPingInfo"; }
  TExchange getExchange() const override { return TExchange::Ping; }
};

// A contact at the LAN address first, then at the Internet address.
class TMasterSendInternerInfo : public TMasterSendConnInfo {
public:
  TMasterSendInternerInfo(std::string PcID, std::string Ip, std::string Port,
                          std::string InternetIp, std::string InternetPort)
      : TMasterSendConnInfo(std::move(PcID), std::move(Ip), std::move(Port)),
        InternetIp(std::move(InternetIp)), InternetPort(std::move(InternetPort)) {}

  const std::string InternetIp;
  const std::string InternetPort;
};

class TMasterSendInternetPingInfo final : public TMasterSendInternerInfo {
public:
  using TMasterSendInternerInfo::TMasterSendInternerInfo;
  std::string getClassName() const override { return "TMasterSendInternetPingInfo"; }
  TExchange getExchange() const override { return TExchange::Ping; }
};

class TMasterSendConfirmConnectInfo final : public TMasterSendInternerInfo {
public:
  using TMasterSendInternerInfo::TMasterSendInternerInfo;
  std::string getClassName() const override { return "TMasterSendConfirmConnectInfo"; }
  TExchange getExchange() const override { return TExchange::ConfirmConnect; }
};

} // namespace vm
