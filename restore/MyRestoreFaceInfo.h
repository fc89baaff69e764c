#pragma once
// The restorable-copies tree of the Restore page without its widgets: the
// destinations that hold copies for this computer at the top (local ones
// first, then those on other computers, each in the order added) and
// their copies below them, with the Owner Filter that hides copies of
// other owners. One TMyRestoreFaceInfo belongs to one computer's Restore
// page; only the UI changes below edit it, on the UI thread, in posting
// order. Every change finds its destination by ID and its copy by backup
// path and owner and does nothing when either is missing.
//
// A destination row is shown exactly while one of its copies is shown.
// Whatever a change needs from the disk or another model (icons, names)
// its poster reads and hands in; the changes never look anywhere else.
//
// A posted change holds the views by reference: whoever owns the views
// stops the UI change queue before freeing them.

#include "foundation/ChangeInfo.h"
#include "foundation/MyDatetime.h"
#include "foundation/ViewModel.h"
#include "restore/RestorePcFilterInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

namespace RestoreShowNodeType {
inline constexpr const char *LocalDes = "LocalDes";
inline constexpr const char *NetworkDes = "NetworkDes";
inline constexpr const char *LocalRestore = "LocalRestore";
inline constexpr const char *NetworkRestore = "NetworkRestore";
} // namespace RestoreShowNodeType

// The images of destination rows in the main window's image list.
namespace RestoreShowImage {
inline constexpr int32_t MyComputer = 9;
inline constexpr int32_t NetworkFolder = 10;
inline constexpr int32_t LanPc = 11;
inline constexpr int32_t InternetPc = 12;
} // namespace RestoreShowImage

// The owner of every copy in a local destination, and the name of a local
// destination row.
inline constexpr const char *RestoreShowMyComputer = "My Computer";
// The name of a local destination on a network share.
inline constexpr const char *RestoreShowNetworkFolder = "Network shared folder";

// One row of the tree: a destination or a copy.
// What a copy's name is followed by while its job is not completed.
inline constexpr const char *RestoreShowIncompleteMark = " (incomplete)";

struct TVstRestoreData {
  // A destination's ID, or a copy's backup path.
  std::string ItemID;
  bool IsFile = false;
  std::string OwnerID;
  std::string OwnerName;
  int32_t FileCount = 0;
  int64_t FileSize = 0;
  TDateTime LastBackupTime;
  bool IsSaveDeleted = false;
  bool IsEncrypted = false;
  // The MD5 text of the encryption password.
  std::string Password;
  std::string PasswordHint;
  // A copy that holds files while its job is not completed.
  bool IsIncomplete = false;
  std::string MainName;
  std::string DesName;
  std::string NodeType;
  int32_t MainIcon = 0;
  bool IsVisible = false;
  bool IsExpanded = false;
};

// The owner of the restorable-copies tree ("restore copy views" of
// start-up) and of the Owner Filter it is shown through.
class TMyRestoreFaceInfo {
public:
  explicit TMyRestoreFaceInfo(TRestorePcFilterInfo &PcFilter);

  TRestorePcFilterInfo &PcFilter;
  TViewTree<TVstRestoreData> VstRestoreShow;

  // The destination row of the ID; null when there is none.
  TViewNode *FindDes(const std::string &DesItemID) const;
  // The copy row under a destination row; null when either is missing.
  TViewNode *FindCopy(const TViewNode *Des, const std::string &BackupPath,
                      const std::string &OwnerID) const;
  // The row key of a copy: backup path and owner, each with its length in
  // front, so no two keys run together.
  static std::string getCopyRowKey(const std::string &BackupPath, const std::string &OwnerID);

  // After the filter or the chosen owners changed: every copy row is shown
  // by the filter's verdict, and every destination row, expanded, exactly
  // while one of its copies is shown.
  void RefreshRestoreShowNode();

  // Shows (and expands) or hides a destination row by whether one of its
  // copies is shown.
  void RefreshDesVisible(TViewNode *Des);
};

// What the Restore page reads from a row.
class RestoreFaceReadUtil {
public:
  // The HTML hint of a copy row: the copy and its owner, where it is
  // stored, its file count (folders only), and whether it is encrypted and
  // keeps deleted and replaced files. Empty for any other row.
  static std::string ReadHintStr(const TMyRestoreFaceInfo &Views, const TViewNode *Node);
  // A copy row ("LocalRestore", "NetworkRestore").
  static bool ReadIsRestoreNode(const TMyRestoreFaceInfo &Views, const TViewNode *Node);
  static bool ReadIsExistVisibleChild(const TMyRestoreFaceInfo &Views, const TViewNode *Node);
};

// ---- destinations
// -----------------------------------------------------------------

class TRestoreDesChangeFace : public TFaceChangeInfo {
public:
  explicit TRestoreDesChangeFace(TMyRestoreFaceInfo &Views) : Views(Views) {}

protected:
  TMyRestoreFaceInfo &Views;
};

// A computer went offline: its destinations leave the tree with their
// copies.
class TRestoreDesFaceOffline final : public TRestoreDesChangeFace {
public:
  TRestoreDesFaceOffline(TMyRestoreFaceInfo &Views, std::string DesPcID)
      : TRestoreDesChangeFace(Views), DesPcID(std::move(DesPcID)) {}
  void Update() override;

private:
  std::string DesPcID;
};

