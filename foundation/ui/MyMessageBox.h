#pragma once
// The program's message boxes. Every box goes through one answerer: the
// program's shows a modal Qt box; a test sets its own and answers without
// a dialog. The owner of the boxes without an explicit owner is the main
// window, recorded when it is made.

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace vm {

enum class TMessageKind { Confirm, Error, Ok, Warning };

class TMessageBoxAnswerer {
public:
  virtual ~TMessageBoxAnswerer() = default;
  // Shows one box; for Confirm the result is true on Yes, otherwise it is
  // ignored.
  virtual bool Show(QWidget *Owner, TMessageKind Kind, const QString &Caption,
                    const QString &Text) = 0;
  // Shows one box that tells something and returns at once; the box stays
  // until the user closes it.
  virtual void ShowNotWaiting(QWidget *Owner, TMessageKind Kind, const QString &Caption,
                              const QString &Text) {
    Show(Owner, Kind, Caption, Text);
  }
};

class MyMessageBox {
public:
  static constexpr const char *ErrorCaption = "Error";
  static constexpr const char *OkCaption = "OK";
  static constexpr const char *WarningCaption = "Warning";
  static constexpr const char *RemoveText = "Are you sure to remove?";
  static constexpr const char *ClearText = "Are you sure to clear all success records?";

  static bool ShowConfirm(const QString &ShowStr);
  static bool ShowRemoveComfirm();
  // The remove question followed by what is removed, one line each.
  static bool ShowRemoveComfirm(const QStringList &Names);
  static QString getRemoveText(const QStringList &Names);
  static bool ShowClearComfirm();
  static void ShowError(QWidget *Handle, const QString &ShowStr);
  static void ShowError(const QString &ShowStr);
  static void ShowOk(QWidget *Handle, const QString &ShowStr);
  static void ShowWarnning(QWidget *Handle, const QString &ShowStr);
  static void ShowWarnning(const QString &ShowStr);
  // An error or warning box over the main window that nobody waits for:
  // what a worker thread has asked to be shown.
  static void ShowErrorNotWaiting(const QString &ShowStr);
  static void ShowWarnningNotWaiting(const QString &ShowStr);

  static void SetMainWindow(QWidget *MainWindow);
  static QWidget *getMainWindow();
  // Replaces the answerer; nullptr brings back the modal boxes. Returns the
  // one that was set before.
  static std::unique_ptr<TMessageBoxAnswerer> SetAnswerer(
      std::unique_ptr<TMessageBoxAnswerer> Answerer);

private:
  static bool Show(QWidget *Owner, TMessageKind Kind, const QString &Caption,
                   const QString &Text);
};

} // namespace vm
