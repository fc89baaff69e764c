/*
 * Keeps the restorable-copies tree, the stored list of local copies and the Storage page in step
 * as destinations and copies are added or removed. Most calls build a short-lived handle whose
 * Update posts the tree change through Ops.Post and, where it applies, tells Ops.StoragePage.
 * Local additions and removals also post a change to the stored XML and ask for a save; network
 * ones do not. At start-up ReadLocal uses the base handles that skip the XML step, since its
 * entries come from that stored list. Handles hold Ops by reference and are used up within the
 * call that makes them.
 */
#include "restore/RestoreShowApi.h"

#include "backup/model/MyBackupEventInfo.h"
#include "backup/model/MyBackupDataInfo.h"
#include "backup/model/MyBackupFaceInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "backup/model/MyCloudApiInfo.h"
#include "backup/model/MyCloudInfo.h"
#include "foundation/DayLog.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyIconUtil.h"
#include "foundation/ProgramFiles.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace vm {

// ---- what the operations reach
// -------------------------------------------------------

void TStorageApiPage::AddMyComputer(const TStorageCopy &Copy) { StorageApi::AddMyComputer(Copy); }

// ChildItemID names the page entry the copy is listed under: the destination path for a local
// copy, the owner's folder for a network copy held here. Key then picks the copy inside that
// entry.
void TStorageApiPage::RemoveMyComputerCopy(const std::string &ChildItemID,
                                           const TStorageCopyKey &Key) {
  StorageApi::RemoveCopy(StorageRoot::MyComputer, ChildItemID, Key);
}

void TStorageApiPage::RemoveMyComputerDes(const std::string &DesItemID) {
  StorageApi::RemoveDes(StorageRoot::MyComputer, DesItemID);
}

void TCloudServiceFolderRemoval::AddRemovePath(const std::string &RootFolder,
                                               const std::string &Path) {
  Service.AddRemovePath(RootFolder, Path);
}

bool TMyCloudFolderReader::ReadIsStorageFolder(const std::string &CloudPath) {
  return MyCloudInfoReadUtil::ReadCloudPathExist(Info, CloudPath);
}

