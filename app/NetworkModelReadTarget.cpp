/*
 * Puts stored network values into the node's model as the start-up read delivers them. This
 * computer's values are set field by field, while other computers, groups, addresses and the mode
 * go through short-lived change objects: each is given its part of the model, filled, and finished
 * with Update. The first values of this computer take the same path and are then also written to
 * the store.
 */
#include "app/NetworkModelReadTarget.h"

namespace vm {

void TNetworkModelReadTarget::ReadMyPcInfo(const TMyPcInfoSetParams &Params) {
  TPcInfo &pc = Model.PcInfo;
  pc.PcID.Set(Params.PcID);
  pc.PcName.Set(Params.PcName);
  // The stored address is the chosen one; the network start checks that
  // it is still on an adapter.
  pc.LanIp.Set(Params.LanIp);
  // The parameters carry one LAN address, so both address fields start out equal.
  pc.RealLanIp.Set(Params.LanIp);
  pc.LanPort.Set(Params.LanPort);
  pc.InternetPort.Set(Params.InternetPort);
}

void TNetworkModelReadTarget::FirstSetMyPcInfo(const TMyPcInfoSetParams &Params) {
  ReadMyPcInfo(Params);
  Store.SetMyPcInfo(Params);
}

void TNetworkModelReadTarget::ReadIsPortMapOK(bool IsPortMapOK) {
  Model.IsPortMapOK.store(IsPortMapOK);
}

void TNetworkModelReadTarget::ReadNetPc(const std::string &PcID, const std::string &PcName) {
  TNetPcAddInfo add(Model.NetPcInfo, PcID);
  add.SetPcName(PcName);
  add.Update();
}

void TNetworkModelReadTarget::ReadNetPcSocket(const std::string &PcID, const std::string &Ip,
                                              const std::string &Port, bool IsLanConn) {
  TNetPcSocketInfo socket(Model.NetPcInfo, PcID);
  socket.SetSocket(Ip, Port);
  socket.SetIsLanConn(IsLanConn);
  socket.Update();
}

void TNetworkModelReadTarget::ReadGroup(const std::string &GroupName,
                                        const std::string &Password) {
  TNetworkGroupAddInfo add(Model.NetworkConnInfo, GroupName);
  add.SetPassword(Password);
  add.Update();
}

void TNetworkModelReadTarget::ReadPcConn(const std::string &Domain, const std::string &Port) {
  TNetworkPcConnAddInfo(Model.NetworkConnInfo, Domain, Port).Update();
}

void TNetworkModelReadTarget::ReadNetworkMode(const std::string &SelectType,
                                              const std::string &SelectValue1,
                                              const std::string &SelectValue2) {
  TNetworkModeSetInfo mode(Model.NetworkConnInfo);
  // The type and its two values travel as one mode, so they are set together and in this order.
  mode.SetNetworkMode({SelectType, SelectValue1, SelectValue2});
  mode.Update();
}

} // namespace vm
