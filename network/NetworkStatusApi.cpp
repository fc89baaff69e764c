/*
 * Translates calls about the network's status into named view changes and hands them to the shared
 * post. The classes hold no display state: repeated calls post repeated changes, and nothing is
 * compared with what was shown before. The receiver knows a change only by its name and the
 * positions of its values, so both must stay in step with whoever reads them. Only
 * ShowExistOldEdition does more than post, since it reads the computer model and also feeds the
 * edition list.
 */
#include "network/NetworkStatusApi.h"

#include "network/MyNetPcInfo.h"

namespace vm {

// Values travel as text, so this spelling is what readers of a change must compare with.
std::string NetworkFace::Flag(bool Value) { return Value ? "true" : "false"; }

using NetworkFace::Flag;

// These three changes carry no values; the name alone tells the state.
void NetworkConnStatusShowApi::SetConnecting() { Faces.Post({"TSbMyStatusConningInfo", {}}); }
void NetworkConnStatusShowApi::SetConnected() { Faces.Post({"TSbMyStatusConnInfo", {}}); }
void NetworkConnStatusShowApi::SetNotConnected() { Faces.Post({"TSbMyStatusNotConnInfo", {}}); }
void NetworkConnStatusShowApi::SetCanChangeNetwork() {
  Faces.Post({"TPmNetworkOpenChangeInfo", {}});
}
void NetworkConnStatusShowApi::SetNotChangeNetwork() {
  Faces.Post({"TPmNetworkCloseChangeInfo", {}});
}

void NetworkStatusApi::AddItem(const std::string &PcID, const std::string &PcName) {
  Faces.Post({"TNetworkStatusAddFace", {PcID, PcName}});
}
// The posted order differs from the parameter order: the port moves up behind the address, and the
// two flags come last, LAN before connected.
void NetworkStatusApi::SetConnInfo(const std::string &PcID, const std::string &Ip, bool IsLanConn,
                                   bool IsConnect, const std::string &Port) {
  Faces.Post({"TNetworkStatusSetConnectInfoFace", {PcID, Ip, Port, Flag(IsLanConn), Flag(IsConnect)}});
}
void NetworkStatusApi::SetIsOnline(const std::string &PcID, bool IsOnline) {
  Faces.Post({"TNetworkStatusSetIsOnlineFace", {PcID, Flag(IsOnline)}});
}
void NetworkStatusApi::SetIsServer(const std::string &PcID, bool IsServer) {
  Faces.Post({"TNetworkStatusSetIsServerFace", {PcID, Flag(IsServer)}});
}
// Clears the computer rows only; the edition list has its own ClearItem under another name.
void NetworkStatusApi::ClearItem() { Faces.Post({"TNetworkStatusClearFace", {}}); }

// The three mode methods post the same change, and its first value picks the mode. The number of
// values varies: "LAN" stands alone, while "Group" and "Connect to pc" are followed by one detail,
// so a reader must check the first value before taking a second.
void MyNetworkStatusApi::LanConnections() {
  Faces.Post({"TMyPcStatusNetworkModeSetFace", {"LAN"}});
}
void MyNetworkStatusApi::GroupConnections(const std::string &GroupName) {
  Faces.Post({"TMyPcStatusNetworkModeSetFace", {"Group", GroupName}});
}
void MyNetworkStatusApi::ConnToPcConnections(const std::string &PcSocketInfo) {
  Faces.Post({"TMyPcStatusNetworkModeSetFace", {"Connect to pc", PcSocketInfo}});
}
// The error text is posted even when empty, so this change has two values in either case.
void MyNetworkStatusApi::SetBroadcastPort(const std::string &BroadcastPort,
                                          const std::string &ErrorStr) {
  Faces.Post({"TMyPcStatusBroadcastSetPortFace", {BroadcastPort, ErrorStr}});
}
void MyNetworkStatusApi::SetBroadcastDisable() {
  Faces.Post({"TMyPcStatusBroadcastDisableFace", {}});
}
void MyNetworkStatusApi::SetLanSocket(const std::string &LanIp, const std::string &LanPort) {
  Faces.Post({"TMyPcStatusLanSetSocketFace", {LanIp, LanPort}});
}
// Carries no address, so it says nothing of which socket succeeded; SetLanSocket reports that
// separately. The Internet pair below works the same way.
void MyNetworkStatusApi::SetLanSocketSuccess() { Faces.Post({"TMyPcStatusLanSuccessFace", {}}); }
void MyNetworkStatusApi::SetInternetSocket(const std::string &InternetIp,
                                           const std::string &InternetPort) {
  Faces.Post({"TMyPcStatusInternetSetSocketFace", {InternetIp, InternetPort}});
}
void MyNetworkStatusApi::SetInternetSocketSuccess() {
  Faces.Post({"TMyPcStatusInternetSuccessFace", {}});
}
// The URL is passed on even when IsExist is false, so a reader should go by the flag and not by
// whether the URL is empty.
void MyNetworkStatusApi::SetIsExistUpnp(bool IsExist, const std::string &UpnpUrl) {
  Faces.Post({"TMyPcStatusUpnpServerFace", {Flag(IsExist), UpnpUrl}});
}
void MyNetworkStatusApi::SetIsPortMapCompleted(bool IsCompleted) {
  Faces.Post({"TMyPcStatusUpnpPortMapFace", {Flag(IsCompleted)}});
}

void NetworkConnEditionErrorApi::AddItem(const std::string &Ip, const std::string &PcName) {
  Faces.Post({"TConnEditionAddFace", {Ip, PcName}});
}
// The address alone identifies the entry, so it must be the same text that AddItem was given.
void NetworkConnEditionErrorApi::RemoveItem(const std::string &Ip) {
  Faces.Post({"TConnEditionRemoveFace", {Ip}});
}
void NetworkConnEditionErrorApi::ClearItem() { Faces.Post({"TConnEditionClearFace", {}}); }

void NetworkErrorStatusApi::HideError() { Faces.Post({"TPlNetworkConnHideInfo", {}}); }
// A change of its own, apart from HideError, so the two can be handled differently.
void NetworkErrorStatusApi::HideNoPcError() {
  Faces.Post({"TPlNetworkNoPcErrorHindeInfo", {}});
}
void NetworkErrorStatusApi::ShowNoPc() { Faces.Post({"TPlNetworkNotPcShowInfo", {}}); }
void NetworkErrorStatusApi::ShowCannotConn(const std::string &Domain, const std::string &Port) {
  Faces.Post({"TPlNetworkConnPcError", {Domain, Port}});
}
void NetworkErrorStatusApi::ShowIpError(const std::string &Domain, const std::string &Port) {
  Faces.Post({"TPlNetworkConnPcIpError", {Domain, Port}});
}
void NetworkErrorStatusApi::ShowSecurityError(const std::string &Domain, const std::string &Port,
                                              const std::string &ErrorType) {
  Faces.Post({"TPlNetworkConnPcSecurityNumberError", {Domain, Port, ErrorType}});
}
// The number is posted as plain decimal text, 90 as "90", with no unit and no lower bound. Each
// call posts one value; the countdown itself is the caller's work.
void NetworkErrorStatusApi::ShowConnAgainRemain(int RemainSecond) {
  Faces.Post({"TPlNetworkConnRemainInfo", {std::to_string(RemainSecond)}});
}
void NetworkErrorStatusApi::ShowGroupNotExist(const std::string &GroupName) {
  Faces.Post({"TPlNetworkGroupNotExist", {GroupName}});
}
void NetworkErrorStatusApi::ShowGroupPasswordError(const std::string &GroupName) {
  Faces.Post({"TPlNetworkGroupPasswordError", {GroupName}});
}
void NetworkErrorStatusApi::ShowExistOldEdition(const std::string &Ip, bool IsNewEdition) {
  // A newer edition is reported in the panel only; returning here keeps that host out of the
  // edition list.
  if (IsNewEdition) {
    Faces.Post({"TPlNetworkPcExistNewEditionInfo", {Ip}});
    return;
  }
  Faces.Post({"TPlNetworkPcExistOldEditionInfo", {Ip}});
  // The caller gives only the address, so the name is looked up now. The entry carries it as text,
  // and a later change of name in the model does not reach an entry already posted.
  EditionError.AddItem(Ip, MyNetPcInfoReadUtil::ReadPcNameByIp(NetPcInfo, Ip));
}

} // namespace vm
