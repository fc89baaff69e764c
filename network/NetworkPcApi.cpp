#include "network/NetworkPcApi.h"

#include "network/NetworkModeApi.h"

namespace vm {

// ---- adding ---------------------------------------------------------------

void TNetPcReadHandle::Update() { AddToInfo(); }

void TNetPcReadHandle::AddToInfo() {
  TNetPcAddInfo add(Ops.Model.NetPcInfo, PcID);
  add.SetPcName(PcName);
  add.Update();
}

void TNetPcAddHandle::Update() {
  AddToInfo();
  AddToXml();
  AddToFace();
}

void TNetPcAddHandle::AddToXml() { Ops.Store.AddNetPc(PcID, PcName); }

void TNetPcAddHandle::AddToFace() {
  Ops.Status.Status.AddItem(PcID, PcName);
  // A partner is known now: the tips for a computer alone go.
  if (PcID != Ops.Model.PcInfo.PcID.get())
    Ops.Status.ErrorStatus.HideNoPcError();
}

// ---- the address ----------------------------------------------------------

void TNetPcSocketReadHandle::SetSocketInfo(std::string Ip, std::string Port, bool IsLanConn) {
  this->Ip = std::move(Ip);
  this->Port = std::move(Port);
  this->IsLanConn = IsLanConn;
}

void TNetPcSocketReadHandle::Update() { SetToInfo(); }

void TNetPcSocketReadHandle::SetToInfo() {
  TNetPcSocketInfo socket(Ops.Model.NetPcInfo, PcID);
  socket.SetSocket(Ip, Port);
  socket.SetIsLanConn(IsLanConn);
  socket.Update();
}

void TNetPcSetSocketHandle::Update() {
  SetToInfo();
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
  SetToInfo();
  SetToEvent();
  SetToFace();
}

void TNetPcOnlineHandle::SetToInfo() { TNetPcOnlineInfo(Ops.Model.NetPcInfo, PcID).Update(); }
void TNetPcOnlineHandle::SetToEvent() { NetworkPcEvent::PcOnline(Ops, PcID); }
void TNetPcOnlineHandle::SetToFace() { Ops.Status.Status.SetIsOnline(PcID, true); }

void TNetPcOfflineHandle::Update() {
  SetToInfo();
  SetToEvent();
  SetToFace();
}

void TNetPcOfflineHandle::SetToInfo() { TNetPcOfflineInfo(Ops.Model.NetPcInfo, PcID).Update(); }
void TNetPcOfflineHandle::SetToEvent() { NetworkPcEvent::PcOffline(Ops, PcID); }
void TNetPcOfflineHandle::SetToFace() { Ops.Status.Status.SetIsOnline(PcID, false); }

void TNetPcBeServerHandle::Update() {
  SetToInfo();
  SetToFace();
}

void TNetPcBeServerHandle::SetToInfo() { TNetPcServerInfo(Ops.Model.NetPcInfo, PcID).Update(); }
void TNetPcBeServerHandle::SetToFace() { Ops.Status.Status.SetIsServer(PcID, true); }

// ---- the reset ------------------------------------------------------------

void TNetworkPcResetHandle::Update() {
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

void NetworkPcApi::SetSocketInfo(TNetworkOps &Ops, const std::string &PcID, const std::string &Ip,
                                 bool IsLanConn, const std::string &Port) {
  TNetPcSetSocketHandle handle(Ops, PcID);
  handle.SetSocketInfo(Ip, Port, IsLanConn);
  handle.Update();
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
  backup.SetNetworkPcIsOnline(PcID, true);
  backup.PcOnlineBackup(PcID);
  if (PcID == Ops.Model.PcInfo.PcID.get())
    backup.LocalOnlineBackup();
  Ops.Events.Restore.SetPcOnline(PcID, true);
  Ops.Events.Restore.CheckPcOnlineRestore(PcID);
  Ops.Events.Cloud.PcOnline(PcID);
}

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
