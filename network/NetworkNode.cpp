#include "network/NetworkNode.h"

namespace vm {

TNetworkNode::TNetworkNode(TNetworkSettings Settings, TNetworkTimings Timings,
                           const TAddressEnvironment &Environment)
    : Settings(std::move(Settings)), Timings(Timings), Environment(Environment),
      SocketSetup{this->Settings, this->Timings, LineLog, EditionNotices},
      Listener(SocketSetup, Dispatch) {}

void TNetworkNode::StopRun() {
  Listener.StopListen();
  Listener.StopRun();
}

} // namespace vm
