#pragma once
// How one computer's restore connections are wired into its network node
// and its restore jobs: the request to connect back ("nb_rbc") over the
// node's group link, the node's receiver of the answers to it
// (MsgReceivers.RestoreConn) and of the connections back (type
// "Restore").

#include "restore/RestoreDownConnect.h"

#include "foundation/SharedText.h"

#include <string>

namespace vm {

class TMyClient;
class TNetworkNode;

// "nb_rbc" with this computer's ID, through the client link to the one
// computer asked (RestoreDownBackConnEvent.AddDown). A link that is not
// joined drops it.
class TRestoreDownBackConnEvent final : public TNetworkBackConnEvent {
public:
  TRestoreDownBackConnEvent(TMyClient &Client, const TSharedText &MyPcID)
      : Client(Client), MyPcID(MyPcID) {}
  void AddItem(const std::string &PcID) override;

private:
  TMyClient &Client;
  const TSharedText &MyPcID;
};

struct TNodeRestoreDownConnectParts {
  // Whether each kind of work may go on; a test left empty always holds.
  TRestoreWorkRuns WorkRuns;
  // The stand-in unless another is given.
  TRestoreWorkConnReporter *WorkReporter = nullptr;
  const TClock &Clock = TClock::System();
};

// The handler of one node. Made after the node and the restore
// operations, stopped before the node stops and freed before the node; it
// then gives the node its stand-in back.
class TNodeRestoreDownConnect {
public:
  TNodeRestoreDownConnect(TNetworkNode &Node, const TRestoreDownOps &DownOps,
                          TNodeRestoreDownConnectParts Parts = {});
  ~TNodeRestoreDownConnect();
  TNodeRestoreDownConnect(const TNodeRestoreDownConnect &) = delete;
  TNodeRestoreDownConnect &operator=(const TNodeRestoreDownConnect &) = delete;

  TMyRestoreDownConnectHandler &Handler() { return ConnectHandler; }
  void StopRun() { ConnectHandler.StopRun(); }

private:
  TNetworkNode &Node;
  TRestoreWorkConnStandIn WorkStandIn;
  TRestoreDownBackConnEvent BackConnEvent;
  TMyRestoreDownConnectHandler ConnectHandler;
};

} // namespace vm
