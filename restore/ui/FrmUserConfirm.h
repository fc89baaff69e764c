#pragma once
// "Restore Confirm": the files of the save folder that a restore job is
// about to replace, one ticked row each, under the name of the job (the
// copy, its edition, the target). The user unticks the files that
// must stay untouched and presses OK, or presses Cancel (or closes the
// window) to restore nothing; Escape does nothing. Made once at program
// start and reused for every question; the rows of the last question stay
// until the next one. UI thread only.
//
// A question is shown window-modal without a nested event loop: the answer
// goes back through the callback when the dialog closes.

#include "restore/RestoreConfirm.h"
#include "restore/RestoreConfirmInfo.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QToolBar;
class QTreeView;

namespace vm {

class TCheckRowsProxy;
class TViewModelAdapter;

class TfrmUserConfirm final : public QDialog, public TRestoreConfirmForm {
public:
  static constexpr const char *FormName = "frmUserConfirm";
  static constexpr const char *Caption = "Restore Confirm";

  explicit TfrmUserConfirm(QWidget *parent = nullptr);
  ~TfrmUserConfirm() override;

  // The Qt locale's date-time text (short form) of a local time.
  static std::string LocaleTimeText(TDateTime Local);

  void ShowQuestion(const TRestoreConfirmQuestion &Question, TAnswered Answered) override;
  void WithdrawQuestion() override;

  // The LocalPath of every unticked row, in row order.
  std::vector<std::string> getCancelList() const { return List.getCancelList(); }

  TRestoreConfirmList List{LocaleTimeText};

  // ---- controls ----
  QToolBar *tbMain = nullptr;
  QAction *tbtnSelectAll = nullptr, *tbtnUnselectAll = nullptr;
  QLabel *lbJob = nullptr;
  QTreeView *lvConfirm = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  // Each date column at least its own width, and as wide as its longest
  // text, so both dates read whole.
  void FitDateColumns();
  void Finished(int Result);

  std::unique_ptr<TViewModelAdapter> Adapter;
  std::unique_ptr<TCheckRowsProxy> CheckModel;
  TAnswered Answered;
};

} // namespace vm