namespace {

// The Storage page's name of the local copies.
constexpr const char *MyLocalBackupsName = "My Local Backups";

// Whether a network destination is one of this computer's own storage
// folders, whose copies the Storage page lists as stored here.
bool IsHeldHere(const TRestoreShowOps &Ops, const std::string &DesItemID) {
  // A network destination's ID carries a computer ID and a cloud path. Only the computer part is
  // compared here; AddToStoragePage checks the folder itself.
  return NetworkDesItemUtil::getPcID(DesItemID) == Ops.PcInfo.ReadMyPcID();
}

// The Storage page entry of an owner's copies in a storage folder: the
// owner's folder there.
std::string getOwnerFolder(const std::string &DesItemID, const std::string &OwnerID) {
  // Adding and removing must both get the entry's name from here, or a removal would not name the
  // entry that was added. A cloud path /srv/cloud and an owner PC1 give /srv/cloud/PC1.
  return MyFilePath::getPath(NetworkDesItemUtil::getCloudPath(DesItemID)) + OwnerID;
}

// ---- destination handles
// ----------------------------------------------------------------

class TRestoreDesWriteHandle {
public:
  // The ID is taken by value and kept, but Ops is only referenced and must outlive the handle.
  TRestoreDesWriteHandle(const TRestoreShowOps &Ops, std::string DesItemID)
      : Ops(Ops), DesItemID(std::move(DesItemID)) {}
  virtual ~TRestoreDesWriteHandle() = default;
  virtual void Update() = 0;

protected:
  const TRestoreShowOps &Ops;
  std::string DesItemID;
};

// A stored local destination: its row only.
class TRestoreDesReadLocalHandle : public TRestoreDesWriteHandle {
public:
  using TRestoreDesWriteHandle::TRestoreDesWriteHandle;
  void Update() override { AddToFace(); }

private:
  void AddToFace() {
    // The change is handed over as an object the poster then owns; the handle does not touch the
    // tree itself.
    Ops.Post.PostFace(std::make_unique<TRestoreDesAddLocalFace>(Ops.Views, DesItemID));
  }
};

// A destination added while the program runs: the row as for a stored one, then the XML entry that
// lets it be read back at the next start.
class TRestoreDesAddLocalHandle final : public TRestoreDesReadLocalHandle {
public:
  using TRestoreDesReadLocalHandle::TRestoreDesReadLocalHandle;
  void Update() override {
    TRestoreDesReadLocalHandle::Update();
    AddToXml();
  }

private:
  void AddToXml() {
    Ops.Post.PostXml(std::make_unique<TRestoreShowAddXml>(DesItemID));
    // The save is asked for after the change has been posted, so that it can take the change in.
    Ops.Post.SaveXmlSoon();
  }
};

// Posts the tree row only, with nothing written to the XML. The computer's name and LAN state are
// read at the time of the call and travel with the posted change.
class TRestoreDesAddNetworkHandle final : public TRestoreDesWriteHandle {
public:
  using TRestoreDesWriteHandle::TRestoreDesWriteHandle;
  void Update() override {
    // The computer part is used for lookups, while the row itself is keyed by the whole DesItemID.
    const std::string pcID = NetworkDesItemUtil::getPcID(DesItemID);
    auto face = std::make_unique<TRestoreDesAddNetworkFace>(Ops.Views, DesItemID);
    face->SetDesInfo(Ops.PcInfo.ReadName(pcID), NetworkDesItemUtil::getCloudPath(DesItemID));
    face->SetIsLanPc(Ops.PcInfo.ReadIsLanPc(pcID));
    Ops.Post.PostFace(std::move(face));
  }
};

// A network destination goes from the tree, and one of this computer's
// storage folders from the Storage page too.
class TRestoreDesRemoveHandle : public TRestoreDesWriteHandle {
public:
  using TRestoreDesWriteHandle::TRestoreDesWriteHandle;
  // The tree step is the same for all destinations. The Storage page step is virtual because local
  // and network destinations decide differently whether they have an entry there.
  void Update() override {
    RemoveFromFace();
    RemoveFromStoragePage();
  }

protected:
  virtual void RemoveFromStoragePage() {
    // A folder on another computer has no entry among the backups stored here, so there is nothing
    // to remove for it.
    if (IsHeldHere(Ops, DesItemID))
      Ops.StoragePage.RemoveMyComputerDes(DesItemID);
  }

private:
  void RemoveFromFace() {
    // Local destinations come through here too, since TRestoreLocalDesRemoveHandle runs this
    // Update first.
    Ops.Post.PostFace(std::make_unique<TNetworkRestoreDesRemoveFace>(Ops.Views, DesItemID));
  }
};

class TRestoreLocalDesRemoveHandle final : public TRestoreDesRemoveHandle {
public:
  using TRestoreDesRemoveHandle::TRestoreDesRemoveHandle;
  void Update() override {
    TRestoreDesRemoveHandle::Update();
    RemoveFromXml();
  }

protected:
  // A local destination is a plain path without a computer ID, so the IsHeldHere test does not
  // apply and the entry is removed unconditionally.
  void RemoveFromStoragePage() override { Ops.StoragePage.RemoveMyComputerDes(DesItemID); }

private:
  void RemoveFromXml() {
    Ops.Post.PostXml(std::make_unique<TRestoreShowRemoveXml>(DesItemID));
    Ops.Post.SaveXmlSoon();
  }
};

// ---- copy handles
// -------------------------------------------------------------------------

class TRestoreItemAddHandle {
public:
  // Params is kept by reference, not copied, so the caller's object must live until Update
  // returns.
  TRestoreItemAddHandle(const TRestoreShowOps &Ops, const TRestoreAddParams &Params)
      : Ops(Ops), Params(Params) {}
  virtual ~TRestoreItemAddHandle() = default;
  virtual void Update() = 0;

protected:
  // The local and network rows take the same setters but are different face types, hence the
  // template. The icon is passed in because each kind finds it in its own way.
  template <class TFace> void AddToFace(int32_t MainIcon) {
    auto face =
        std::make_unique<TFace>(Ops.Views, Params.DesItemID, Params.BackupPath, Params.OwnerID);
    face->SetIsFile(Params.IsFile);
    face->SetOwnerName(Params.OwnerName);
    face->SetSpaceInfo(Params.FileCount, Params.ItemSize);
    face->SetLastBackupTime(Params.LastBackupTime);
    face->SetIsSaveDeleted(Params.IsSaveDeleted);
    face->SetEncryptedInfo(Params.IsEncrypted, Params.Password, Params.PasswordHint);
    face->SetIsIncomplete(Params.IsIncomplete);
    face->SetMainIcon(MainIcon);
    Ops.Post.PostFace(std::move(face));
  }

