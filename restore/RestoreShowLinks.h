#pragma once
// Where the restorable copies learn of new and removed copies: the
// announcements of other computers' storage services ("nb_aci", "nb_rci",
// "nb_ari", "nb_rri") and the local backups of this computer. Both are
// made per computer over its restorable-copies operations; the program
// sets them in place of their stand-ins.

#include "backup/model/MyBackupEventInfo.h"
#include "foundation/Clock.h"
#include "network/PeerMsgReceivers.h"
#include "restore/RestoreShowApi.h"

namespace vm {

class TMyBackupCopyRemoveHandler;

// The restore lists that other computers' storage services announce. A
// destination ID is the sender's ID, ":" and its storage path as sent.
class TRestoreListFromPeers final : public TRestoreListReceiver {
public:
  explicit TRestoreListFromPeers(const TRestoreShowOps &Ops) : Ops(Ops) {}
  void AddNetworkDes(const std::string &DesItemID) override;
  void RemoveNetworkDes(const std::string &DesItemID) override;
  void AddNetworkItem(const std::string &DesItemID, const std::string &OwnerID,
                      const std::string &OwnerName, const TStoredItemInfo &Item) override;
  void RemoveNetworkItem(const std::string &DesItemID, const std::string &BackupPath,
                         const std::string &OwnerID) override;

private:
  const TRestoreShowOps &Ops;
};

// What the backup operations tell the restore side of local destinations:
// a destination added or removed, a backup item completed (its copy is
// listed as "My Computer"'s, backed up now) or removed with its copy (the
// copy leaves the list, and its files are deleted by the backup copy
// remover, which keeps what the destination's other items still hold).
class TLocalBackupRestoreEvents final : public TLocalBackupEvent {
public:
  TLocalBackupRestoreEvents(const TRestoreShowOps &Ops, TMyBackupCopyRemoveHandler &Remover,
                            const TClock &Clock = TClock::System())
      : Ops(Ops), Remover(Remover), Clock(Clock) {}
  void AddDesPath(const std::string &DesPath) override;
  void RemoveDesPath(const std::string &DesPath) override;
  void RemoveBackupItem(const std::string &DesPath, const std::string &SourcePath) override;
  void BackupCompleted(const TBackupCompletedEventParams &Params) override;
  void CopyHeld(const TBackupCompletedEventParams &Params) override;

private:
  // The copy as listed, backed up now.
  void ListCopy(const TBackupCompletedEventParams &Params, bool IsIncomplete);

  const TRestoreShowOps &Ops;
  TMyBackupCopyRemoveHandler &Remover;
  const TClock &Clock;
};

} // namespace vm
