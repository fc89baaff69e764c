#pragma once
// The messages about storage folders, the backup items stored in them,
// requests to connect back and the files of mobile devices ("nb_"). Each
// publishes its properties parents first, PcID (the sender) first of all;
// on arrival its Update calls the operation that owns the data, on the
// computer the message arrived at.

#include "foundation/MsgInfo.h"
#include "network/PcMsgBase.h"
#include "network/PeerMsgReceivers.h"

#include <cstdint>
#include <string>

namespace vm {

// About one storage folder (CloudPath) of the computer named by PcID.
class TCloudPathChangeMsg : public TPcMsgBase, public TReceivedMsg {
public:
  void SetCloudPath(std::string Value) { CloudPath = std::move(Value); }
  void PublishFields(TPublishedFields &Fields) override;

protected:
  // The ID this computer gives the sender's storage folder.
  std::string getDesItemID() const;
  std::string CloudPath;
};

// A storage folder added on the sender ("nb_aci").
class TCloudPathAddMsg final : public TCloudPathChangeMsg {
public:
  static constexpr const char *MsgType = "nb_aci";
  void SetAvailableSpace(int64_t Value) { AvailableSpace = Value; }
  void PublishFields(TPublishedFields &Fields) override;
  std::string getMsgType() const override { return MsgType; }
  void Update() override;

private:
  int64_t AvailableSpace = 0;
};

// The free space of a storage folder's disk, sent with each heartbeat
// ("nb_sas").
class TCloudPathSetAvailableSpaceMsg final : public TCloudPathChangeMsg {
public:
  static constexpr const char *MsgType = "nb_sas";
  void SetAvailableSpace(int64_t Value) { AvailableSpace = Value; }
  void PublishFields(TPublishedFields &Fields) override;
  std::string getMsgType() const override { return MsgType; }
  void Update() override;

private:
  int64_t AvailableSpace = 0;
};

// A storage folder removed on the sender ("nb_rci").
class TCloudPathRemoveMsg final : public TCloudPathChangeMsg {
public:
  static constexpr const char *MsgType = "nb_rci";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

// About one backup item (BackupPath, its source on the owner) stored in a
// storage folder.
class TNetworkBackupChangeMsg : public TCloudPathChangeMsg {
public:
  void SetBackupPath(std::string Value) { BackupPath = std::move(Value); }
  void PublishFields(TPublishedFields &Fields) override;

protected:
  std::string BackupPath;
};

class TNetworkBackupAddMsg : public TNetworkBackupChangeMsg {
public:
  void SetIsFile(bool Value) { IsFile = Value; }
  void SetSpaceInfo(int32_t Count, int64_t Size) {
    FileCount = Count;
    FileSize = Size;
  }
  void SetLastBackupTime(TDateTime Value) { LastBackupTime = Value; }
  void SetIsSaveDeleted(bool Value) { IsSaveDeleted = Value; }
  // PasswordMD5 is the MD5 text of the item's password, never the
  // password itself.
  void SetEncryptInfo(bool Encrypted, std::string PasswordMD5, std::string Hint) {
    IsEncrypted = Encrypted;
    Password = std::move(PasswordMD5);
    PasswordHint = std::move(Hint);
  }
  void PublishFields(TPublishedFields &Fields) override;

protected:
  TStoredItemInfo getItemInfo() const;

