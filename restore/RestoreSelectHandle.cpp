/*
 * Turns chosen copies into restore jobs: the askers supply the password, picks and targets, and
 * RestoreDownUserApi receives the finished job parameters. TRestoreAllFileHandle sends each copy
 * to the direct or the explorer handle, and both start a job from JobParams. Within one copy the
 * questions come first and the jobs last, so a cancelled question leaves no job of that copy
 * behind. TRestoreAgainHandle works on a job that already exists, replacing its password where
 * needed before it runs again. The handles keep references to Ops and Askers, so both must outlive
 * them.
 */
#include "restore/RestoreSelectHandle.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyString.h"
#include "restore/RestoreToChoice.h"

#include <filesystem>
#include <system_error>

namespace vm {

namespace {

// The error_code overload does not throw: a missing or unreadable path simply gives false, and the
// target is then used as the file's own path.
bool IsExistingFolder(const std::string &Path) {
  std::error_code error;
  return std::filesystem::is_directory(Path, error);
}

// The copy's Password field is the digest to compare with, while the returned string is the typed
// password. RestorePath and CopyPath are the same here because the question is about the whole
// copy. The asker is called without a null test, so callers check IsComplete first.
std::string getPassword(const TRestoreSelectAskers &Askers, const TRestoreCopyRef &CopyRef) {
  const TVstRestoreData &copy = CopyRef.Copy;
  TDecryptParams params;
  params.RestorePath = copy.ItemID;
  params.IsFile = copy.IsFile;
  params.OwnerName = copy.OwnerName;
  params.RestoreFromName = CopyRef.RestoreFromName;
  params.PasswordHint = copy.PasswordHint;
  params.PasswordMD5 = copy.Password;
  params.CopyPath = copy.ItemID;
  params.CopyOwnerID = copy.OwnerID;
  params.CopyRestoreFrom = CopyRef.DesItemID;
  return Askers.Password->getPassword(params);
}

// The path is a separate argument because the explorer way asks about one picked entry or a common
// parent folder, not about the copy itself.
TShowResotreParams TargetParams(const TRestoreCopyRef &CopyRef, std::string RestorePath,
                                bool IsFile, bool IsDeleted) {
  TShowResotreParams params;
  params.RestorePath = std::move(RestorePath);
  params.OwnerPcName = CopyRef.Copy.OwnerName;
  params.RestoreFromName = CopyRef.RestoreFromName;
  params.IsFile = IsFile;
  params.IsDeleted = IsDeleted;
  return params;
}

// The name an entry is restored under: a kept edition's without its
// edition mark.
std::string SaveName(const std::string &RestorePath, bool IsDeleted) {
  std::string name = std::string(MyFilePath::getLastName(RestorePath));
  return IsDeleted ? MyFilePath::getRecycleShowName(name) : name;
}

// A file whose target is an existing folder goes into that folder.
std::string FileTarget(std::string Target, const std::string &RestorePath, bool IsDeleted) {
  // The name is joined directly to getPath's result, which is relied on to end in a separator. For
  // /data/a.txt, an existing folder /home/u/docs gives /home/u/docs/a.txt, while /home/u/b.txt,
  // not being a folder, is kept and the file is saved as b.txt.
  if (IsExistingFolder(Target))
    return MyFilePath::getPath(Target) + SaveName(RestorePath, IsDeleted);
  return Target;
}

// Describes a job for the whole copy. SavePath is left for the caller to fill, and AddJobs
// overwrites the path, kind and size for each entry. Password is the typed text, not the digest in
// the copy row.
TRestoreDownAddParams JobParams(const TRestoreCopyRef &CopyRef, const std::string &Password) {
  const TVstRestoreData &copy = CopyRef.Copy;
  TRestoreDownAddParams params;
  params.RestorePath = copy.ItemID;
  params.OwnerPcID = copy.OwnerID;
  params.RestoreFrom = CopyRef.DesItemID;
  params.OwnerName = copy.OwnerName;
  params.IsFile = copy.IsFile;
  params.IsEncrypt = copy.IsEncrypted;
  params.Password = Password;
  params.FileCount = copy.FileCount;
  params.FileSize = copy.FileSize;
  return params;
}

} // namespace

// ---- rows and paths ---------------------------------------------------------------

std::optional<TRestoreCopyRef> RestoreCopyReadUtil::Read(const TMyRestoreFaceInfo &Views,
                                                         const TViewNode *CopyRow) {
  if (!RestoreFaceReadUtil::ReadIsRestoreNode(Views, CopyRow))
    return std::nullopt;
  const TVstRestoreData *des = Views.VstRestoreShow.Data(CopyRow->Parent());
  // A copy row lies below a destination row. A row directly under the root has no destination to
  // restore from, so it is refused.
  if (!des || CopyRow->Parent() == Views.VstRestoreShow.Root())
    return std::nullopt;
  TRestoreCopyRef ref;
  ref.DesItemID = des->ItemID;
  ref.DesNodeType = des->NodeType;
  ref.RestoreFromName = des->MainName + des->DesName;
  // The row's data is copied, so the reference stays usable if the tree changes while the dialogs
  // are open.
  ref.Copy = *Views.VstRestoreShow.Data(CopyRow);
  return ref;
}

// ---- direct selection ------------------------------------------------------------------

TRestoreNowSelectHandle::TRestoreNowSelectHandle(const TRestoreDownOps &Ops,
                                                 const TRestoreSelectAskers &Askers,
                                                 TRestoreCopyRef CopyRef)
    : Ops(Ops), Askers(Askers), CopyRef(std::move(CopyRef)) {}

// Asks for the password, then the target, and adds exactly one job once both are known. An empty
// password counts as a cancel.
bool TRestoreNowSelectHandle::Update() {
  if (!Askers.IsComplete())
    return false;
  const TVstRestoreData &copy = CopyRef.Copy;
  std::string password;
  if (copy.IsEncrypted) {
    password = getPassword(Askers, CopyRef);
    if (password.empty())
      return false;
  }
  std::string target = RestoreToChoiceUtil::getTargetPath(
      Askers.Target->getRestoreTo(TargetParams(CopyRef, copy.ItemID, copy.IsFile, false)));
  // One test covers a cancelled question, whose answer is empty, and a typed target that is not
  // absolute. Both return false before a job is added.
  if (!RestoreToChoiceUtil::getIsAbsoluteTarget(target))
    return false;
  // This follows the absolute-path test because a relative path would be looked up from the
  // program's working directory.
  if (copy.IsFile)
    target = FileTarget(target, copy.ItemID, false);

  TRestoreDownAddParams params = JobParams(CopyRef, password);
  params.SavePath = target;
  if (CopyRef.IsLocal())
    RestoreDownUserApi::AddLocalItem(Ops, params);
  else
    RestoreDownUserApi::AddNetworkItem(Ops, params);
  return true;
}

// ---- explorer selection -------------------------------------------------------------------

TRestoreExplorerSelectHandle::TRestoreExplorerSelectHandle(const TRestoreDownOps &Ops,
                                                           const TRestoreSelectAskers &Askers,
                                                           TRestoreCopyRef CopyRef)
    : Ops(Ops), Askers(Askers), CopyRef(std::move(CopyRef)) {}

// Runs in a fixed order: password, explorer, targets, jobs. The entry list is emptied first, so an
// early return never leaves the entries of an earlier run for getEntryList. If the explorer is
// confirmed with no picks, no target is asked, no job is added and the result is still true.
bool TRestoreExplorerSelectHandle::Update() {
  EntryList.clear();
  if (!Askers.IsComplete())
    return false;
  const TVstRestoreData &copy = CopyRef.Copy;
  Password.clear();
  if (copy.IsEncrypted) {
    Password = getPassword(Askers, CopyRef);
    if (Password.empty())
      return false;
  }

  TRestoreSelectParams params;
  params.RestorePath = copy.ItemID;
  params.IsFile = copy.IsFile;
  params.OwnerID = copy.OwnerID;
  params.OwnerName = copy.OwnerName;
  params.RestoreFrom = CopyRef.DesItemID;
  params.RestoreFromName = CopyRef.RestoreFromName;
  // Taken from the copy row's own type, whereas AddJobs decides by the type of the destination
  // row.
  params.IsLocal = copy.NodeType == RestoreShowNodeType::LocalRestore;
  params.HasDeleted = copy.IsSaveDeleted;
  params.IsEncrypted = copy.IsEncrypted;
  // Built from the stored digest, not from the typed password, and empty for a copy that is not
  // encrypted.
  params.PasswordExt = copy.IsEncrypted ? MyEncrypt::getPasswordMD5Ext(copy.Password) : "";
  params.Password = Password;
  params.FileSize = copy.IsFile ? copy.FileSize : 0;
  if (!Askers.Explorer->getIsRestore(params))
    return false;

  // The last field, SavePath, starts empty. AskTargets reads an empty SavePath as "not asked yet",
  // so it must not be filled in here.
  for (const TRestoreSelectInfo &select : Askers.Explorer->getSelectPathList())
    EntryList.push_back({select.FilePath, select.IsFile, select.IsDeleted, select.EditionNum, {}});
  TFileEditionList editions = Askers.Explorer->getFileEditionList();
  // A cancel in a later group can leave earlier entries with targets already set, so the whole
  // list is dropped.
  if (!AskTargets()) {
    EntryList.clear();
    return false;
  }
  AddJobs(editions);
  return true;
}

// Groups the entries by parent folder and asks once per group. With /d/a, /e/b and /d/c the first
// pass asks for /d with the children a and c, the second asks for /e/b alone, and the third skips
// /d/c because it already has a target. Returns false at the first cancelled or non-absolute
// answer.
bool TRestoreExplorerSelectHandle::AskTargets() {
  for (size_t first = 0; first < EntryList.size(); ++first) {
    if (!EntryList[first].SavePath.empty())
      continue;
    const std::string parent = MyFilePath::getParentPath(EntryList[first].RestorePath);
    std::vector<size_t> group{first};
    // Looking forward is enough: entries before this one have their targets by now.
    for (size_t later = first + 1; later < EntryList.size(); ++later)
      if (EntryList[later].SavePath.empty() &&
          MyFilePath::getParentPath(EntryList[later].RestorePath) == parent)
        group.push_back(later);

    if (group.size() == 1) {
      TRestoreSelectEntry &entry = EntryList[first];
      std::string target = RestoreToChoiceUtil::getTargetPath(Askers.Target->getRestoreTo(
          TargetParams(CopyRef, entry.RestorePath, entry.IsFile, entry.IsDeleted)));
      if (!RestoreToChoiceUtil::getIsAbsoluteTarget(target))
        return false;
      // A lone folder takes the answer as its own path, even when that folder exists. Only a file
      // is moved inside an existing folder.
      entry.SavePath = entry.IsFile ? FileTarget(target, entry.RestorePath, entry.IsDeleted) : target;
      continue;
    }

    // The panel gets the last name as it stands, with a kept edition's mark still on it; SaveName
    // removes the mark only for the save path. A file a.txt becomes "a.txt|-1" and a folder docs
    // becomes "docs|0".
    std::vector<std::string> children;
    for (size_t at : group) {
      const TRestoreSelectEntry &entry = EntryList[at];
      children.push_back(std::string(MyFilePath::getLastName(entry.RestorePath)) + "|" +
                         (entry.IsFile ? "-1" : "0"));
    }
    std::string folder = RestoreToChoiceUtil::getTargetPath(
        Askers.Target->getRestoreTo(TargetParams(CopyRef, parent, false, false), children));
    if (!RestoreToChoiceUtil::getIsAbsoluteTarget(folder))
      return false;
    for (size_t at : group) {
      TRestoreSelectEntry &entry = EntryList[at];
      // The answer is always taken as a folder here, whether or not it exists yet, unlike the
      // target of a lone file.
      entry.SavePath = MyFilePath::getPath(folder) + SaveName(entry.RestorePath, entry.IsDeleted);
    }
  }
  return true;
}

// Runs only after every entry has a target. Each job starts from the copy's shared fields, such as
// owner, destination and password, and then takes its entry's own values.
void TRestoreExplorerSelectHandle::AddJobs(const TFileEditionList &Editions) {
  const bool isLocal = CopyRef.IsLocal();
  for (const TRestoreSelectEntry &entry : EntryList) {
    TRestoreDownAddParams params = JobParams(CopyRef, Password);
    params.RestorePath = entry.RestorePath;
    params.IsFile = entry.IsFile;
    params.IsDeleted = entry.IsDeleted;
    params.EditionNum = entry.EditionNum;
    // The copy's totals do not fit a part of it, so they are replaced by the values
    // TRestoreSelectInfo also starts with.
    params.FileCount = -1;
    params.FileSize = 0;
    params.SavePath = entry.SavePath;
    // A single kept edition needs no list, as EditionNum goes with the job. A folder of them does.
    if (entry.IsDeleted && !entry.IsFile) {
      // A folder of kept editions: only those chosen below it, in place
      // before the job starts.
      TFileEditionList below;
      // Editions holds the choices of the whole explorer, so each folder picks out its own: one at
      // /d/x/a.txt goes with the entry /d/x and not with /e.
      for (const TFileEditionInfo &edition : Editions)
        if (MyMatchMask::CheckChild(edition.FilePath, entry.RestorePath))
          below.push_back(edition);
      if (isLocal)
        RestoreDownUserApi::AddLocalItem(Ops, params, below);
      else
        RestoreDownUserApi::AddNetworkItem(Ops, params, below);
    } else if (isLocal) {
      RestoreDownUserApi::AddLocalItem(Ops, params);
    } else {
      RestoreDownUserApi::AddNetworkItem(Ops, params);
    }
  }
}

// ---- run again --------------------------------------------------------------------------

TRestoreAgainHandle::TRestoreAgainHandle(const TRestoreDownOps &Ops,
                                         const TRestoreSelectAskers &Askers,
                                         const TMyRestoreFaceInfo *Copies, TVstRestoreDownData Job)
    : Ops(Ops), Askers(Askers), Copies(Copies), Job(std::move(Job)) {}

// Returns the first match in tree order. The pointer leads into the tree's own data, so it is good
// only while that row exists.
const TVstRestoreData *TRestoreAgainHandle::FindCopy(const TMyRestoreFaceInfo &Copies,
                                                     const TRestoreKeyItemInfo &Key) {
  const TViewTree<TVstRestoreData> &tree = Copies.VstRestoreShow;
  for (int d = 0; d < tree.Root()->ChildCount(); ++d) {
    const TViewNode *des = tree.Root()->Child(d);
    const TVstRestoreData *desData = tree.Data(des);
    if (!desData || desData->ItemID != Key.RestoreFrom)
      continue;
    for (int c = 0; c < des->ChildCount(); ++c) {
      const TVstRestoreData *copy = tree.Data(des->Child(c));
      // The job may restore just a part of the copy: a job for /d/docs/a.txt matches the copy
      // /d/docs of the same owner.
      if (copy && copy->OwnerID == Key.OwnerPcID &&
          MyMatchMask::CheckEqualsOrChild(Key.RestorePath, copy->ItemID))
        return copy;
    }
  }
  return nullptr;
}

// Needs only the password asker, so it does not test IsComplete. If the password was not wrong, or
// the asker, the tree or an encrypted copy is absent, the job is queued with the password it has.
bool TRestoreAgainHandle::Update() {
  const TRestoreKeyItemInfo key = Job.getKey();
  if (RestoreDownInfoReadUtil::ReadIsPasswordWrong(Ops.Model, key) && Askers.Password && Copies) {
    if (const TVstRestoreData *copy = FindCopy(*Copies, key); copy && copy->IsEncrypted) {
      TDecryptParams params;
      // The dialog shows the job's own path and names, while the hint and digest come from the
      // copy, which may be a folder above the job's path.
      params.RestorePath = Job.RestorePath;
      params.IsFile = Job.IsFile;
      params.OwnerName = Job.OwnerPcName;
      params.RestoreFromName = Job.RestoreFromName;
      params.PasswordHint = copy->PasswordHint;
      params.PasswordMD5 = copy->Password;
      params.CopyPath = copy->ItemID;
      params.CopyOwnerID = copy->OwnerID;
      params.CopyRestoreFrom = key.RestoreFrom;
      const std::string password = Askers.Password->getPassword(params);
      if (password.empty())
        return false;
      // Stored before the job is queued below, so that the new run starts with the new password.
      RestoreDownUserApi::SetPassword(Ops, key, password);
    }
  }
  if (Job.NodeType == RestoreDownNodeType::Local)
    return RestoreDownUserApi::RestoreSelectLocalItem(Ops, key);
  return RestoreDownUserApi::RestoreSelectNetworkItem(Ops, key);
}

// ---- the selection ----------------------------------------------------------------------

TRestoreAllFileHandle::TRestoreAllFileHandle(const TRestoreDownOps &Ops,
                                             const TRestoreSelectAskers &Askers,
                                             std::vector<TRestoreCopyRef> CopyList)
    : Ops(Ops), Askers(Askers), CopyList(std::move(CopyList)) {}

// Jobs added for copies before the cancelled one stay; only the copies after it are left out. An
// empty list gives true.
bool TRestoreAllFileHandle::Update() {
  for (const TRestoreCopyRef &copy : CopyList)
    if (!RestoreCopy(Ops, Askers, copy))
      return false;
  return true;
}

bool TRestoreAllFileHandle::RestoreCopy(const TRestoreDownOps &Ops,
                                        const TRestoreSelectAskers &Askers,
                                        const TRestoreCopyRef &CopyRef) {
  if (CopyRef.IsExplorerSelect())
    return TRestoreExplorerSelectHandle(Ops, Askers, CopyRef).Update();
  return TRestoreNowSelectHandle(Ops, Askers, CopyRef).Update();
}

} // namespace vm
