#pragma once
// How one computer's connections to its storage computers are wired into
// its network node and the backup model: the request to connect back over
// the node's group link, the reports of a busy or unreachable storage
// computer, and the node's receivers of the answers and of the connections
// back.

#include "backup/engine/BackupFileConnect.h"

#include <functional>
#include <string>

namespace vm {

class TMyClient;
class TNetworkNode;

// "nb_bbc" with this computer's ID, through the client link to the one
// computer asked. A link that is not joined drops it.
class TNetworkBackConnEventLink final : public TNetworkBackConnEvent {
public:
  TNetworkBackConnEventLink(TMyClient &Client, const TSharedText &MyPcID)
      : Client(Client), MyPcID(MyPcID) {}
  void AddItem(const std::string &PcID) override;

private:
  TMyClient &Client;
  const TSharedText &MyPcID;
};

// The backup model's flags: the item's destination is busy, the
// destination is not connected.
class TBackupAppConnReporter final : public TBackupDesConnReporter {
public:
  void SetIsDesBusy(const std::string &DesItemID, const std::string &SourcePath) override;
  void SetNotConnected(const std::string &DesItemID) override;
};

// The backup-log window's states (BackupLogAppApi).
class TBackupLogAppLink final : public TBackupLogAppStates {
public:
  void CloudPcBusy() override;
  void CloudPcNotConn() override;
};

struct TNodeBackupFileConnectParts {
  // Whether the backup may go on.
  std::function<bool()> IsBackupRun;
  const TClock &Clock = TClock::System();
  // The program's reporters unless others are given.
  TBackupDesConnReporter *DesReporter = nullptr;
  TBackupLogAppStates *LogStates = nullptr;
};

// The handler of one node: it answers the node's peer messages about
// connections back (MsgReceivers.BackupConn) and takes the node's
// connections of type "Backup". Made after the node, stopped before the
// node stops and freed before the node; it then gives the node its
// stand-in back.
class TNodeBackupFileConnect {
public:
  TNodeBackupFileConnect(TNetworkNode &Node, TNodeBackupFileConnectParts Parts);
  ~TNodeBackupFileConnect();
  TNodeBackupFileConnect(const TNodeBackupFileConnect &) = delete;
  TNodeBackupFileConnect &operator=(const TNodeBackupFileConnect &) = delete;

  TMyBackupFileConnectHandler &Handler() { return ConnectHandler; }
  void StopRun() { ConnectHandler.StopRun(); }

private:
  TNetworkNode &Node;
  TBackupAppConnReporter AppReporter;
  TBackupLogAppLink LogAppLink;
  TNetworkBackConnEventLink BackConnEvent;
  TMyBackupFileConnectHandler ConnectHandler;
};

} // namespace vm
