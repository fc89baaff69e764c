/*
 * Builds a stack of warning pages, two of which hold a further stack, and keeps them in step with
 * a board state that it only reads. The constructor lays out each page from top to bottom with the
 * small helpers, so the order of the calls is the order on screen. After that, control runs two
 * ways: Refresh copies texts and page choices from the state into the widgets, while a click goes
 * out to the actions and changes nothing here until the next Refresh.
 */
#include "network/ui/NetworkBoardPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

namespace vm {

namespace {

// Names and addresses from the network are shown as they are.
QLabel *Label(QWidget *Parent, const char *Name, const QString &Text = {}) {
  auto *label = new QLabel(Text, Parent);
  // Fixed captions pass null, as nothing needs to find them by name.
  if (Name)
    label->setObjectName(Name);
  // Without this Qt guesses the format, and a group named "<b>x</b>" would show as a bold x.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// The page is made without a parent because addWidget hands it to the stack, which then owns it.
// Its vertical layout is what Add relies on.
QWidget *Page(QStackedWidget *Stack, const char *Name) {
  auto *page = new QWidget;
  page->setObjectName(Name);
  new QVBoxLayout(page);
  Stack->addWidget(page);
  return page;
}

// The cast is unchecked, so the first argument must come from Page; a row from ButtonRow has a
// horizontal layout.
void Add(QWidget *Page, QWidget *Child) {
  static_cast<QVBoxLayout *>(Page->layout())->addWidget(Child);
}

QPushButton *Button(QWidget *Row, const char *Name, const char *Caption,
                    std::function<void()> Click) {
  auto *button = new QPushButton(Caption, Row);
  button->setObjectName(Name);
  button->setAutoDefault(false);
  // With Row as the context the connection ends when the row is destroyed, so Click can't run
  // after that.
  QObject::connect(button, &QPushButton::clicked, Row, [Click = std::move(Click)] { Click(); });
  Row->layout()->addWidget(button);
  return button;
}

QWidget *ButtonRow(QWidget *Page) {
  auto *row = new QWidget(Page);
  auto *layout = new QHBoxLayout(row);
  // Page's layout already has margins; a second set would indent the buttons against the label
  // above.
  layout->setContentsMargins(0, 0, 0, 0);
  Add(Page, row);
  return row;
}

// Call this after the last widget of a row: the stretch takes the spare width and keeps what came
// before it at the left.
void EndRow(QWidget *Row) { static_cast<QHBoxLayout *>(Row->layout())->addStretch(); }

} // namespace

TNetworkBoardPanel::TNetworkBoardPanel(const TNetworkBoardState &Board,
                                       TNetworkBoardActions &Actions, QWidget *parent)
    : QWidget(parent), Board(Board), Actions(Actions) {
  setObjectName("plBackupBoard");
  pcNetworkWarnning = new QStackedWidget(this);
  pcNetworkWarnning->setObjectName("pcNetworkWarnning");
  (new QVBoxLayout(this))->addWidget(pcNetworkWarnning);
  // The lambdas below capture these two locals by reference, which binds them to the board and
  // actions objects themselves, not to the constructor's frame. They therefore stay valid for
  // clicks long after the constructor has returned.
  auto &act = this->Actions;
  const auto &state = this->Board;

  tsNotConn = Page(pcNetworkWarnning, "tsNotConn");
  PcRemoteWarinning = new QStackedWidget(tsNotConn);
  PcRemoteWarinning->setObjectName("PcRemoteWarinning");
  Add(tsNotConn, PcRemoteWarinning);

  tsGroupNotEixst = Page(PcRemoteWarinning, "tsGroupNotEixst");
  lbGroupNotExist = Label(tsGroupNotEixst, "lbGroupNotExist");
  Add(tsGroupNotEixst, lbGroupNotExist);
  QWidget *row = ButtonRow(tsGroupNotEixst);
  Button1 = Button(row, "Button1", "Join a group", [&act] { act.JoinGroup(); });
  // The group name is read when the button is clicked, so it is the one the state holds then, not
  // the one from construction.
  btnSignupGroup = Button(row, "btnSignupGroup", "Sign Up a group",
                          [&act, &state] { act.SignupGroup(state.RemoteGroupName); });
  EndRow(row);

  tsGroupPasswordError = Page(PcRemoteWarinning, "tsGroupPasswordError");
  lbGroupPassword = Label(tsGroupPasswordError, "lbGroupPassword");
  Add(tsGroupPasswordError, lbGroupPassword);
  row = ButtonRow(tsGroupPasswordError);
  btnInputAgain = Button(row, "btnInputAgain", "input password again",
                         [&act, &state] { act.InputPasswordAgain(state.RemoteGroupName); });
  EndRow(row);

  // Shared by the "Input Again" buttons of the two address pages; each button keeps its own copy
  // of the lambda.
  auto inputAgain = [&act, &state] { act.InputAddressAgain(state.RemoteDomain, state.RemotePort); };
  tsIpError = Page(PcRemoteWarinning, "tsIpError");
  lbIpError = Label(tsIpError, "lbIpError");
  Add(tsIpError, lbIpError);
  row = ButtonRow(tsIpError);
  lbIpErrorTime = Label(row, "lbIpErrorTime");
  // Label turns wrapping on; beside buttons the text should stay on one line.
  lbIpErrorTime->setWordWrap(false);
  row->layout()->addWidget(lbIpErrorTime);
  Button2 = Button(row, "Button2", "Connect Now", [&act] { act.ConnectNow(); });
  btnInputDomain = Button(row, "btnInputDomain", "Input Again", inputAgain);
  EndRow(row);

  tsNotConnPc = Page(PcRemoteWarinning, "tsNotConnPc");
  lbNotConnPcTitle = Label(tsNotConnPc, "lbNotConnPcTitle");
  Add(tsNotConnPc, lbNotConnPcTitle);
  row = ButtonRow(tsNotConnPc);
  lbNetworkConn = Label(row, "lbNetworkConn");
  lbNetworkConn->setWordWrap(false);
  row->layout()->addWidget(lbNetworkConn);
  btnConnNow = Button(row, "btnConnNow", "Connect Now", [&act] { act.ConnectNow(); });
  Button3 = Button(row, "Button3", "Input Again", inputAgain);
  EndRow(row);

  tsSecurityIDError = Page(PcRemoteWarinning, "tsSecurityIDError");
  lbConnPcSecurityID = Label(tsSecurityIDError, "lbConnPcSecurityID");
  Add(tsSecurityIDError, lbConnPcSecurityID);
  row = ButtonRow(tsSecurityIDError);
  Button4 = Button(row, "Button4", "input security ID number again",
                   [&act] { act.InputSecurityIDAgain(); });
  EndRow(row);

  tsNoPc = Page(pcNetworkWarnning, "tsNoPc");
  Add(tsNoPc, Label(tsNoPc, nullptr, "Backup to My Computer or Network Shared Folders:"));
  row = ButtonRow(tsNoPc);
  btnAddLocalItem =
      Button(row, "btnAddLocalItem", "New Backup Job", [&act] { act.NewBackupJob(); });
  EndRow(row);
  Add(tsNoPc, Label(tsNoPc, nullptr, "Backup to Network Computers:"));
  row = ButtonRow(tsNoPc);
  btnJoinAGroup = Button(row, "btnJoinAGroup", "Joining a Same Group", [&act] { act.JoinGroup(); });
  btnNotPcClose = Button(row, "btnNotPcClose", "X", [&act] { act.HideBoard(); });
  EndRow(row);

  tsEditionNotMatch = Page(pcNetworkWarnning, "tsEditionNotMatch");
  pcEditionNotMatch = new QStackedWidget(tsEditionNotMatch);
  pcEditionNotMatch->setObjectName("pcEditionNotMatch");
  Add(tsEditionNotMatch, pcEditionNotMatch);
  tsNewEdition = Page(pcEditionNotMatch, "tsNewEdition");
  Add(tsNewEdition, Label(tsNewEdition, nullptr, NetworkBoardText::NewEditionTitle));
  Add(tsNewEdition, Label(tsNewEdition, nullptr, NetworkBoardText::NewEditionDetail));
  row = ButtonRow(tsNewEdition);
  btnEditionDetails =
      Button(row, "btnEditionDetails", "Details", [&act] { act.ShowEditionDetails(); });
  Button5 = Button(row, "Button5", "X", [&act] { act.HideBoard(); });
  EndRow(row);
  tsOldEdition = Page(pcEditionNotMatch, "tsOldEdition");
  Add(tsOldEdition, Label(tsOldEdition, nullptr, NetworkBoardText::OldEditionDetail));
  row = ButtonRow(tsOldEdition);
  QLabel *please = Label(row, nullptr, "please");
  please->setWordWrap(false);
  row->layout()->addWidget(please);
  // This page has no "X" button, so the click also takes the board away, after the update check
  // has been asked for.
  btnCheck4Upgrade = Button(row, "btnCheck4Upgrade", "Check For Updates", [&act] {
    act.CheckForUpdates();
    act.HideBoard();
  });
  EndRow(row);

  // Must come last: Refresh uses the labels and pages made above, which are null until then.
  Refresh();
}

void TNetworkBoardPanel::Refresh() {
  lbNotConnPcTitle->setText(QString::fromStdString(Board.NotConnPcTitle));
  lbIpError->setText(QString::fromStdString(Board.IpError));
  lbConnPcSecurityID->setText(QString::fromStdString(Board.ConnPcSecurityID));
  lbGroupNotExist->setText(QString::fromStdString(Board.GroupNotExist));
  lbGroupPassword->setText(QString::fromStdString(Board.GroupPassword));
  lbNetworkConn->setText(QString::fromStdString(Board.NetworkConn));
  lbIpErrorTime->setText(QString::fromStdString(Board.IpErrorTime));
  // The order must follow the values of the board's page type, since the value is the index: 0
  // picks tsNotConn, 2 picks tsEditionNotMatch. A new page value needs its entry here, or the
  // index runs past the array.
  QWidget *pages[] = {tsNotConn, tsNoPc, tsEditionNotMatch};
  pcNetworkWarnning->setCurrentWidget(pages[static_cast<int>(Board.Page)]);
  // Indexed in the same way by the remote page, 0 to 4. The inner stacks are set even while
  // another outer page shows, so they are right once theirs comes up.
  QWidget *remote[] = {tsGroupNotEixst, tsGroupPasswordError, tsIpError, tsNotConnPc,
                       tsSecurityIDError};
  PcRemoteWarinning->setCurrentWidget(remote[static_cast<int>(Board.RemotePage)]);
  pcEditionNotMatch->setCurrentWidget(Board.EditionPage == TEditionPage::NewEdition ? tsNewEdition
                                                                                    : tsOldEdition);
  // The height follows the outer page only: 200 for the page with two captions and two button
  // rows, 115 for the others.
  setFixedHeight(Board.Page == TBoardPage::NoPc ? NoPcHeight : WarningHeight);
  setVisible(Board.IsVisible);
}

} // namespace vm
