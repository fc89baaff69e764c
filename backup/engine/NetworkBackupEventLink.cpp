/*
 * Turns the backup model's events into messages for the storage computer named in the destination
 * ID. That ID is split in two: the computer part addresses the message and the path part travels
 * inside it. Completed and held copies share one routine and differ only in the message type.
 */
#include "backup/engine/NetworkBackupEventLink.h"

#include "foundation/MyDatetime.h"
#include "foundation/MyFilePath.h"
#include "network/MyClient.h"
#include "network/NetworkBackupMsg.h"

namespace vm {

TNetworkBackupEventLink::TNetworkBackupEventLink(TMyClient &Client, const TSharedText &MyPcID,
                                                 const TClock &Clock)
    : Client(Client), MyPcID(MyPcID), Clock(Clock) {
  TNetworkBackupEvent::Install(this);
}

TNetworkBackupEventLink::~TNetworkBackupEventLink() {
  // A link created later may have installed itself meanwhile; it must stay in place when this
  // older one goes.
  if (&TNetworkBackupEvent::Current() == this)
    TNetworkBackupEvent::Install(nullptr);
}

void TNetworkBackupEventLink::RemoveBackupItem(const std::string &DesItemID,
                                               const std::string &SourcePath) {
  TNetworkBackupRemoveCloudMsg msg;
  // The ID is read from the shared text at each send, so a link created before the ID changed
  // still sends the current one.
  msg.SetPcID(MyPcID.get());
  msg.SetCloudPath(NetworkDesItemUtil::getCloudPath(DesItemID));
  msg.SetBackupPath(SourcePath);
  Client.SendMsgToPc(NetworkDesItemUtil::getPcID(DesItemID), msg);
}

void TNetworkBackupEventLink::BackupCompleted(const TBackupCompletedEventParams &Params) {
  SendCopy(Params, false);
}

void TNetworkBackupEventLink::CopyHeld(const TBackupCompletedEventParams &Params) {
  SendCopy(Params, true);
}

void TNetworkBackupEventLink::SendCopy(const TBackupCompletedEventParams &Params,
                                       bool IsIncomplete) {
  TNetworkBackupAddCloudMsg completed;
  TNetworkBackupHeldCloudMsg held;
  // A reference, so the held message keeps its own type while both kinds are filled through the
  // common base. Assigning to a base object here would slice it into a completed message.
  TNetworkBackupAddCloudMsg &msg = IsIncomplete ? held : completed;
  msg.SetPcID(MyPcID.get());
  msg.SetCloudPath(NetworkDesItemUtil::getCloudPath(Params.DesItemID));
  msg.SetBackupPath(Params.SourcePath);
  msg.SetIsFile(Params.IsFile);
  msg.SetSpaceInfo(Params.FileCount, Params.FileSpce);
  // The time is that of the announcement, read from the injected clock, not one carried in Params.
  msg.SetLastBackupTime(TDateTime::Now(Clock));
  msg.SetIsSaveDeleted(Params.IsSaveDeleted);
  msg.SetEncryptInfo(Params.IsEncrypted, Params.Password, Params.PasswordHint);
  Client.SendMsgToPc(NetworkDesItemUtil::getPcID(Params.DesItemID), msg);
}

} // namespace vm
