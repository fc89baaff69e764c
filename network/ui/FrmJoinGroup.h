#pragma once
// "Join a Group": the window of TJoinGroupInfo. Two pages without tabs,
// the join page (group name and password) and the sign-up page (group
// name, e-mail address, password twice). Shown without blocking the main
// window, centred on it. "Sign Up" asks the web service on a thread of its
// own and stays disabled until the answer is back; the window keeps
// taking clicks and keys meanwhile. Password fields are masked. UI thread
// only.

#include "foundation/ui/QtUiDispatcher.h"
#include "network/JoinGroupInfo.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace vm {

class TfrmJoinGroup final : public QDialog, private TJoinGroupActions {
public:
  static constexpr const char *FormName = "frmJoinGroup";
  static constexpr int ClientWidth = 380;
  static constexpr const char *SignupLinkText = "Sign Up a Group >>";
  static constexpr const char *CreateGroupText = "If you don't have a group yet, please ";

  // Join is the network mode's join of a group.
  using TJoin = std::function<void(const std::string &GroupName, const std::string &Password)>;
  TfrmJoinGroup(MyUrl Url, TJoin Join, QWidget *parent = nullptr,
                std::chrono::milliseconds SignupTimeout =
                    TNetworkTimings().DirectoryRequestTimeout);
  ~TfrmJoinGroup() override;

  void ShowJobaGroup() { Info->ShowJobaGroup(); }
  void ShowSignUpGroup(const std::string &GroupName) { Info->ShowSignUpGroup(GroupName); }
  void ShowResetPassword(const std::string &GroupName) { Info->ShowResetPassword(GroupName); }
  void ShowGroupNotExist(const std::string &GroupName, const std::string &Password) {
    Info->ShowGroupNotExist(GroupName, Password);
  }
  const TJoinGroupInfo &getInfo() const { return *Info; }

  // Both Cancel buttons, Esc and the close box.
  void reject() override;

  // ---- controls ----
  QStackedWidget *PcMain = nullptr;
  QWidget *tsJoinGroup = nullptr, *tsSignupGroup = nullptr;
  QLineEdit *edtGroupName = nullptr, *edtPassword = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
  QLabel *Label3 = nullptr, *lkCreateGroup = nullptr;
  QLineEdit *edtSignName = nullptr, *edtSignEmail = nullptr, *edtSignPassword = nullptr,
            *edtSignPassword2 = nullptr;
  QPushButton *btnSignOK = nullptr, *btnSignCancel = nullptr;

private:
  void ShowWarnning(const std::string &Text) override;
  void ShowOk(const std::string &Text) override;
  void JoinAGroup(const std::string &GroupName, const std::string &Password) override;

  QLineEdit *NewField(QWidget *Page, const char *Name, TJoinGroupControl Control,
                      std::string TJoinGroupFields::*Field);
  QWidget *getControl(TJoinGroupControl Control) const;
  // Shows the record: page, caption, size, fields, the button, visibility
  // and a focus move.
  void ShowInfo();

  TJoin Join;
  TQtUiDispatcher Dispatcher{this};
  std::unique_ptr<TSignupGroupJobRunner> Runner;
  std::unique_ptr<TJoinGroupInfo> Info;
  int ShownFocusCount = 0;
};

} // namespace vm
