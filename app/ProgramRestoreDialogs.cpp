/*
 * Creates the Restore page's dialogs and hooks them into the page and the main window by plain
 * pointers and callbacks. The constructor makes these links and the destructor undoes them before
 * the dialogs, being members, are destroyed.
 */
#include "app/ProgramRestoreDialogs.h"

#include "app/MainForm.h"
#include "app/MainFormRestore.h"
#include "app/ProgramRestore.h"
#include "restore/RestoreHandler.h"

namespace vm {

TProgramRestoreDialogs::TProgramRestoreDialogs(TfrmMainForm &Form, TMainFormRestore &Page,
                                               TProgramRestore &Restore,
                                               TRestoreJobHandlers &Handlers)
    : Form(Form), Page(Page), PcFilter(Restore.PcFilter, &Form), Decrypt(&Form),
      SelectRestore(&Form), SpeedLimit(&Form),
      ExplorerRequests(Handlers.Explorer(), Handlers.Search()),
      PreviewRequests(Handlers.Preview()), PreviewWindow(Restore.PreviewViews),
      Explorer(Restore.ExplorerViews, ExplorerRequests, PreviewRequests, PreviewWindow, &Form) {
  Form.SetRestorePcGroupChooser([this] { return PcFilter.getIsSelectPc(); });
  // The restorable-copies tree shows what the Owner Filter lets through.
  auto applyPcFilter = [&Form, &Restore] {
    // The filter text is set before the refresh, as ShowViews is built on PcFilter and would
    // otherwise show the tree by the old choice.
    Restore.PcFilter.SetRestorePcFilter(Form.getRestorePcFilterText());
    Restore.ShowViews.RefreshRestoreShowNode();
  };
  // Run once by hand for the choice the form already holds; the signal reports later changes only.
  applyPcFilter();
  // With PcFilter as context object, Qt drops the connection when that dialog is destroyed.
  QObject::connect(&Form, &TfrmMainForm::RestorePcFilterChanged, &PcFilter, applyPcFilter);
  Page.SetAskers({&Passwords, &SelectRestore, &Explorer});
  Page.SetSpeedAsker(&SpeedLimit);
}

TProgramRestoreDialogs::~TProgramRestoreDialogs() {
  Page.SetSpeedAsker(nullptr);
  Page.SetAskers({});
  Form.SetRestorePcGroupChooser(nullptr);
}

} // namespace vm
