/*
 * Applies changes to the table of known computers and answers questions about it. A writer is
 * built for one ID, given its values by setters and applied by Update, which looks the entry up
 * and changes it in place through NetPcInfo. The static readers work through temporary reader
 * objects that copy the answer out and end with the statement, so the lock lasts for one read. Two
 * reads in a row, such as ReadIp and then ReadPort, can therefore see different states of the
 * table.
 */
#include "network/MyNetPcInfo.h"

#include "foundation/MyFilePath.h"

#include <optional>

namespace vm {

namespace {

// Reads one computer under the table's lock.
class TNetPcItemReader final : public TNetPcItemAccessInfo {
public:
  using TNetPcItemAccessInfo::TNetPcItemAccessInfo;
  // Default fixes the result type, so text readers pass std::string(). Value gets a reference into
  // the table that holds only under the lock, so it must return a copy.
  template <class TResult, class TRead> TResult Read(TResult Default, TRead &&Value) {
    return FindNetPcInfo() ? Value(*NetPcInfo) : Default;
  }
};

// Walks the whole table under its lock.
class TNetPcListReader final : public TNetPcAccessInfo {
public:
  using TNetPcAccessInfo::TNetPcAccessInfo;
  std::vector<std::string> PcIDs(const std::function<bool(const TNetPcInfo &)> &IsListed) {
    std::vector<std::string> ids;
    NetPcInfoHash.ForEach([&](const TNetPcInfo &pc) {
      if (IsListed(pc))
        ids.push_back(pc.PcID);
    });
    return ids;
  }
  // Each match overwrites the last, so when two entries share an address the later in table order
  // wins. An entry keeps its Ip after going offline, so it can still match here.
  std::string LastNameByIp(const std::string &Ip) {
    std::string name;
    NetPcInfoHash.ForEach([&](const TNetPcInfo &pc) {
      if (pc.Ip == Ip)
        name = pc.PcName;
    });
    return name;
  }
  int Count() { return static_cast<int>(NetPcInfoHash.Count()); }
};

// The member pointer lets one lookup serve the bool fields. An unknown computer reads false even
// for CanConnectTo and CanConnectFrom, which start as true in a new record.
bool ReadFlag(TMyNetPcInfo &data, const std::string &pcID, bool TNetPcInfo::*flag) {
  return TNetPcItemReader(data, pcID).Read(false, [flag](const TNetPcInfo &pc) { return pc.*flag; });
}

bool ReadIsDeviceType(TMyNetPcInfo &data, const std::string &pcID, const char *deviceType) {
  return TNetPcItemReader(data, pcID).Read(
      false, [deviceType](const TNetPcInfo &pc) { return pc.DeviceType == deviceType; });
}

} // namespace

// The pointer leads into the table itself: use it only while this object lives and the entry has
// not been removed.
bool TNetPcItemAccessInfo::FindNetPcInfo() {
  NetPcInfo = NetPcInfoHash.Find(PcID);
  return NetPcInfo != nullptr;
}

// ---- writers --------------------------------------------------------------

void TNetPcAddInfo::Update() {
  if (!FindNetPcInfo()) {
    // The new entry is unconfirmed and has no HeardFrom. Until TNetPcConfirmInfo runs, MakeRoom
    // counts it among the heard computers and may remove it.
    auto added = std::make_unique<TNetPcInfo>();
    added->PcID = PcID;
    NetPcInfo = &NetPcInfoHash.Add(PcID, std::move(added));
  }
  NetPcInfo->PcName = PcName;
  NetPcInfo->IsActivate = true;
}

TNetPcHeardAddInfo::TResult TNetPcHeardAddInfo::Update() {
  if (!FindNetPcInfo()) {
    // Room is made before the add, so the newcomer is neither counted nor picked for removal. A
    // refusal leaves the table as it was.
    if (!MakeRoom())
      return TResult::Refused;
    auto added = std::make_unique<TNetPcInfo>();
    added->PcID = PcID;
    // Set only on the first hearing: a known computer heard of again from elsewhere still counts
    // against its first address.
    added->HeardFrom = HeardFrom;
    NetPcInfo = &NetPcInfoHash.Add(PcID, std::move(added));
  }
  NetPcInfo->PcName = PcName;
  NetPcInfo->IsActivate = true;
  return NetPcInfo->IsConfirmed ? TResult::Confirmed : TResult::Unconfirmed;
}

// One walk counts the unconfirmed entries, in total and from this address, and notes the first.
// With 256 held and 3 from this address, the first goes and the add brings the total back to 256;
// with 16 from this address the newcomer is refused, whatever the total.
bool TNetPcHeardAddInfo::MakeRoom() {
  size_t heard = 0, fromHere = 0;
  std::string first;
  NetPcInfoHash.ForEach([&](const TNetPcInfo &pc) {
    if (pc.IsConfirmed)
      return;
    if (heard++ == 0)
      first = pc.PcID;
    fromHere += pc.HeardFrom == HeardFrom;
  });
  // The address bound comes first, so the caller's test is not asked for a computer already
  // refused. The test runs under the table's lock; when none is set, the newcomer passes.
  if (fromHere >= TMyNetPcInfo::MaxHeardPerAddress || (IsNewAllowed && !IsNewAllowed()))
    return false;
  // Removal waits until the walk has ended and nothing can refuse any more, so no entry is lost
  // for a refused newcomer.
  if (heard >= TMyNetPcInfo::MaxHeardPcs)
    NetPcInfoHash.Remove(first);
  return true;
}

// Gives a copy only on the change from unconfirmed to confirmed, so a caller can act on it once; a
// repeat or an unknown ID gives nullopt.
std::optional<TNetPcInfo> TNetPcConfirmInfo::Update() {
  if (!FindNetPcInfo() || NetPcInfo->IsConfirmed)
    return std::nullopt;
  NetPcInfo->IsConfirmed = true;
  NetPcInfo->HeardFrom.clear();
  return *NetPcInfo;
}

// Address, port and LAN mark are overwritten as a set: a caller that skips SetIsLanConn records an
// Internet address.
bool TNetPcSocketInfo::Update() {
  if (!FindNetPcInfo())
    return false;
  NetPcInfo->Ip = Ip;
  NetPcInfo->Port = Port;
  NetPcInfo->IsLanConn = IsLanConn;
  NetPcInfo->IsConnect = true;
  return NetPcInfo->IsConfirmed;
}

void TNetPcSetCanConnectToInfo::Update() {
  if (FindNetPcInfo())
    NetPcInfo->CanConnectTo = CanConnectTo;
}

void TNetPcSetCanConnectFromInfo::Update() {
  if (FindNetPcInfo())
    NetPcInfo->CanConnectFrom = CanConnectFrom;
}

void TNetPcOnlineInfo::Update() {
  if (FindNetPcInfo())
    NetPcInfo->IsOnline = true;
}

void TNetPcServerInfo::Update() {
  if (FindNetPcInfo())
    NetPcInfo->IsServer = true;
}

// IsConfirmed and HeardFrom stay too, so going offline neither unconfirms a computer nor frees its
// place in the MakeRoom counts.
void TNetPcOfflineInfo::Update() {
  if (!FindNetPcInfo())
    return;
  NetPcInfo->IsOnline = false;
  NetPcInfo->IsServer = false;
  NetPcInfo->IsActivate = false;
  NetPcInfo->IsConnect = false;
  NetPcInfo->CanConnectTo = true;
  NetPcInfo->CanConnectFrom = true;
}

void TNetPcSetDeviceTypeInfo::Update() {
  if (FindNetPcInfo())
    NetPcInfo->DeviceType = DeviceType;
}

// ---- readers --------------------------------------------------------------

std::string MyNetPcInfoReadUtil::ReadName(TMyNetPcInfo &Data, const std::string &PcID) {
  return TNetPcItemReader(Data, PcID).Read(PcID, [](const TNetPcInfo &pc) { return pc.PcName; });
}

bool MyNetPcInfoReadUtil::ReadIsExist(TMyNetPcInfo &Data, const std::string &PcID) {
  return TNetPcItemReader(Data, PcID).Read(false, [](const TNetPcInfo &) { return true; });
}

std::string MyNetPcInfoReadUtil::ReadIp(TMyNetPcInfo &Data, const std::string &PcID) {
  return TNetPcItemReader(Data, PcID).Read(std::string(), [](const TNetPcInfo &pc) { return pc.Ip; });
}

std::string MyNetPcInfoReadUtil::ReadPort(TMyNetPcInfo &Data, const std::string &PcID) {
  return TNetPcItemReader(Data, PcID).Read(std::string(),
                                           [](const TNetPcInfo &pc) { return pc.Port; });
}

bool MyNetPcInfoReadUtil::ReadIsOnline(TMyNetPcInfo &Data, const std::string &PcID) {
  return ReadFlag(Data, PcID, &TNetPcInfo::IsOnline);
}

bool MyNetPcInfoReadUtil::ReadIsConfirmed(TMyNetPcInfo &Data, const std::string &PcID) {
  return ReadFlag(Data, PcID, &TNetPcInfo::IsConfirmed);
}

bool MyNetPcInfoReadUtil::ReadIsConnect(TMyNetPcInfo &Data, const std::string &PcID) {
  return ReadFlag(Data, PcID, &TNetPcInfo::IsConnect);
}

bool MyNetPcInfoReadUtil::ReadIsCanConnectTo(TMyNetPcInfo &Data, const std::string &PcID) {
  return ReadFlag(Data, PcID, &TNetPcInfo::CanConnectTo);
}

bool MyNetPcInfoReadUtil::ReadIsCanConnectFrom(TMyNetPcInfo &Data, const std::string &PcID) {
  return ReadFlag(Data, PcID, &TNetPcInfo::CanConnectFrom);
}

bool MyNetPcInfoReadUtil::ReadIsIos(TMyNetPcInfo &Data, const std::string &PcID) {
  return ReadIsDeviceType(Data, PcID, NetPcDeviceType::Ios);
}

bool MyNetPcInfoReadUtil::ReadIsMac(TMyNetPcInfo &Data, const std::string &PcID) {
  return ReadIsDeviceType(Data, PcID, NetPcDeviceType::Mac);
}

bool MyNetPcInfoReadUtil::ReadIsLanPc(TMyNetPcInfo &Data, const std::string &PcID,
                                      const TIsLanIp &IsLanIp) {
  // The optional tells an unknown computer, which counts as LAN, from a known one with an empty
  // Ip, which goes to the test. The reader ends with this statement, so IsLanIp runs unlocked.
  std::optional<std::string> ip = TNetPcItemReader(Data, PcID).Read(
      std::optional<std::string>(), [](const TNetPcInfo &pc) { return std::optional(pc.Ip); });
  return !ip || IsLanIp(*ip);
}

bool MyNetPcInfoReadUtil::ReadDesIsOnline(TMyNetPcInfo &Data, const std::string &DesItemID) {
  return ReadIsOnline(Data, NetworkDesItemUtil::getPcID(DesItemID));
}

std::string MyNetPcInfoReadUtil::ReadDesItemShow(TMyNetPcInfo &Data, const std::string &DesItemID) {
  return NetworkDesItemUtil::getDesItemShowName(
      DesItemID, ReadName(Data, NetworkDesItemUtil::getPcID(DesItemID)));
}

int MyNetPcInfoReadUtil::ReadPcCount(TMyNetPcInfo &Data) { return TNetPcListReader(Data).Count(); }

std::vector<std::string> MyNetPcInfoReadUtil::ReadActivatePcList(TMyNetPcInfo &Data) {
  return TNetPcListReader(Data).PcIDs([](const TNetPcInfo &pc) { return pc.IsActivate; });
}

std::vector<std::string> MyNetPcInfoReadUtil::ReadIosList(TMyNetPcInfo &Data) {
  return TNetPcListReader(Data).PcIDs(
      [](const TNetPcInfo &pc) { return pc.DeviceType == NetPcDeviceType::Ios; });
}

std::string MyNetPcInfoReadUtil::ReadServerPcID(TMyNetPcInfo &Data) {
  // Marking a server does not unmark another, so several entries can carry the flag until
  // TNetPcOfflineInfo clears it.
  const std::vector<std::string> servers =
      TNetPcListReader(Data).PcIDs([](const TNetPcInfo &pc) { return pc.IsServer; });
  return servers.empty() ? std::string() : servers.front();
}

std::string MyNetPcInfoReadUtil::ReadPcNameByIp(TMyNetPcInfo &Data, const std::string &Ip) {
  return TNetPcListReader(Data).LastNameByIp(Ip);
}

} // namespace vm
