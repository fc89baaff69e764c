#pragma once
// The Restore page's dialogs over one computer's back end: the owner
// choice of the Owner Filter, the password prompt of encrypted copies,
// "Restore to...", the restore explorer and the restore speed limit.
// Made once the back end runs (the explorer shows its views and asks its
// browse and search handlers), given to the page and the window, and
// freed before the back end goes: the owner choice saves itself and the
// explorer its search texts on the way.

#include "backup/model/RestoreLogActions.h"
#include "restore/RestoreExplorerFaces.h"
#include "restore/RestorePasswordMemory.h"
#include "restore/RestorePreviewFaces.h"
#include "restore/ui/FrmPreView.h"
#include "restore/ui/FrmDecrypt.h"
#include "restore/ui/FrmRestoreExplorer.h"
#include "restore/ui/FrmRestorePcFilter.h"
#include "restore/ui/FrmRestoreSpeedLimit.h"
#include "restore/ui/FrmSelectRestore.h"

namespace vm {

class TfrmMainForm;
class TMainFormRestore;
class TProgramRestore;
class TRestoreJobHandlers;

class TProgramRestoreDialogs {
public:
  TProgramRestoreDialogs(TfrmMainForm &Form, TMainFormRestore &Page, TProgramRestore &Restore,
                         TRestoreJobHandlers &Handlers);
  // The page and the window let go of the dialogs first.
  ~TProgramRestoreDialogs();
  TProgramRestoreDialogs(const TProgramRestoreDialogs &) = delete;
  TProgramRestoreDialogs &operator=(const TProgramRestoreDialogs &) = delete;

  // The window beside the explorer; the backup-log window shares it.
  TRestorePreviewWindow &getPreviewWindow() { return PreviewWindow; }

private:
  TfrmMainForm &Form;
  TMainFormRestore &Page;
  TfrmRestorePcFilter PcFilter;
  TfrmDecrypt Decrypt;
  // The passwords given in this session, asked for by Decrypt.
  TRestorePasswordMemory Passwords{Decrypt};
  TfrmSelectRestore SelectRestore;
  TfrmRestoreSpeedLimit SpeedLimit;
  TRestoreExplorerUserRequests ExplorerRequests;
  // The preview window beside the explorer and the backup-log window,
  // made once and shown and hidden; its previews go to the preview worker.
  // It has no owner, so the modal explorer leaves it usable.
  RestorePreviewUserApi PreviewRequests;
  TfrmPreView PreviewWindow;
  TfrmRestoreExplorer Explorer;
};

} // namespace vm
