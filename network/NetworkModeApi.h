#pragma once
// The operations on the network settings: the groups, the direct
// connection addresses and the selected network mode, and what the
// network menu, the settings dialog and the connect dialog ask of them.
// Each handle runs the model step, then the view changes of the menu and
// the settings combos, then the store step. The "Read" handles of the
// start-up read run the model and view steps only.

#include "network/NetworkOps.h"

#include <string>

namespace vm {

// The view changes of the network mode, by name.
namespace NetworkModeFace {
inline constexpr const char *PmGroupAdd = "TPmGroupAddFace";
inline constexpr const char *PmGroupRemove = "TPmGroupRemoveFace";
inline constexpr const char *PmPcConnAdd = "TPmPcConnAddFace";
inline constexpr const char *PmPcConnRemove = "TPmPcConnRemoveFace";
inline constexpr const char *PmNetworkModeSelect = "TPmNetworkModeSelectFace";
inline constexpr const char *CbbGroupAdd = "TCbbGroupAddFace";
inline constexpr const char *CbbGroupSetPassword = "TCbbGroupSetPasswordFace";
inline constexpr const char *CbbGroupRemove = "TCbbGroupRemoveFace";
inline constexpr const char *CbbConnToPcAdd = "TCbbConnToPcAddFace";
inline constexpr const char *CbbConnToPcRemove = "TCbbConnToPcRemoveFace";
inline constexpr const char *CbbNetworkModeSelect = "TCbbNetworkModeSelectFace";
inline constexpr const char *SbNetworkSecuritySet = "TSbNetworkSecuritySetFace";
inline constexpr const char *StandardAccountError = "TStandardAccountError";
inline constexpr const char *StandardPasswordError = "TStandardPasswordError";
inline constexpr const char *AdvanceSecurityIDError = "TAdvanceSecurityIDError";
} // namespace NetworkModeFace

// ---- groups ---------------------------------------------------------------

class TNetworkGroupWriteHandle {
public:
  TNetworkGroupWriteHandle(TNetworkOps &Ops, std::string GroupName)
      : Ops(Ops), GroupName(std::move(GroupName)) {}
  virtual ~TNetworkGroupWriteHandle() = default;

protected:
  TNetworkOps &Ops;
  std::string GroupName;
};

// A stored group: known (when absent), and an entry of the network menu and
// the settings combo.
class TNetworkGroupReadHandle : public TNetworkGroupWriteHandle {
public:
  using TNetworkGroupWriteHandle::TNetworkGroupWriteHandle;
  void SetPassword(std::string Value) { Password = std::move(Value); }
  virtual void Update();

protected:
  void AddToInfo();
  void AddToFace();
  std::string Password;
};

class TNetworkGroupAddHandle final : public TNetworkGroupReadHandle {
public:
  using TNetworkGroupReadHandle::TNetworkGroupReadHandle;
  void Update() override;

private:
  void AddToXml();
};

class TNetworkGroupSetPasswordHandle final : public TNetworkGroupWriteHandle {
public:
  using TNetworkGroupWriteHandle::TNetworkGroupWriteHandle;
  void SetPassword(std::string Value) { Password = std::move(Value); }
  void Update();

private:
  void SetToInfo();
  void SetToFace();
  void SetToXml();
  std::string Password;
};

class TNetworkGroupRemoveHandle final : public TNetworkGroupWriteHandle {
public:
  using TNetworkGroupWriteHandle::TNetworkGroupWriteHandle;
  void Update();

private:
  void RemoveFromInfo();
  void RemoveFromFace();
  void RemoveFromXml();
};

// ---- direct connections ---------------------------------------------------

class TNetworkPcConnWriteHandle {
public:
  TNetworkPcConnWriteHandle(TNetworkOps &Ops, std::string Domain, std::string Port)
      : Ops(Ops), Domain(std::move(Domain)), Port(std::move(Port)) {}
  virtual ~TNetworkPcConnWriteHandle() = default;

protected:
  TNetworkOps &Ops;
  std::string Domain;
  std::string Port;
};

class TNetworkPcConnReadHandle : public TNetworkPcConnWriteHandle {
public:
  using TNetworkPcConnWriteHandle::TNetworkPcConnWriteHandle;
  virtual void Update();

protected:
  void AddToInfo();
  void AddToFace();
};

class TNetworkPcConnAddHandle final : public TNetworkPcConnReadHandle {
public:
  using TNetworkPcConnReadHandle::TNetworkPcConnReadHandle;
  void Update() override;

private:
  void AddToXml();
};

class TNetworkPcConnRemoveHandle final : public TNetworkPcConnWriteHandle {
public:
  using TNetworkPcConnWriteHandle::TNetworkPcConnWriteHandle;
  void Update();

private:
  void RemoveFromInfo();
  void RemoveFromFace();
  void RemoveFromXml();
};

// ---- the mode -------------------------------------------------------------

// The stored mode: the model, then the menu's marks, the toolbar caption,
// the settings combos and the status pane.
class TNetworkModeReadHandle {
public:
  TNetworkModeReadHandle(TNetworkOps &Ops, TNetworkModeInfo Mode)
      : Ops(Ops), Mode(std::move(Mode)) {}
  virtual ~TNetworkModeReadHandle() = default;
  virtual void Update();

protected:
  void SetToInfo();
  void SetToFace();
  TNetworkOps &Ops;
  TNetworkModeInfo Mode;
};

class TNetworkModeSetHandle final : public TNetworkModeReadHandle {
public:
  using TNetworkModeReadHandle::TNetworkModeReadHandle;
  void Update() override;

private:
  void SetToXml();
};

// The group is added when unknown and its password stored when it
// changed; unless that group was selected already with that password, it
// is selected and the network restarts.
class TJoinAGroupHandle final {
public:
  TJoinAGroupHandle(TNetworkOps &Ops, std::string GroupName, std::string Password)
      : Ops(Ops), GroupName(std::move(GroupName)), Password(std::move(Password)) {}
  void Update();

private:
  TNetworkOps &Ops;
  std::string GroupName;
  std::string Password;
};

// The address is added when unknown; unless it was selected already, it
// is selected and the network restarts.
class TConnToPcHandle final {
public:
  TConnToPcHandle(TNetworkOps &Ops, std::string Domain, std::string Port)
      : Ops(Ops), Domain(std::move(Domain)), Port(std::move(Port)) {}
  void Update();

private:
  TNetworkOps &Ops;
  std::string Domain;
  std::string Port;
};

// A group or address entry of the network menu, as its click gives it:
// its caption (a group name, or domain ":" port) and its image (the
// selected entry's is SelectedImage).
struct TNetworkMenuItem {
  static constexpr int SelectedImage = 3;
  static constexpr int NoImage = -1;
  std::string Caption;
  int ImageIndex = NoImage;
  bool getIsSelected() const { return ImageIndex == SelectedImage; }
};

class NetworkModeApi {
public:
  static constexpr const char *RestartQuestion = "Are you sure to restart network?";

