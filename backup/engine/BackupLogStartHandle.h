#pragma once
// Serving one backup-log request: find the file as it was backed up at the
// logged time and preview or restore it.
//
//   1. the window shows that it is loading;
//   2. the item's encryption: password and suffix of the stored names;
//   3. the current copy when its time is within 5 s of the logged one;
//      otherwise, of the file's kept editions within 5 s of it, the one
//      closest to it (a tie goes to the lowest edition number);
//   4. found: the preview or restore; otherwise the window says the backup
//      file does not exist;
//   5. the window stops loading.
//
// A network request first obtains a connection to the storage computer
// (kind "Log": a busy or unreachable computer is shown in the window) and
// runs the steps only when the storage computer grants access; the
// current copy is asked for with request "0", the editions with "20", and
// the connection goes back to the pool at the end.

#include "backup/engine/ScanInfo.h"
#include "backup/model/RestoreLogActions.h"
#include "foundation/MyDatetime.h"

#include <memory>
#include <optional>
#include <string>

namespace vm {

class TLogPathInfo;
class TMyBackupLogHandler;
class TTcpSocket;

class TBackupLogStartHandle {
public:
  TBackupLogStartHandle(TMyBackupLogHandler &Handler, const TLogPathInfo &Info);
  virtual ~TBackupLogStartHandle() = default;
  virtual void Update();

  // A kept edition chosen for a logged time.
  struct TEdition {
    std::string Name;
    int EditionNum = 0;
  };
  // Of the listed names, the editions of StoredName (the copy's stored
  // name, with the encryption suffix when encrypted) whose time is within
  // 5 s of FileTime: the one closest to it, a tie to the lowest number.
  static std::optional<TEdition> FindLoggedEdition(const TScanFileHash &DeletedList,
                                                   const std::string &StoredName,
                                                   TDateTime FileTime);

protected:
  // Preview or restore of what was found.
  virtual void ActionHandle() = 0;
  // The current copy exists with a time within 5 s of the logged one.
  virtual bool ReadDesFileIsExist() = 0;
  // The file's kept editions, by their stored names.
  virtual void ReadDeletedList(TScanFileHash &DeletedList) = 0;
  // Neither the copy nor an edition matches: the window says so.
  virtual void NotExistHandle();

  TRestorePreviewParams getPreviewParams() const;
  TRestoreDownAddParams getRestoreParams() const;

  TMyBackupLogHandler &Handler;
  std::string DesItemID;
  std::string SourcePath;
  std::string FilePath;
  TDateTime FileTime;
  uint64_t Generation = 0;
  bool IsEncryted = false;
  std::string Password;
  std::string PasswordExt;
  bool IsExist = false;
  bool IsDeleted = false;
  int EditionNum = 0;

private:
  void ReadEncryptInfo();
  void ReadIsExist();
  bool ReadIsDeletedEdition();
};

// ---- a local destination ----------------------------------------------------------

class TLocalLogHandle : public TBackupLogStartHandle {
public:
  using TBackupLogStartHandle::TBackupLogStartHandle;

protected:
  bool ReadDesFileIsExist() override;
  void ReadDeletedList(TScanFileHash &DeletedList) override;
};

class TLocalPreviewLogHandle final : public TLocalLogHandle {
public:
  using TLocalLogHandle::TLocalLogHandle;

protected:
  void ActionHandle() override;
};

class TLocalRestoreLogHandle final : public TLocalLogHandle {
public:
  using TLocalLogHandle::TLocalLogHandle;

protected:
  void ActionHandle() override;
};

// ---- a storage computer -----------------------------------------------------------

class TNetworkLogHandle : public TBackupLogStartHandle {
public:
  using TBackupLogStartHandle::TBackupLogStartHandle;
  void Update() override;

protected:
  bool ReadDesFileIsExist() override;
  void ReadDeletedList(TScanFileHash &DeletedList) override;
  void NotExistHandle() override;

  TTcpSocket *TcpSocket = nullptr;

private:
  void ServeOn(TTcpSocket &Socket);
};

class TNetworkPreviewLogHandle final : public TNetworkLogHandle {
public:
  using TNetworkLogHandle::TNetworkLogHandle;

protected:
  void ActionHandle() override;
};

class TNetworkRestoreLogHandle final : public TNetworkLogHandle {
public:
  using TNetworkLogHandle::TNetworkLogHandle;

protected:
  void ActionHandle() override;
};

} // namespace vm
