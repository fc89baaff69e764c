/*
 * Asks a modal dialog through a hook in a function-local static; while the hook is empty, exec()
 * runs instead.
 */
#include "foundation/ui/DialogRun.h"

#include <QDialog>

namespace vm {

namespace {

MyDialogRun::TRunDialog &RunHook() {
  static MyDialogRun::TRunDialog hook;
  return hook;
}

} // namespace

bool MyDialogRun::Run(QDialog &Dialog) {
  if (RunHook())
    return RunHook()(Dialog);
  return Dialog.exec() == QDialog::Accepted;
}

void MyDialogRun::SetRunDialog(TRunDialog Run) { RunHook() = std::move(Run); }

} // namespace vm
