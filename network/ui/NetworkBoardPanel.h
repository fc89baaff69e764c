#pragma once
// The warning board of the backup page: which network warning shows, its
// texts, and its buttons, which act through the board's actions with the
// group, address and port the board remembers. It shows the board state of
// the status views and is refreshed after each of their board changes.
// UI thread only.

#include "network/NetworkStatusViews.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace vm {

// What the board's buttons ask of the main window and its dialogs.
class TNetworkBoardActions {
public:
  virtual ~TNetworkBoardActions() = default;
  virtual void NewBackupJob() = 0;
  virtual void JoinGroup() = 0;
  virtual void SignupGroup(const std::string &GroupName) = 0;
  virtual void InputPasswordAgain(const std::string &GroupName) = 0;
  virtual void ConnectNow() = 0;
  virtual void InputAddressAgain(const std::string &Domain, const std::string &Port) = 0;
  virtual void InputSecurityIDAgain() = 0;
  virtual void ShowEditionDetails() = 0;
  virtual void CheckForUpdates() = 0;
  // "X": the board goes (through the network's error status).
  virtual void HideBoard() = 0;
};

class TNetworkBoardPanel final : public QWidget {
public:
  static constexpr int NoPcHeight = 200;
  static constexpr int WarningHeight = 115;

  // The state and the actions outlive the panel.
  TNetworkBoardPanel(const TNetworkBoardState &Board, TNetworkBoardActions &Actions,
                     QWidget *parent = nullptr);
  // Shows the state as it is now.
  void Refresh();

  QStackedWidget *pcNetworkWarnning = nullptr, *PcRemoteWarinning = nullptr,
                 *pcEditionNotMatch = nullptr;
  QWidget *tsNotConn = nullptr, *tsNoPc = nullptr, *tsEditionNotMatch = nullptr;
  QWidget *tsGroupNotEixst = nullptr, *tsGroupPasswordError = nullptr, *tsIpError = nullptr,
          *tsNotConnPc = nullptr, *tsSecurityIDError = nullptr;
  QWidget *tsNewEdition = nullptr, *tsOldEdition = nullptr;
  QLabel *lbNotConnPcTitle = nullptr, *lbIpError = nullptr, *lbConnPcSecurityID = nullptr,
         *lbGroupNotExist = nullptr, *lbGroupPassword = nullptr, *lbNetworkConn = nullptr,
         *lbIpErrorTime = nullptr;
  QPushButton *btnAddLocalItem = nullptr, *btnJoinAGroup = nullptr, *btnNotPcClose = nullptr,
              *Button1 = nullptr, *btnSignupGroup = nullptr, *btnInputAgain = nullptr,
              *Button2 = nullptr, *btnConnNow = nullptr, *btnInputDomain = nullptr,
              *Button3 = nullptr, *Button4 = nullptr, *btnEditionDetails = nullptr,
              *Button5 = nullptr, *btnCheck4Upgrade = nullptr;

private:
  const TNetworkBoardState &Board;
  TNetworkBoardActions &Actions;
};

} // namespace vm