  const TRestoreShowOps &Ops;
  const TRestoreAddParams &Params;
};

// A stored local copy: its row and its Storage page row.
class TRestoreItemReadLocalHandle : public TRestoreItemAddHandle {
public:
  using TRestoreItemAddHandle::TRestoreItemAddHandle;
  // Shared by start-up and by new copies. It adds nothing to the XML, so reading stored copies
  // does not write them back.
  void Update() override {
    AddToFace<TRestoreItemAddLocalFace>(ReadCopyIcon());
    // The destination path identifies the page entry. TLocalRestoreItemRemoveHandle passes the
    // same path when it removes the copy, so the two must stay alike.
    Ops.StoragePage.AddMyComputer({Params.DesItemID, Params.DesItemID, MyLocalBackupsName,
                                   {Params.DesItemID, Params.BackupPath}, Params.ItemSize,
                                   Params.IsIncomplete});
  }

private:
  // The icon of the copy where it lies on the destination; the folder icon
  // while a folder copy is missing there.
  int32_t ReadCopyIcon() const {
    const std::string copyPath =
        MyFilePath::getLocalBackupPath(Params.DesItemID, Params.BackupPath);
    // Only a folder copy is tested for existence; a file copy is looked up by its path even when
    // it is missing.
    if (Params.IsFile || MyFilePath::getIsExist(copyPath))
      return MyIconUtil::getIconByFilePath(copyPath);
    return MyShellIconUtil::getFolderIcon();
  }
};

// A copy made while the program runs: the steps for a stored copy, then its XML entry.
class TRestoreItemAddLocalHandle final : public TRestoreItemReadLocalHandle {
public:
  using TRestoreItemReadLocalHandle::TRestoreItemReadLocalHandle;
  void Update() override {
    TRestoreItemReadLocalHandle::Update();
    AddToXml();
  }

private:
  void AddToXml() {
    // The cast passes on only the part that is stored for a copy. The destination is not in that
    // part and goes separately, and ReadLocal puts the two together again.
    Ops.Post.PostXml(std::make_unique<TRestoreShowItemAddXml>(
        Params.DesItemID, static_cast<const TRestoreShowItemInfo &>(Params)));
    Ops.Post.SaveXmlSoon();
  }
};

// A network copy gets a tree row, an entry for its owner in the computer filter and, when it lies
// in a folder of this computer, a Storage page row. None of it is stored in the XML.
class TRestoreItemAddNetworkHandle final : public TRestoreItemAddHandle {
public:
  using TRestoreItemAddHandle::TRestoreItemAddHandle;
  void Update() override {
    // BackupPath is a path on the owner's computer, so a file's icon is chosen by extension
    // instead of by looking at a local copy.
    AddToFace<TRestoreItemAddNetworkFace>(Params.IsFile
                                              ? MyIconUtil::getIconByFileExt(Params.BackupPath)
                                              : MyShellIconUtil::getFolderIcon());
    AddToPcFilter();
    AddToStoragePage();
  }

private:
  // Posted once per network copy, so an owner with several copies is posted several times with the
  // same ID.
  void AddToPcFilter() {
    auto face = std::make_unique<TFrmRestorePcFilterAdd>(Ops.Views.PcFilter, Params.OwnerID);
    face->SetPcName(Params.OwnerName);
    Ops.Post.PostFace(std::move(face));
  }

