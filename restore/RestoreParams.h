#pragma once
// What every object of one running restore job shares: the job's options
// read from the restore model when it starts, its cipher key (derived once
// for the whole job), its speed meter, its cancel test and the save folder
// opened as a root beneath which every file of the job is written.

#include "backup/engine/FileCipher.h"
#include "backup/engine/SpeedReader.h"
#include "backup/engine/TransferSpeedMeter.h"
#include "backup/model/FileBaseInfo.h"
#include "foundation/Clock.h"
#include "platform/RootedFolder.h"
#include "restore/MyRestoreDataInfo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vm {

struct TRestoreDownOps;
class TRestoreUserConfirm;

// The job's cancel test. It goes on while the restore-job handler runs and
// the job is still in the restore model; the model is read at most once a
// second, so a job removed from the list stops within about a second.
// Several threads may ask at once.
class TRestoreCancelReader {
public:
  // IsHandlerRun is the handler's own run test (the user's stop, shut-down).
  TRestoreCancelReader(TMyRestoreDownInfo &Model, std::function<bool()> IsHandlerRun,
                       const TClock &Clock = TClock::System());
  virtual ~TRestoreCancelReader() = default;
  virtual void SetParams(const TRestoreKeyItemInfo &Key);
  virtual bool getIsRun();

private:
  TMyRestoreDownInfo &Model;
  std::function<bool()> IsHandlerRun;
  const TClock &Clock;
  std::mutex Lock;
  TRestoreKeyItemInfo Key;
  bool IsRead = false;
  TClock::TMonotonic LastReadTime;
};

class TRestoreParamsData {
public:
  TRestoreParamsData(const TRestoreDownOps &Ops, TRestoreUserConfirm &UserConfirm)
      : Ops(Ops), UserConfirm(UserConfirm) {}
  virtual ~TRestoreParamsData() = default;
  TRestoreParamsData(const TRestoreParamsData &) = delete;
  TRestoreParamsData &operator=(const TRestoreParamsData &) = delete;

  // Keeps the job's connection to the holding computer alive while the
  // job waits (a local copy has no connection).
  virtual void CheckHeartBeat() {}
  // The job's connection to the holding computer is gone (a local copy
  // has none to lose).
  virtual bool ReadIsConnLost() const { return false; }

  const TRestoreKeyItemInfo &getKey() const { return Key; }
  // A file of the job failed (it gets an error row): the job does not
  // count as completed, whatever its sizes say.
  void SetFileFailed() { IsFileFailed.store(true); }
  bool ReadIsFileFailed() const { return IsFileFailed.load(); }

  // The operations the job reports to, and the question before replacing.
  const TRestoreDownOps &Ops;
  TRestoreUserConfirm &UserConfirm;

  TRestoreKeyItemInfo Key;
  bool IsFile = false;
  // The file (file job) or folder (folder job) restored into.
  std::string SavePath;
  bool IsDeleted = false;
  int32_t EditionNum = 0;
  TFileEditionHash FileEditionHash;
  bool IsEncrypt = false;
  std::string Password; // plain, in memory only; never logged
  std::string ExtPassword;
  // Derived once for every file of the job; null for a plain copy.
  std::shared_ptr<const TFileCipherKey> CipherKey;
  TSpeedReader *SpeedReader = nullptr;
  // Where the bytes received from another computer are counted for the
  // status bar (none: not counted).
  TTransferSpeedSink *TransferSpeeds = nullptr;
  TRestoreCancelReader *RestoreCancelReader = nullptr;
  // The folder that holds the targets: SavePath for a folder job, its
  // parent for a file job; opened once the save folder was made.
  std::unique_ptr<TRootedFolder> SaveRoot;

private:
  std::atomic<bool> IsFileFailed{false};
};

} // namespace vm
