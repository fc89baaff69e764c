#pragma once
// The computers this one knows: every other computer of the network it has
// learned of, and this one once the group server has announced it. Writers
// and readers are short-lived access objects that hold the table's lock for
// their own life; readers hand out copies only.
//
// A computer is confirmed once this computer reached it, its group
// announced it online, or it was stored: only confirmed computers are
// stored and shown, and they stay while the program runs. A computer that
// is only heard of (it contacted this computer, or a datagram named it)
// stays in memory alone, within bounds, and may make room for another.

#include "foundation/DataInfo.h"
#include "foundation/StringDictionary.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vm {

struct TNetPcInfo {
  std::string PcID;
  std::string PcName;
  // The address and TCP port by which it was last reached.
  std::string Ip;
  std::string Port;
  // "pc", "ios" or "mac", as the computer announced itself.
  std::string DeviceType;
  // Ip and Port are its LAN address, not its Internet address.
  bool IsLanConn = false;
  // An address that answered is known.
  bool IsConnect = false;
  bool CanConnectTo = true;
  bool CanConnectFrom = true;
  // Seen since the last network reset.
  bool IsActivate = false;
  // Announced online by the group server.
  bool IsOnline = false;
  bool IsServer = false;
  // Reached, announced online or stored; see above.
  bool IsConfirmed = false;
  // The address an unconfirmed computer was heard of from.
  std::string HeardFrom;
};

namespace NetPcDeviceType {
inline constexpr const char *Pc = "pc";
inline constexpr const char *Ios = "ios";
inline constexpr const char *Mac = "mac";
} // namespace NetPcDeviceType

using TNetPcInfoHash = TStringDictionary<TNetPcInfo>;

class TMyNetPcInfo : public TMyDataInfo {
public:
  // Unconfirmed computers held at most, and at most from one address.
  static constexpr size_t MaxHeardPcs = 256;
  static constexpr size_t MaxHeardPerAddress = 16;

  TNetPcInfoHash NetPcInfoHash;
};

// ---- access objects -------------------------------------------------------

class TNetPcAccessInfo : public TDataAccessInfo<TMyNetPcInfo> {
public:
  explicit TNetPcAccessInfo(TMyNetPcInfo &NetPcInfo)
      : TDataAccessInfo(NetPcInfo), NetPcInfoHash(Data.NetPcInfoHash) {}

protected:
  TNetPcInfoHash &NetPcInfoHash;
};

class TNetPcItemAccessInfo : public TNetPcAccessInfo {
public:
  TNetPcItemAccessInfo(TMyNetPcInfo &NetPcInfo, std::string PcID)
      : TNetPcAccessInfo(NetPcInfo), PcID(std::move(PcID)) {}

protected:
  // Looks the computer up; false when it is unknown.
  bool FindNetPcInfo();
  std::string PcID;
  TNetPcInfo *NetPcInfo = nullptr;
};

// ---- writers: each does nothing for an unknown computer, except the add --

class TNetPcWriteInfo : public TNetPcItemAccessInfo {
public:
  using TNetPcItemAccessInfo::TNetPcItemAccessInfo;
};

// Adds the computer when it is unknown; then names it and marks it seen.
class TNetPcAddInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  void Update();

private:
  std::string PcName;
};

// Adds a computer that is only heard of, from an address. An unknown one
// comes unconfirmed, unless MaxHeardPerAddress unconfirmed ones from that
// address are held or the caller's test refuses it; to stay within
// MaxHeardPcs the one heard of first goes. A known one is named and marked
// seen, as by the add.
class TNetPcHeardAddInfo final : public TNetPcWriteInfo {
public:
  enum class TResult { Refused, Unconfirmed, Confirmed };

  using TNetPcWriteInfo::TNetPcWriteInfo;
  void SetPcName(std::string Value) { PcName = std::move(Value); }
  void SetHeardFrom(std::string Value) { HeardFrom = std::move(Value); }
  // Asked once for an unknown computer that the bounds here let in.
  void SetIsNewAllowed(std::function<bool()> Test) { IsNewAllowed = std::move(Test); }
  // What the computer is now.
  TResult Update();

private:
  // Whether one more unconfirmed computer may come; makes room for it.
  bool MakeRoom();
  std::string PcName;
  std::string HeardFrom;
  std::function<bool()> IsNewAllowed;
};

