#pragma once
// How one computer's storage folders are wired into its network node: the
// heartbeat lists the folders, the announcements go over the node's group
// link, the node's receivers of "nb_abi", "nb_rbi", "nb_bbc", "nb_rbc" and
// "nb_fcr" reach the folder operations, and a computer (or a mobile
// device) that comes online is told what is stored here for it.

#include "backup/model/MyCloudApiInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "network/NetworkNodeLinks.h"
#include "network/NetworkStandIns.h"
#include "network/PeerMsgReceivers.h"

#include <atomic>
#include <functional>
#include <string>

namespace vm {

class TNetworkNode;

// The node's heartbeat lists the folders of the model.
class TMyCloudPathReader final : public TCloudPathReader {
public:
  explicit TMyCloudPathReader(TMyCloudInfo &Info) : Info(Info) {}
  std::vector<std::string> ReadCloudPathList() override {
    return MyCloudInfoReadUtil::ReadCloudPathList(Info);
  }

private:
  TMyCloudInfo &Info;
};

// The announcements as peer messages with this computer's ID, over the
// node's group link (a link that is not joined drops them).
class TMyCloudEventsLink final : public TMyCloudEvents {
public:
  explicit TMyCloudEventsLink(TNetworkNode &Node) : Node(Node) {}
  void CloudPathAdded(const std::string &CloudPath) override;
  void CloudPathRemoved(const std::string &CloudPath) override;
  void CloudBackupAdded(const std::string &CloudPath, const TCloudBackupPathInfo &Item) override;
  void CloudBackupRemoved(const std::string &CloudPath, const std::string &OwnerID,
                          const std::string &BackupPath) override;
  void CloudPathAddedTo(const std::string &PcID, const std::string &CloudPath) override;
  void CloudBackupAddedTo(const std::string &PcID, const std::string &CloudPath,
                          const TCloudBackupPathInfo &Item) override;

private:
  TNetworkNode &Node;
};

// The node's receiver of the messages about its storage folders.
class TMyCloudMsgReceiver final : public TCloudMsgReceiver {
public:
  explicit TMyCloudMsgReceiver(TMyCloudParts &Parts) : Parts(Parts) {}
  void AddPcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                   const TStoredItemInfo &Item) override;
  void RemovePcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                      const std::string &BackupPath) override;
  void AddBackConnBackup(const std::string &PcID) override;
  void AddBackConnRestore(const std::string &PcID) override;
  std::string ReadCloudPcPath(const std::string &CloudPath, const std::string &PcID) override;
  std::string ReadCloudFilePath(const std::string &CloudPath, const std::string &PcID,
                                const std::string &FilePath) override;

private:
  TMyCloudParts &Parts;
};

class TNodeMyCloud;

// The node's reactions to computers coming online, fixed when the node is
// made, reach the storage folders once they are wired to it; before and
// after, the stand-ins take them.
class TCloudNodeEventsSwitch final : public TNetworkPcCloudEvents, public TMobileBoxOnline {
public:
  void Set(TNodeMyCloud *Value) { Target.store(Value); }
  void PcOnline(const std::string &PcID) override;
  void MobileDeviceOnline(const std::string &PcID) override;

private:
  std::atomic<TNodeMyCloud *> Target{nullptr};
  TCloudEventsNotYet CloudNotYet;
  TMobileBoxOnlineStandIn MobileNotYet;
};

struct TNodeMyCloudParts {
  TMyCloudInfo &Info;
  TCloudPathRows &Rows;
  TCloudXmlPost &Xml;
  // The node's storage service (TMyCloudFileHandler).
  TMyCloudFileService &FileService;
  std::function<std::string()> BiggestDiskRoot;
  // Set to the wired folders while they live.
  TCloudNodeEventsSwitch *Switch = nullptr;
};

// One computer's storage folders wired to its node and its storage
// service: made after both, freed before them; it then gives the node its
// stand-ins back.
class TNodeMyCloud {
public:
  TNodeMyCloud(TNetworkNode &Node, TNodeMyCloudParts Parts);
  ~TNodeMyCloud();
  TNodeMyCloud(const TNodeMyCloud &) = delete;
  TNodeMyCloud &operator=(const TNodeMyCloud &) = delete;

  TMyCloudParts &Parts() { return CloudParts; }

  // A computer came online: told of the folders and what they keep.
  void PcOnline(const std::string &PcID);
  // A mobile device announced itself: the mobile box folder is announced
  // (registered first when missing), then the mobile box's own list.
  void MobileDeviceOnline(const std::string &PcID);
  // The mobile box's list, while it is wired; without one the device's
  // coming online is only written down.
  void SetMobileList(TMobileBoxOnline *List) { MobileList.store(List); }

private:
  TNetworkNode &Node;
  TCloudNodeEventsSwitch *Switch;
  TMyCloudEventsLink Events;
  std::atomic<TMobileBoxOnline *> MobileList{nullptr};
  TMobileBoxOnlineStandIn NoMobileList;
  TMyCloudParts CloudParts;
  TMyCloudMsgReceiver Receiver;
};

} // namespace vm
