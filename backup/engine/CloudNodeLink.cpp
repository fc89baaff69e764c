#include "backup/engine/CloudNodeLink.h"

#include "foundation/MyHardDisk.h"
#include "network/MyNetPcInfo.h"
#include "network/NetworkBackupMsg.h"
#include "network/NetworkNode.h"

namespace vm {

namespace {

// The free space is measured anew for each message, on the disk that holds CloudPath, so a folder
// announced twice may report two different values.
TCloudPathAddMsg FolderAddMsg(TNetworkNode &Node, const std::string &CloudPath) {
  TCloudPathAddMsg msg;
  msg.SetPcID(Node.Model.PcInfo.PcID.get());
  msg.SetCloudPath(CloudPath);
  msg.SetAvailableSpace(MyHardDisk::getHardDiskFreeSize(CloudPath));
  return msg;
}

// Fills what both kinds of announcement share. PcID is the computer that stores the copy, while
// the owner is the computer whose item was backed up; the two must not be swapped.
void FillItemAddMsg(TCloudBackupAddRestoreMsg &msg, TNetworkNode &Node,
                    const std::string &CloudPath, const TCloudBackupPathInfo &Item) {
  msg.SetPcID(Node.Model.PcInfo.PcID.get());
  msg.SetCloudPath(CloudPath);
  msg.SetBackupPath(Item.BackupPath);
  msg.SetIsFile(Item.IsFile);
  msg.SetSpaceInfo(Item.FileCount, Item.ItemSize);
  msg.SetLastBackupTime(Item.LastBackupTime);
  msg.SetIsSaveDeleted(Item.IsSaveDeleted);
  msg.SetEncryptInfo(Item.IsEncrypted, Item.Password, Item.PasswordHint);
  // The name is looked up in this computer's own records. For an owner that has none, the ID is
  // sent as the name, so the receiver does not get an empty one.
  std::string ownerName = MyNetPcInfoReadUtil::ReadName(Node.Model.NetPcInfo, Item.OwnerID);
  msg.SetOwnerInfo(Item.OwnerID, ownerName.empty() ? Item.OwnerID : ownerName);
}

// Sends the announcement of a kept copy, of a completed job or not.
template <class TSend>
void SendItemAddMsg(TNetworkNode &Node, const std::string &CloudPath,
                    const TCloudBackupPathInfo &Item, const TSend &Send) {
  TCloudBackupAddRestoreMsg completed;
  TCloudBackupHeldRestoreMsg held;
  // Bound by reference, so an incomplete item is sent as the held message with its own type; a
  // copy into the base type would turn it into the announcement of a completed job.
  TCloudBackupAddRestoreMsg &msg = Item.IsIncomplete ? held : completed;
  FillItemAddMsg(msg, Node, CloudPath, Item);
  Send(msg);
}

} // namespace

// ---- announcements -------------------------------------------------------------

void TMyCloudEventsLink::CloudPathAdded(const std::string &CloudPath) {
  TCloudPathAddMsg msg = FolderAddMsg(Node, CloudPath);
  Node.Client.SendMsgToAll(msg);
}

void TMyCloudEventsLink::CloudPathRemoved(const std::string &CloudPath) {
  TCloudPathRemoveMsg msg;
  msg.SetPcID(Node.Model.PcInfo.PcID.get());
  msg.SetCloudPath(CloudPath);
  Node.Client.SendMsgToAll(msg);
}

void TMyCloudEventsLink::CloudBackupAdded(const std::string &CloudPath,
                                          const TCloudBackupPathInfo &Item) {
  SendItemAddMsg(Node, CloudPath, Item,
                 [this](TCloudBackupAddRestoreMsg &msg) { Node.Client.SendMsgToAll(msg); });
}

void TMyCloudEventsLink::CloudBackupRemoved(const std::string &CloudPath,
                                            const std::string &OwnerID,
                                            const std::string &BackupPath) {
  TCloudBackupRemoveRestoreMsg msg;
  msg.SetPcID(Node.Model.PcInfo.PcID.get());
  msg.SetCloudPath(CloudPath);
  msg.SetBackupPath(BackupPath);
  msg.SetOwnerID(OwnerID);
  Node.Client.SendMsgToAll(msg);
}

void TMyCloudEventsLink::CloudPathAddedTo(const std::string &PcID, const std::string &CloudPath) {
  TCloudPathAddMsg msg = FolderAddMsg(Node, CloudPath);
  Node.Client.SendMsgToPc(PcID, msg);
}

void TMyCloudEventsLink::CloudBackupAddedTo(const std::string &PcID, const std::string &CloudPath,
                                            const TCloudBackupPathInfo &Item) {
  // PcID is captured by reference, which holds because Send is called before SendItemAddMsg
  // returns; a send put off until later would need its own copy.
  SendItemAddMsg(Node, CloudPath, Item, [this, &PcID](TCloudBackupAddRestoreMsg &msg) {
    Node.Client.SendMsgToPc(PcID, msg);
  });
}

// ---- receivers -------------------------------------------------------------------

void TMyCloudMsgReceiver::AddPcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                                      const TStoredItemInfo &Item) {
  // The two names differ only in case: Item is what came in, item is what gets stored. The owner
  // comes from the argument, and FileSize becomes ItemSize.
  TCloudBackupPathInfo item;
  item.BackupPath = Item.BackupPath;
  item.OwnerID = OwnerPcID;
  item.IsFile = Item.IsFile;
  item.FileCount = Item.FileCount;
  item.ItemSize = Item.FileSize;
  item.LastBackupTime = Item.LastBackupTime;
  item.IsSaveDeleted = Item.IsSaveDeleted;
  item.IsEncrypted = Item.IsEncrypted;
  item.Password = Item.Password;
  item.PasswordHint = Item.PasswordHint;
  item.IsIncomplete = Item.IsIncomplete;
  MyCloudPcBackupAppApi::AddItem(Parts, CloudPath, item);
}

