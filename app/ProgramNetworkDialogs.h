#pragma once
// The network's windows in the main window of one computer's program: the
// network menu of the Backup page, "Join a Group", "Connect to a
// Computer", "Nework Status" with the edition window, the warning board
// of the Backup page and the two network panes of the status bar. They
// show the network views and act through the network operations. Made
// once the back end runs, freed before it goes. UI thread only.

#include "network/ConnComputerInfo.h"
#include "network/ui/FrmConnComputer.h"
#include "network/ui/FrmJoinGroup.h"
#include "network/ui/FrmNetworkStatus.h"
#include "network/ui/NetworkBoardPanel.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

namespace vm {

class TfrmMainForm;
class TPmNetworkBinder;
class TProgramNetworkViews;
struct TNetworkOps;

// What the network windows ask of the rest of the main window.
struct TNetworkDialogCommands {
  // The Backup page's new job.
  std::function<void()> NewBackupJob;
  // The settings window on its security ID.
  std::function<void()> ShowResetCloudID;
  // The update check of the board's "Check for updates".
  std::function<void()> CheckForUpdates;
};

class TProgramNetworkDialogs final : private TNetworkErrorDialogs, private TNetworkBoardActions {
public:
  TProgramNetworkDialogs(TfrmMainForm &Form, TProgramNetworkViews &Views, TNetworkOps &Ops,
                         const std::string &WebBaseAddress, TNetworkDialogCommands Commands);
  // The views let go of the windows first.
  ~TProgramNetworkDialogs() override;
  TProgramNetworkDialogs(const TProgramNetworkDialogs &) = delete;
  TProgramNetworkDialogs &operator=(const TProgramNetworkDialogs &) = delete;

  // "Network Status" of the View menu.
  void ShowNetworkStatus();
  // The menu's "Local Network": entered when it is not the mode, else the
  // network restarts once the user confirms.
  void LocalNetworkClick();
  void ShowSignUpGroup(const std::string &GroupName) {
    if (IsGroupServiceSet())
      frmJoinGroup.ShowSignUpGroup(GroupName);
  }
  // Groups can be signed up and joined only with a web-service address.
  bool IsGroupServiceSet() const { return IsWebServiceSet; }

  TfrmJoinGroup &getJoinGroup() { return frmJoinGroup; }
  TfrmConnComputer &getConnComputer() { return frmConnComputer; }
  TfrmNeworkStatus &getNetworkStatus() { return frmNeworkStatus; }
  TfrmEditonNotMatch &getEditionNotMatch() { return frmEditonNotMatch; }
  TNetworkBoardPanel &getBoard() { return *Board; }
  TNetworkBoardActions &getBoardActions() { return *this; }

private:
  // TNetworkErrorDialogs
  void ShowResetPassword(const std::string &AccountName) override;
  void ShowGroupNotExist(const std::string &AccountName, const std::string &Password) override;
  void ShowResetCloudID() override;
  // TNetworkBoardActions
  void NewBackupJob() override;
  void JoinGroup() override { frmJoinGroup.ShowJobaGroup(); }
  void SignupGroup(const std::string &GroupName) override { ShowSignUpGroup(GroupName); }
  void InputPasswordAgain(const std::string &GroupName) override;
  void ConnectNow() override;
  void InputAddressAgain(const std::string &Domain, const std::string &Port) override;
  void InputSecurityIDAgain() override { ShowResetCloudID(); }
  void ShowEditionDetails() override;
  void CheckForUpdates() override;
  void HideBoard() override;

  void RefreshStatusBar();

  TfrmMainForm &Form;
  TProgramNetworkViews &Views;
  TNetworkOps &Ops;
  TNetworkDialogCommands Commands;
  TNetworkOpsConnToPc ConnTarget;
  bool IsWebServiceSet = false;
  TfrmJoinGroup frmJoinGroup;
  TfrmConnComputer frmConnComputer;
  TfrmNeworkStatus frmNeworkStatus;
  TfrmEditonNotMatch frmEditonNotMatch;
  QPointer<TNetworkBoardPanel> Board;
  QPointer<TPmNetworkBinder> MenuBinder;
  int SettingsListener = 0;
};

} // namespace vm
