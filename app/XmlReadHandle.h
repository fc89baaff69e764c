#pragma once
// The start-up read: the XML store's sections into their models (and so
// into the views), or, when the store is new, the first-run defaults: this
// computer's first values, the local network, a storage folder for other
// computers' backups "Vaultmoor.Storage" at the root of the biggest fixed
// drive, made there when missing, and a local backup destination at the
// same folder. A store that the user has saved once is not
// new, so a default the user removed does not come back.
//
// The restore section gives the copies held in local destinations, kept as
// records for the restorable-copies tree, and the restore jobs, which go
// into this computer's restore model. Then the mobile box's shared files
// and folders; last, the file-type statistics are summed into the summary
// that the usage report sends.
//
// The read holds the XML lock from its first step to its last. Each
// section is read on its own: one that fails is reported and the next is
// read all the same.

#include "backup/model/MyCloudFaceInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "network/MobileBoxApi.h"
#include "network/NetworkXmlInfo.h"
#include "restore/MyRestoreDataInfo.h"
#include "restore/MyRestoreXmlInfo.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vm {

// What the start-up read needs of this computer's network: where the
// stored values go, the first-run choice of the local network, and this
// computer's first values.
struct TNetworkStartRead {
  TNetworkStoreReadTarget &Target;
  std::function<void()> SelectLocalNetwork;
  TMyPcXmlReadHandle::TFirstValues FirstValues;
};

// This computer's storage folders and their rows, and the first run's
// storage folder.
struct TCloudStartRead {
  TMyCloudInfo &Info;
  TCloudPathRows &Rows;
  std::function<void()> AddFirstCloudPath;
};

// This computer's restore side: the stored restore jobs go into its
// model and job list through Jobs, the copies held in local destinations
// into its restorable-copies tree through ReadCopies.
struct TRestoreStartRead {
  TMyRestoreDownInfo &Info;
  TRestoreDownReadSink &Jobs;
  std::function<void(const std::vector<TRestoreShowInfo> &)> ReadCopies;
};

// What the start-up read keeps for the daily usage report: the summary of
// the store's file-type statistics ("|" when it holds none; empty for a
// new store or one that could not be read).
struct TBackupAnalyzeSummary {
  std::string Text;
};

class TMyXmlReadHandle {
public:
  explicit TMyXmlReadHandle(bool IsNewStore, std::optional<TNetworkStartRead> Network = {},
                            const TCloudStartRead *Cloud = nullptr,
                            const TRestoreStartRead *Restore = nullptr,
                            TMobileBoxParts *MobileBox = nullptr)
      : IsNewStore(IsNewStore), Network(std::move(Network)), Cloud(Cloud), Restore(Restore),
        MobileBox(MobileBox) {}
  void Update();
  const std::string &getBackupAnalyze() const { return BackupAnalyze; }

  // The folder of the first-run destination: getBiggestHardDisk +
  // "Vaultmoor.Storage".
  static std::string getFirstDesPath();

private:
  void ReadXml();
  void SetFirstRunDefaults();
  void SetFirstDesItem();
  // Runs one step; an error is reported and the read goes on.
  static void Guarded(const std::string &Name, const std::function<void()> &Step);

  bool IsNewStore;
  std::optional<TNetworkStartRead> Network;
  // Nothing without storage folders.
  const TCloudStartRead *Cloud;
  // Nothing without a restore model.
  const TRestoreStartRead *Restore;
  TMobileBoxParts *MobileBox;
  std::string BackupAnalyze;
};

} // namespace vm
