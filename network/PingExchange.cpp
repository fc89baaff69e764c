/*
 * Runs both ends of a ping over one contact socket. The sender writes a type line and its body,
 * waits for the answer body, then sends two flags and reads two; the receiver mirrors these steps,
 * so a read on one end meets a write on the other. Both ends put the same four flags through
 * ChooseJoinHalf, and RunJoinHalf offers the socket to the group link when a half was chosen.
 * Election data lands in the model's MasterInfo before the flags are exchanged.
 */
#include "network/PingExchange.h"

#include "network/ContactArrival.h"
#include "network/ContactMsgs.h"
#include "network/MySocketUtil.h"
#include "network/NetworkPcApi.h"

namespace vm {

namespace {

constexpr const char *SearchServerTypeKey = "SearchServerType";
constexpr const char *PingType = "Ping";
constexpr const char *SendIsServerKey = "SendPing_IsServer";
constexpr const char *SendIsClientKey = "SendPing_IsClient";
constexpr const char *RevIsServerKey = "RevPing_IsServer";
constexpr const char *RevIsClientKey = "RevPing_IsClient";

// Its link count while it is server, 0 otherwise.
int32_t OwnClientCount(TGroupLinkHalves &LinkHalves) {
  return LinkHalves.getIsBeServer() ? LinkHalves.getClientCount() : 0;
}

// A body line; false when nothing came or it is no body.
bool ReadBody(TTcpSocket &Socket, TPublished &Body) {
  const std::string line = MySocketUtil::RevData(Socket);
  return !line.empty() && JsonUtil::SetJsobStr(Body, line);
}

} // namespace

// A server with flags (true, false) facing (false, false) gets Server, while the other end calls
// this with its own pair first and gets Client. Two servers, two clients or two unattached
// computers get None on both ends. Changing one rule without the other would leave one half
// running alone.
TJoinHalf ChooseJoinHalf(bool IsServer, bool IsClient, bool OtherIsServer, bool OtherIsClient) {
  if (IsServer && !OtherIsServer && !OtherIsClient)
    return TJoinHalf::Server;
  if (OtherIsServer && !IsServer && !IsClient)
    return TJoinHalf::Client;
  return TJoinHalf::None;
}

bool RunJoinHalf(TGroupLinkHalves &LinkHalves, TJoinHalf Half, TWatchedSocket &Socket) {
  // None leaves the socket with its owner and returns false; the other cases return what HandOver
  // reports.
  switch (Half) {
  case TJoinHalf::Server:
    return Socket.HandOver([&](auto &socket) { return LinkHalves.ConnectClient(socket); });
  case TJoinHalf::Client:
    return Socket.HandOver([&](auto &socket) { return LinkHalves.ConnectServer(socket); });
  case TJoinHalf::None:
    break;
  }
  return false;
}

// ---- the pinging side -------------------------------------------------------------

TPingSendHandle::TPingSendHandle(const TContactContext &Context, TWatchedSocket &Socket,
                                 std::string PcID, std::string Ip, std::string Port, bool IsLanConn)
    : Context(Context), Socket(Socket), PcID(std::move(PcID)), Ip(std::move(Ip)),
      Port(std::move(Port)), IsLanConn(IsLanConn) {}

void TPingSendHandle::Update() {
  // Recorded before anything is sent, so it stands even when no answer comes.
  NetworkPcApi::SetReachedSocketInfo(Context.Ops, PcID, Ip, IsLanConn, Port);
  // TPingReceiveHandle starts reading at the body, so this line must be consumed before its Update
  // runs.
  MySocketUtil::SendJsonStr(*Socket, SearchServerTypeKey, PingType);

  const TPcInfo &self = Context.Ops.Model.PcInfo;
  TPingMsg ping;
  ping.PcID = self.PcID.get();
  ping.PcName = self.PcName.get();
  ping.Ip = IsLanConn ? self.LanIp.get() : self.InternetIp.get();
  ping.Port = IsLanConn ? self.LanPort.get() : self.InternetPort.get();
  ping.IsLanConn = IsLanConn;
  ping.ClientCount = OwnClientCount(Context.LinkHalves);
  ping.StartTime = self.getStartTime();
  ping.RanNum = self.getRanNum();
  MySocketUtil::SendData(*Socket, JsonUtil::getJsonStr(ping));

  TPingMsg2 answer;
  // Without an answer the sender records no election data and sends no flags.
  if (!ReadBody(*Socket, answer))
    return;
  Context.Ops.Model.MasterInfo.AddItem({PcID, answer.ClientCount, answer.StartTime, answer.RanNum});

  // Read once into locals: the values sent must be the ones decided on, or the two ends could
  // choose halves that do not pair.
  const bool isServer = Context.LinkHalves.getIsBeServer();
  const bool isClient = Context.LinkHalves.getIsConnServer();
  // The other end reads two plain booleans by position, so the server flag has to go first.
  MySocketUtil::SendJsonStr(*Socket, SendIsServerKey, isServer);
  MySocketUtil::SendJsonStr(*Socket, SendIsClientKey, isClient);
  // This end sends before it reads and the receiver reads before it sends; if both read first,
  // both would wait.
  const bool otherIsServer = MySocketUtil::RevJsonBool(*Socket);
  const bool otherIsClient = MySocketUtil::RevJsonBool(*Socket);
  RunJoinHalf(Context.LinkHalves, ChooseJoinHalf(isServer, isClient, otherIsServer, otherIsClient),
              Socket);
}

// ---- the pinged side --------------------------------------------------------------

void TPingReceiveHandle::Update() {
  TPingMsg ping;
  // The ID is the key for everything recorded below, so a body without one is dropped unanswered.
  if (!ReadBody(*Socket, ping) || ping.PcID.empty())
    return;
  TContactArrivalHandle arrival(Context, Socket->getRemoteIp(),
                                {ping.PcID, ping.PcName, ping.Ip, ping.Port, ping.IsLanConn});
  // A computer that was not added gets no answer body, and its election data stays out of
  // MasterInfo.
  if (!arrival.AddPc())
    return;
  Context.Ops.Model.MasterInfo.AddItem({ping.PcID, ping.ClientCount, ping.StartTime, ping.RanNum});
  arrival.NoteReached();

  const TPcInfo &self = Context.Ops.Model.PcInfo;
  TPingMsg2 answer;
  answer.ClientCount = OwnClientCount(Context.LinkHalves);
  answer.StartTime = self.getStartTime();
  answer.RanNum = self.getRanNum();
  MySocketUtil::SendData(*Socket, JsonUtil::getJsonStr(answer));

  const bool otherIsServer = MySocketUtil::RevJsonBool(*Socket);
  const bool otherIsClient = MySocketUtil::RevJsonBool(*Socket);
  // Sampled once, after the sender's flags came in, and used for both the reply and the choice.
  const bool isServer = Context.LinkHalves.getIsBeServer();
  const bool isClient = Context.LinkHalves.getIsConnServer();
  MySocketUtil::SendJsonStr(*Socket, RevIsServerKey, isServer);
  MySocketUtil::SendJsonStr(*Socket, RevIsClientKey, isClient);
  RunJoinHalf(Context.LinkHalves, ChooseJoinHalf(isServer, isClient, otherIsServer, otherIsClient),
              Socket);
}

} // namespace vm
