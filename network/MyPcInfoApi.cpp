/*
 * Copies this computer's identity, addresses and ports into the shared model, posts named view
 * changes that carry the same values, and saves some of them. The handle classes keep their own
 * Params, and virtual calls choose the steps: the base Update sets model and view, the derived one
 * adds the store. Apart from SetItem, the static setters change one value at a time on Ops.
 */
#include "network/MyPcInfoApi.h"

namespace vm {

void TMyPcInfoReadHandle::Update() {
  SetToInfo();
  SetToFace();
}

void TMyPcInfoReadHandle::SetToInfo() {
  TPcInfo &pc = Ops.Model.PcInfo;
  pc.PcID.Set(Params.PcID);
  pc.PcName.Set(Params.PcName);
  pc.LanIp.Set(Params.LanIp);
  pc.LanPort.Set(Params.LanPort);
  pc.InternetPort.Set(Params.InternetPort);
  // Both addresses start out equal; a later SetTempLanIp changes LanIp alone.
  pc.RealLanIp.Set(Params.LanIp);
}

void TMyPcInfoReadHandle::SetToFace() {
  Ops.PostFace(MyPcInfoFace::Read,
           {Params.PcID, Params.PcName, Params.LanIp, Params.LanPort, Params.InternetPort});
}

void TMyPcInfoFirstSetHandle::Update() {
  SetToInfo();
  SetToFace();
  SetToXml();
}

void TMyPcInfoFirstSetHandle::SetToXml() { Ops.Store.SetMyPcInfo(Params); }

void MyPcInfoApi::SetItem(TNetworkOps &Ops, const TMyPcInfoSetParams &Params) {
  // Runs the inherited three-step Update, but SetToFace resolves to the empty override, so the
  // model and the store change and nothing is posted.
  TMyPcInfoSetHandle(Ops, Params).Update();
}

void MyPcInfoApi::SetTempLanIp(TNetworkOps &Ops, const std::string &LanIp) {
  Ops.Model.PcInfo.LanIp.Set(LanIp);
  Ops.PostFace(MyPcInfoFace::SetLanIp, {LanIp});
}

void MyPcInfoApi::SetLanPort(TNetworkOps &Ops, const std::string &LanPort) {
  Ops.Model.PcInfo.LanPort.Set(LanPort);
  Ops.PostFace(MyPcInfoFace::SetLanPort, {LanPort});
  Ops.Store.SetLanPort(LanPort);
}

void MyPcInfoApi::SetInternetIp(TNetworkOps &Ops, const std::string &InternetIp) {
  Ops.Model.PcInfo.InternetIp.Set(InternetIp);
  Ops.PostFace(MyPcInfoFace::InternetSocketChange, {InternetIp});
}

void MyPcInfoApi::SetInternetPort(TNetworkOps &Ops, const std::string &InternetPort) {
  Ops.Model.PcInfo.InternetPort.Set(InternetPort);
  Ops.PostFace(MyPcInfoFace::SetInternetPort, {InternetPort});
  Ops.Store.SetInternetPort(InternetPort);
}

void MyPcInfoApi::SetIsPortMapOK(TNetworkOps &Ops, bool IsPortMapOK) {
  Ops.Model.IsPortMapOK.store(IsPortMapOK);
  Ops.Status.MyStatus.SetIsPortMapCompleted(IsPortMapOK);
  Ops.Store.SetPortMap(IsPortMapOK);
}

} // namespace vm