// Confirms a known computer.
class TNetPcConfirmInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  // The computer as it is, when it was confirmed only now.
  std::optional<TNetPcInfo> Update();
};

// The address that answered.
class TNetPcSocketInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void SetSocket(std::string Ip, std::string Port) {
    this->Ip = std::move(Ip);
    this->Port = std::move(Port);
  }
  void SetIsLanConn(bool Value) { IsLanConn = Value; }
  // Whether the computer is confirmed, so its address is stored and shown.
  bool Update();

private:
  std::string Ip, Port;
  bool IsLanConn = false;
};

class TNetPcSetCanConnectToInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void SetCanConnectTo(bool Value) { CanConnectTo = Value; }
  void Update();

private:
  bool CanConnectTo = true;
};

class TNetPcSetCanConnectFromInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void SetCanConnectFrom(bool Value) { CanConnectFrom = Value; }
  void Update();

private:
  bool CanConnectFrom = true;
};

class TNetPcOnlineInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void Update();
};

class TNetPcServerInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void Update();
};

// Back to the flags of a new record; name, address, port, LAN mark and
// device type stay.
class TNetPcOfflineInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void Update();
};

class TNetPcSetDeviceTypeInfo final : public TNetPcWriteInfo {
public:
  using TNetPcWriteInfo::TNetPcWriteInfo;
  void SetDeviceType(std::string Value) { DeviceType = std::move(Value); }
  void Update();

private:
  std::string DeviceType;
};

// ---- readers --------------------------------------------------------------

// Whether an address lies in this computer's own private network.
using TIsLanIp = std::function<bool(const std::string &Ip)>;

class MyNetPcInfoReadUtil {
public:
  // The computer's name; the ID itself when the computer is unknown.
  static std::string ReadName(TMyNetPcInfo &Data, const std::string &PcID);
  // Whether the computer is in the table.
  static bool ReadIsExist(TMyNetPcInfo &Data, const std::string &PcID);
  // Empty when unknown.
  static std::string ReadIp(TMyNetPcInfo &Data, const std::string &PcID);
  static std::string ReadPort(TMyNetPcInfo &Data, const std::string &PcID);
  // False when unknown.
  static bool ReadIsOnline(TMyNetPcInfo &Data, const std::string &PcID);
  static bool ReadIsConfirmed(TMyNetPcInfo &Data, const std::string &PcID);
  static bool ReadIsConnect(TMyNetPcInfo &Data, const std::string &PcID);
  static bool ReadIsCanConnectTo(TMyNetPcInfo &Data, const std::string &PcID);
  static bool ReadIsCanConnectFrom(TMyNetPcInfo &Data, const std::string &PcID);
  static bool ReadIsIos(TMyNetPcInfo &Data, const std::string &PcID);
  static bool ReadIsMac(TMyNetPcInfo &Data, const std::string &PcID);
  // Whether its stored address is a LAN address; true when unknown. The
  // test runs outside the table's lock.
  static bool ReadIsLanPc(TMyNetPcInfo &Data, const std::string &PcID, const TIsLanIp &IsLanIp);
  // ReadIsOnline of the computer of a network destination ("PcID:folder").
  static bool ReadDesIsOnline(TMyNetPcInfo &Data, const std::string &DesItemID);
  // "<computer name> ( <storage folder> )" of a network destination.
  static std::string ReadDesItemShow(TMyNetPcInfo &Data, const std::string &DesItemID);
  // The number of known computers, this one's own entry included.
  static int ReadPcCount(TMyNetPcInfo &Data);
  // The IDs of the computers seen since the last reset, in table order.
  static std::vector<std::string> ReadActivatePcList(TMyNetPcInfo &Data);
  static std::vector<std::string> ReadIosList(TMyNetPcInfo &Data);
  // The computer marked as the group server this computer is linked to
  // (the first in table order); empty when none is.
  static std::string ReadServerPcID(TMyNetPcInfo &Data);
  // The name of the computer last met, in table order, whose address is Ip;
  // empty when none.
  static std::string ReadPcNameByIp(TMyNetPcInfo &Data, const std::string &Ip);
};

} // namespace vm
