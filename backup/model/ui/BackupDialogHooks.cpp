/*
 * Puts each question to an installed replacement function or, when none is set, to a modal Qt
 * form. The replacements for the choosers and the text prompt are held in function-local statics,
 * which are read anew on every call, so a setter takes effect from the next question on. Running a
 * dialog differs: both the call and its setter are forwarded to MyDialogRun, and no hook for it is
 * held here.
 */
#include "backup/model/ui/BackupDialogHooks.h"

#include "foundation/ui/DialogRun.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>

namespace vm {

namespace {

// Returns a reference so that the setter can overwrite the stored function. It is built on first
// use and so is ready whenever a setter runs.
MyBackupDialogs::TChooseFolder &FolderHook() {
  static MyBackupDialogs::TChooseFolder hook;
  return hook;
}
MyBackupDialogs::TChooseFiles &FilesHook() {
  static MyBackupDialogs::TChooseFiles hook;
  return hook;
}
MyBackupDialogs::TInputText &InputHook() {
  static MyBackupDialogs::TInputText hook;
  return hook;
}

} // namespace

bool MyBackupDialogs::Run(QDialog &Dialog) { return MyDialogRun::Run(Dialog); }

QString MyBackupDialogs::ChooseFolder(QWidget *Owner, const QString &Title,
                                      const QString &StartFolder) {
  // An empty std::function tests false; calling it would throw.
  if (FolderHook())
    return FolderHook()(Owner, Title, StartFolder);
  // Without a folder to start from, the user's home, never the folder the
  // program happened to be started in.
  return QFileDialog::getExistingDirectory(
      Owner, Title, StartFolder.isEmpty() ? QDir::homePath() : StartFolder,
      QFileDialog::ShowDirsOnly);
}

QStringList MyBackupDialogs::ChooseFiles(QWidget *Owner, const QString &Title) {
  if (FilesHook())
    return FilesHook()(Owner, Title);
  return QFileDialog::getOpenFileNames(Owner, Title, QDir::homePath());
}

bool MyBackupDialogs::InputText(QWidget *Owner, const QString &Title, const QString &Prompt,
                                QString &Text) {
  if (InputHook())
    return InputHook()(Owner, Title, Prompt, Text);
  bool ok = false;
  QString entered = QInputDialog::getText(Owner, Title, Prompt, QLineEdit::Normal, Text, &ok);
  // Cancelling leaves the caller's Text as it was, while an empty text that was confirmed does
  // replace it.
  if (ok)
    Text = entered;
  return ok;
}

void MyBackupDialogs::SetRunDialog(TRunDialog Run) { MyDialogRun::SetRunDialog(std::move(Run)); }
void MyBackupDialogs::SetChooseFolder(TChooseFolder Choose) { FolderHook() = std::move(Choose); }
void MyBackupDialogs::SetChooseFiles(TChooseFiles Choose) { FilesHook() = std::move(Choose); }
void MyBackupDialogs::SetInputText(TInputText Input) { InputHook() = std::move(Input); }

} // namespace vm
