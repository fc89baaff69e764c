/*
 * Shows questions and messages through one replaceable answerer. The waiting functions meet in
 * MyMessageBox::Show and the not-waiting ones call ShowNotWaiting directly; both use the object
 * held by Answerer(). Functions that take no window use the main window as owner, which may be
 * null.
 */
#include "foundation/ui/MyMessageBox.h"

namespace vm {

namespace {

class TModalAnswerer final : public TMessageBoxAnswerer {
public:
  // Only Confirm can give false: Yes is true, while No, Escape or closing the box is false. No is
  // the default button, so a stray Enter does not confirm. The other kinds give true once their
  // box is closed.
  bool Show(QWidget *Owner, TMessageKind Kind, const QString &Caption,
            const QString &Text) override {
    switch (Kind) {
    case TMessageKind::Confirm:
      return QMessageBox::question(Owner, Caption, Text, QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No) == QMessageBox::Yes;
    case TMessageKind::Error:
      QMessageBox::critical(Owner, Caption, Text);
      break;
    case TMessageKind::Ok:
      QMessageBox::information(Owner, Caption, Text);
      break;
    case TMessageKind::Warning:
      QMessageBox::warning(Owner, Caption, Text);
      break;
    }
    return true;
  }
  void ShowNotWaiting(QWidget *Owner, TMessageKind Kind, const QString &Caption,
                      const QString &Text) override {
    // Only Error gets the critical icon; any other kind is shown as a warning.
    const auto icon = Kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Warning;
    auto *box = new QMessageBox(icon, Caption, Text, QMessageBox::Ok, Owner);
    // The caller gets no pointer to the box, so it deletes itself when closed. It cannot live on
    // the stack, because this function returns while it is still open.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  }
};

// The QPointer becomes null when the window is destroyed, so a later message has no owner instead
// of a dangling one.
QPointer<QWidget> &MainWindow() {
  static QPointer<QWidget> window;
  return window;
}

// Made on first use, whichever function asks first.
std::unique_ptr<TMessageBoxAnswerer> &Answerer() {
  static std::unique_ptr<TMessageBoxAnswerer> answerer = std::make_unique<TModalAnswerer>();
  return answerer;
}

} // namespace

void MyMessageBox::SetMainWindow(QWidget *Window) { MainWindow() = Window; }

QWidget *MyMessageBox::getMainWindow() { return MainWindow(); }

std::unique_ptr<TMessageBoxAnswerer> MyMessageBox::SetAnswerer(
    std::unique_ptr<TMessageBoxAnswerer> NewAnswerer) {
  // Null brings back the modal boxes, so Answerer() is not left empty and its callers need no
  // check.
  if (!NewAnswerer)
    NewAnswerer = std::make_unique<TModalAnswerer>();
  // After the swap NewAnswerer holds the former answerer. The caller owns it and can pass it in
  // again to restore it.
  std::swap(Answerer(), NewAnswerer);
  return NewAnswerer;
}

bool MyMessageBox::Show(QWidget *Owner, TMessageKind Kind, const QString &Caption,
                        const QString &Text) {
  return Answerer()->Show(Owner, Kind, Caption, Text);
}

bool MyMessageBox::ShowConfirm(const QString &ShowStr) {
  // The confirmation carries the program's name as its caption.
  return Show(getMainWindow(), TMessageKind::Confirm, "Vaultmoor", ShowStr);
}

bool MyMessageBox::ShowRemoveComfirm() { return ShowConfirm(RemoveText); }

bool MyMessageBox::ShowRemoveComfirm(const QStringList &Names) {
  return ShowConfirm(getRemoveText(Names));
}

// Names "a" and "b" give the question, a blank line, then each name on its own line.
QString MyMessageBox::getRemoveText(const QStringList &Names) {
  if (Names.isEmpty())
    return RemoveText;
  return QString(RemoveText) + "\n\n" + Names.join('\n');
}

bool MyMessageBox::ShowClearComfirm() { return ShowConfirm(ClearText); }

// The result of Show is dropped, since only a confirmation carries an answer.
void MyMessageBox::ShowError(QWidget *Handle, const QString &ShowStr) {
  Show(Handle, TMessageKind::Error, ErrorCaption, ShowStr);
}

void MyMessageBox::ShowError(const QString &ShowStr) { ShowError(getMainWindow(), ShowStr); }

void MyMessageBox::ShowOk(QWidget *Handle, const QString &ShowStr) {
  Show(Handle, TMessageKind::Ok, OkCaption, ShowStr);
}

// With the default answerer this returns while the box is still open, so the code after it must
// not count on the message having been read.
void MyMessageBox::ShowErrorNotWaiting(const QString &ShowStr) {
  Answerer()->ShowNotWaiting(getMainWindow(), TMessageKind::Error, ErrorCaption, ShowStr);
}

void MyMessageBox::ShowWarnningNotWaiting(const QString &ShowStr) {
  Answerer()->ShowNotWaiting(getMainWindow(), TMessageKind::Warning, WarningCaption, ShowStr);
}

void MyMessageBox::ShowWarnning(QWidget *Handle, const QString &ShowStr) {
  Show(Handle, TMessageKind::Warning, WarningCaption, ShowStr);
}

void MyMessageBox::ShowWarnning(const QString &ShowStr) {
  ShowWarnning(getMainWindow(), ShowStr);
}

} // namespace vm
