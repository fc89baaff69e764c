#pragma once
// The small question windows of the main window's commands. UI thread
// only; each asks through MyBackupDialogs, so a test answers it without a
// modal loop.

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace vm {

// "Confirm": "Are you sure to remove?" with "Also delete backuped files",
// ticked each time the window is shown, unless nothing removed has copies
// that could be deleted: then it is unticked and disabled.
class TfrmBackupDelete final : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBackupDelete(QWidget *parent = nullptr);
  // Shows the window; true on "Yes".
  bool getIsRemove(bool IsDeleteOffered = true);
  bool getIsDelete() const;

  QCheckBox *ChkIsDelete = nullptr;
  QPushButton *btnYes = nullptr, *btnNo = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
};

} // namespace vm
