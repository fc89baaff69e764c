#include "network/NetworkPcApi.h"

namespace vm {

void TNetPcAddHandle::Update() { AddToInfo(); }

void TNetPcAddHandle::AddToInfo() {
  TNetPcAddInfo add(Model.NetPcInfo, PcID);
  add.SetPcName(PcName);
  add.Update();
}

void TNetPcSetSocketHandle::SetSocketInfo(std::string Ip, std::string Port, bool IsLanConn) {
  this->Ip = std::move(Ip);
  this->Port = std::move(Port);
  this->IsLanConn = IsLanConn;
}

void TNetPcSetSocketHandle::Update() { SetToInfo(); }

void TNetPcSetSocketHandle::SetToInfo() {
  TNetPcSocketInfo socket(Model.NetPcInfo, PcID);
  socket.SetSocket(Ip, Port);
  socket.SetIsLanConn(IsLanConn);
  socket.Update();
}

void TNetPcSetCanConnectToHandle::Update() { SetToInfo(); }

void TNetPcSetCanConnectToHandle::SetToInfo() {
  TNetPcSetCanConnectToInfo set(Model.NetPcInfo, PcID);
  set.SetCanConnectTo(CanConnectTo);
  set.Update();
}

void TNetPcSetCanConnectFromHandle::Update() { SetToInfo(); }

void TNetPcSetCanConnectFromHandle::SetToInfo() {
  TNetPcSetCanConnectFromInfo set(Model.NetPcInfo, PcID);
  set.SetCanConnectFrom(CanConnectFrom);
  set.Update();
}

void TNetPcOnlineHandle::Update() { SetToInfo(); }

void TNetPcOnlineHandle::SetToInfo() { TNetPcOnlineInfo(Model.NetPcInfo, PcID).Update(); }

void TNetPcOfflineHandle::Update() { SetToInfo(); }

void TNetPcOfflineHandle::SetToInfo() { TNetPcOfflineInfo(Model.NetPcInfo, PcID).Update(); }

void TNetPcBeServerHandle::Update() { SetToInfo(); }

void TNetPcBeServerHandle::SetToInfo() { TNetPcServerInfo(Model.NetPcInfo, PcID).Update(); }

void TNetworkPcResetHandle::Update() {
  for (const auto &pcID : MyNetPcInfoReadUtil::ReadActivatePcList(Model.NetPcInfo))
    NetworkPcApi::PcOffline(Model, pcID);
}

// ---- the operations -------------------------------------------------------

void NetworkPcApi::AddItem(TNetworkModel &Model, const std::string &PcID,
                           const std::string &PcName) {
  TNetPcAddHandle handle(Model, PcID);
  handle.SetPcName(PcName);
  handle.Update();
}

void NetworkPcApi::SetSocketInfo(TNetworkModel &Model, const std::string &PcID,
                                 const std::string &Ip, bool IsLanConn, const std::string &Port) {
  TNetPcSetSocketHandle handle(Model, PcID);
  handle.SetSocketInfo(Ip, Port, IsLanConn);
  handle.Update();
}

void NetworkPcApi::PcOnline(TNetworkModel &Model, const std::string &PcID) {
  TNetPcOnlineHandle(Model, PcID).Update();
}

void NetworkPcApi::PcOffline(TNetworkModel &Model, const std::string &PcID) {
  TNetPcOfflineHandle(Model, PcID).Update();
}

void NetworkPcApi::BeServer(TNetworkModel &Model, const std::string &PcID) {
  TNetPcBeServerHandle(Model, PcID).Update();
}

void NetworkPcApi::SetCanConnectTo(TNetworkModel &Model, const std::string &PcID, bool Value) {
  TNetPcSetCanConnectToHandle handle(Model, PcID);
  handle.SetCanConnectTo(Value);
  handle.Update();
}

void NetworkPcApi::SetCanConnectFrom(TNetworkModel &Model, const std::string &PcID, bool Value) {
  TNetPcSetCanConnectFromHandle handle(Model, PcID);
  handle.SetCanConnectFrom(Value);
  handle.Update();
}

void NetworkPcApi::SetDeviceType(TNetworkModel &Model, const std::string &PcID,
                                 const std::string &DeviceType) {
  TNetPcSetDeviceTypeInfo set(Model.NetPcInfo, PcID);
  set.SetDeviceType(DeviceType);
  set.Update();
}

} // namespace vm
