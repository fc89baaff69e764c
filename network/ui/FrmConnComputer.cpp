/*
 * Builds the two-page connect dialog and moves values between its fields and Info, the record
 * behind it. Both ways of opening fill Info first and then go through ShowInfo, while showEvent
 * refreshes this computer's own addresses. OkClick takes the opposite path, from the fields into
 * Info, whose Ok returns either an error text or nothing. Target and Settings are held by
 * reference and must outlive the dialog.
 */
#include "network/ui/FrmConnComputer.h"

#include "foundation/ui/MyMessageBox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vm {

namespace {

constexpr int FieldMinWidth = 220;

QLineEdit *NewField(QWidget *parent, const char *name, bool IsReadOnly) {
  auto *field = new QLineEdit(parent);
  field->setObjectName(name);
  // A read-only field still lets the user select and copy its text, which a disabled one would
  // not.
  field->setReadOnly(IsReadOnly);
  field->setMinimumWidth(FieldMinWidth);
  return field;
}

QLabel *NewLabel(QWidget *parent, const char *caption) {
  auto *label = new QLabel(caption, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton *NewButton(QWidget *parent, const char *name, const char *caption) {
  auto *button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // QDialog makes its buttons auto-default, so Enter in the address field would also press one of
  // them; the dialog gives Enter its own connections instead.
  button->setAutoDefault(false);
  return button;
}

// ip and port arrive as children of the page; adding them to the form layout makes them children
// of the group.
QGroupBox *NewAddressGroup(QWidget *parent, const char *caption, QLineEdit *ip, QLineEdit *port) {
  auto *group = new QGroupBox(caption, parent);
  auto *form = new QFormLayout(group);
  form->addRow(NewLabel(group, "IP Address"), ip);
  form->addRow(NewLabel(group, "Port Number"), port);
  return group;
}

QString Qs(const std::string &Text) { return QString::fromStdString(Text); }

} // namespace

TfrmConnComputer::TfrmConnComputer(TConnToPcTarget &Target, const TNetworkSettingsView &Settings,
                                   QWidget *parent)
    : QDialog(parent), Target(Target), Settings(Settings) {
  setObjectName(FormName);
  setWindowTitle(Caption);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName("pcMain");
  // Without scroll buttons the tab bar asks for enough width to show both captions.
  pcMain->setUsesScrollButtons(false);

  tsConnToOther = new QWidget(pcMain);
  tsConnToOther->setObjectName("tsConnToOther");
  edtIp = NewField(tsConnToOther, "edtIp", false);
  edtPort = NewField(tsConnToOther, "edtPort", false);
  btnOK = NewButton(tsConnToOther, "btnOK", "OK");
  btnCancel = NewButton(tsConnToOther, "btnCancel", "Cancel");
  auto *connTo = new QVBoxLayout(tsConnToOther);
  auto *explain = NewLabel(tsConnToOther,
                           "Connect to other computer by entering its Ip Address and Port Number.");
  explain->setWordWrap(true);
  connTo->addWidget(explain);
  auto *fields = new QFormLayout;
  fields->addRow(NewLabel(tsConnToOther, "IP Address"), edtIp);
  fields->addRow(NewLabel(tsConnToOther, "Port Number"), edtPort);
  connTo->addLayout(fields);
  connTo->addStretch();
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  connTo->addLayout(buttons);
  pcMain->addTab(tsConnToOther, "Connect to a Computer");

  tsConnByOther = new QWidget(pcMain);
  tsConnByOther->setObjectName("tsConnByOther");
  edtLanIp = NewField(tsConnByOther, "edtLanIp", true);
  edtLanPort = NewField(tsConnByOther, "edtLanPort", true);
  edtInternetIp = NewField(tsConnByOther, "edtInternetIp", true);
  edtInternetPort = NewField(tsConnByOther, "edtInternetPort", true);
  auto *connBy = new QVBoxLayout(tsConnByOther);
  connBy->addWidget(NewAddressGroup(tsConnByOther, "For LAN Computer", edtLanIp, edtLanPort));
  connBy->addWidget(
      NewAddressGroup(tsConnByOther, "For Internet Computer", edtInternetIp, edtInternetPort));
  connBy->addStretch();
  pcMain->addTab(tsConnByOther, "Your IP Address and Port Number");

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(pcMain);

  // Enter in the address moves on to the port, the next field in creation order; Enter in the port
  // acts as a click on OK.
  connect(edtIp, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
  connect(edtPort, &QLineEdit::returnPressed, btnOK, &QPushButton::click);
  connect(btnOK, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmConnComputer::ShowConnToPc() {
  Info.ShowConnToPc();
  ShowInfo();
}

void TfrmConnComputer::ShowDnsError(const std::string &Ip, const std::string &Port) {
  Info.ShowDnsError(Ip, Port);
  ShowInfo();
}

// show() has to come before setFocus(): showEvent brings the first page forward, and edtIp needs a
// visible page to take the focus. raise() and activateWindow() matter when the window is already
// open behind others.
void TfrmConnComputer::ShowInfo() {
  edtIp->setText(Qs(Info.Ip));
  edtPort->setText(Qs(Info.Port));
  show();
  raise();
  activateWindow();
  edtIp->setFocus();
}

// Reads the settings again at each show, so an address that changes while the window stays open
// appears the next time. Choosing the first page here keeps the dialog from reopening on the page
// with the own addresses.
void TfrmConnComputer::showEvent(QShowEvent *event) {
  Info.CopyMyAddresses(Settings);
  edtLanIp->setText(Qs(Info.LanIp));
  edtLanPort->setText(Qs(Info.LanPort));
  edtInternetIp->setText(Qs(Info.InternetIp));
  edtInternetPort->setText(Qs(Info.InternetPort));
  pcMain->setCurrentWidget(tsConnToOther);
  QDialog::showEvent(event);
}

void TfrmConnComputer::OkClick() {
  Info.Ip = edtIp->text().toStdString();
  Info.Port = edtPort->text().toStdString();
  const std::string error = Info.Ok(Target);
  // An empty string means success. After an error the return skips accept(), so the typed values
  // stay in the open window for correction.
  if (!error.empty()) {
    MyMessageBox::ShowError(this, Qs(error));
    return;
  }
  accept();
}

} // namespace vm
