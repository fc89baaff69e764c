#include "network/PeerMsgReceivers.h"

#include "foundation/DayLog.h"

#include <stdexcept>

namespace vm {

void TDroppingStandIn::Drop(const std::string &What) {
  // The counter is atomic, so drops from several threads are all counted. For BackConnBusy("pc1")
  // on BackupConnStandIn the log line ends "no backup back-connections here yet: pc1 is too busy
  // to connect back".
  ++DroppedCount;
  MyDayLog::WriteDayLog("Peer message not carried out, no " + OwnerName + " here yet: " + What);
}

void TMyCloudStandIn::AddPcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                                  const TStoredItemInfo &Item) {
  Drop("stored item " + Item.BackupPath + " of " + OwnerPcID + " in " + CloudPath);
}

void TMyCloudStandIn::RemovePcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                                     const std::string &BackupPath) {
  Drop("removal of stored item " + BackupPath + " of " + OwnerPcID + " in " + CloudPath);
}

void TMyCloudStandIn::AddBackConnBackup(const std::string &PcID) {
  Drop("connect back to " + PcID + " for a backup");
}

void TMyCloudStandIn::AddBackConnRestore(const std::string &PcID) {
  Drop("connect back to " + PcID + " for a restore");
}

std::string TMyCloudStandIn::ReadCloudPcPath(const std::string &CloudPath,
                                             const std::string &PcID) {
  Drop("folder of " + PcID + " in " + CloudPath);
  return {};
}

std::string TMyCloudStandIn::ReadCloudFilePath(const std::string &CloudPath,
                                               const std::string &PcID,
                                               const std::string &FilePath) {
  Drop("path of " + FilePath + " of " + PcID + " in " + CloudPath);
  return {};
}

void TBackConnAnswerStandIn::BackConnBusy(const std::string &PcID) {
  Drop(PcID + " is too busy to connect back");
}

void TBackConnAnswerStandIn::BackConnError(const std::string &PcID) {
  Drop(PcID + " could not connect back");
}

void TRestoreListStandIn::AddNetworkDes(const std::string &DesItemID) {
  Drop("restore source " + DesItemID);
}

void TRestoreListStandIn::RemoveNetworkDes(const std::string &DesItemID) {
  Drop("removal of restore source " + DesItemID);
}

void TRestoreListStandIn::AddNetworkItem(const std::string &DesItemID, const std::string &OwnerID,
                                         const std::string &, const TStoredItemInfo &Item) {
  // Only the path and the two IDs are logged; the owner's name, the item's password text and its
  // hint are left out.
  Drop("restorable copy " + Item.BackupPath + " of " + OwnerID + " in " + DesItemID);
}

void TRestoreListStandIn::RemoveNetworkItem(const std::string &DesItemID,
                                            const std::string &BackupPath,
                                            const std::string &OwnerID) {
  Drop("removal of restorable copy " + BackupPath + " of " + OwnerID + " in " + DesItemID);
}

void TMyMasterSendStandIn::AddInternetPing(const TOutsidePcInfo &Pc) {
  Drop("ping to " + Pc.PcID + " at " + Pc.LanIp + ":" + Pc.LanPort + " and " + Pc.InternetIp + ":" +
       Pc.InternetPort);
}

const TPeerMsgContext &TReceivedMsg::getContext() const {
  // Context stays null unless SetContext was called, as AddReceivedType does for messages it
  // builds. Only the pointer is kept, so the context must outlive the message.
  if (!Context)
    throw std::logic_error("a message built for sending was run as received");
  return *Context;
}

} // namespace vm
