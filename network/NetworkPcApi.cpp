/*
 * Applies changes to the known computers. A call in NetworkPcApi typically builds a handle for one
 * PcID, gives it its values and runs Update, which writes Ops.Model.NetPcInfo and then the store
 * and status displays the change concerns. Confirmation is the gate between the two:
 * TNetPcConfirmHandle reports the moment a computer becomes confirmed, and the add, reached and
 * online operations use it to write that computer out in full. Online and offline changes also
 * pass through NetworkPcEvent to the backup, restore and storage parts.
 */
#include "network/NetworkPcApi.h"

#include "network/NetworkModeApi.h"

namespace vm {

namespace {

// The row of a confirmed computer, named.
void ShowPc(TNetworkOps &Ops, const std::string &PcID, const std::string &PcName) {
  Ops.Status.Status.AddItem(PcID, PcName);
  // A partner is known now: the tips for a computer alone go.
  if (PcID != Ops.Model.PcInfo.PcID.get())
    Ops.Status.ErrorStatus.HideNoPcError();
}

} // namespace

// ---- adding ---------------------------------------------------------------

void TNetPcReadHandle::Update() {
  AddToInfo();
  // The result is dropped on purpose: the computer came from the store, so being confirmed only
  // now must not write it back.
  TNetPcConfirmInfo(Ops.Model.NetPcInfo, PcID).Update();
}

void TNetPcReadHandle::AddToInfo() {
  TNetPcAddInfo add(Ops.Model.NetPcInfo, PcID);
  add.SetPcName(PcName);
  add.Update();
}

// On the first add of a computer the confirm step returns true, having written the store and the
// row, and this ends there. On a second add it returns false, and the name just given is written
// to both.
void TNetPcAddHandle::Update() {
  AddToInfo();
  // One confirmed only now is stored and shown whole.
  if (TNetPcConfirmHandle(Ops, PcID).Update())
    return;
  AddToXml();
  AddToFace();
}

void TNetPcAddHandle::AddToXml() { Ops.Store.AddNetPc(PcID, PcName); }

void TNetPcAddHandle::AddToFace() { ShowPc(Ops, PcID, PcName); }

bool TNetPcHeardAddHandle::Update() {
  const auto result = AddToInfo();
  // The add runs the model step again, then refreshes the stored name and the row. A computer
  // accepted but not confirmed skips this and still returns true.
  if (result == TNetPcHeardAddInfo::TResult::Confirmed)
    NetworkPcApi::AddItem(Ops, PcID, PcName);
  return result != TNetPcHeardAddInfo::TResult::Refused;
}

TNetPcHeardAddInfo::TResult TNetPcHeardAddHandle::AddToInfo() {
  TNetPcHeardAddInfo add(Ops.Model.NetPcInfo, PcID);
  add.SetPcName(PcName);
  add.SetHeardFrom(HeardFrom);
  // The limit is handed over as a callback, so it is spent only when the model asks, not for a
  // computer it already knows.
  add.SetIsNewAllowed([this] { return NewPcs.Take(); });
  return add.Update();
}

// ---- confirming -----------------------------------------------------------

bool TNetPcConfirmHandle::Update() {
  // Empty when nothing was newly confirmed. Otherwise it holds the computer's values, and the
  // store and the view are both written from that one result.
  const std::optional<TNetPcInfo> pc = TNetPcConfirmInfo(Ops.Model.NetPcInfo, PcID).Update();
  if (!pc)
    return false;
  AddToXml(*pc);
  AddToFace(*pc);
  return true;
}

void TNetPcConfirmHandle::AddToXml(const TNetPcInfo &Pc) {
  Ops.Store.AddNetPc(PcID, Pc.PcName);
  // A computer can be confirmed before it has an address, for example when it is added by name;
  // then only the name is stored.
  if (Pc.IsConnect)
    Ops.Store.SetNetPcSocket(PcID, Pc.Ip, Pc.Port, Pc.IsLanConn);
}

void TNetPcConfirmHandle::AddToFace(const TNetPcInfo &Pc) {
  ShowPc(Ops, PcID, Pc.PcName);
  if (Pc.IsConnect)
    Ops.Status.Status.SetConnInfo(PcID, Pc.Ip, Pc.IsLanConn, true, Pc.Port);
}

// ---- the address ----------------------------------------------------------

void TNetPcSocketReadHandle::SetSocketInfo(std::string Ip, std::string Port, bool IsLanConn) {
  this->Ip = std::move(Ip);
  this->Port = std::move(Port);
  this->IsLanConn = IsLanConn;
}

void TNetPcSocketReadHandle::Update() { SetToInfo(); }

// The address enters the model either way; the result only tells the caller whether it may go
// further.
bool TNetPcSocketReadHandle::SetToInfo() {
  TNetPcSocketInfo socket(Ops.Model.NetPcInfo, PcID);
  socket.SetSocket(Ip, Port);
  socket.SetIsLanConn(IsLanConn);
  return socket.Update();
}

void TNetPcSetSocketHandle::Update() {
  // The address of an unconfirmed computer waits in the model, and TNetPcConfirmHandle writes it
  // out once the computer is confirmed.
  if (!SetToInfo())
    return;
  SetToXml();
  SetToFace();
}

void TNetPcSetSocketHandle::SetToXml() { Ops.Store.SetNetPcSocket(PcID, Ip, Port, IsLanConn); }

void TNetPcSetSocketHandle::SetToFace() {
  Ops.Status.Status.SetConnInfo(PcID, Ip, IsLanConn, true, Port);
}

// ---- connection directions ------------------------------------------------

void TNetPcSetCanConnectToHandle::Update() { SetToInfo(); }

void TNetPcSetCanConnectToHandle::SetToInfo() {
  TNetPcSetCanConnectToInfo set(Ops.Model.NetPcInfo, PcID);
  set.SetCanConnectTo(CanConnectTo);
  set.Update();
}

void TNetPcSetCanConnectFromHandle::Update() { SetToInfo(); }

void TNetPcSetCanConnectFromHandle::SetToInfo() {
  TNetPcSetCanConnectFromInfo set(Ops.Model.NetPcInfo, PcID);
  set.SetCanConnectFrom(CanConnectFrom);
  set.Update();
}

// ---- online, offline, server ----------------------------------------------

void TNetPcOnlineHandle::Update() {
  // This gives a newly confirmed computer its row before SetToFace marks that row online. The
  // result does not matter, since one confirmed earlier has been written out already.
  TNetPcConfirmHandle(Ops, PcID).Update();
  SetToInfo();
  SetToEvent();
  SetToFace();
}

void TNetPcOnlineHandle::SetToInfo() { TNetPcOnlineInfo(Ops.Model.NetPcInfo, PcID).Update(); }
void TNetPcOnlineHandle::SetToEvent() { NetworkPcEvent::PcOnline(Ops, PcID); }
void TNetPcOnlineHandle::SetToFace() { Ops.Status.Status.SetIsOnline(PcID, true); }

// Unlike going online, this confirms nothing, so a computer only heard of is not added to the
// store.
void TNetPcOfflineHandle::Update() {
  SetToInfo();
  SetToEvent();
  SetToFace();
}

void TNetPcOfflineHandle::SetToInfo() { TNetPcOfflineInfo(Ops.Model.NetPcInfo, PcID).Update(); }
void TNetPcOfflineHandle::SetToEvent() { NetworkPcEvent::PcOffline(Ops, PcID); }
void TNetPcOfflineHandle::SetToFace() { Ops.Status.Status.SetIsOnline(PcID, false); }

// The server role goes to the model and the row only; it is not stored.
void TNetPcBeServerHandle::Update() {
  SetToInfo();
  SetToFace();
}

void TNetPcBeServerHandle::SetToInfo() { TNetPcServerInfo(Ops.Model.NetPcInfo, PcID).Update(); }
void TNetPcBeServerHandle::SetToFace() { Ops.Status.Status.SetIsServer(PcID, true); }

// ---- the reset ------------------------------------------------------------

void TNetworkPcResetHandle::Update() {
  // This comes before ClearItem because each PcOffline still marks its computer's row. With no
  // computers to take offline, the displays are reset all the same.
  for (const auto &pcID : MyNetPcInfoReadUtil::ReadActivatePcList(Ops.Model.NetPcInfo))
    NetworkPcApi::PcOffline(Ops, pcID);
  Ops.Status.Status.ClearItem();
  NetworkModeApi::RefreshSecurity(Ops);
  Ops.Status.EditionError.ClearItem();
}

// ---- the operations -------------------------------------------------------

void NetworkPcApi::AddItem(TNetworkOps &Ops, const std::string &PcID, const std::string &PcName) {
  TNetPcAddHandle handle(Ops, PcID);
  handle.SetPcName(PcName);
  handle.Update();
}

bool NetworkPcApi::AddHeardItem(TNetworkOps &Ops, TRateLimit &NewPcs, const std::string &PcID,
                                const std::string &PcName, const std::string &FromIp) {
  TNetPcHeardAddHandle handle(Ops, PcID, NewPcs);
  handle.SetPcName(PcName);
  handle.SetHeardFrom(FromIp);
  return handle.Update();
}

void NetworkPcApi::SetSocketInfo(TNetworkOps &Ops, const std::string &PcID, const std::string &Ip,
                                 bool IsLanConn, const std::string &Port) {
  TNetPcSetSocketHandle handle(Ops, PcID);
  handle.SetSocketInfo(Ip, Port, IsLanConn);
  handle.Update();
}

void NetworkPcApi::SetReachedSocketInfo(TNetworkOps &Ops, const std::string &PcID,
                                        const std::string &Ip, bool IsLanConn,
                                        const std::string &Port) {
  // In the model first, so that one confirmed only now is stored and shown
  // at the address it was reached at.
  TNetPcSocketReadHandle model(Ops, PcID);
  model.SetSocketInfo(Ip, Port, IsLanConn);
  model.Update();
  // When the computer is confirmed just now, the confirm step has written it with the address set
  // above, and nothing is left to do. When it was confirmed earlier, the step returns false, and
  // SetSocketInfo sends the address to the store and the row.
  if (!TNetPcConfirmHandle(Ops, PcID).Update())
    SetSocketInfo(Ops, PcID, Ip, IsLanConn, Port);
}

void NetworkPcApi::PcOnline(TNetworkOps &Ops, const std::string &PcID) {
  TNetPcOnlineHandle(Ops, PcID).Update();
}

void NetworkPcApi::PcOffline(TNetworkOps &Ops, const std::string &PcID) {
  TNetPcOfflineHandle(Ops, PcID).Update();
}

void NetworkPcApi::BeServer(TNetworkOps &Ops, const std::string &PcID) {
  TNetPcBeServerHandle(Ops, PcID).Update();
}

void NetworkPcApi::SetCanConnectTo(TNetworkOps &Ops, const std::string &PcID, bool Value) {
  TNetPcSetCanConnectToHandle handle(Ops, PcID);
  handle.SetCanConnectTo(Value);
  handle.Update();
}

void NetworkPcApi::SetCanConnectFrom(TNetworkOps &Ops, const std::string &PcID, bool Value) {
  TNetPcSetCanConnectFromHandle handle(Ops, PcID);
  handle.SetCanConnectFrom(Value);
  handle.Update();
}

// The device type stays in the model: neither the store nor a display is written here.
void NetworkPcApi::SetDeviceType(TNetworkOps &Ops, const std::string &PcID,
                                 const std::string &DeviceType) {
  TNetPcSetDeviceTypeInfo set(Ops.Model.NetPcInfo, PcID);
  set.SetDeviceType(DeviceType);
  set.Update();
}

void NetworkPcApi::RestartNetwork(TNetworkOps &Ops) { Ops.Restart.RestartNetwork(); }

// ---- the reactions --------------------------------------------------------

void TNetworkPcOnlineEvent::Update() {
  TNetworkPcBackupEvents &backup = Ops.Events.Backup;
  // Destinations are marked online before the due items start, so those items find them reachable.
  // The restore calls below keep the same order.
  backup.SetNetworkPcIsOnline(PcID, true);
  backup.PcOnlineBackup(PcID);
  // Only this computer's own ID starts the local items; a partner coming online leaves them alone.
  if (PcID == Ops.Model.PcInfo.PcID.get())
    backup.LocalOnlineBackup();
  Ops.Events.Restore.SetPcOnline(PcID, true);
  Ops.Events.Restore.CheckPcOnlineRestore(PcID);
  Ops.Events.Cloud.PcOnline(PcID);
}

// The storage side has no offline reaction, so Events.Cloud is not called here.
void TNetworkPcOfflineEvent::Update() {
  Ops.Events.Backup.SetNetworkPcIsOnline(PcID, false);
  Ops.Events.Restore.SetPcOnline(PcID, false);
  Ops.Events.Restore.SetPcOffline(PcID);
}

void NetworkPcEvent::PcOnline(TNetworkOps &Ops, const std::string &PcID) {
  TNetworkPcOnlineEvent(Ops, PcID).Update();
}

void NetworkPcEvent::PcOffline(TNetworkOps &Ops, const std::string &PcID) {
  TNetworkPcOfflineEvent(Ops, PcID).Update();
}

} // namespace vm
