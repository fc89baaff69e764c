#pragma once
// What a node reaches outside its own network objects: the timer it is
// given, the parts of the program that answer what the group link
// learns, the store and the views the network operations write, and the
// parts of the program that react when a computer goes online or offline.
// Each is a narrow interface, so a test gives a node its own.

#include "network/NetworkStatusApi.h"
#include "network/NetworkStore.h"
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

// What the rest of the program knows of this computer: whether a
// security ID is set, its digest (empty without a security ID) and whether
// a local destination holds a backup item.
class TNetworkHostInfo {
public:
  virtual ~TNetworkHostInfo() = default;
  virtual bool getIsCloudSafe() = 0;
  virtual std::string getCloudIDNumMD5() = 0;
  virtual bool getIsExistLocalBackup() = 0;
};

// The backup side when a computer goes online or offline: its network
// destinations follow it, and once it is online the items due there start
// (for this computer itself, every unfinished local item too).
class TNetworkPcBackupEvents {
public:
  virtual ~TNetworkPcBackupEvents() = default;
  virtual void SetNetworkPcIsOnline(const std::string &PcID, bool IsOnline) = 0;
  virtual void PcOnlineBackup(const std::string &PcID) = 0;
  virtual void LocalOnlineBackup() = 0;
};

// The restore side: restore jobs from that computer follow it, unfinished
// ones start again once it is online, and its copies leave the restore
// tree once it is offline.
class TNetworkPcRestoreEvents {
public:
  virtual ~TNetworkPcRestoreEvents() = default;
  virtual void SetPcOnline(const std::string &PcID, bool IsOnline) = 0;
  virtual void CheckPcOnlineRestore(const std::string &PcID) = 0;
  virtual void SetPcOffline(const std::string &PcID) = 0;
};

// The storage side: a computer that came online is told about this
// computer's storage folders and what they keep for it.
class TNetworkPcCloudEvents {
public:
  virtual ~TNetworkPcCloudEvents() = default;
  virtual void PcOnline(const std::string &PcID) = 0;
};

struct TNetworkPcEventTargets {
  TNetworkPcBackupEvents &Backup;
  TNetworkPcRestoreEvents &Restore;
  TNetworkPcCloudEvents &Cloud;
};

// What the network says to the user. A question with the answers Yes and
// No is asked only on the UI thread (the network menu's clicks), which it
// may hold until answered; an error or a warning may come from any thread
// (discovery on the run loop's) and is shown without waiting for it.
class TNetworkAskUser {
public:
  virtual ~TNetworkAskUser() = default;
  virtual bool AskYesNo(const std::string &Question) = 0;
  virtual void ShowError(const std::string &Text) = 0;
  virtual void ShowWarning(const std::string &Text) = 0;
};

struct TNetworkNodeLinks {
  TNetworkTimer &Timer;
  TCloudPathReader &CloudPaths;
  TMobileBoxOnline &MobileBox;
  TNetworkHostInfo &Host;
  // What the network operations write besides the computer model: the
  // store, the views (the status views and the network mode's menu,
  // combos and settings fields), and the reactions of the other parts.
  TNetworkStore &Store;
  TNetworkFacePost &Faces;
  TNetworkPcEventTargets Events;
  TNetworkAskUser &Ask;
  // Restarts and confirm-connect contacts go to the node's own run loop
  // and contacts; a test that runs neither watches them here instead.
  TNetworkRestart *Restart = nullptr;
  TConfirmConnectQueue *ConfirmConnect = nullptr;
  // Where the run loop says how each cycle settled; nowhere when empty.
  std::function<void(const std::string &Line)> Trace;
};

} // namespace vm
