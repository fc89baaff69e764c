#pragma once
// The heartbeat of the group link, the timer job "ClientHeartBeat": while
// joined, this computer tells the group it is alive and how much room each
// of its storage folders has. Every relayed message to all reaches the
// sender too, so each link carries a line at least once a period, well
// within the read wait after which a silent link is dropped.

namespace vm {

class TNetworkNode;

class TClientHeartBeatHandle {
public:
  explicit TClientHeartBeatHandle(TNetworkNode &Node) : Node(Node) {}
  // "pst_hb" to all, then one "nb_sas" to all per storage folder.
  void Update();

private:
  TNetworkNode &Node;
};

class MyClientOnTimerApi {
public:
  // Nothing once the client has stopped.
  static void SendHeartBeat(TNetworkNode &Node);
};

} // namespace vm
