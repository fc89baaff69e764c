/*
 * Applies network values read from the store, mostly by building a short-lived handle over the
 * shared Ops and calling Update on it. What the constructor does not take goes in through a setter
 * first, so Update is the last call on each handle.
 */
#include "network/NetworkReadTarget.h"

#include "network/MyPcInfoApi.h"
#include "network/NetworkModeApi.h"
#include "network/NetworkPcApi.h"

namespace vm {

void TNetworkReadTarget::ReadMyPcInfo(const TMyPcInfoSetParams &Params) {
  TMyPcInfoReadHandle(Ops, Params).Update();
}

void TNetworkReadTarget::FirstSetMyPcInfo(const TMyPcInfoSetParams &Params) {
  TMyPcInfoFirstSetHandle(Ops, Params).Update();
}

// No handle here: the flag goes straight into the shared model, and this method posts no view
// change.
void TNetworkReadTarget::ReadIsPortMapOK(bool IsPortMapOK) {
  Ops.Model.IsPortMapOK.store(IsPortMapOK);
}

void TNetworkReadTarget::ReadNetPc(const std::string &PcID, const std::string &PcName) {
  TNetPcReadHandle handle(Ops, PcID);
  handle.SetPcName(PcName);
  handle.Update();
}

void TNetworkReadTarget::ReadNetPcSocket(const std::string &PcID, const std::string &Ip,
                                         const std::string &Port, bool IsLanConn) {
  // One call carries one address with its port and LAN flag, so a computer with several sockets
  // needs a call for each.
  TNetPcSocketReadHandle handle(Ops, PcID);
  handle.SetSocketInfo(Ip, Port, IsLanConn);
  handle.Update();
}

void TNetworkReadTarget::ReadGroup(const std::string &GroupName, const std::string &Password) {
  TNetworkGroupReadHandle handle(Ops, GroupName);
  handle.SetPassword(Password);
  handle.Update();
}

void TNetworkReadTarget::ReadPcConn(const std::string &Domain, const std::string &Port) {
  TNetworkPcConnReadHandle(Ops, Domain, Port).Update();
}

void TNetworkReadTarget::ReadNetworkMode(const std::string &SelectType,
                                         const std::string &SelectValue1,
                                         const std::string &SelectValue2) {
  // All three values are strings, so a swapped order would still compile; the type comes first,
  // then its two values.
  TNetworkModeReadHandle(Ops, {SelectType, SelectValue1, SelectValue2}).Update();
}

} // namespace vm
