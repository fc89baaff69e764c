/*
 * Applies changes to the network settings and decides when the network has to restart. Each basic
 * operation builds a short-lived handle and runs its Update, which works on the model, view and
 * store reached through Ops. Selecting a mode and restarting are separate steps, and the Enter
 * operations join them in that order. The join and connect handles sit on top: they compare the
 * request with the model, call back into the basic operations for what differs, and restart only
 * if needed. Menu clicks end in an Enter operation or in a question to the user.
 */
#include "network/NetworkModeApi.h"

#include <vector>

namespace vm {

namespace {

// Gives three entries in a fixed order for every mode, so a view change can take them by position
// even when a mode uses fewer.
std::vector<std::string> ModeValues(const TNetworkModeInfo &Mode) {
  return {Mode.SelectType, Mode.SelectValue1, Mode.SelectValue2};
}

// The pieces of a text between its colons.
std::vector<std::string> SplitAtColons(const std::string &Text) {
  // Starting with one piece means the result is never empty, and each colon adds one more.
  // "host:80" gives "host" and "80"; a text without a colon comes back whole as one piece.
  std::vector<std::string> pieces(1);
  for (char c : Text) {
    if (c == ':')
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

} // namespace

// ---- groups ---------------------------------------------------------------

void TNetworkGroupReadHandle::Update() {
  AddToInfo();
  AddToFace();
}

// The password is set apart from the constructor, so SetPassword must come before Update;
// otherwise the group is added with an empty one.
void TNetworkGroupReadHandle::AddToInfo() {
  TNetworkGroupAddInfo add(Ops.Model.NetworkConnInfo, GroupName);
  add.SetPassword(Password);
  add.Update();
}

// The menu lists groups by name only, while the settings combo also receives the password. A later
// password change therefore concerns the combo alone.
void TNetworkGroupReadHandle::AddToFace() {
  Ops.PostFace(NetworkModeFace::PmGroupAdd, {GroupName});
  Ops.PostFace(NetworkModeFace::CbbGroupAdd, {GroupName, Password});
}

// Replaces the inherited Update instead of calling it, so a step added to the read handle must be
// added here too.
void TNetworkGroupAddHandle::Update() {
  AddToInfo();
  AddToFace();
  AddToXml();
}

void TNetworkGroupAddHandle::AddToXml() { Ops.Store.AddGroup(GroupName, Password); }

void TNetworkGroupSetPasswordHandle::Update() {
  SetToInfo();
  SetToFace();
  SetToXml();
}

void TNetworkGroupSetPasswordHandle::SetToInfo() {
  TNetworkGroupSetPasswordInfo set(Ops.Model.NetworkConnInfo, GroupName);
  set.SetPassword(Password);
  set.Update();
}

void TNetworkGroupSetPasswordHandle::SetToFace() {
  Ops.PostFace(NetworkModeFace::CbbGroupSetPassword, {GroupName, Password});
}

void TNetworkGroupSetPasswordHandle::SetToXml() { Ops.Store.SetGroupPassword(GroupName, Password); }

// Only the group's own entries are removed. This handle neither selects another mode nor restarts
// the network.
void TNetworkGroupRemoveHandle::Update() {
  RemoveFromInfo();
  RemoveFromFace();
  RemoveFromXml();
}

void TNetworkGroupRemoveHandle::RemoveFromInfo() {
  TNetworkGroupRemoveInfo(Ops.Model.NetworkConnInfo, GroupName).Update();
}

void TNetworkGroupRemoveHandle::RemoveFromFace() {
  Ops.PostFace(NetworkModeFace::PmGroupRemove, {GroupName});
  Ops.PostFace(NetworkModeFace::CbbGroupRemove, {GroupName});
}

void TNetworkGroupRemoveHandle::RemoveFromXml() { Ops.Store.RemoveGroup(GroupName); }

// ---- direct connections ---------------------------------------------------

void TNetworkPcConnReadHandle::Update() {
  AddToInfo();
  AddToFace();
}

// Domain and port together identify an address: adding, looking up and removing all take both. The
// same domain with two ports makes two entries.
void TNetworkPcConnReadHandle::AddToInfo() {
  TNetworkPcConnAddInfo(Ops.Model.NetworkConnInfo, Domain, Port).Update();
}

void TNetworkPcConnReadHandle::AddToFace() {
  Ops.PostFace(NetworkModeFace::PmPcConnAdd, {Domain, Port});
  Ops.PostFace(NetworkModeFace::CbbConnToPcAdd, {Domain, Port});
}

void TNetworkPcConnAddHandle::Update() {
  AddToInfo();
  AddToFace();
  AddToXml();
}

void TNetworkPcConnAddHandle::AddToXml() { Ops.Store.AddPcConn(Domain, Port); }

void TNetworkPcConnRemoveHandle::Update() {
  RemoveFromInfo();
  RemoveFromFace();
  RemoveFromXml();
}

void TNetworkPcConnRemoveHandle::RemoveFromInfo() {
  TNetworkPcConnRemoveInfo(Ops.Model.NetworkConnInfo, Domain, Port).Update();
}

void TNetworkPcConnRemoveHandle::RemoveFromFace() {
  Ops.PostFace(NetworkModeFace::PmPcConnRemove, {Domain, Port});
  Ops.PostFace(NetworkModeFace::CbbConnToPcRemove, {Domain, Port});
}

void TNetworkPcConnRemoveHandle::RemoveFromXml() { Ops.Store.RemovePcConn(Domain, Port); }

// ---- the mode -------------------------------------------------------------

void TNetworkModeReadHandle::Update() {
  SetToInfo();
  SetToFace();
}

void TNetworkModeReadHandle::SetToInfo() {
  TNetworkModeSetInfo set(Ops.Model.NetworkConnInfo);
  set.SetNetworkMode(Mode);
  set.Update();
}

// Menu and settings combos get the same three values, so both show the same selection.
void TNetworkModeReadHandle::SetToFace() {
  Ops.PostFace(NetworkModeFace::PmNetworkModeSelect, ModeValues(Mode));
  Ops.PostFace(NetworkModeFace::CbbNetworkModeSelect, ModeValues(Mode));
}

void TNetworkModeSetHandle::Update() {
  SetToInfo();
  SetToFace();
  SetToXml();
}

void TNetworkModeSetHandle::SetToXml() {
  Ops.Store.SetNetworkMode(Mode.SelectType, Mode.SelectValue1, Mode.SelectValue2);
}

// Settings refers to the live model, so each check sees what the step before it changed. For an
// unknown group, AddGroup has already stored the password when the next test reads it, so that
// test normally finds no difference. For a known group with a new password, SetPassword runs and
// the flag is raised.
void TJoinAGroupHandle::Update() {
  TMyNetworkConnInfo &settings = Ops.Model.NetworkConnInfo;
  if (!NetworkGroupInfoReadUtil::ReadIsExist(settings, GroupName))
    NetworkModeApi::AddGroup(Ops, GroupName, Password);
  bool isPasswordChanged = false;
  if (NetworkGroupInfoReadUtil::ReadPassword(settings, GroupName) != Password) {
    NetworkModeApi::SetPassword(Ops, GroupName, Password);
    isPasswordChanged = true;
  }
  const TNetworkModeInfo mode = NetworkModeInfoReadUtil::ReadNetworkMode(settings);
  // An already selected group is left running only if its password is unchanged. With a new
  // password the restart is still needed, because the network was started with the old one.
  if (mode.SelectType == NetworkSelectType::Group && mode.SelectValue1 == GroupName &&
      !isPasswordChanged)
    return;
  NetworkModeApi::SelectGroup(Ops, GroupName);
  NetworkModeApi::RestartNetwork(Ops);
}

// An address has no password, so the selection alone decides. With "host" and "80" selected,
// asking for the same pair does nothing, while asking for port "81" adds that address if unknown,
// selects it and restarts.
void TConnToPcHandle::Update() {
  TMyNetworkConnInfo &settings = Ops.Model.NetworkConnInfo;
  if (!NetworkConnToPcInfoReadUtil::ReadIsExist(settings, Domain, Port))
    NetworkModeApi::AddConnToPc(Ops, Domain, Port);
  const TNetworkModeInfo mode = NetworkModeInfoReadUtil::ReadNetworkMode(settings);
  if (mode.SelectType == NetworkSelectType::ConnPc && mode.SelectValue1 == Domain &&
      mode.SelectValue2 == Port)
    return;
  NetworkModeApi::SelectConnToPc(Ops, Domain, Port);
  NetworkModeApi::RestartNetwork(Ops);
}

// ---- the operations -------------------------------------------------------

void NetworkModeApi::AddGroup(TNetworkOps &Ops, const std::string &GroupName,
                              const std::string &Password) {
  TNetworkGroupAddHandle handle(Ops, GroupName);
  handle.SetPassword(Password);
  handle.Update();
}

void NetworkModeApi::SetPassword(TNetworkOps &Ops, const std::string &GroupName,
                                 const std::string &Password) {
  TNetworkGroupSetPasswordHandle handle(Ops, GroupName);
  handle.SetPassword(Password);
  handle.Update();
}

void NetworkModeApi::RemoveGroup(TNetworkOps &Ops, const std::string &GroupName) {
  TNetworkGroupRemoveHandle(Ops, GroupName).Update();
}

void NetworkModeApi::AddConnToPc(TNetworkOps &Ops, const std::string &Domain,
                                 const std::string &Port) {
  TNetworkPcConnAddHandle(Ops, Domain, Port).Update();
}

void NetworkModeApi::RemoveConnToPc(TNetworkOps &Ops, const std::string &Domain,
                                    const std::string &Port) {
  TNetworkPcConnRemoveHandle(Ops, Domain, Port).Update();
}

// The common way for all three kinds of selection. The values are passed on unchecked and nothing
// restarts here; the caller does that when the change should take effect.
void NetworkModeApi::SetNetworkMode(TNetworkOps &Ops, const std::string &SelectType,
                                    const std::string &SelectValue1,
                                    const std::string &SelectValue2) {
  TNetworkModeSetHandle(Ops, {SelectType, SelectValue1, SelectValue2}).Update();
}

void NetworkModeApi::SelectLocalNetwork(TNetworkOps &Ops) {
  SetNetworkMode(Ops, NetworkSelectType::Local, "", "");
}

void NetworkModeApi::SelectGroup(TNetworkOps &Ops, const std::string &GroupName) {
  SetNetworkMode(Ops, NetworkSelectType::Group, GroupName, "");
}

void NetworkModeApi::SelectConnToPc(TNetworkOps &Ops, const std::string &Domain,
                                    const std::string &Port) {
  SetNetworkMode(Ops, NetworkSelectType::ConnPc, Domain, Port);
}

// The selection comes first because the restart takes no arguments: the new mode has to be in the
// settings by then. The other Enter operations keep the same order.
void NetworkModeApi::EnterLan(TNetworkOps &Ops) {
  SelectLocalNetwork(Ops);
  RestartNetwork(Ops);
}

// Restarts even if this group is selected already, and does not add an unknown one. JoinAGroup
// covers both cases.
void NetworkModeApi::EnterGroup(TNetworkOps &Ops, const std::string &GroupName) {
  SelectGroup(Ops, GroupName);
  RestartNetwork(Ops);
}

void NetworkModeApi::EnterConnToPc(TNetworkOps &Ops, const std::string &Domain,
                                   const std::string &Port) {
  SelectConnToPc(Ops, Domain, Port);
  RestartNetwork(Ops);
}

void NetworkModeApi::JoinAGroup(TNetworkOps &Ops, const std::string &GroupName,
                                const std::string &Password) {
  TJoinAGroupHandle(Ops, GroupName, Password).Update();
}

void NetworkModeApi::ConnToAPc(TNetworkOps &Ops, const std::string &Domain,
                               const std::string &Port) {
  TConnToPcHandle(Ops, Domain, Port).Update();
}

void NetworkModeApi::RestartNetwork(TNetworkOps &Ops) { Ops.Restart.RestartNetwork(); }

// Reads the setting at the moment of the call and posts it once, so it has to be called again
// after the setting changes.
void NetworkModeApi::RefreshSecurity(TNetworkOps &Ops) {
  Ops.PostFace(NetworkModeFace::SbNetworkSecuritySet,
           {NetworkFace::Flag(Ops.Host.getIsCloudSafe())});
}

// Like the two errors below, this only posts a view change; the stored group and the selected mode
// stay as they are.
void NetworkModeApi::AccountNotExist(TNetworkOps &Ops, const std::string &GroupName,
                                     const std::string &Password) {
  Ops.PostFace(NetworkModeFace::StandardAccountError, {GroupName, Password});
}

void NetworkModeApi::PasswordError(TNetworkOps &Ops, const std::string &GroupName) {
  Ops.PostFace(NetworkModeFace::StandardPasswordError, {GroupName});
}

void NetworkModeApi::CloudIDError(TNetworkOps &Ops) {
  Ops.PostFace(NetworkModeFace::AdvanceSecurityIDError, {});
}

// The entry's image tells whether it is selected, and its caption is used directly as the group
// name.
void NetworkModeApi::PmSelectGroupFace(TNetworkOps &Ops, const TNetworkMenuItem &Sender) {
  if (Sender.getIsSelected())
    AskRestartNetwork(Ops);
  else
    EnterGroup(Ops, Sender.Caption);
}

// The caption is not read, since there is only one local network to enter.
void NetworkModeApi::PmSelectLocalNetworkFace(TNetworkOps &Ops, const TNetworkMenuItem &Sender) {
  if (Sender.getIsSelected())
    AskRestartNetwork(Ops);
  else
    EnterLan(Ops);
}

// A selected entry returns before its caption is split, because a restart needs no address.
void NetworkModeApi::PmSelectConnToPcFace(TNetworkOps &Ops, const TNetworkMenuItem &Sender) {
  if (Sender.getIsSelected()) {
    AskRestartNetwork(Ops);
    return;
  }
  const std::vector<std::string> pieces = SplitAtColons(Sender.Caption);
  // Only a caption with exactly one colon is entered: "host:80" gives two pieces. "host" gives one
  // and "a:b:80" three, and such a click does nothing.
  if (pieces.size() == 2)
    EnterConnToPc(Ops, pieces[0], pieces[1]);
}

// Asks because a restart interrupts a network that is already in the wanted mode. Without a yes
// nothing happens, and the settings are untouched either way.
void NetworkModeApi::AskRestartNetwork(TNetworkOps &Ops) {
  if (Ops.Ask.AskYesNo(RestartQuestion))
    RestartNetwork(Ops);
}

} // namespace vm
