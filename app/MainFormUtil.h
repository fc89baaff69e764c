#pragma once
// Which page buttons can be pressed, from the selection of the page's tree.
// Kept apart from the widgets: each rule takes what it needs of the
// selected and focused rows. (The Backup page's rules are kept by the
// backup views, TMyBackupFaceInfo.)

#include <string>

namespace vm {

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
};

struct TRestoreDownButtons {
  bool Again = false;
  bool Run = false;
  bool Remove = false;
};

class MainFormUtil {
public:
  static constexpr int PageCount = 4;

  static bool getIsShowRestoreExplorer(const TRestoreShowSelection &Selection);
  static TRestoreShowButtons getRestoreShowButtons(const TRestoreShowSelection &Selection);
  static TRestoreDownButtons getRestoreDownButtons(const TRestoreDownSelection &Selection);
  // An index outside the pages means the first page.
  static int getPageIndex(int Index);
};

} // namespace vm
