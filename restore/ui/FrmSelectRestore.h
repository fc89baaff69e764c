#pragma once
// "Restore to...": asks where a copy, or some entries of one of its
// folders, are to be restored. Offers the place the copy was backed up
// from (when it can be written here) and the restore folder of the
// biggest drive; the user may pick one, browse for a folder or type a
// full path. A typed text that is not a full path is refused with a
// message and the window stays open. Cancel, Escape or closing answers
// the empty text. With entries, the child-to panel stands beside the
// window and closes with it. UI thread only.
//
// getRestoreTo is prepare, then the modal window; a test prepares, shows
// the window, acts on its controls and reads getAnswer instead.

#include "restore/RestoreSelectDialogs.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vm {

class TfrmRestoreChildTo;

class TfrmSelectRestore final : public QDialog, public TRestoreTargetAsker {
public:
  static constexpr const char *FormName = "frmSelectRestore";
  static constexpr const char *Caption = "Restore to...";
  static constexpr const char *BrowsePrompt = "Please select files or folders you wish to save";
  static constexpr const char *NotFullPathText =
      "Please enter the full path of the folder to restore to, beginning with \"/\".";
  static constexpr int ClientWidth = 390;
  static constexpr int ClientHeight = 170;
  static constexpr int DetailsDelay = 100;

  // The folder picker: true and the folder in OutPath when one was chosen.
  using TChooseFolder =
      std::function<bool(QWidget *Owner, const QString &Prompt, const QString &StartFolder,
                         QString &OutPath)>;

  explicit TfrmSelectRestore(QWidget *parent = nullptr);
  ~TfrmSelectRestore() override;

  std::string getRestoreTo(const TShowResotreParams &Params) override;
  std::string getRestoreTo(const TShowResotreParams &Params,
                           const std::vector<std::string> &ChildList) override;

  // Fills the window for a copy (and its entries); the answer starts as
  // Cancel.
  void prepare(const TShowResotreParams &Params);
  void prepare(const TShowResotreParams &Params, const std::vector<std::string> &ChildList);
  // The answer of the last close: the target after OK, else empty.
  const std::string &getAnswer() const { return Answer; }
  const TShowResotreParams &getParams() const { return Params; }

  // Replaces the folder picker (tests); empty brings back the program's.
  void SetChooseFolder(TChooseFolder Choose) { ChooseFolder = std::move(Choose); }

  // ---- controls ----
  QLabel *lbBackupCopy = nullptr;
  QLineEdit *edtPath = nullptr;
  QComboBox *cbbRestoreTo = nullptr;
  QPushButton *btnBrows = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
  QTimer *tmrDetails = nullptr;
  TfrmRestoreChildTo *ChildTo = nullptr;

protected:
  void showEvent(QShowEvent *event) override;

private:
  void FitCopyName();
  void IniRestoreToList();
  void BrowsClick();
  void OkClick();
  void DetailsTimer();
  void Finished(int Result);

  TShowResotreParams Params;
  std::string Answer;
  TChooseFolder ChooseFolder;
};

} // namespace vm
