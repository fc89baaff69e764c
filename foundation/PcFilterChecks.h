#pragma once
// What a computer filter window asks of the filter it shows: the ticks of
// its rows, the buttons that change them, OK and Cancel, and the choice in
// the settings file. Both computer filters (the Backup page's destinations
// and the Restore page's owners) are one.

#include "foundation/MyIniFile.h"
#include "foundation/ViewModel.h"

namespace vm {

class TPcFilterChecks {
public:
  virtual ~TPcFilterChecks() = default;
  // The rows the window lists.
  virtual TViewTreeBase &getRows() = 0;
  // The row's tick as the user leaves it until OK or Cancel.
  virtual bool getIsTicked(const TViewNode *Node) const = 0;
  // False (nothing done) for a node that is not a row of the list.
  virtual bool SetChecked(const TViewNode *Node, bool IsChecked) = 0;
  virtual void SelectAll() = 0;
  virtual void UnselectAll() = 0;
  // OK: the choice becomes the ticked rows, in row order.
  virtual void ConfirmChecks() = 0;
  // Cancel: every row's tick goes back to whether it is chosen.
  virtual void ResetChecks() = 0;
  virtual void LoadSelectItemList(const TMyIniFile &Ini) = 0;
  virtual void SaveSelectItemList(TMyIniFile &Ini) const = 0;
};

} // namespace vm
