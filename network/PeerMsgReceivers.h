#pragma once
// What a received message acts on beyond the computer model and the backup
// model: the storage folders and the items stored in them, the answers to a
// request to connect back, the restore lists and the contact jobs. Each is a
// narrow interface named for the objects that own that data. A node holds
// one set; until those objects exist, stand-ins take their place, and each
// call that a stand-in cannot carry out is written to the day log and
// counted, never lost silently. The set is filled before the node's
// threads run and is then only read.

#include "foundation/MsgInfo.h"
#include "foundation/MyDatetime.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace vm {

struct TNetworkOps;

// The fields of a backup item as its owner announces it to the computer
// that stores it, and as that computer lists it for restore.
struct TStoredItemInfo {
  std::string BackupPath;
  bool IsFile = false;
  int32_t FileCount = 0;
  int64_t FileSize = 0;
  TDateTime LastBackupTime;
  bool IsSaveDeleted = false;
  bool IsEncrypted = false;
  // The MD5 text of the item's password.
  std::string Password;
  std::string PasswordHint;
  // The owner's job is not completed yet; missing from older peers, whose
  // announcements are of completed jobs only.
  bool IsIncomplete = false;
  bool operator==(const TStoredItemInfo &) const = default;
};

// Storage folders and stored items (MyCloudPcBackupAppApi,
// MyCloudPathAppApi, MyCloudInfoReadUtil).
class TCloudMsgReceiver {
public:
  virtual ~TCloudMsgReceiver() = default;
  // MyCloudPcBackupAppApi.AddItem: the owner completed a backup into one of
  // this computer's storage folders.
  virtual void AddPcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                           const TStoredItemInfo &Item) = 0;
  // MyCloudPcBackupAppApi.RemoveItem.
  virtual void RemovePcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                              const std::string &BackupPath) = 0;
  // MyCloudPathAppApi.AddBackConnBackup / AddBackConnRestore: connect back
  // to that computer for a backup or a restore.
  virtual void AddBackConnBackup(const std::string &PcID) = 0;
  virtual void AddBackConnRestore(const std::string &PcID) = 0;
  // MyCloudInfoReadUtil.ReadCloudPcPath: the owner's own folder inside the
  // storage folder; empty when this computer has no such storage folder.
  virtual std::string ReadCloudPcPath(const std::string &CloudPath, const std::string &PcID) = 0;
  // MyCloudInfoReadUtil.ReadCloudFilePath: where the owner's copy of a
  // path lies; empty when this computer has no such storage folder.
  virtual std::string ReadCloudFilePath(const std::string &CloudPath, const std::string &PcID,
                                        const std::string &FilePath) = 0;
};

// The answer of a storage computer to a request to connect back: the
// backup side's connection handler (TMyBackupFileConnectHandler) or the
// restore side's (TMyRestoreDownConnectHandler).
class TBackConnAnswerReceiver {
public:
  virtual ~TBackConnAnswerReceiver() = default;
  virtual void BackConnBusy(const std::string &PcID) = 0;
  virtual void BackConnError(const std::string &PcID) = 0;
};

// The restore lists of copies that other computers hold for this one
// (RestoreDesAppApi, RestoreItemAppApi).
class TRestoreListReceiver {
public:
  virtual ~TRestoreListReceiver() = default;
  virtual void AddNetworkDes(const std::string &DesItemID) = 0;
  virtual void RemoveNetworkDes(const std::string &DesItemID) = 0;
  virtual void AddNetworkItem(const std::string &DesItemID, const std::string &OwnerID,
                              const std::string &OwnerName, const TStoredItemInfo &Item) = 0;
  virtual void RemoveNetworkItem(const std::string &DesItemID, const std::string &BackupPath,
                                 const std::string &OwnerID) = 0;
};

// A computer outside the group and the addresses it can be reached at.
struct TOutsidePcInfo {
  std::string PcID;
  std::string LanIp, LanPort;
  std::string InternetIp, InternetPort;
  bool operator==(const TOutsidePcInfo &) const = default;
};

// The contact jobs (TMyMasterSendHandler).
class TContactJobReceiver {
public:
  virtual ~TContactJobReceiver() = default;
  // Queues a ping to the computer at its LAN address, then its Internet
  // address.
  virtual void AddInternetPing(const TOutsidePcInfo &Pc) = 0;
};

