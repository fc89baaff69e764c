#pragma once
// "Join a Group": the values, page and focus of the dialog where the user
// joins a group of the directory or signs up a new one with the web
// service, and what its buttons and keys do. The window only shows this
// record and hands its clicks and typing in; it is tested without one.
// UI thread only.
//
// The sign-up runs off the UI thread (TSignupGroupRunner); "Sign Up" stays
// disabled until its answer is back. Group passwords are printable ASCII,
// shown masked, and never logged.

#include "network/MyUrl.h"
#include "network/NetworkTimings.h"
#include "network/SignupGroup.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vm {

class TUiDispatcher;

// Runs one sign-up away from the UI thread and hands its answer to OnDone
// on the UI thread.
class TSignupGroupRunner {
public:
  using TOnDone = std::function<void(TSignupGroupAnswer Answer)>;
  virtual ~TSignupGroupRunner() = default;
  virtual void Start(TSignupGroupHandle Handle, TOnDone OnDone) = 0;
};

// The runner of the program: a TSignupGroupJob whose answer is posted to
// the UI thread. Freeing the runner stops a sign-up under way; an answer
// posted before that is dropped.
class TSignupGroupJobRunner final : public TSignupGroupRunner {
public:
  explicit TSignupGroupJobRunner(TUiDispatcher &Dispatcher);
  ~TSignupGroupJobRunner() override;
  void Start(TSignupGroupHandle Handle, TOnDone OnDone) override;

private:
  TUiDispatcher &Dispatcher;
  // Cleared, on the UI thread, when the runner goes.
  std::shared_ptr<bool> IsAlive;
  std::unique_ptr<TSignupGroupJob> Job;
};

// What the dialog asks of the program.
class TJoinGroupActions {
public:
  virtual ~TJoinGroupActions() = default;
  // A warning box, owned by the dialog.
  virtual void ShowWarnning(const std::string &Text) = 0;
  // An information box, owned by the dialog.
  virtual void ShowOk(const std::string &Text) = 0;
  // Joins the group (the network mode's join, which restarts the network).
  virtual void JoinAGroup(const std::string &GroupName, const std::string &Password) = 0;
};

enum class TJoinGroupPage { JoinGroup = 0, SignupGroup = 1 };

// The dialog's controls that take the focus, in their tab order.
enum class TJoinGroupControl {
  edtGroupName,
  edtPassword,
  btnOK,
  edtSignName,
  edtSignEmail,
  edtSignPassword,
  edtSignPassword2,
  btnSignOK,
};

struct TJoinGroupFields {
  std::string GroupName;
  std::string Password;
  std::string SignName;
  std::string SignEmail;
  std::string SignPassword;
  std::string SignPassword2;
};

class TJoinGroupInfo {
public:
  static constexpr const char *JoinCaption = "Join a Group";
  static constexpr const char *SignupCaption = "Sign Up a Group";
  static constexpr int JoinHeight = 180;
  static constexpr int SignupHeight = 200;

  static constexpr const char *NoGroupNameText = "Please input Group Name";
  static constexpr const char *NoPasswordText = "Please input Password";
  static constexpr const char *NoEmailText = "Please input email adress";
  static constexpr const char *BadEmailText = "Email address is invalid";
  static constexpr const char *NotMatchedText = "Password and Retype Password are not matched";
  static constexpr const char *GroupExistText = "Group name \"%s\" is exist.";
  static constexpr const char *SignedUpText =
      "You have successfully signed up a remote network group account.\r\n"
      "Please also run Vaultmoor program on other computers and join the network group "
      "\"%s\".";

  TJoinGroupInfo(MyUrl Url, TSignupGroupRunner &Runner, TJoinGroupActions &Actions,
                 std::chrono::milliseconds SignupTimeout =
                     TNetworkTimings().DirectoryRequestTimeout);

  // Told after every change of what the window shows (not after typing,
  // which the window hands in through Fields).
  void SetOnChanged(std::function<void()> OnChanged) { this->OnChanged = std::move(OnChanged); }

  // The typed values; the window writes them as the user types.
  TJoinGroupFields Fields;

  TJoinGroupPage getPage() const { return Page; }
  const char *getCaption() const;
  int getHeight() const;
  bool getIsShown() const { return IsShown; }
  bool getIsSignUpEnabled() const { return !IsSigningUp; }
  TJoinGroupControl getFocus() const { return Focus; }
  // Grows with every focus move, also a move to the control that has it.
  int getFocusCount() const { return FocusCount; }
  // The password fields, shown as "*".
  static bool IsMasked(TJoinGroupControl Control);

  // ---- entries ----
  // Both join fields empty, the join page, focus on the group name.
  void ShowJobaGroup();
  // The name on the sign-up page; focus on the e-mail when a name was
  // given, else on the name.
  void ShowSignUpGroup(const std::string &GroupName);
  // After a wrong password: the name kept, the password emptied.
  void ShowResetPassword(const std::string &GroupName);
  // After a login to a group the directory does not know.
  void ShowGroupNotExist(const std::string &GroupName, const std::string &Password);

  // ---- events ----
  void PcMainPageChange(TJoinGroupPage Value);
  void btnOKClick();
  // Both Cancel buttons and the window's close.
  void btnCancelClick();
  void btnSignOKClick();
  void Label3Click();
  void lkCreateGroupLinkClick();
  // Enter in a field: the next field, or the page's button.
  void EnterPressed(TJoinGroupControl Control);

private:
  void ShowPage(TJoinGroupPage Value);
  void SetFocus(TJoinGroupControl Control);
  void Changed();
  // The first failing check of the sign-up page, or empty.
  std::string getSignupWarning() const;
  void SignupDone(TSignupGroupAnswer Answer, const std::string &GroupName,
                  const std::string &Password);

  const MyUrl Url;
  TSignupGroupRunner &Runner;
  TJoinGroupActions &Actions;
  const std::chrono::milliseconds SignupTimeout;
  std::function<void()> OnChanged;

  TJoinGroupPage Page = TJoinGroupPage::JoinGroup;
  bool IsShown = false;
  bool IsSigningUp = false;
  TJoinGroupControl Focus = TJoinGroupControl::edtGroupName;
  int FocusCount = 0;
};

} // namespace vm
