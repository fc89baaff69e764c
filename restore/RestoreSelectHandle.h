#pragma once
// The Restore page's new restore jobs, without the widgets: from the copies
// chosen in the restorable-copies tree, through the page's questions (the
// password of an encrypted copy, what to restore from a folder or from a
// copy that keeps editions, and where to), to the restore jobs added.
// A plain file goes the direct way; a folder or a copy with kept editions
// goes through the restore explorer. Every question can be cancelled, and
// a cancelled question adds nothing. UI thread only.

#include "restore/MyRestoreDownFaceInfo.h"
#include "restore/MyRestoreFaceInfo.h"
#include "restore/RestoreDownApi.h"
#include "restore/RestoreSelectDialogs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vm {

// A copy row with what its destination row tells of it.
struct TRestoreCopyRef {
  // The destination row: its ID (what the copy is restored from) and type.
  std::string DesItemID;
  std::string DesNodeType;
  // The destination row's name followed by its path text.
  std::string RestoreFromName;
  // The copy row; its ItemID is the backup path.
  TVstRestoreData Copy;

  bool IsLocal() const { return DesNodeType == RestoreShowNodeType::LocalDes; }
  // A folder, or a copy that keeps editions: picked in the restore explorer.
  bool IsExplorerSelect() const { return !Copy.IsFile || Copy.IsSaveDeleted; }
};

class RestoreCopyReadUtil {
public:
  // The copy row and its destination row; nothing for any other row.
  static std::optional<TRestoreCopyRef> Read(const TMyRestoreFaceInfo &Views,
                                             const TViewNode *CopyRow);
};

// The page's questions. A missing one makes the commands that need it
// unavailable.
struct TRestoreSelectAskers {
  TRestorePasswordAsker *Password = nullptr;
  TRestoreTargetAsker *Target = nullptr;
  TRestoreExplorerAsker *Explorer = nullptr;

  bool IsComplete() const { return Password && Target && Explorer; }
};

// Direct selection of one file: the password when the copy is encrypted,
// then the target; a file restored into an existing folder goes into it
// under its own name. False when the user cancelled.
class TRestoreNowSelectHandle {
public:
  TRestoreNowSelectHandle(const TRestoreDownOps &Ops, const TRestoreSelectAskers &Askers,
                          TRestoreCopyRef CopyRef);
  bool Update();

private:
  const TRestoreDownOps &Ops;
  const TRestoreSelectAskers &Askers;
  TRestoreCopyRef CopyRef;
};

// One path chosen in the restore explorer and where it goes.
struct TRestoreSelectEntry {
  std::string RestorePath;
  bool IsFile = false;
  // A kept edition, or a folder of kept editions.
  bool IsDeleted = false;
  int32_t EditionNum = 0;
  // Empty until chosen.
  std::string SavePath;
  bool operator==(const TRestoreSelectEntry &) const = default;
};
using TRestoreSelectEntryList = std::vector<TRestoreSelectEntry>;

// Explorer selection: the password when the copy is encrypted, the restore
// explorer, then the targets, the entries of one parent folder asked for
// together: a lone entry for itself, two or more as a folder with its
// children, each going into the folder under its own name (a kept edition
// under the name it is shown with). One job per entry; a folder of kept
// editions restores only the editions chosen below it. False when the user
// cancelled any question; then nothing is added.
class TRestoreExplorerSelectHandle {
public:
  TRestoreExplorerSelectHandle(const TRestoreDownOps &Ops, const TRestoreSelectAskers &Askers,
                               TRestoreCopyRef CopyRef);
  bool Update();
  // The entries of the last Update with their targets.
  const TRestoreSelectEntryList &getEntryList() const { return EntryList; }

private:
  bool AskTargets();
  void AddJobs(const TFileEditionList &Editions);

  const TRestoreDownOps &Ops;
  const TRestoreSelectAskers &Askers;
  TRestoreCopyRef CopyRef;
  std::string Password;
  TRestoreSelectEntryList EntryList;
};

// "Run this job again" for one job of the history. A job whose password was
// wrong asks for it first, as a new job of its copy does: checked against
// the digest of the copy the restorable-copies tree shows for it, and kept
// with the job. A cancelled question starts nothing. Without that copy in
// the tree (its computer is away) the job starts as it is, and its run
// tells again whether the password is wrong. True when the job was queued.
class TRestoreAgainHandle {
public:
  TRestoreAgainHandle(const TRestoreDownOps &Ops, const TRestoreSelectAskers &Askers,
                      const TMyRestoreFaceInfo *Copies, TVstRestoreDownData Job);
  bool Update();
  // The copy row of the tree that holds the job: its destination, its
  // owner, and the job's path or a folder above it; nothing when none.
  static const TVstRestoreData *FindCopy(const TMyRestoreFaceInfo &Copies,
                                         const TRestoreKeyItemInfo &Key);

private:
  const TRestoreDownOps &Ops;
  const TRestoreSelectAskers &Askers;
  const TMyRestoreFaceInfo *Copies;
  TVstRestoreDownData Job;
};

// "New Restore Job" over the chosen copies, in tree order: each goes the
// explorer or the direct way; the first one the user cancels ends the
// command. False when one was cancelled.
class TRestoreAllFileHandle {
public:
  TRestoreAllFileHandle(const TRestoreDownOps &Ops, const TRestoreSelectAskers &Askers,
                        std::vector<TRestoreCopyRef> CopyList);
  bool Update();
  // One copy the way it goes.
  static bool RestoreCopy(const TRestoreDownOps &Ops, const TRestoreSelectAskers &Askers,
                          const TRestoreCopyRef &CopyRef);

private:
  const TRestoreDownOps &Ops;
  const TRestoreSelectAskers &Askers;
  std::vector<TRestoreCopyRef> CopyList;
};

} // namespace vm