// A stand-in: what it is given is logged and counted.
class TDroppingStandIn {
public:
  explicit TDroppingStandIn(std::string OwnerName) : OwnerName(std::move(OwnerName)) {}
  int getDroppedCount() const { return DroppedCount.load(); }

protected:
  void Drop(const std::string &What);

private:
  const std::string OwnerName;
  std::atomic<int> DroppedCount{0};
};

class TMyCloudStandIn final : public TCloudMsgReceiver, public TDroppingStandIn {
public:
  TMyCloudStandIn() : TDroppingStandIn("storage folders") {}
  void AddPcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                   const TStoredItemInfo &Item) override;
  void RemovePcBackup(const std::string &CloudPath, const std::string &OwnerPcID,
                      const std::string &BackupPath) override;
  void AddBackConnBackup(const std::string &PcID) override;
  void AddBackConnRestore(const std::string &PcID) override;
  // No storage folder is known: every path is empty.
  std::string ReadCloudPcPath(const std::string &CloudPath, const std::string &PcID) override;
  std::string ReadCloudFilePath(const std::string &CloudPath, const std::string &PcID,
                                const std::string &FilePath) override;
};

class TBackConnAnswerStandIn final : public TBackConnAnswerReceiver, public TDroppingStandIn {
public:
  using TDroppingStandIn::TDroppingStandIn;
  void BackConnBusy(const std::string &PcID) override;
  void BackConnError(const std::string &PcID) override;
};

class TRestoreListStandIn final : public TRestoreListReceiver, public TDroppingStandIn {
public:
  TRestoreListStandIn() : TDroppingStandIn("restore lists") {}
  void AddNetworkDes(const std::string &DesItemID) override;
  void RemoveNetworkDes(const std::string &DesItemID) override;
  void AddNetworkItem(const std::string &DesItemID, const std::string &OwnerID,
                      const std::string &OwnerName, const TStoredItemInfo &Item) override;
  void RemoveNetworkItem(const std::string &DesItemID, const std::string &BackupPath,
                         const std::string &OwnerID) override;
};

class TMyMasterSendStandIn final : public TContactJobReceiver, public TDroppingStandIn {
public:
  TMyMasterSendStandIn() : TDroppingStandIn("contact jobs") {}
  void AddInternetPing(const TOutsidePcInfo &Pc) override;
};

// One computer's receivers. Each points at its stand-in until the owning
// objects are made and set in its place.
class TPeerMsgReceivers {
public:
  TPeerMsgReceivers() = default;
  TPeerMsgReceivers(const TPeerMsgReceivers &) = delete;
  TPeerMsgReceivers &operator=(const TPeerMsgReceivers &) = delete;

  TMyCloudStandIn CloudStandIn;
  TBackConnAnswerStandIn BackupConnStandIn{"backup back-connections"};
  TBackConnAnswerStandIn RestoreConnStandIn{"restore back-connections"};
  TRestoreListStandIn RestoreListStandIn;
  TMyMasterSendStandIn ContactStandIn;

  TCloudMsgReceiver *Cloud = &CloudStandIn;
  TBackConnAnswerReceiver *BackupConn = &BackupConnStandIn;
  TBackConnAnswerReceiver *RestoreConn = &RestoreConnStandIn;
  TRestoreListReceiver *RestoreList = &RestoreListStandIn;
  TContactJobReceiver *Contact = &ContactStandIn;
};

// The computer a message arrived at: what its Update acts on.
struct TPeerMsgContext {
  TNetworkOps &Ops;
  TPeerMsgReceivers &Receivers;
};

// A message that acts on the computer it arrived at. Its factory hands it
// that computer; a message built for sending has none, and running its
// Update is an error.
class TReceivedMsg {
public:
  void SetContext(const TPeerMsgContext &Value) { Context = &Value; }

protected:
  const TPeerMsgContext &getContext() const;

private:
  const TPeerMsgContext *Context = nullptr;
};

// Adds TMsg's type to a factory; each message it builds acts on Context.
template <class TMsg>
void AddReceivedType(TMsgTableFactory &Factory, const TPeerMsgContext &Context) {
  Factory.AddType(TMsg::MsgType, [&Context]() -> std::unique_ptr<TMsgBase> {
    auto msg = std::make_unique<TMsg>();
    if constexpr (std::is_base_of_v<TReceivedMsg, TMsg>)
      msg->SetContext(Context);
    return msg;
  });
}

} // namespace vm
