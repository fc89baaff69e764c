#pragma once
// What a node reaches outside its own network objects: the timer it is
// given, and the parts of the program that answer what the group link
// learns. Each is a narrow interface, so a test gives a node its own.

#include "network/NetworkTimer.h"

#include <functional>
#include <string>
#include <vector>

namespace vm {

// The network run loop: a lost link to the group server starts the search
// for a server again.
class TNetworkRestart {
public:
  virtual ~TNetworkRestart() = default;
  virtual void RestartNetwork() = 0;
};

// This computer's storage folders, the folders it keeps other computers'
// backups in.
class TCloudPathReader {
public:
  virtual ~TCloudPathReader() = default;
  virtual std::vector<std::string> ReadCloudPathList() = 0;
};

// The mobile box: a mobile device has announced itself online (it is sent
// the mobile-box list, the mobile-box storage folder is registered and the
// Mobile button shown).
class TMobileBoxOnline {
public:
  virtual ~TMobileBoxOnline() = default;
  virtual void MobileDeviceOnline(const std::string &PcID) = 0;
};

// The contacts: a computer announced online at addresses this one has not
// reached yet is told at which one it can be reached.
class TConfirmConnectQueue {
public:
  virtual ~TConfirmConnectQueue() = default;
  virtual void AddConfirmConnect(const std::string &PcID, const std::string &LanIp,
                                 const std::string &LanPort, const std::string &InternetIp,
                                 const std::string &InternetPort) = 0;
};

// What the rest of the program knows of this computer: its security-ID
// digest (empty without a security ID) and whether a local destination
// holds a backup item.
class TNetworkHostInfo {
public:
  virtual ~TNetworkHostInfo() = default;
  virtual std::string getCloudIDNumMD5() = 0;
  virtual bool getIsExistLocalBackup() = 0;
};

struct TNetworkNodeLinks {
  TNetworkTimer &Timer;
  TCloudPathReader &CloudPaths;
  TMobileBoxOnline &MobileBox;
  TNetworkHostInfo &Host;
  // Restarts and confirm-connect contacts go to the node's own run loop
  // and contacts; a test that runs neither watches them here instead.
  TNetworkRestart *Restart = nullptr;
  TConfirmConnectQueue *ConfirmConnect = nullptr;
  // Where the run loop says how each cycle settled; nowhere when empty.
  std::function<void(const std::string &Line)> Trace;
};

} // namespace vm
