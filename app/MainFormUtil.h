#pragma once
// Which page buttons can be pressed, from the selection of the page's tree.
// Kept apart from the widgets: each rule takes what it needs of the
// selected and focused rows. (The Backup page's rules are kept by the
// backup views, TMyBackupFaceInfo.)

#include <optional>
#include <string>
#include <vector>

namespace vm {

class TMyCloudInfo;
class TMyRestoreFaceInfo;
class TViewNode;

// S: at least one row selected. F: the focused row (empty type: none).
struct TRestoreShowSelection {
  bool IsSelected = false;
  std::string FocusType; // "LocalDes", "NetworkDes", "LocalRestore", "NetworkRestore"
  bool IsFocusEncrypted = false;
  // For a copy row: its owner is this computer.
  bool IsOwnerThisPc = false;
  // For a destination row: its computer; for a copy row: the computer of
  // its destination row. True when that is this computer.
  bool IsDesThisPc = false;
};

struct TRestoreShowButtons {
  int NewRestoreTag = 0; // 1: acts on the selection; 0: drops its menu down
  bool Delete = false;
  bool Explorer = false;
};

struct TRestoreDownSelection {
  bool IsSelected = false;
  bool HasFocus = false;
  bool IsFocusRestoring = false;
  bool IsFocusFile = false;
  bool IsFocusCompleted = false;
};

struct TRestoreDownButtons {
  bool Again = false;
  // A completed file job opens its file; a job not completed (and not
  // running) is started.
  bool Run = false;
  bool Remove = false;
};

// One copy of the "New Restore Job" menu: its item's tag and the copy row,
// kept by its keys (the row may be gone by the time the item is chosen).
struct TRestoreTempInfo {
  int TagIndex = 0;
  std::string DesItemID;
  std::string CopyRowKey;
  bool IsFile = false;
  bool IsSaveDeleted = false;
  bool operator==(const TRestoreTempInfo &) const = default;
};
using TRestoreTempList = std::vector<TRestoreTempInfo>;

// The "New Restore Job" menu: an item per shown destination with a
// sub-item per shown copy below it.
struct TRestoreMenuCopy {
  std::string Caption;
  int Tag = 0;
};
struct TRestoreMenuDes {
  std::string Caption;
  std::vector<TRestoreMenuCopy> Copies;
};

class MainFormUtil {
public:
  static constexpr int PageCount = 4;

  static bool getIsShowRestoreExplorer(const TRestoreShowSelection &Selection);
  static TRestoreShowButtons getRestoreShowButtons(const TRestoreShowSelection &Selection);
  static TRestoreDownButtons getRestoreDownButtons(const TRestoreDownSelection &Selection);
  // The menu and its entries: a copy's tag is the number of copies listed
  // before it plus 10 times the number of destinations before its own.
  static std::vector<TRestoreMenuDes> RefreshRestoreBtn(const TMyRestoreFaceInfo &Views,
                                                        TRestoreTempList &Entries);
  // The copy row of an entry; null when it is gone.
  static TViewNode *getTempCopyNode(const TMyRestoreFaceInfo &Views,
                                    const TRestoreTempInfo &Entry);
  // The folder a row of the restorable-copies tree is kept in here: a
  // local destination, a copy in it, one of this computer's storage
  // folders (MyPcID's), or a copy of another computer in one. Nothing for
  // a storage folder that is not one of ours, a copy whose owner ID is not
  // a plain name, or a copy path that would lead outside its owner's
  // folder.
  static std::optional<std::string> getIsRestoreExplorerPath(const TMyRestoreFaceInfo &Views,
                                                             const TViewNode *Node,
                                                             TMyCloudInfo *Cloud,
                                                             const std::string &MyPcID);
  // An index outside the pages means the first page.
  static int getPageIndex(int Index);
};

} // namespace vm