  // A copy in one of this computer's own storage folders is listed with
  // the backups stored here, at its owner's folder.
  void AddToStoragePage() {
    // Copies held by other computers are the normal case here and are passed over without a log
    // line.
    if (!IsHeldHere(Ops, Params.DesItemID))
      return;
    const std::string cloudPath = NetworkDesItemUtil::getCloudPath(Params.DesItemID);
    // OwnerID is about to become a folder name in a path, so it must be a plain computer ID, and
    // the cloud path must be a storage folder this computer knows. If either fails, only the
    // Storage page row is left out; the tree row and the filter entry are already posted.
    if (!MyCloudInfoReadUtil::IsPlainPcID(Params.OwnerID) ||
        !Ops.StorageFolders.ReadIsStorageFolder(cloudPath)) {
      MyDayLog::WriteErrorLine("copy " + Params.BackupPath + " of " + Params.OwnerID +
                               " not listed as stored here: not an owner folder of ours");
      return;
    }
    const std::string ownerFolder = getOwnerFolder(Params.DesItemID, Params.OwnerID);
    // The owner's folder stands for the entry, so copies of one owner in one storage folder share
    // it. An owner named Office is shown as "Office's Backups".
    Ops.StoragePage.AddMyComputer({ownerFolder, ownerFolder, Params.OwnerName + "'s Backups",
                                   {Params.DesItemID, Params.BackupPath}, Params.ItemSize,
                                   Params.IsIncomplete});
  }
};

// A copy is known by three values together: destination, backup path and owner. They are held by
// value here, unlike the parameters of the add handles.
class TRestoreItemRemoveHandle {
public:
  TRestoreItemRemoveHandle(const TRestoreShowOps &Ops, std::string DesItemID,
                           std::string BackupPath, std::string OwnerID)
      : Ops(Ops), DesItemID(std::move(DesItemID)), BackupPath(std::move(BackupPath)),
        OwnerID(std::move(OwnerID)) {}
  virtual ~TRestoreItemRemoveHandle() = default;
  // A network copy goes from the tree, and one in this computer's own
  // storage folder from its owner's Storage page entry too.
  virtual void Update() {
    RemoveFromFace();
    RemoveFromStoragePage();
  }

protected:
  virtual void RemoveFromStoragePage() {
    if (IsHeldHere(Ops, DesItemID))
      Ops.StoragePage.RemoveMyComputerCopy(getOwnerFolder(DesItemID, OwnerID),
                                           {DesItemID, BackupPath});
  }

  const TRestoreShowOps &Ops;
  std::string DesItemID, BackupPath, OwnerID;

private:
  void RemoveFromFace() {
    Ops.Post.PostFace(
        std::make_unique<TRestoreItemRemoveFace>(Ops.Views, DesItemID, BackupPath, OwnerID));
  }
};

// Removes a local copy from the tree, the Storage page and the XML, and deletes its files only
// when IsRemoveFiles is set. RemoveLocalItem sets it, while ForgetLocalItem leaves the files on
// the disk.
class TLocalRestoreItemRemoveHandle final : public TRestoreItemRemoveHandle {
public:
  TLocalRestoreItemRemoveHandle(const TRestoreShowOps &Ops, std::string DesItemID,
                                std::string BackupPath, std::string OwnerID, bool IsRemoveFiles)
      : TRestoreItemRemoveHandle(Ops, std::move(DesItemID), std::move(BackupPath),
                                 std::move(OwnerID)),
        IsRemoveFiles(IsRemoveFiles) {}
  void Update() override {
    TRestoreItemRemoveHandle::Update();
    RemoveFromXml();
    // The files come last, so the copy has left the lists even when RemoveFiles refuses the path
    // and deletes nothing.
    if (IsRemoveFiles)
      RemoveFiles();
  }

protected:
  void RemoveFromStoragePage() override {
    // For a local copy the entry is the destination itself, with no owner's folder in between.
    Ops.StoragePage.RemoveMyComputerCopy(DesItemID, {DesItemID, BackupPath});
  }

private:
  void RemoveFromXml() {
    Ops.Post.PostXml(std::make_unique<TRestoreShowItemRemoveXml>(DesItemID, BackupPath, OwnerID));
    Ops.Post.SaveXmlSoon();
  }

  // Hands over two folders for removal: the copy and its counterpart in the recycled folder. Both
  // paths are worked out before either is passed on, so a refused path means neither is removed.
  void RemoveFiles() {
    const auto folders = RestoreItemAppApi::getLocalCopyFolders(DesItemID, BackupPath);
    if (!folders) {
      MyDayLog::WriteErrorLine("copy " + BackupPath + " on " + DesItemID +
                               " not deleted: it would not lie below the destination");
      return;
    }
    // The destination goes along as the root folder of both removals.
    Ops.FolderRemoval.AddRemovePath(DesItemID, folders->CopyPath);
    Ops.FolderRemoval.AddRemovePath(DesItemID, folders->RecyclePath);
  }