  static void AddGroup(TNetworkOps &Ops, const std::string &GroupName,
                       const std::string &Password);
  static void SetPassword(TNetworkOps &Ops, const std::string &GroupName,
                          const std::string &Password);
  static void RemoveGroup(TNetworkOps &Ops, const std::string &GroupName);
  static void AddConnToPc(TNetworkOps &Ops, const std::string &Domain, const std::string &Port);
  static void RemoveConnToPc(TNetworkOps &Ops, const std::string &Domain,
                             const std::string &Port);

  static void SetNetworkMode(TNetworkOps &Ops, const std::string &SelectType,
                             const std::string &SelectValue1, const std::string &SelectValue2);
  static void SelectLocalNetwork(TNetworkOps &Ops);
  static void SelectGroup(TNetworkOps &Ops, const std::string &GroupName);
  static void SelectConnToPc(TNetworkOps &Ops, const std::string &Domain,
                             const std::string &Port);
  // Select, then restart the network.
  static void EnterLan(TNetworkOps &Ops);
  static void EnterGroup(TNetworkOps &Ops, const std::string &GroupName);
  static void EnterConnToPc(TNetworkOps &Ops, const std::string &Domain, const std::string &Port);

  static void JoinAGroup(TNetworkOps &Ops, const std::string &GroupName,
                         const std::string &Password);
  static void ConnToAPc(TNetworkOps &Ops, const std::string &Domain, const std::string &Port);
  static void RestartNetwork(TNetworkOps &Ops);

  // The status pane's security mark, as the security-ID setting is now.
  static void RefreshSecurity(TNetworkOps &Ops);
  // Errors of the group and direct-connection searches, for their dialogs.
  static void AccountNotExist(TNetworkOps &Ops, const std::string &GroupName,
                              const std::string &Password);
  static void PasswordError(TNetworkOps &Ops, const std::string &GroupName);
  static void CloudIDError(TNetworkOps &Ops);

  // Clicks on the network menu's group and address entries, on the UI
  // thread: an entry not selected is entered; the selected one restarts
  // the network once the user confirms.
  static void PmSelectLocalNetworkFace(TNetworkOps &Ops, const TNetworkMenuItem &Sender);
  static void PmSelectGroupFace(TNetworkOps &Ops, const TNetworkMenuItem &Sender);
  static void PmSelectConnToPcFace(TNetworkOps &Ops, const TNetworkMenuItem &Sender);

private:
  static void AskRestartNetwork(TNetworkOps &Ops);
};

} // namespace vm