  bool IsFile = false;
  int32_t FileCount = 0;
  int64_t FileSize = 0;
  TDateTime LastBackupTime;
  bool IsSaveDeleted = false;
  bool IsEncrypted = false;
  std::string Password;
  std::string PasswordHint;
  bool IsIncomplete = false;
};

// The owner completed a backup into the receiver's storage folder
// ("nb_abi").
class TNetworkBackupAddCloudMsg : public TNetworkBackupAddMsg {
public:
  static constexpr const char *MsgType = "nb_abi";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

// The owner's copy in the receiver's storage folder holds files while its
// job is not completed ("nb_hbi"; a type of its own, so that the
// announcements of completed jobs keep their bytes and older peers, which
// know no such type, list nothing incomplete).
class TNetworkBackupHeldCloudMsg final : public TNetworkBackupAddCloudMsg {
public:
  static constexpr const char *MsgType = "nb_hbi";
  TNetworkBackupHeldCloudMsg() { IsIncomplete = true; }
  std::string getMsgType() const override { return MsgType; }
};

// The storage computer lists a copy it keeps for its owner ("nb_ari").
class TCloudBackupAddRestoreMsg : public TNetworkBackupAddMsg {
public:
  static constexpr const char *MsgType = "nb_ari";
  void SetOwnerInfo(std::string ID, std::string Name) {
    OwnerID = std::move(ID);
    OwnerName = std::move(Name);
  }
  void PublishFields(TPublishedFields &Fields) override;
  std::string getMsgType() const override { return MsgType; }
  void Update() override;

private:
  std::string OwnerID;
  std::string OwnerName;
};

// The storage computer lists a copy it keeps for its owner, whose job is
// not completed ("nb_hri").
class TCloudBackupHeldRestoreMsg final : public TCloudBackupAddRestoreMsg {
public:
  static constexpr const char *MsgType = "nb_hri";
  TCloudBackupHeldRestoreMsg() { IsIncomplete = true; }
  std::string getMsgType() const override { return MsgType; }
};

// The owner removed a backup item stored in the receiver's storage folder
// ("nb_rbi").
class TNetworkBackupRemoveCloudMsg final : public TNetworkBackupChangeMsg {
public:
  static constexpr const char *MsgType = "nb_rbi";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

// The storage computer forgot a copy it kept ("nb_rri").
class TCloudBackupRemoveRestoreMsg final : public TNetworkBackupChangeMsg {
public:
  static constexpr const char *MsgType = "nb_rri";
  void SetOwnerID(std::string Value) { OwnerID = std::move(Value); }
  void PublishFields(TPublishedFields &Fields) override;
  std::string getMsgType() const override { return MsgType; }
  void Update() override;

private:
  std::string OwnerID;
};

// Requests to connect back and their answers; the sender is the computer
// to connect to, or the one answering.
class TBackConnMsgBase : public TPcMsgBase, public TReceivedMsg {};

// "Connect back to me for a backup" ("nb_bbc").
class TBackupItemBackConnMsg final : public TBackConnMsgBase {
public:
  static constexpr const char *MsgType = "nb_bbc";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

class TBackupItemBackConnBusyMsg final : public TBackConnMsgBase {
public:
  static constexpr const char *MsgType = "nb_bbcb";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

class TBackupItemBackConnErrorMsg final : public TBackConnMsgBase {
public:
  static constexpr const char *MsgType = "nb_bbce";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

// "Connect back to me for a restore" ("nb_rbc").
class TRestoreItemBackConnMsg final : public TBackConnMsgBase {
public:
  static constexpr const char *MsgType = "nb_rbc";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

class TRestoreItemBackConnBusyMsg final : public TBackConnMsgBase {
public:
  static constexpr const char *MsgType = "nb_rbcb";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

class TRestoreItemBackConnErrorMsg final : public TBackConnMsgBase {
public:
  static constexpr const char *MsgType = "nb_rbce";
  std::string getMsgType() const override { return MsgType; }
  void Update() override;
};

// One change line of the mobile box, for mobile devices ("nb_fcn"); this
// program receives it and does nothing with it.
class TFileChangeNotifyMsg final : public TPcMsgBase {
public:
  static constexpr const char *MsgType = "nb_fcn";
  void SetFileChangeStr(std::string Value) { FileChangeStr = std::move(Value); }
  void PublishFields(TPublishedFields &Fields) override;
  std::string getMsgType() const override { return MsgType; }

private:
  std::string FileChangeStr;
};

// A mobile device renames one of the files it keeps in a storage folder
// here ("nb_fcr"). Both names must lead to a place inside the device's own
// folder of that storage folder; a rename never replaces an existing file.
class TFileChangeRenameMsg final : public TPcMsgBase, public TReceivedMsg {
public:
  static constexpr const char *MsgType = "nb_fcr";
  void SetCloudPath(std::string Value) { CloudPath = std::move(Value); }
  void SetChangeName(std::string Old, std::string New) {
    OldName = std::move(Old);
    NewName = std::move(New);
  }
  void PublishFields(TPublishedFields &Fields) override;
  std::string getMsgType() const override { return MsgType; }
  void Update() override;

private:
  std::string CloudPath;
  std::string OldName;
  std::string NewName;
};

// Builds the "nb_" messages for the computer they arrive at; any other type
// of the family builds nothing.
class TNetworkBackupMsgFactory final : public TMsgTableFactory {
public:
  static constexpr const char *FactoryName = "nb_";
  TNetworkBackupMsgFactory(TNetworkOps &Ops, TPeerMsgReceivers &Receivers);

private:
  const TPeerMsgContext Context;
};

} // namespace vm
