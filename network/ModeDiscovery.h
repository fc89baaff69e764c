#pragma once
// What the discovery of the group-directory and direct-connection modes
// works with besides the run loop's parts: the operations it starts, the
// message boxes it asks for, and whether the cycle still runs.

#include "network/Addresses.h"
#include "network/NetworkModel.h"
#include "network/NetworkRunParts.h"
#include "network/NetworkStatusApi.h"
#include "network/NetworkTimings.h"
#include "network/TcpSocket.h"

#include <functional>
#include <string>

namespace vm {

class TModeDiscoveryEvents {
public:
  virtual ~TModeDiscoveryEvents() = default;
  // A computer became known.
  virtual void AddNetPc(const std::string &PcID, const std::string &PcName) = 0;
  // The group directory does not know the group, or refused its password;
  // a direct partner has another security ID.
  virtual void AccountNotExist(const std::string &GroupName, const std::string &Password) = 0;
  virtual void PasswordError(const std::string &GroupName) = 0;
  virtual void CloudIDError() = 0;
  virtual void RestartNetwork() = 0;
  // Message boxes: queued to the user's screen, never waited for.
  virtual void ShowErrorBox(const std::string &Text) = 0;
  virtual void ShowWarningBox(const std::string &Text) = 0;
};

struct TModeDiscoverySetup {
  TNetworkModel &Model;
  const TNetworkTimings &Timings;
  const TAddressEnvironment &Environment;
  TNetworkRunParts &Run;
  TNetworkStatusApis &StatusApis;
  TModeDiscoveryEvents &Events;
  // The run loop's cycle still runs and has not been asked to restart.
  std::function<bool()> IsRun;
  // The group directory's address; empty when no web service is set, and
  // then nothing is asked.
  std::string DirectoryUrl;
  // Where the directory requests and answers are noted: a sink for peer
  // lines, which bounds what it keeps of each.
  std::function<void(const std::string &Line)> DayLog;
  // The connection a discovery is talking on, or none: a restart or the
  // stop of the run loop ends it, so no read holds them up.
  std::function<void(TTcpSocket *Socket)> SetSocketUnderWay = [](TTcpSocket *) {};
};

} // namespace vm
