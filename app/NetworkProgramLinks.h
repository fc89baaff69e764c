#pragma once
// What the program links a network node to on the side of its other
// parts: the backup operations that follow a computer going online or
// offline, the question the network menu asks, and the network error
// panel as the backup operations reach it.

#include "backup/model/MyBackupEventInfo.h"
#include "network/NetworkNodeLinks.h"
#include "network/NetworkStatusApi.h"

namespace vm {

// The backup operations: destinations on that computer follow it, and
// the items due there start; this computer itself starts its unfinished
// local items.
class TBackupPcEventLink final : public TNetworkPcBackupEvents {
public:
  void SetNetworkPcIsOnline(const std::string &PcID, bool IsOnline) override;
  void PcOnlineBackup(const std::string &PcID) override;
  void LocalOnlineBackup() override;
};

// A message box with Yes and No; errors and warnings go to the UI thread
// as a view change whose box nobody waits for.
class TMessageBoxAskUser final : public TNetworkAskUser {
public:
  bool AskYesNo(const std::string &Question) override;
  void ShowError(const std::string &Text) override;
  void ShowWarning(const std::string &Text) override;
};

// The backup operations' view of the network error panel: the node's.
// Made, it serves the process; freed, it hands back to the stand-in.
class TNetworkErrorStatusLink final : public TNetworkErrorStatus {
public:
  explicit TNetworkErrorStatusLink(NetworkErrorStatusApi &ErrorStatus);
  ~TNetworkErrorStatusLink() override;
  TNetworkErrorStatusLink(const TNetworkErrorStatusLink &) = delete;
  TNetworkErrorStatusLink &operator=(const TNetworkErrorStatusLink &) = delete;
  void HideError() override { ErrorStatus.HideError(); }

private:
  NetworkErrorStatusApi &ErrorStatus;
};

} // namespace vm