void TMyCloudMsgReceiver::RemovePcBackup(const std::string &CloudPath,
                                         const std::string &OwnerPcID,
                                         const std::string &BackupPath) {
  MyCloudPcBackupAppApi::RemoveItem(Parts, CloudPath, OwnerPcID, BackupPath);
}

void TMyCloudMsgReceiver::AddBackConnBackup(const std::string &PcID) {
  MyCloudPathAppApi::AddBackConnBackup(Parts, PcID);
}

void TMyCloudMsgReceiver::AddBackConnRestore(const std::string &PcID) {
  MyCloudPathAppApi::AddBackConnRestore(Parts, PcID);
}

std::string TMyCloudMsgReceiver::ReadCloudPcPath(const std::string &CloudPath,
                                                 const std::string &PcID) {
  return MyCloudInfoReadUtil::ReadCloudPcPath(Parts.Info, CloudPath, PcID);
}

std::string TMyCloudMsgReceiver::ReadCloudFilePath(const std::string &CloudPath,
                                                   const std::string &PcID,
                                                   const std::string &FilePath) {
  return MyCloudInfoReadUtil::ReadCloudFilePath(Parts.Info, CloudPath, PcID, FilePath);
}

// ---- the node ----------------------------------------------------------------------

void TCloudNodeEventsSwitch::PcOnline(const std::string &PcID) {
  if (TNodeMyCloud *cloud = Target.load())
    cloud->PcOnline(PcID);
  else
    CloudNotYet.PcOnline(PcID);
}

void TCloudNodeEventsSwitch::MobileDeviceOnline(const std::string &PcID) {
  if (TNodeMyCloud *cloud = Target.load())
    cloud->MobileDeviceOnline(PcID);
  else
    MobileNotYet.MobileDeviceOnline(PcID);
}

// An empty BiggestDiskRoot is replaced by the real disk lookup, so a caller can supply its own
// root and the operations need no test for an empty function.
TNodeMyCloud::TNodeMyCloud(TNetworkNode &Node, TNodeMyCloudParts Parts)
    : Node(Node), Switch(Parts.Switch), Events(Node),
      CloudParts{Parts.Info,
                 Parts.Rows,
                 Parts.Xml,
                 Events,
                 Parts.FileService,
                 Parts.BiggestDiskRoot ? std::move(Parts.BiggestDiskRoot)
                                       : std::function<std::string()>(MyHardDisk::getBiggestHardDisk)},
      Receiver(CloudParts) {
  // Done in the body, when the members are built, since messages and events may arrive as soon as
  // the node and the switch know this object.
  Node.MsgReceivers.Cloud = &Receiver;
  if (Switch)
    Switch->Set(this);
}

// Undoes the constructor in reverse order. The body runs before the members are destroyed, so
// Receiver and CloudParts still exist while the pointers to them are taken back.
TNodeMyCloud::~TNodeMyCloud() {
  if (Switch)
    Switch->Set(nullptr);
  Node.MsgReceivers.Cloud = &Node.MsgReceivers.CloudStandIn;
}

// Whether the computer is an iOS device is read from the node's records at this moment and handed
// on with the event.
void TNodeMyCloud::PcOnline(const std::string &PcID) {
  MyCloudPcPathAppApi::PcOnline(CloudParts, PcID,
                                MyNetPcInfoReadUtil::ReadIsIos(Node.Model.NetPcInfo, PcID));
}

// The box is added first, so it is in place when the list hears of the device. Until a list is
// set, NoMobileList takes the call.
void TNodeMyCloud::MobileDeviceOnline(const std::string &PcID) {
  MyCloudPathUserApi::AddMoblieBox(CloudParts);
  if (TMobileBoxOnline *list = MobileList.load())
    list->MobileDeviceOnline(PcID);
  else
    NoMobileList.MobileDeviceOnline(PcID);
}

} // namespace vm
