/*
 * Shows a TJoinGroupInfo record as a window with a join page and a sign-up page. Control runs in a
 * circle: typing writes straight into the record's fields, clicks and Enter call its methods, and
 * its change callback runs ShowInfo, which brings the widgets in line again. The record reaches
 * back through the TJoinGroupActions overrides for message boxes and for the join itself. Page,
 * visibility and focus are all read from the record, so a change to that behaviour belongs there
 * and not in a click handler.
 */
#include "network/ui/FrmJoinGroup.h"

#include "foundation/ui/FormUtil.h"
#include "foundation/ui/MyMessageBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vm {

namespace {

// A label that acts on a click of its own.
class TClickLabel final : public QLabel {
public:
  // The class declares no signal of its own; a click goes to the function given here.
  TClickLabel(const char *Text, QWidget *Parent, std::function<void()> OnClick)
      : QLabel(Text, Parent), OnClick(std::move(OnClick)) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
  }

protected:
  void mouseReleaseEvent(QMouseEvent *Event) override {
    QLabel::mouseReleaseEvent(Event);
    // A press grabs the mouse, so the release arrives here even after the pointer was dragged off
    // the label. The rectangle test lets the user cancel a click that way.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
      OnClick();
  }

private:
  std::function<void()> OnClick;
};

QLabel *NewCaption(QWidget *Parent, const char *Text) {
  auto *label = new QLabel(Text, Parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

} // namespace

// Runner is built on Dispatcher and Info on Runner, so the declaration order in the class matters:
// members are initialised in that order, not in the order written here. The cast to
// TJoinGroupActions is needed because that base is private, and make_unique could not convert to
// it from outside the class.
TfrmJoinGroup::TfrmJoinGroup(MyUrl Url, TJoin Join, QWidget *parent,
                             std::chrono::milliseconds SignupTimeout)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Join(std::move(Join)), Runner(std::make_unique<TSignupGroupJobRunner>(Dispatcher)),
      Info(std::make_unique<TJoinGroupInfo>(std::move(Url), *Runner,
                                            static_cast<TJoinGroupActions &>(*this),
                                            SignupTimeout)) {
  setObjectName(FormName);
  setModal(false);

  PcMain = new QStackedWidget(this);
  PcMain->setObjectName("PcMain");

  // ---- join page ----
  tsJoinGroup = new QWidget(PcMain);
  tsJoinGroup->setObjectName("tsJoinGroup");
  edtGroupName = NewField(tsJoinGroup, "edtGroupName", TJoinGroupControl::edtGroupName,
                          &TJoinGroupFields::GroupName);
  edtPassword = NewField(tsJoinGroup, "edtPassword", TJoinGroupControl::edtPassword,
                         &TJoinGroupFields::Password);
  btnOK = FormUtil::NewButton(tsJoinGroup, "btnOK", "OK");
  btnCancel = FormUtil::NewButton(tsJoinGroup, "btnCancel", "Cancel");
  lkCreateGroup = new TClickLabel(CreateGroupText, tsJoinGroup,
                                  [this] { Info->lkCreateGroupLinkClick(); });
  lkCreateGroup->setObjectName("lkCreateGroup");
  Label3 = new TClickLabel(SignupLinkText, tsJoinGroup, [this] { Info->Label3Click(); });
  Label3->setObjectName("Label3");
  // The label is plain text and not an HTML link, so underline and link colour are set by hand.
  // The palette role takes the colour from the current scheme.
  QFont linkFont = Label3->font();
  linkFont.setUnderline(true);
  Label3->setFont(linkFont);
  Label3->setForegroundRole(QPalette::Link);

  auto *joinFields = new QGridLayout;
  joinFields->setHorizontalSpacing(8);
  joinFields->setVerticalSpacing(8);
  joinFields->addWidget(NewCaption(tsJoinGroup, "Group Name:"), 0, 0);
  joinFields->addWidget(edtGroupName, 0, 1);
  joinFields->addWidget(NewCaption(tsJoinGroup, "Group Password:"), 1, 0);
  joinFields->addWidget(edtPassword, 1, 1);
  joinFields->setColumnStretch(1, 1);
  auto *bottomPanel = new QWidget(tsJoinGroup);
  bottomPanel->setObjectName("PlBottom");
  auto *bottom = new QHBoxLayout(bottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  // No gap, so that the two labels read as one sentence; the space between them is the one at the
  // end of CreateGroupText.
  bottom->setSpacing(0);
  bottom->addWidget(lkCreateGroup);
  bottom->addWidget(Label3);
  bottom->addStretch(1);
  auto *joinLayout = new QVBoxLayout(tsJoinGroup);
  joinLayout->setContentsMargins(14, 14, 14, 10);
  joinLayout->setSpacing(12);
  joinLayout->addLayout(joinFields);
  joinLayout->addLayout(FormUtil::RightButtons({btnOK, btnCancel}));
  joinLayout->addStretch(1);
  joinLayout->addWidget(bottomPanel);

  // ---- sign-up page ----
  tsSignupGroup = new QWidget(PcMain);
  tsSignupGroup->setObjectName("tsSignupGroup");
  edtSignName = NewField(tsSignupGroup, "edtSignName", TJoinGroupControl::edtSignName,
                         &TJoinGroupFields::SignName);
  edtSignEmail = NewField(tsSignupGroup, "edtSignEmail", TJoinGroupControl::edtSignEmail,
                          &TJoinGroupFields::SignEmail);
  edtSignPassword = NewField(tsSignupGroup, "edtSignPassword",
                             TJoinGroupControl::edtSignPassword, &TJoinGroupFields::SignPassword);
  edtSignPassword2 = NewField(tsSignupGroup, "edtSignPassword2",
                              TJoinGroupControl::edtSignPassword2,
                              &TJoinGroupFields::SignPassword2);
  btnSignOK = FormUtil::NewButton(tsSignupGroup, "btnSignOK", "Sign Up");
  btnSignCancel = FormUtil::NewButton(tsSignupGroup, "btnSignCancel", "Cancel");
  auto *signFields = new QGridLayout;
  signFields->setHorizontalSpacing(8);
  signFields->setVerticalSpacing(8);
  // row counts up with the pairs, so their order is the order on the page: the group name in row
  // 0, the retyped password in row 3.
  int row = 0;
  for (auto [caption, field] :
       {std::pair{"Group Name:", edtSignName}, std::pair{"Email Address:", edtSignEmail},
        std::pair{"Group Password:", edtSignPassword},
        std::pair{"Retype Password:", edtSignPassword2}}) {
    signFields->addWidget(NewCaption(tsSignupGroup, caption), row, 0);
    signFields->addWidget(field, row, 1);
    ++row;
  }
  signFields->setColumnStretch(1, 1);
  auto *signLayout = new QVBoxLayout(tsSignupGroup);
  signLayout->setContentsMargins(14, 14, 14, 10);
  signLayout->setSpacing(12);
  signLayout->addLayout(signFields);
  signLayout->addLayout(FormUtil::RightButtons({btnSignOK, btnSignCancel}));
  signLayout->addStretch(1);

  PcMain->addWidget(tsJoinGroup);
  PcMain->addWidget(tsSignupGroup);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(PcMain);

  connect(btnOK, &QPushButton::clicked, this, [this] { Info->btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { Info->btnCancelClick(); });
  connect(btnSignOK, &QPushButton::clicked, this, [this] { Info->btnSignOKClick(); });
  connect(btnSignCancel, &QPushButton::clicked, this, [this] { Info->btnCancelClick(); });

  // ShowInfo is called once by hand, since the callback reports only later changes and the window
  // must start with the record's page, size and texts.
  Info->SetOnChanged([this] { ShowInfo(); });
  ShowInfo();
}

// Members are destroyed in reverse order of declaration, which would take Info before Runner; the
// explicit reset turns that around.
TfrmJoinGroup::~TfrmJoinGroup() {
  // A sign-up under way ends before the record it answers goes.
  Runner.reset();
}

// Makes a field and ties it to one string of the record. Field is a pointer to member, so the same
// code serves both pages. The handlers use Info, which exists by then because the initialiser list
// has made it.
QLineEdit *TfrmJoinGroup::NewField(QWidget *Page, const char *Name, TJoinGroupControl Control,
                                   std::string TJoinGroupFields::*Field) {
  auto *edit = new QLineEdit(Page);
  edit->setObjectName(Name);
  if (TJoinGroupInfo::IsMasked(Control)) {
    edit->setEchoMode(QLineEdit::Password);
    // One "*" for each character typed.
    edit->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
  }
  // textEdited fires for the user's typing but not for setText, so filling a field in ShowInfo
  // does not write back into the record.
  connect(edit, &QLineEdit::textEdited, this,
          [this, Field](const QString &Text) { Info->Fields.*Field = Text.toStdString(); });
  connect(edit, &QLineEdit::returnPressed, this, [this, Control] { Info->EnterPressed(Control); });
  return edit;
}

// Translates the record's control names into widgets, for focus moves. There is no default case,
// so a compiler that warns about unhandled enumerators points out a new one; a value without a
// case gives null.
QWidget *TfrmJoinGroup::getControl(TJoinGroupControl Control) const {
  switch (Control) {
  case TJoinGroupControl::edtGroupName:
    return edtGroupName;
  case TJoinGroupControl::edtPassword:
    return edtPassword;
  case TJoinGroupControl::btnOK:
    return btnOK;
  case TJoinGroupControl::edtSignName:
    return edtSignName;
  case TJoinGroupControl::edtSignEmail:
    return edtSignEmail;
  case TJoinGroupControl::edtSignPassword:
    return edtSignPassword;
  case TJoinGroupControl::edtSignPassword2:
    return edtSignPassword2;
  case TJoinGroupControl::btnSignOK:
    return btnSignOK;
  }
  return nullptr;
}

// Can run after any change, as it touches texts, visibility and focus only where they differ from
// the record. The page comes first because the height is taken from the current page, and the
// focus comes last because the window should be visible by then.
void TfrmJoinGroup::ShowInfo() {
  const bool isJoin = Info->getPage() == TJoinGroupPage::JoinGroup;
  PcMain->setCurrentWidget(isJoin ? tsJoinGroup : tsSignupGroup);
  setWindowTitle(Info->getCaption());
  // The record's height is a minimum: if it asked for 200 and the page's layout needed 230, the
  // window would get 230, so a larger font does not cut off the lower controls.
  const int height = std::max(Info->getHeight(), PcMain->currentWidget()->sizeHint().height());
  setFixedSize(ClientWidth, height);

  const TJoinGroupFields &fields = Info->Fields;
  for (auto [edit, value] :
       {std::pair{edtGroupName, &fields.GroupName}, std::pair{edtPassword, &fields.Password},
        std::pair{edtSignName, &fields.SignName}, std::pair{edtSignEmail, &fields.SignEmail},
        std::pair{edtSignPassword, &fields.SignPassword},
        std::pair{edtSignPassword2, &fields.SignPassword2}}) {
    const QString text = QString::fromStdString(*value);
    // setText moves the cursor to the end and drops the undo history, so a field that already
    // holds the value, such as the one being typed in, is left alone.
    if (edit->text() != text)
      edit->setText(text);
  }
  btnSignOK->setEnabled(Info->getIsSignUpEnabled());

  // The isVisible() test keeps later changes from raising and activating a window that is already
  // open.
  if (Info->getIsShown() && !isVisible()) {
    show();
    raise();
    activateWindow();
  } else if (!Info->getIsShown() && isVisible()) {
    hide();
  }
  // A changed count is a request to move the focus, even to the same control as before, which
  // comparing controls would miss. Without the test each refresh would pull the cursor out of the
  // field in use.
  if (Info->getFocusCount() != ShownFocusCount) {
    ShownFocusCount = Info->getFocusCount();
    FormUtil::SetFocuse(getControl(Info->getFocus()));
  }
}

// Does not call QDialog::reject: the record handles the cancel, and ShowInfo hides the window once
// the record is no longer shown.
void TfrmJoinGroup::reject() { Info->btnCancelClick(); }

void TfrmJoinGroup::ShowWarnning(const std::string &Text) {
  MyMessageBox::ShowWarnning(this, QString::fromStdString(Text));
}

void TfrmJoinGroup::ShowOk(const std::string &Text) {
  MyMessageBox::ShowOk(this, QString::fromStdString(Text));
}

void TfrmJoinGroup::JoinAGroup(const std::string &GroupName, const std::string &Password) {
  // Calling an empty std::function would throw, so without a Join the request is dropped.
  if (Join)
    Join(GroupName, Password);
}

} // namespace vm
