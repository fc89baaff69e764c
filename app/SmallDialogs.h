#pragma once
// The small question windows of the main window's commands. UI thread
// only; each asks through MyBackupDialogs, so a test answers it without a
// modal loop.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vm {

// "Confirm": "Are you sure to remove?", the names of what is removed, and
// "Also delete backuped files",
// ticked each time the window is shown, unless nothing removed has copies
// that could be deleted: then it is unticked and disabled.
class TfrmBackupDelete final : public QDialog {
  Q_OBJECT
public:
  explicit TfrmBackupDelete(QWidget *parent = nullptr);
  // Shows the window naming what is removed, one line each; true on "Yes".
  bool getIsRemove(bool IsDeleteOffered = true, const QStringList &Names = {});
  bool getIsDelete() const;

  QLabel *lbRemoveNames = nullptr;
  QCheckBox *ChkIsDelete = nullptr;
  QPushButton *btnYes = nullptr, *btnNo = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
};

} // namespace vm