  bool IsRemoveFiles;
};

// An absolute folder path other than the root, without a NUL and without
// "." or ".." parts.
bool IsPlainFolderPath(std::string_view Path) {
  if (Path.empty() || Path.front() != '/' || Path.find('\0') != std::string_view::npos)
    return false;
  // Starts after the leading slash and checks one part at a time. "/mnt/../etc" gives "mnt" and
  // then "..", which is refused, while a name such as "..data" passes because whole parts are
  // compared. Empty parts, as in "/mnt//disk" or after a trailing slash, are accepted.
  size_t start = 1;
  // The bound includes the size so that a trailing slash yields one last empty part. After the
  // final part, start is size + 1 and the loop ends.
  while (start <= Path.size()) {
    size_t end = Path.find('/', start);
    if (end == std::string_view::npos)
      end = Path.size();
    const std::string_view part = Path.substr(start, end - start);
    if (part == "." || part == "..")
      return false;
    start = end + 1;
  }
  // A bare "/" has only an empty part and gets this far; its length of 1 turns it down.
  return Path.size() > 1;
}

} // namespace

// ---- destinations
// -----------------------------------------------------------------------

void RestoreDesAppApi::AddLocalItem(const TRestoreShowOps &Ops, const std::string &DesPath) {
  // Also stores the destination in the XML; stored destinations are read through ReadLocal
  // instead, which leaves the XML alone.
  TRestoreDesAddLocalHandle(Ops, DesPath).Update();
}

void RestoreDesAppApi::AddNetworkItem(const TRestoreShowOps &Ops, const std::string &DesItemID) {
  TRestoreDesAddNetworkHandle(Ops, DesItemID).Update();
}

void RestoreDesAppApi::RemoveLocalItem(const TRestoreShowOps &Ops, const std::string &DesPath) {
  TRestoreLocalDesRemoveHandle(Ops, DesPath).Update();
}

// Touches neither the XML nor the files, only the tree and, for a folder of this computer, the
// Storage page.
void RestoreDesAppApi::RemoveNetworkItem(const TRestoreShowOps &Ops, const std::string &DesItemID) {
  TRestoreDesRemoveHandle(Ops, DesItemID).Update();
}

// Takes a computer's ID, not a destination's. Only the tree is told; the Storage page and the
// stored list stay as they are.
void RestoreDesAppApi::SetPcOffline(const TRestoreShowOps &Ops, const std::string &DesPcID) {
  Ops.Post.PostFace(std::make_unique<TRestoreDesFaceOffline>(Ops.Views, DesPcID));
}

// ---- copies
// ---------------------------------------------------------------------------------

void RestoreItemAppApi::AddLocalItem(const TRestoreShowOps &Ops, const TRestoreAddParams &Params) {
  // Params is used only during this call, so a temporary will do.
  TRestoreItemAddLocalHandle(Ops, Params).Update();
}

void RestoreItemAppApi::AddNetworkItem(const TRestoreShowOps &Ops,
                                       const TRestoreAddParams &Params) {
  TRestoreItemAddNetworkHandle(Ops, Params).Update();
}

// Deletes the copy's files as well as its entries; use ForgetLocalItem to keep the files.
void RestoreItemAppApi::RemoveLocalItem(const TRestoreShowOps &Ops, const std::string &DesItemID,
                                        const std::string &BackupPath, const std::string &OwnerID) {
  TLocalRestoreItemRemoveHandle(Ops, DesItemID, BackupPath, OwnerID, true).Update();
}

void RestoreItemAppApi::ForgetLocalItem(const TRestoreShowOps &Ops, const std::string &DesItemID,
                                        const std::string &BackupPath, const std::string &OwnerID) {
  TLocalRestoreItemRemoveHandle(Ops, DesItemID, BackupPath, OwnerID, false).Update();
}

void RestoreItemAppApi::RemoveNetworkItem(const TRestoreShowOps &Ops, const std::string &DesItemID,
                                          const std::string &BackupPath,
                                          const std::string &OwnerID) {
  TRestoreItemRemoveHandle(Ops, DesItemID, BackupPath, OwnerID).Update();
}

