#pragma once
// Whom one storage connection is served for. The protocol carries no proof
// of who is at the other end, so the connection's remote address is held
// against the computer model:
// - reads (listings, file information, searches, downloads, previews, the
//   restore package, editions) are served to a computer online in the
//   group that connects from its recorded address, whoever owns the copies
//   and whether or not that owner is online, so that a lost computer's
//   copies come back through another computer of the group;
// - writes (uploads, folders, removals, keeping editions, packages) are
//   taken only from the owner, online in the group, connecting from its
//   recorded address;
// - on a connection back, the computer asked is the one at the other end,
//   and it writes only its own copies.
// With the address check off (unusual NAT set-ups) no address is compared:
// reads are served to any connection, and writes need the owner online.

#include <string>

namespace vm {

class TMyNetPcInfo;

class TCloudPeerTrust {
public:
  // BackConnPcID: on a connection back, the computer asked; else empty.
  TCloudPeerTrust(TMyNetPcInfo &NetPcInfo, bool IsCheckAddress, std::string RemoteIp,
                  std::string BackConnPcID);

  // The computer online in the group at the other end, by its recorded
  // address (on a connection back, the computer asked); empty when none is.
  std::string ReadRequester() const;
  bool getIsMayRead() const;
  // Why a write of Owner's copies is refused, as words that follow "of
  // <owner>"; empty when it is taken.
  std::string ReadWriteRefusal(const std::string &Owner) const;
  // Whether the other end may be a computer of the group that is not
  // online here yet: its address is one a known computer was reached at.
  bool getIsKnownAddress() const;

  const std::string &getRemoteIp() const { return RemoteIp; }

private:
  TMyNetPcInfo &NetPcInfo;
  bool IsCheckAddress;
  std::string RemoteIp;
  std::string BackConnPcID;
};

} // namespace vm
