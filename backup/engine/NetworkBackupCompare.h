#pragma once
// The comparers of a backup job to a storage computer: the source is
// listed here as for a local job (with keep-alive lines on the main
// connection while it is read), the copy is listed by the storage
// computer over the main connection, deeply within its entry budget.
//
// A remote listing that fails stops the compare, and so the job: the
// connection is gone or out of step, and an empty copy would otherwise
// make every file an upload.

#include "backup/engine/BackupCompare.h"
#include "backup/engine/NetworkBackupJob.h"

namespace vm {

class TNetworkFolderCompareHandler final : public TBackupFolderCompareHandler {
public:
  void SetParams(const TBackupParamsData &Params) override;

protected:
  bool FindDesFileInfo() override;
  // An unfinished copy the storage computer lists is left over from an
  // upload cut short: it is removed.
  bool getIsUnfinishedName(const std::string &Name) override;
  std::unique_ptr<TBackupFolderCompareHandler> CreateSameHandler() override;
  bool getIsDesListedAsText() const override { return true; }

private:
  const TNetworkBackupParamsData *NetworkParams = nullptr;
};

class TNetworkFileCompareHandler final : public TBackupFileCompareHandler {
public:
  void SetParams(const TBackupParamsData &Params) override;
  // No result at all when a remote request failed.
  void Update() override;

protected:
  bool FindDesFileInfo() override;
  void FindParentFileInfo() override;
  bool getIsDesListedAsText() const override { return true; }

private:
  TTcpSocket *TcpSocket = nullptr;
  bool IsLost = false;
};

} // namespace vm
