#pragma once
// The backup model's announcements to storage computers, as peer messages
// over one node's group link: a completed run ("nb_abi") and a removed item
// ("nb_rbi"), each to the storage computer of the item's destination with
// this computer's ID. A link that is not joined drops them; the storage
// computer then learns of the item at its next completed run. The object
// installs itself as the backup model's announcer while it lives.

#include "backup/model/MyBackupEventInfo.h"
#include "foundation/Clock.h"
#include "foundation/SharedText.h"

namespace vm {

class TMyClient;

class TNetworkBackupEventLink final : public TNetworkBackupEvent {
public:
  TNetworkBackupEventLink(TMyClient &Client, const TSharedText &MyPcID,
                          const TClock &Clock = TClock::System());
  ~TNetworkBackupEventLink() override;
  TNetworkBackupEventLink(const TNetworkBackupEventLink &) = delete;
  TNetworkBackupEventLink &operator=(const TNetworkBackupEventLink &) = delete;

  void RemoveBackupItem(const std::string &DesItemID, const std::string &SourcePath) override;
  // The item's time is the current local time.
  void BackupCompleted(const TBackupCompletedEventParams &Params) override;
  void CopyHeld(const TBackupCompletedEventParams &Params) override;

private:
  void SendCopy(const TBackupCompletedEventParams &Params, bool IsIncomplete);
  TMyClient &Client;
  const TSharedText &MyPcID;
  const TClock &Clock;
};

} // namespace vm
