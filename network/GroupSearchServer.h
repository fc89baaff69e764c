#pragma once
// Discovery of the group-directory mode: this computer logs in to the
// group directory of the web service with the group's name and password,
// gets the computers registered in the group with their addresses and
// pings them all; while the cycle lasts it keeps its registration alive
// and, while it is a lone server, watches the directory's server number:
// a change means another server registered, and the network restarts to
// meet it.
//
// A directory request is a form post of this computer's identity and
// addresses to the directory address with "?cmd=" and a command; the
// answer is the body as text, "ConnError" for any failure.

#include "foundation/DebugThread.h"
#include "network/LanSearchServer.h"
#include "network/ModeDiscovery.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vm {

struct TStandardPcInfo {
  std::string PcID;
  std::string PcName;
  std::string LanIp;
  std::string LanPort;
  std::string InternetIp;
  std::string InternetPort;
  std::string DeviceType;
  bool operator==(const TStandardPcInfo &) const = default;
};

namespace StandardCmd {
inline constexpr const char *Login = "login";
inline constexpr const char *Logout = "logout";
inline constexpr const char *BeServer = "beserver";
inline constexpr const char *HeartBeat = "heartbeat";
inline constexpr const char *AddServerNumber = "addservernumber";
inline constexpr const char *ReadServerNumber = "readservernumber";
} // namespace StandardCmd

namespace StandardAnswer {
inline constexpr const char *ConnError = "ConnError";
inline constexpr const char *CompanyNotFind = "CompanyNotFind";
inline constexpr const char *PasswordError = "PasswordError";
inline constexpr const char *ResultSplit = "<Result/>";
inline constexpr const char *PcSplit = "<Pc/>";
inline constexpr const char *PcProSplit = "<PcPro/>";
} // namespace StandardAnswer

// One directory request.
class TFindStandardNetworkHttp {
public:
  TFindStandardNetworkHttp(const TModeDiscoverySetup &Setup, std::string CompanyName,
                           std::string Password)
      : Setup(Setup), CompanyName(std::move(CompanyName)), Password(std::move(Password)) {}
  void SetCmd(std::string Value) { Cmd = std::move(Value); }
  // Ends the request under way when it says so, about once a second.
  void SetStopTest(std::function<bool()> Value) { IsStopped = std::move(Value); }
  // Time-outs other than the directory's own.
  void SetTimeout(std::chrono::milliseconds Value) { Timeout = Value; }
  // The answer; "ConnError" when the request failed or no web service is
  // set.
  std::string get();

private:
  const TModeDiscoverySetup &Setup;
  std::string CompanyName;
  std::string Password;
  std::string Cmd;
  std::function<bool()> IsStopped;
  std::optional<std::chrono::milliseconds> Timeout;
};

class StandardPcListUtil {
public:
  static constexpr size_t MaxPcCount = 1000;
  // The computers of a login's list: those with more than seven fields
  // whose addresses and ports are well formed, at most MaxPcCount; a later
  // entry of a PC ID replaces the earlier one in its place.
  static std::vector<TStandardPcInfo> ReadPcList(const std::string &PcListMsg);
  // A server-number answer; false for "ConnError" or a text that is no
  // whole number.
  static bool ReadServerNumber(const std::string &Answer, int64_t &Number);
};

// Keeps the registration alive and watches the server number.
class TStandardHearBetThread final : public TDebugThread {
public:
  explicit TStandardHearBetThread(const TModeDiscoverySetup &Setup);
  ~TStandardHearBetThread() override;
  void SetAccountInfo(std::string AccountName, std::string Password);
  int64_t getLastServerNumber() const { return LastServerNumber.load(); }
  // Server-number checks looked at so far (sent or not).
  int getCheckCount() const { return CheckCount.load(); }

protected:
  void Execute() override;

private:
  void CheckServerNumber();
  std::string Request(const std::string &Cmd);

  const TModeDiscoverySetup &Setup;
  std::string AccountName;
  std::string Password;
  std::atomic<int64_t> LastServerNumber{-1};
  std::atomic<int> CheckCount{0};
};

class TGroupSearchServer final : public TSearchServerRun {
public:
  static constexpr const char *StatusGroupNotExist = "GroupNotExist";
  static constexpr const char *StatusGroupPassowrdError = "GroupPassowrdError";

  explicit TGroupSearchServer(TModeDiscoverySetup Setup);
  // Stops the heartbeat, then logs out.
  ~TGroupSearchServer() override;

  void SetGroupInfo(std::string Name, std::string Value);
  void Update() override;
  // Registers this computer as the group's server.
  void BeServer() override;
  std::string getRunNetworkStatus() override { return RunNetworkStatus; }

  const std::vector<TStandardPcInfo> &getStandardPcList() const { return StandardPcList; }
  const TStandardHearBetThread &getHeartBeat() const { return StandardHearBetThread; }

private:
  bool Login();
  void PingGroupPc();
  std::string Request(const std::string &Cmd);

  TModeDiscoverySetup Setup;
  std::string GroupName;
  std::string Password;
  std::string StandardPcMsg;
  std::vector<TStandardPcInfo> StandardPcList;
  std::string RunNetworkStatus = StatusOK;
  bool IsLoggedIn = false;
  TStandardHearBetThread StandardHearBetThread;
};

} // namespace vm
