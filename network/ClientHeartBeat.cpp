/*
 * While the client runs, sends one heartbeat and then, for each cloud path, the free size measured
 * at that moment.
 */
#include "network/ClientHeartBeat.h"

#include "foundation/MyHardDisk.h"
#include "network/NetworkBackupMsg.h"
#include "network/PcStatusMsg.h"
#include "network/NetworkNode.h"

namespace vm {

void TClientHeartBeatHandle::Update() {
  // Read once, so the space messages of one beat all carry the same ID.
  const std::string pcID = Node.Model.PcInfo.PcID.get();
  TPcHeartBeatMsg heartBeat(Node);
  heartBeat.SetPcID(pcID);
  Node.Client.SendMsgToAll(heartBeat);

  for (const std::string &cloudPath : Node.Links.CloudPaths.ReadCloudPathList()) {
    TCloudPathSetAvailableSpaceMsg space;
    space.SetPcID(pcID);
    space.SetCloudPath(cloudPath);
    space.SetAvailableSpace(MyHardDisk::getHardDiskFreeSize(cloudPath));
    Node.Client.SendMsgToAll(space);
  }
}

void MyClientOnTimerApi::SendHeartBeat(TNetworkNode &Node) {
  if (Node.Client.getIsRun())
    TClientHeartBeatHandle(Node).Update();
}

} // namespace vm