// Finds where a copy and its recycled files lie, giving both paths or nothing. It changes nothing
// itself, and RemoveFiles relies on it before any deletion.
std::optional<TLocalCopyFolders>
RestoreItemAppApi::getLocalCopyFolders(const std::string &DesPath, const std::string &BackupPath) {
  // The destination is checked first because both results are measured against it. An empty backup
  // path is refused since it names no copy.
  if (!IsPlainFolderPath(DesPath) || BackupPath.empty())
    return std::nullopt;
  const std::string copyPath = MyFilePath::getDownloadPath(BackupPath);
  auto copy = MyFilePath::ResolveBelow(DesPath, copyPath);
  // The recycled files mirror the copy's path one level down, under the recycled folder of the
  // same destination.
  auto recycle =
      MyFilePath::ResolveBelow(DesPath, std::string(ProgramFiles::RecycledFolder) + "/" + copyPath);
  // One path that does not resolve below the destination is enough to refuse both.
  if (!copy || !recycle)
    return std::nullopt;
  return TLocalCopyFolders{std::move(*copy), std::move(*recycle)};
}

// ---- start-up
// ----------------------------------------------------------------------------------

namespace {

// All three values must match: the destination, the backup path, and this computer as owner.
// Another owner's copy with the same path on the same destination does not count as listed.
bool IsListed(const std::vector<TRestoreShowInfo> &Stored, const TBackupKeyItemInfo &Item) {
  for (const TRestoreShowInfo &des : Stored)
    if (des.DesItemID == Item.DesItem)
      for (const TRestoreShowItemInfo &copy : des.ShowItemList)
        if (copy.BackupPath == Item.BackupPath && copy.OwnerID == RestoreShowMyComputer)
          return true;
  return false;
}

// A file copy that exists, or a folder copy with anything in it.
bool IsHoldingFiles(const std::string &CopyPath) {
  // The link itself is examined, not what it points to, so a symbolic link counts as holding
  // nothing. A missing path gives false as well.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(CopyPath, error);
  if (error)
    return false;
  if (std::filesystem::is_regular_file(status))
    return true;
  // is_empty returns false when it fails, which alone would read as "has files". The error test
  // after it makes an unreadable folder count as holding nothing, and it must stay after the call
  // that sets the error.
  return std::filesystem::is_directory(status) &&
         !std::filesystem::is_empty(CopyPath, error) && !error;
}

} // namespace

// Finds local backups that are not complete but have already left files on their destination, and
// that the stored list does not have yet. For each one it adds the destination and reports the
// copy as held.
void RestoreShowReadApi::ReadHeldLocal(const TRestoreShowOps &Ops,
                                       const std::vector<TRestoreShowInfo> &Stored) {
  for (const TBackupKeyItemInfo &item : BackupItemInfoReadUtil::ReadLocalIncompletedList()) {
    // The list is searched first, so the disk is read only for items that are not already stored.
    if (IsListed(Stored, item) ||
        !IsHoldingFiles(MyFilePath::getLocalBackupPath(item.DesItem, item.BackupPath)))
      continue;
    // Goes through the storing variant, so the destination also enters the XML. It runs once per
    // item, so two items on one destination add it twice.
    RestoreDesAppApi::AddLocalItem(Ops, item.DesItem);
    BackupItemAppApi::SetCopyHeld(item.DesItem, item.BackupPath);
  }
}

// Rebuilds the rows of the stored local destinations and copies at start-up. It uses the read
// handles, so the XML being read is not changed.
void RestoreShowReadApi::ReadLocal(const TRestoreShowOps &Ops,
                                   const std::vector<TRestoreShowInfo> &Stored) {
  for (const TRestoreShowInfo &des : Stored) {
    // The destination is posted before its copies because their rows belong below its row.
    TRestoreDesReadLocalHandle(Ops, des.DesItemID).Update();
    for (const TRestoreShowItemInfo &item : des.ShowItemList) {
      TRestoreAddParams params;
      // Fills the stored part of the parameters in one assignment. The destination is not part of
      // a stored copy, so it is set from the enclosing entry on the next line.
      static_cast<TRestoreShowItemInfo &>(params) = item;
      params.DesItemID = des.DesItemID;
      TRestoreItemReadLocalHandle(Ops, params).Update();
    }
  }
}

} // namespace vm
