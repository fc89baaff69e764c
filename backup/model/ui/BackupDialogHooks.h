#pragma once
// How the backup dialogs ask the user: modal dialogs, folder and file
// choosers and the text prompt go through these replaceable functions, so
// a test answers them without blocking. Empty functions bring back the
// modal Qt forms. UI thread only.

#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace vm {

class MyBackupDialogs {
public:
  // Runs a dialog; true when it was accepted (MyDialogRun).
  using TRunDialog = std::function<bool(QDialog &Dialog)>;
  // The chosen folder; empty when cancelled.
  using TChooseFolder = std::function<QString(QWidget *Owner, const QString &Title,
                                              const QString &StartFolder)>;
  using TChooseFiles = std::function<QStringList(QWidget *Owner, const QString &Title)>;
  // The text entered; false when cancelled.
  using TInputText = std::function<bool(QWidget *Owner, const QString &Title,
                                        const QString &Prompt, QString &Text)>;

  static bool Run(QDialog &Dialog);
  static QString ChooseFolder(QWidget *Owner, const QString &Title, const QString &StartFolder);
  static QStringList ChooseFiles(QWidget *Owner, const QString &Title);
  static bool InputText(QWidget *Owner, const QString &Title, const QString &Prompt,
                        QString &Text);

  static void SetRunDialog(TRunDialog Run);
  static void SetChooseFolder(TChooseFolder Choose);
  static void SetChooseFiles(TChooseFiles Choose);
  static void SetInputText(TInputText Input);
};

} // namespace vm
