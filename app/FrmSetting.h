#pragma once
// "Settings - Vaultmoor": the window over the settings record. It shows the
// record in its controls (ShowValues), writes every edit back into the
// record and enables "Apply", and leaves the work to the dialog's
// operations: its buttons call TfrmSettingApi. Whoever changes the record
// from outside (the network views filling the remembered groups and
// computers, this computer's addresses) calls ShowValues afterwards.
//
// The free space of the shared folders is measured away from the UI
// thread and shown when it is known. Folder choosers, the text prompt and
// the remove question go through MyBackupDialogs and MyMessageBox, so a
// test answers them without a modal loop. UI thread only.

#include "app/FrmSettingSpaceMeter.h"
#include "app/SettingHandle.h"
#include "foundation/XmlStoreWarner.h"
#include "foundation/ui/QtUiDispatcher.h"

#include <QDialog>

#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QTreeWidget;

namespace vm {

// The settings' warnings in the program's message boxes, owned by the
// settings window.
class TfrmSettingWarner final : public TXmlStoreWarner {
public:
  explicit TfrmSettingWarner(QWidget *Owner) : Owner(Owner) {}
  void ShowWarnning(const std::string &ShowStr) override;

private:
  QWidget *Owner;
};

class TfrmSetting final : public QDialog {
public:
  static constexpr const char *FormName = "frmSetting";
  static constexpr const char *SelectShareTitle = "Select path to share";
  static constexpr const char *ManuallyInputTitle = "Manually Input";
  static constexpr const char *ManuallyInputPrompt = "Folder Name";
  static constexpr const char *RunAppStartupCaption = "Start application when I log in.";

  // Opens the group sign-up dialog with the group name typed so far.
  using TShowSignUpGroup = std::function<void(const std::string &GroupName)>;

  // Values and Parts are those Api works on.
  TfrmSetting(TfrmSettingValues &Values, TSettingParts &Parts, TfrmSettingApi &Api,
              TShowSignUpGroup ShowSignUpGroup, QWidget *parent = nullptr);
  ~TfrmSetting() override;

  // Shows the window: "Apply" disabled, the record in the controls, the
  // free space measured afresh. Already shown: the record again, raised.
  void ShowSetting();
  // The same on the "Security" page with the ID field focused.
  void ShowResetCloudID();
  // The record into the controls, with its page and the focus it asks for.
  void ShowValues();
  // Paths dropped while the "Share" page shows are shared.
  void DropPaths(const QStringList &Paths);
  // Every page widget in the order of the record's pages.
  QWidget *getPage(TSettingPage Page) const;
  // The shared folders' free space is being measured.
  bool getIsMeasuringSpace() const { return SpaceMeter.getIsRunning(); }

  // Cancel, Esc and the close box.
  void reject() override;

  // ---- controls ----
  QTabWidget *PcMain = nullptr;
  QWidget *tsGenernal = nullptr, *tsNetwork = nullptr, *tsSecurity = nullptr, *tsShare = nullptr,
          *tsHints = nullptr, *tsEmail = nullptr;
  // "Genernal"
  QCheckBox *chkShowAppExistDialog = nullptr, *chkRunAppStartup = nullptr,
            *ShowHintCheckbox = nullptr, *chkSendReport = nullptr;
  QLineEdit *edtPcName = nullptr, *edtPcID = nullptr;
  // "Network"
  QComboBox *cbbNetworkMode = nullptr;
  QStackedWidget *pcNetworkConn = nullptr;
  QWidget *tsLocalNetwork = nullptr, *tsGroupNetwork = nullptr, *tsConnToPc = nullptr;
  QComboBox *cbbGroup = nullptr;
  QLineEdit *edtGroupPassword = nullptr;
  QPushButton *btnDeleteGroup = nullptr, *lkSignupGroup = nullptr;
  QComboBox *cbbConnToPc = nullptr;
  QLineEdit *edtConnToPcPort = nullptr;
  QPushButton *btnDeleteConnToPc = nullptr;
  QComboBox *cbbIP = nullptr;
  QLineEdit *edtPort = nullptr, *edtInternetPort = nullptr, *edtInternetIp = nullptr;
  // "Security"
  QCheckBox *chkIsCloudID = nullptr;
  QLabel *lbCloudIDNum = nullptr, *lbReqCloudIDNum = nullptr, *lbCloudIDText = nullptr;
  QLineEdit *edtCloudIDNum = nullptr;
  // "Share"
  // tbSharePath shows; tbSharePathButtons holds every button for the menu.
  QToolBar *tbSharePath = nullptr, *tbSharePathButtons = nullptr;
  QAction *tbtnAddFolder = nullptr, *tbtnManuallyInput = nullptr, *tbtnRemove = nullptr;
  QTreeWidget *lvSharePath = nullptr;
  QMenu *PmSharePath = nullptr;
  // "Hints"
  QCheckBox *chkBackupingHint = nullptr, *chkBackupedHint = nullptr, *chkRestoringHint = nullptr,
            *chkRestoredHint = nullptr;
  QSpinBox *seHintTime = nullptr;
  // "Email"
  QCheckBox *CheckBoxEmail = nullptr;
  QLineEdit *EditEmail = nullptr;
  // The form
  QPushButton *btnOK = nullptr, *btnCancel = nullptr, *btnApply = nullptr;

protected:
  void showEvent(QShowEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

private:
  QWidget *CreateGenernalPage();
  QWidget *CreateNetworkPage();
  QWidget *CreateSecurityPage();
  QWidget *CreateSharePage();
  QWidget *CreateHintsPage();
  QWidget *CreateEmailPage();
  void ConnectEdits();

  void ShowNetworkConn();
  void ShowSecurity();
  void ShowSharePaths();
  void ShowApply();
  void ShowPageAndFocus();
  void RefreshShareButtons();
  void MeasureSpace();

  // A user's edit: written by Write, then "Apply" enabled.
  void Edited(const std::function<void()> &Write);
  void ApplyClick();
  void OkClick();
  void AddFolderClick();
  void ManuallyInputClick();
  void RemoveClick();
  void AddSharePath(const QString &Path);

  TfrmSettingValues &Values;
  TSettingParts &Parts;
  TfrmSettingApi &Api;
  TShowSignUpGroup ShowSignUpGroup;
  // Set while the controls are being filled from the record.
  bool IsShowing = false;
  TQtUiDispatcher Dispatcher{this};
  TSharePathSpaceMeter SpaceMeter;
};

} // namespace vm
