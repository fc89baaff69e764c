/*
 * Answers questions about computers by handing the node's computer list to shared read helpers;
 * this computer's own ID is read straight from the model. The object installs itself as the
 * process-wide reader when made, so the model has to outlive it.
 */
#include "app/NetPcInfoModelReader.h"

namespace vm {

TNetPcInfoModelReader::TNetPcInfoModelReader(TNetworkModel &Model, TIsLanIp IsLanIp)
    : Model(Model), IsLanIp(std::move(IsLanIp)) {
  TNetPcInfoReader::Install(this);
}

TNetPcInfoModelReader::~TNetPcInfoModelReader() {
  // Another reader may have been installed in the meantime. It is left in place, because the
  // reader is reset only while it is still this one.
  if (&TNetPcInfoReader::Current() == this)
    TNetPcInfoReader::Install(nullptr);
}

std::string TNetPcInfoModelReader::ReadName(const std::string &PcID) {
  return MyNetPcInfoReadUtil::ReadName(Model.NetPcInfo, PcID);
}

bool TNetPcInfoModelReader::ReadIsLanPc(const std::string &PcID) {
  return MyNetPcInfoReadUtil::ReadIsLanPc(Model.NetPcInfo, PcID, IsLanIp);
}

bool TNetPcInfoModelReader::ReadIsIos(const std::string &PcID) {
  return MyNetPcInfoReadUtil::ReadIsIos(Model.NetPcInfo, PcID);
}

bool TNetPcInfoModelReader::ReadIsMac(const std::string &PcID) {
  return MyNetPcInfoReadUtil::ReadIsMac(Model.NetPcInfo, PcID);
}

std::string TNetPcInfoModelReader::ReadMyPcID() { return Model.PcInfo.PcID.get(); }

bool TNetPcInfoModelReader::ReadIsOnline(const std::string &PcID) {
  return MyNetPcInfoReadUtil::ReadIsOnline(Model.NetPcInfo, PcID);
}

} // namespace vm
