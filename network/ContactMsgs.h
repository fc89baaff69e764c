#pragma once
// The bodies and messages of the contact exchanges. The two ping bodies go
// as bare lines that hold only the JSON body; the server identity that a
// client hands a direct-connecting computer goes as a whole envelope.

#include "foundation/JsonUtil.h"
#include "foundation/MsgInfo.h"

#include <cstdint>
#include <string>

namespace vm {

// The pinging computer: who it is, the address by which it reached the
// other one (its LAN or its Internet address, by IsLanConn) and its
// election data.
class TPingMsg final : public TPublished {
public:
  std::string PcID;
  std::string PcName;
  std::string Ip;
  std::string Port;
  bool IsLanConn = false;
  // Its linked computers while it is server, 0 otherwise.
  int32_t ClientCount = 0;
  TDateTime StartTime;
  int32_t RanNum = 0;

  void PublishFields(TPublishedFields &Fields) override;
};

// The pinged computer's election data.
class TPingMsg2 final : public TPublished {
public:
  int32_t ClientCount = 0;
  TDateTime StartTime;
  int32_t RanNum = 0;

  void PublishFields(TPublishedFields &Fields) override;
};

// The group server of a computer, told to a computer that connected to it
// directly; its message type is "TServerInfoMsg" (not the "ServerInfo" a
// server sends at the end of a join).
class TContactServerInfoMsg final : public TMsgBase {
public:
  static constexpr const char *MsgType = "TServerInfoMsg";

  std::string ServerPcID;
  std::string ServerPcName;
  std::string ServerLanIp;
  std::string ServerLanPort;
  std::string ServerInternetIp;
  std::string ServerInternetPort;

  std::string getMsgType() const override { return MsgType; }
  void PublishFields(TPublishedFields &Fields) override;
};

} // namespace vm
