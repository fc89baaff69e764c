#pragma once
// The window of a computer filter: a tool bar with "Select All" and an
// image-only button that clears every tick, the filter's rows with check
// boxes, OK and Cancel. OK keeps the ticks, Cancel (or closing) puts back
// those of the last OK. The choice is read from the settings file when the
// window is made and written when it goes, only when the file may be
// written. UI thread only.
//
// A filter window builds this frame over its filter once the filter is
// made, and lets go of it before the filter goes. getIsSelectPc is
// prepare, then the modal window; a test prepares, shows the window, acts
// on its controls and reads the answer instead.

#include "foundation/PcFilterChecks.h"
#include "foundation/ui/ViewModelAdapter.h"

#include <QDialog>

#include <memory>
#include <string>

class QAction;
class QPushButton;
class QToolBar;
class QTreeView;

namespace vm {

class TCheckRowsProxy;

class TFrmPcFilter : public QDialog {
public:
  ~TFrmPcFilter() override;

  // Shows the window modally; true when closed with OK.
  bool getIsSelectPc();
  // Before showing: the answer starts as Cancel.
  void prepare();

  // ---- controls ----
  QToolBar *tbMain = nullptr;
  QAction *tbtnSelectAll = nullptr, *tbtnRemoveAll = nullptr;
  QTreeView *vstGroupPc = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
  // IniPath: the settings file, the program's "MyConfig.dat" when empty.
  TFrmPcFilter(const char *FormName, const char *Caption, QSize Size, std::string IniPath,
               QWidget *parent);
  // Makes the controls over the filter's rows, with their pictures, and
  // reads the choice from the settings file.
  void Build(TPcFilterChecks &Filter, TViewModelAdapter::TIconSource Icons);
  // Writes the choice and lets go of the filter's rows; a window whose
  // filter goes with it calls this first in its destructor.
  void LetGo();

  void showEvent(QShowEvent *event) override;

private:
  void Finished(int Result);

  std::string IniPath;
  TPcFilterChecks *Filter = nullptr;
  std::unique_ptr<TViewModelAdapter> Adapter;
  std::unique_ptr<TCheckRowsProxy> CheckModel;
};

} // namespace vm
