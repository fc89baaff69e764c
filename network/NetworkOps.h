#pragma once
// What the network operations of one computer work on: its computer model,
// which only they write, and where each of their steps goes after the
// model: the store, the views (through the status displays or as named
// view changes of the network mode), the other parts' reactions to a
// computer going online or offline, the run loop's restart, and the user
// for the one question the network menu asks. A node holds one; a test
// gives its own recording parts.

#include "network/NetworkModel.h"
#include "network/NetworkNodeLinks.h"
#include "network/NetworkStatusApi.h"
#include "network/NetworkStore.h"

#include <string>
#include <vector>

namespace vm {

struct TNetworkOps {
  TNetworkModel &Model;
  TNetworkStatusApis &Status;
  TNetworkStore &Store;
  // The network mode's views: the network menu, the settings combos and
  // fields, and the group and security-ID error dialogs.
  TNetworkFacePost &Faces;
  TNetworkPcEventTargets Events;
  TNetworkRestart &Restart;
  TNetworkAskUser &Ask;
  TNetworkHostInfo &Host;

  // One named view change of the network mode's views.
  void PostFace(const char *Name, std::vector<std::string> Values) {
    Faces.Post({Name, std::move(Values)});
  }
};

} // namespace vm
