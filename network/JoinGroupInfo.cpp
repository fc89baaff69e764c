/*
 * Turns the entries, clicks and keys of a group dialog into a record of page, focus and fields,
 * and tells the window through Changed when it should show that record again. A sign-up goes from
 * btnSignOKClick through the runner to a background job; its answer is posted to the UI thread and
 * reaches SignupDone, which on success continues into the join of btnOKClick. IsSigningUp spans
 * that round trip and keeps a second sign-up from starting.
 */
#include "network/JoinGroupInfo.h"

#include "backup/model/BackupItemDialogUtil.h"
#include "foundation/MyString.h"
#include "foundation/UiDispatcher.h"

namespace vm {

// ---- runner ---------------------------------------------------------------------

TSignupGroupJobRunner::TSignupGroupJobRunner(TUiDispatcher &Dispatcher)
    : Dispatcher(Dispatcher), IsAlive(std::make_shared<bool>(true)) {}

// The flag is cleared before the job is freed, so an answer already queued finds it false. The
// queued call shares ownership of the flag and can read it after the runner is gone.
TSignupGroupJobRunner::~TSignupGroupJobRunner() {
  *IsAlive = false;
  Job.reset();
}

void TSignupGroupJobRunner::Start(TSignupGroupHandle Handle, TOnDone OnDone) {
  // Captures the dispatcher and the flag but not the runner itself. The flag is read only inside
  // the posted call, on the UI thread that also clears it, so a plain bool is enough.
  auto post = [&dispatcher = Dispatcher, isAlive = IsAlive,
               onDone = std::move(OnDone)](TSignupGroupAnswer Answer) {
    dispatcher.Post([isAlive, onDone, Answer] {
      if (*isAlive && onDone)
        onDone(Answer);
    });
  };
  // Replaces and frees the job of an earlier Start.
  Job = std::make_unique<TSignupGroupJob>(std::move(Handle), std::move(post));
  Job->Start();
}

// ---- dialog ---------------------------------------------------------------------

TJoinGroupInfo::TJoinGroupInfo(MyUrl Url, TSignupGroupRunner &Runner, TJoinGroupActions &Actions,
                               std::chrono::milliseconds SignupTimeout)
    : Url(std::move(Url)), Runner(Runner), Actions(Actions), SignupTimeout(SignupTimeout) {}

const char *TJoinGroupInfo::getCaption() const {
  return Page == TJoinGroupPage::JoinGroup ? JoinCaption : SignupCaption;
}

int TJoinGroupInfo::getHeight() const {
  return Page == TJoinGroupPage::JoinGroup ? JoinHeight : SignupHeight;
}

bool TJoinGroupInfo::IsMasked(TJoinGroupControl Control) {
  return Control == TJoinGroupControl::edtPassword ||
         Control == TJoinGroupControl::edtSignPassword ||
         Control == TJoinGroupControl::edtSignPassword2;
}

void TJoinGroupInfo::ShowJobaGroup() {
  Fields.GroupName.clear();
  Fields.Password.clear();
  ShowPage(TJoinGroupPage::JoinGroup);
  IsShown = true;
  SetFocus(TJoinGroupControl::edtGroupName);
  Changed();
}

void TJoinGroupInfo::ShowSignUpGroup(const std::string &GroupName) {
  // Only the name is replaced; an e-mail address and passwords typed earlier stay.
  Fields.SignName = GroupName;
  ShowPage(TJoinGroupPage::SignupGroup);
  IsShown = true;
  SetFocus(GroupName.empty() ? TJoinGroupControl::edtSignName : TJoinGroupControl::edtSignEmail);
  Changed();
}

void TJoinGroupInfo::ShowResetPassword(const std::string &GroupName) {
  Fields.GroupName = GroupName;
  Fields.Password.clear();
  ShowPage(TJoinGroupPage::JoinGroup);
  IsShown = true;
  SetFocus(TJoinGroupControl::edtPassword);
  Changed();
}

// Unlike ShowResetPassword, this keeps the password that was tried.
void TJoinGroupInfo::ShowGroupNotExist(const std::string &GroupName, const std::string &Password) {
  Fields.GroupName = GroupName;
  Fields.Password = Password;
  ShowPage(TJoinGroupPage::JoinGroup);
  IsShown = true;
  SetFocus(TJoinGroupControl::edtPassword);
  Changed();
}

// Focus and FocusCount stay as they were; only the page changes.
void TJoinGroupInfo::PcMainPageChange(TJoinGroupPage Value) {
  ShowPage(Value);
  Changed();
}

void TJoinGroupInfo::btnOKClick() {
  // The first failing check wins, so a click gives at most one warning and the dialog stays open.
  const char *warning = nullptr;
  if (Fields.GroupName.empty())
    warning = NoGroupNameText;
  else if (Fields.Password.empty())
    warning = NoPasswordText;
  else if (!BackupPasswordUtil::IsPrintableAscii(Fields.Password))
    warning = BackupPasswordUtil::NotAsciiText;
  if (warning) {
    Actions.ShowWarnning(warning);
    return;
  }
  Actions.JoinAGroup(Fields.GroupName, Fields.Password);
  // The dialog closes without waiting for the login; a refused one brings it back through
  // ShowResetPassword or ShowGroupNotExist.
  IsShown = false;
  Changed();
}

void TJoinGroupInfo::btnCancelClick() {
  IsShown = false;
  Changed();
}

std::string TJoinGroupInfo::getSignupWarning() const {
  if (Fields.SignName.empty())
    return NoGroupNameText;
  if (Fields.SignEmail.empty())
    return NoEmailText;
  if (!MyEmail::IsVaildEmailAddr(Fields.SignEmail))
    return BadEmailText;
  if (Fields.SignPassword.empty())
    return NoPasswordText;
  if (Fields.SignPassword != Fields.SignPassword2)
    return NotMatchedText;
  if (!BackupPasswordUtil::IsPrintableAscii(Fields.SignPassword))
    return BackupPasswordUtil::NotAsciiText;
  // Comes last, so a missing web address is reported only once the typed values are in order.
  if (!Url.IsSet())
    return TSignupGroupHandle::NoWebAddressText;
  return {};
}

void TJoinGroupInfo::btnSignOKClick() {
  // The disabled button is not enough: Enter in edtSignPassword2 also leads here.
  if (IsSigningUp)
    return;
  if (const std::string warning = getSignupWarning(); !warning.empty()) {
    Actions.ShowWarnning(warning);
    return;
  }
  // The answer is about what was sent, whatever is typed meanwhile.
  const std::string groupName = Fields.SignName;
  const std::string password = Fields.SignPassword;
  // Set before Start, because a runner that answers at once would clear it in SignupDone, and
  // setting it afterwards would leave the button disabled.
  IsSigningUp = true;
  Changed();
  // The callback holds this, so the dialog must outlive its delivery or the runner must be freed
  // first.
  Runner.Start(TSignupGroupHandle(Url, groupName, password, Fields.SignEmail, SignupTimeout),
               [this, groupName, password](TSignupGroupAnswer Answer) {
                 SignupDone(Answer, groupName, password);
               });
}

void TJoinGroupInfo::SignupDone(TSignupGroupAnswer Answer, const std::string &GroupName,
                                const std::string &Password) {
  // Cleared whatever the answer, so that the user can try again after a failure.
  IsSigningUp = false;
  if (Answer == TSignupGroupAnswer::Exist) {
    Actions.ShowWarnning(MyString::FormatStr(GroupExistText, GroupName));
  } else if (Answer == TSignupGroupAnswer::Completed) {
    Actions.ShowOk(MyString::FormatStr(SignedUpText, GroupName));
    // Overwrites what was typed on the join page, so the join uses the account just created.
    Fields.GroupName = GroupName;
    Fields.Password = Password;
    ShowPage(TJoinGroupPage::JoinGroup);
    btnOKClick();
  }
  Changed();
}

void TJoinGroupInfo::Label3Click() { PcMainPageChange(TJoinGroupPage::SignupGroup); }

void TJoinGroupInfo::lkCreateGroupLinkClick() { PcMainPageChange(TJoinGroupPage::SignupGroup); }

void TJoinGroupInfo::EnterPressed(TJoinGroupControl Control) {
  switch (Control) {
  case TJoinGroupControl::edtGroupName:
  case TJoinGroupControl::edtSignName:
  case TJoinGroupControl::edtSignEmail:
  case TJoinGroupControl::edtSignPassword:
    // Relies on the enum following the tab order: edtSignEmail is 4 and leads to 5,
    // edtSignPassword. Reordering the controls changes where Enter goes.
    SetFocus(static_cast<TJoinGroupControl>(static_cast<int>(Control) + 1));
    Changed();
    break;
  case TJoinGroupControl::edtPassword:
    btnOKClick();
    break;
  case TJoinGroupControl::edtSignPassword2:
    btnSignOKClick();
    break;
  case TJoinGroupControl::btnOK:
  case TJoinGroupControl::btnSignOK:
    break;
  }
}

void TJoinGroupInfo::ShowPage(TJoinGroupPage Value) { Page = Value; }

void TJoinGroupInfo::SetFocus(TJoinGroupControl Control) {
  Focus = Control;
  // After two wrong passwords Focus is edtPassword both times; only the count shows that the focus
  // was asked for again.
  ++FocusCount;
}

void TJoinGroupInfo::Changed() {
  // Calling an empty std::function would throw.
  if (OnChanged)
    OnChanged();
}

} // namespace vm
