/*
 * Wires the network menu, dialogs, warning board and status bar panes to the network views and
 * operations. User actions go from menu or board to a dialog, a network operation or a command of
 * the main window; changes in the views come back through callbacks that redraw the board or the
 * panes. The views also reach the error dialogs through this object, which attaches itself to
 * them. Form, views and operations are held by reference and must outlive it.
 */
#include "app/ProgramNetworkDialogs.h"

#include "app/MainForm.h"
#include "app/ProgramNetworkViews.h"
#include "backup/model/MyBackupEventInfo.h"
#include "network/MyUrl.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkOps.h"
#include "network/NetworkPcApi.h"
#include "network/ui/NetworkStatusIcons.h"
#include "network/ui/PmNetworkBinder.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

namespace vm {

namespace {

constexpr int PaneIconSize = 16;

} // namespace

TProgramNetworkDialogs::TProgramNetworkDialogs(TfrmMainForm &Form, TProgramNetworkViews &Views,
                                               TNetworkOps &Ops,
                                               const std::string &WebBaseAddress,
                                               TNetworkDialogCommands Commands)
    : Form(Form), Views(Views), Ops(Ops), Commands(std::move(Commands)), ConnTarget(Ops),
      IsWebServiceSet(MyUrl(WebBaseAddress).IsSet()),
      frmJoinGroup(
          MyUrl(WebBaseAddress),
          [&Ops](const std::string &GroupName, const std::string &Password) {
            // The lambda refers to the caller's operations object itself, so that object must live
            // as long as the dialog.
            NetworkModeApi::JoinAGroup(Ops, GroupName, Password);
          },
          &Form),
      frmConnComputer(ConnTarget, Views.Settings, &Form),
      frmNeworkStatus(Views.Status.Window), frmEditonNotMatch(Views.Status.LvComputer) {
  Views.Dialogs.Attach(this);

  // The network menu: the group and address entries enter their mode.
  MenuBinder = new TPmNetworkBinder(Views.PmNetwork, Form.PmNetwork, Form.tbtnBackupNetwork,
                                    [&Ops](const TNetworkMenuEntry &Entry) {
                                      NetworkMenuClick(Ops, Entry);
                                    });
  QObject::connect(Form.miLocalNetwork, &QAction::triggered, &Form,
                   [this] { LocalNetworkClick(); });
  QObject::connect(Form.SignupaGroup1, &QAction::triggered, &Form,
                   [this] { ShowSignUpGroup(""); });
  QObject::connect(Form.JoinaGroup1, &QAction::triggered, &Form,
                   [this] { frmJoinGroup.ShowJobaGroup(); });
  QObject::connect(Form.ConnecttoaComputer1, &QAction::triggered, &Form,
                   [this] { frmConnComputer.ShowConnToPc(); });
  QObject::connect(Form.NetworkStatus2, &QAction::triggered, &Form,
                   [this] { ShowNetworkStatus(); });
  // These entries do not depend on the web service. The network button is enabled only for the
  // moment: RefreshStatusBar, at the end of this constructor, sets it again from the status bar's
  // state.
  for (QAction *item : {Form.miLocalNetwork, Form.ConnecttoaComputer1, Form.NetworkStatus2,
                        Form.tbtnBackupNetwork})
    item->setEnabled(true);
  // Groups are signed up and found through the web service: without its
  // address these commands say so instead of refusing after the dialog.
  const QString groupHint = IsGroupServiceSet() ? QString() : MyUrl::NotSetHint;
  Form.PmNetwork->setToolTipsVisible(true);
  // An empty hint means the service address is set. The menu entries then show their own text as
  // the tooltip, while the board's buttons below get an empty one.
  for (QAction *item : {Form.SignupaGroup1, Form.JoinaGroup1}) {
    item->setEnabled(IsGroupServiceSet());
    item->setToolTip(groupHint.isEmpty() ? item->text() : groupHint);
  }

  // The warning board below the backup tree.
  Board = new TNetworkBoardPanel(Views.Status.Board, *this);
  Form.SetNetworkBoard(Board);
  for (QPushButton *button : {Board->Button1, Board->btnSignupGroup, Board->btnJoinAGroup}) {
    button->setEnabled(IsGroupServiceSet());
    button->setToolTip(groupHint);
  }
  // The constructor's parameter has the same name and was already moved from, so the stored member
  // must be asked through this.
  if (!this->Commands.CheckForUpdates)
    Board->btnCheck4Upgrade->setEnabled(false);
  // Board is a QPointer and turns null if Qt deletes the panel first, for example together with
  // its parent widget; the callback then does nothing.
  Views.Status.OnBoardChanged = [this] {
    if (Board)
      Board->Refresh();
  };
  // The callback reports later changes only, so the state the board already has is drawn once
  // here.
  Board->Refresh();

  // The status bar's network panes.
  Form.sbNetworkMode->setTextFormat(Qt::PlainText);
  // Plain text keeps angle brackets in a computer or group name from being read as markup.
  Form.sbMyStatus->setTextFormat(Qt::PlainText);
  Views.Status.OnStatusBarChanged = [this] { RefreshStatusBar(); };
  // The panes draw on two sources, the status and the settings, so both trigger a refresh. The
  // returned number is kept because the destructor needs it to remove the listener.
  SettingsListener = Views.AddSettingsListener([this] { RefreshStatusBar(); });
  RefreshStatusBar();
}

TProgramNetworkDialogs::~TProgramNetworkDialogs() {
  // The views are detached before any widget is deleted, so a view change cannot reach a board
  // that is going away.
  Views.Dialogs.Attach(nullptr);
  Views.RemoveSettingsListener(SettingsListener);
  Views.Status.OnBoardChanged = nullptr;
  Views.Status.OnStatusBarChanged = nullptr;
  delete MenuBinder;
  // Board is null here if Qt has already deleted it. Otherwise the form lets go of the panel
  // before it is deleted, so it keeps no pointer to it.
  if (Board) {
    Form.SetNetworkBoard(nullptr);
    delete Board;
  }
}

// Redraws both panes completely from the current state, whichever source changed, so it can be
// called at any time while the form exists.
void TProgramNetworkDialogs::RefreshStatusBar() {
  const TStatusBarPanes &bar = Views.Status.StatusBar;
  Form.sbMyStatus->setText(QString::fromStdString(bar.MyStatus));
  Form.sbNetworkMode->setText(QString::fromStdString(Views.getNetworkModePane()));
  Form.tbtnBackupNetwork->setEnabled(bar.IsNetworkEnabled);
  // The source turns an image number into an icon from the status bar's image list; one source
  // serves both panes.
  auto source = NetworkStatusIcons::getSource(TNetworkImageList::StatusBar);
  Form.sbMyStatusIcon->setPixmap(source(bar.MyStatusImage).pixmap(PaneIconSize, PaneIconSize));
  Form.sbNetworkModeIcon->setPixmap(
      source(Views.Settings.ModePaneImage).pixmap(PaneIconSize, PaneIconSize));
}

// Showing alone would leave a window that is already open behind others, so it is also raised and
// activated.
void TProgramNetworkDialogs::ShowNetworkStatus() {
  frmNeworkStatus.show();
  frmNeworkStatus.raise();
  frmNeworkStatus.activateWindow();
}

void TProgramNetworkDialogs::LocalNetworkClick() {
  // The menu entry is matched by the action's object name, not its visible text. If none matches,
  // NoImage is passed on; with several matches the last one counts.
  int image = TNetworkMenuEntry::NoImage;
  for (const TNetworkMenuEntry &entry : Views.PmNetwork.getEntries())
    if (entry.Name == Form.miLocalNetwork->objectName().toStdString())
      image = entry.ImageIndex;
  NetworkModeApi::PmSelectLocalNetworkFace(Ops, {Form.miLocalNetwork->text().toStdString(), image});
}

// ---- the errors' dialogs ------------------------------------------------------------

void TProgramNetworkDialogs::ShowResetPassword(const std::string &AccountName) {
  frmJoinGroup.ShowResetPassword(AccountName);
}

void TProgramNetworkDialogs::ShowGroupNotExist(const std::string &AccountName,
                                               const std::string &Password) {
  frmJoinGroup.ShowGroupNotExist(AccountName, Password);
}

void TProgramNetworkDialogs::ShowResetCloudID() {
  // An unset command makes the request do nothing; calling an empty std::function would throw. The
  // other optional commands are handled the same way.
  if (Commands.ShowResetCloudID)
    Commands.ShowResetCloudID();
}

// ---- the board's buttons ------------------------------------------------------------

void TProgramNetworkDialogs::NewBackupJob() {
  if (Commands.NewBackupJob)
    Commands.NewBackupJob();
}

void TProgramNetworkDialogs::InputPasswordAgain(const std::string &GroupName) {
  // The board's button and the error dialog for a password lead to the same form, here with the
  // group name as the account name.
  frmJoinGroup.ShowResetPassword(GroupName);
}

// This restarts the network as a whole and takes no single address or computer.
void TProgramNetworkDialogs::ConnectNow() { NetworkPcApi::RestartNetwork(Ops); }

void TProgramNetworkDialogs::InputAddressAgain(const std::string &Domain,
                                               const std::string &Port) {
  // The address and port are handed to the connect dialog, so it knows which entry the error
  // concerns.
  frmConnComputer.ShowDnsError(Domain, Port);
}

void TProgramNetworkDialogs::ShowEditionDetails() {
  frmEditonNotMatch.show();
  frmEditonNotMatch.raise();
}

void TProgramNetworkDialogs::CheckForUpdates() {
  if (Commands.CheckForUpdates)
    Commands.CheckForUpdates();
}

// The request goes to whichever error status is installed for the process at that moment, not
// directly to the views held here.
void TProgramNetworkDialogs::HideBoard() { TNetworkErrorStatus::Current().HideError(); }

} // namespace vm