class TRestoreDesWriteFace : public TRestoreDesChangeFace {
public:
  TRestoreDesWriteFace(TMyRestoreFaceInfo &Views, std::string DesItemID)
      : TRestoreDesChangeFace(Views), DesItemID(std::move(DesItemID)) {}

protected:
  std::string DesItemID;
};

// Adds a destination row, hidden while it has no shown copy, or refreshes
// it.
class TRestoreDesAddFace : public TRestoreDesWriteFace {
public:
  using TRestoreDesWriteFace::TRestoreDesWriteFace;
  void Update() override;

protected:
  // Where a new row goes among the top rows.
  virtual int getNewPosition() const = 0;
  virtual void SetDesNodeInfo(TVstRestoreData &Data) const = 0;
};

// A local destination: "Network shared folder" when its path is in the
// share form ("\\" or "//" in front), else "My Computer".
class TRestoreDesAddLocalFace final : public TRestoreDesAddFace {
public:
  using TRestoreDesAddFace::TRestoreDesAddFace;
  // The path is in the share form, by its text alone.
  static bool getIsShareFormPath(const std::string &Path);

protected:
  int getNewPosition() const override;
  void SetDesNodeInfo(TVstRestoreData &Data) const override;
};

// A storage folder of another computer.
class TRestoreDesAddNetworkFace final : public TRestoreDesAddFace {
public:
  using TRestoreDesAddFace::TRestoreDesAddFace;
  void SetDesInfo(std::string Name, std::string StoragePath) {
    PcName = std::move(Name);
    Path = std::move(StoragePath);
  }
  void SetIsLanPc(bool Value) { IsLanPc = Value; }

protected:
  int getNewPosition() const override;
  void SetDesNodeInfo(TVstRestoreData &Data) const override;

private:
  std::string PcName, Path;
  bool IsLanPc = true;
};

// Deletes a destination row (local or network) with its copies.
class TNetworkRestoreDesRemoveFace final : public TRestoreDesWriteFace {
public:
  using TRestoreDesWriteFace::TRestoreDesWriteFace;
  void Update() override;
};

// ---- copies
// -------------------------------------------------------------------------

class TRestoreItemWriteFace : public TRestoreDesWriteFace {
public:
  TRestoreItemWriteFace(TMyRestoreFaceInfo &Views, std::string DesItemID, std::string BackupPath,
                        std::string OwnerID)
      : TRestoreDesWriteFace(Views, std::move(DesItemID)), BackupPath(std::move(BackupPath)),
        OwnerID(std::move(OwnerID)) {}

protected:
  std::string BackupPath, OwnerID;
};

// Adds a copy row under its destination, or refreshes its values.
class TRestoreItemAddFace : public TRestoreItemWriteFace {
public:
  using TRestoreItemWriteFace::TRestoreItemWriteFace;
  void SetIsFile(bool Value) { IsFile = Value; }
  void SetOwnerName(std::string Value) { OwnerName = std::move(Value); }
  void SetSpaceInfo(int32_t Count, int64_t Size) {
    FileCount = Count;
    FileSize = Size;
  }
  void SetLastBackupTime(TDateTime Value) { LastBackupTime = Value; }
  void SetIsSaveDeleted(bool Value) { IsSaveDeleted = Value; }
  void SetEncryptedInfo(bool Encrypted, std::string PasswordMD5, std::string Hint) {
    IsEncrypted = Encrypted;
    Password = std::move(PasswordMD5);
    PasswordHint = std::move(Hint);
  }
  void SetIsIncomplete(bool Value) { IsIncomplete = Value; }
  // The icon a new row shows, as the poster found it.
  void SetMainIcon(int32_t Value) { MainIcon = Value; }
  void Update() override;

protected:
  // The node type and visibility of a new row; true when the row is shown.
  virtual bool SetItemNodeInfo(TVstRestoreData &Data) const = 0;

private:
  bool IsFile = false;
  std::string OwnerName;
  int32_t FileCount = 0;
  int64_t FileSize = 0;
  TDateTime LastBackupTime;
  bool IsSaveDeleted = false, IsEncrypted = false;
  std::string Password, PasswordHint;
  bool IsIncomplete = false;
  int32_t MainIcon = 0;
};

// A copy in a local destination: always shown.
class TRestoreItemAddLocalFace final : public TRestoreItemAddFace {
public:
  using TRestoreItemAddFace::TRestoreItemAddFace;

protected:
  bool SetItemNodeInfo(TVstRestoreData &Data) const override;
};

// A copy on another computer: shown by the Owner Filter's verdict.
class TRestoreItemAddNetworkFace final : public TRestoreItemAddFace {
public:
  using TRestoreItemAddFace::TRestoreItemAddFace;

protected:
  bool SetItemNodeInfo(TVstRestoreData &Data) const override;
};

// Deletes a copy row; a destination left without a shown copy is hidden.
class TRestoreItemRemoveFace final : public TRestoreItemWriteFace {
public:
  using TRestoreItemWriteFace::TRestoreItemWriteFace;
  void Update() override;
};

} // namespace vm
