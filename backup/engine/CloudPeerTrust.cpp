/*
 * Matches a storage connection to a computer in the network table, by its remote address or, on a
 * connection back, by the ID of the computer asked. Reads pass when ReadRequester finds someone;
 * writes are judged by owner in ReadWriteRefusal. No answer is kept, so each call reflects the
 * table at that moment.
 */
#include "backup/engine/CloudPeerTrust.h"

#include "network/MyNetPcInfo.h"

namespace vm {

namespace {

// The computers whose recorded address is one address, read under the
// table's lock; none for an empty address.
class TNetPcAtIpReader final : public TNetPcAccessInfo {
public:
  TNetPcAtIpReader(TMyNetPcInfo &NetPcInfo, const std::string &Ip)
      : TNetPcAccessInfo(NetPcInfo), Ip(Ip) {}
  // The first online in the group, in table order; empty when none is.
  std::string ReadOnlinePcID() {
    std::string found;
    NetPcInfoHash.ForEach([&](const TNetPcInfo &pc) {
      // The walk goes on after a match, so found.empty() keeps the first: of two online computers
      // sharing one address, the earlier in the table is named.
      if (found.empty() && pc.IsOnline && !Ip.empty() && pc.Ip == Ip)
        found = pc.PcID;
    });
    return found;
  }
  // Whether one is known, online or not.
  bool getIsKnown() {
    bool isKnown = false;
    NetPcInfoHash.ForEach([&](const TNetPcInfo &pc) { isKnown = isKnown || (!Ip.empty() && pc.Ip == Ip); });
    return isKnown;
  }

private:
  // A reference, so the string passed in must outlive the reader.
  const std::string &Ip;
};

} // namespace

TCloudPeerTrust::TCloudPeerTrust(TMyNetPcInfo &NetPcInfo, bool IsCheckAddress,
                                 std::string RemoteIp, std::string BackConnPcID)
    : NetPcInfo(NetPcInfo), IsCheckAddress(IsCheckAddress), RemoteIp(std::move(RemoteIp)),
      BackConnPcID(std::move(BackConnPcID)) {}

std::string TCloudPeerTrust::ReadRequester() const {
  if (!BackConnPcID.empty()) {
    const bool isThere =
        MyNetPcInfoReadUtil::ReadIsOnline(NetPcInfo, BackConnPcID) &&
        (!IsCheckAddress || MyNetPcInfoReadUtil::ReadIp(NetPcInfo, BackConnPcID) == RemoteIp);
    return isThere ? BackConnPcID : std::string();
  }
  return TNetPcAtIpReader(NetPcInfo, RemoteIp).ReadOnlinePcID();
}

// With the check off this is true even where ReadRequester would return empty.
bool TCloudPeerTrust::getIsMayRead() const { return !IsCheckAddress || !ReadRequester().empty(); }

std::string TCloudPeerTrust::ReadWriteRefusal(const std::string &Owner) const {
  // Comes first: on a connection back to A, B's copies are refused even if B is online at the same
  // address.
  if (!BackConnPcID.empty() && Owner != BackConnPcID)
    return "on the connection back to " + BackConnPcID;
  if (!MyNetPcInfoReadUtil::ReadIsOnline(NetPcInfo, Owner))
    return "while it is not online";
  const std::string ownerIp = MyNetPcInfoReadUtil::ReadIp(NetPcInfo, Owner);
  if (IsCheckAddress && ownerIp != RemoteIp)
    return "from another address than its own (" + ownerIp + ")";
  return {};
}

bool TCloudPeerTrust::getIsKnownAddress() const {
  return TNetPcAtIpReader(NetPcInfo, RemoteIp).getIsKnown();
}

} // namespace vm
