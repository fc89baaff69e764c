/*
 * Answers a computer that connected directly by address, as a fixed order of sends and reads on
 * one socket. Update goes on only when the security check gives OK. Each later answer decides
 * whether the exchange ends, the socket goes to the server half of a join, or the caller is told
 * this computer's server and gives its own addresses for it. The six closing lines carry no names,
 * so both sides must keep the same order.
 */
#include "network/ConnectToPcReceive.h"

#include "foundation/DayLog.h"
#include "foundation/MyEncrypt.h"
#include "foundation/MyString.h"
#include "network/Addresses.h"
#include "network/ContactMsgs.h"
#include "network/MySocketUtil.h"
#include "network/PingExchange.h"

namespace vm {

std::string MySecurityIDCheck::getResult(const std::string &SecurityIDText,
                                         const std::string &RandomNumStr,
                                         const std::string &OwnDigest) {
  const auto pieces = MySplitStr::getList(SecurityIDText, Split);
  // The first piece must be the challenge of this very connection, so an answer made for another
  // number fails even when its digest is right.
  if (pieces.size() != 3 || pieces[0] != RandomNumStr)
    return NotMatch;
  // Without a security ID on either side both digests are empty here, and the result is OK.
  const std::string digest = pieces[1] == Empty ? std::string() : pieces[1];
  if (digest == OwnDigest)
    return OK;
  // The digests differ here. An empty OwnDigest means that only the other side has one: NotSet. A
  // caller that sent "<Empty>" to a computer with a digest gets NotMatch.
  return OwnDigest.empty() ? NotSet : NotMatch;
}

bool TConnectToPcReceiveHandle::CheckSecurityID() {
  const std::string randomNumStr = std::to_string(Context.NewChallenge());
  MySocketUtil::SendJsonStr(*Socket, "RandomNumStr", randomNumStr);
  const std::string securityID = MyEncrypt::DecodeStr(MySocketUtil::RevJsonStr(*Socket));
  const std::string result =
      MySecurityIDCheck::getResult(securityID, randomNumStr, Context.getCloudIDNumMD5());
  // Sent on failure too, so the caller learns the reason before the exchange ends.
  MySocketUtil::SendJsonStr(*Socket, "SecurityIDResult", result);
  return result == MySecurityIDCheck::OK;
}

void TConnectToPcReceiveHandle::Update() {
  if (!CheckSecurityID())
    return;
  // One of the group from here on: its join half reads without the
  // opening phase's end.
  (*Socket).ClearPhaseDeadline();
  TGroupLinkHalves &link = Context.LinkHalves;
  const bool isConnServer = link.getIsConnServer();
  MySocketUtil::SendJsonStr(*Socket, "IsConnectToServer_Confirm", isConnServer);
  if (!isConnServer)
    return;
  const bool isServer = link.getIsBeServer();
  MySocketUtil::SendJsonStr(*Socket, "IsServer_Confirm", isServer);
  if (isServer && RunJoinHalf(link, TJoinHalf::Server, Socket))
    return;
  // Taken once as a copy, so the server named to the caller and the one told about the caller are
  // the same even if the link changes in between.
  const TServerAddress server = link.getServer();
  SendServerInfo(server);
  AdvanceConn(server);
}

void TConnectToPcReceiveHandle::SendServerInfo(const TServerAddress &Server) {
  TContactServerInfoMsg msg;
  msg.ServerPcID = Server.PcID;
  // The link knows the server's ID and addresses but not its name, which comes from the computer
  // model.
  msg.ServerPcName = MyNetPcInfoReadUtil::ReadName(Context.Ops.Model.NetPcInfo, Server.PcID);
  msg.ServerLanIp = Server.LanIp;
  msg.ServerLanPort = Server.LanPort;
  msg.ServerInternetIp = Server.InternetIp;
  msg.ServerInternetPort = Server.InternetPort;
  MySocketUtil::SendData(*Socket, msg.getMsg());
}

void TConnectToPcReceiveHandle::AdvanceConn(const TServerAddress &Server) {
  TAdvancePcConnInfo info;
  // The order of this list is the order on the wire. All six lines are read before one is judged.
  for (std::string *line : {&info.ConnPcID, &info.ConnPcName, &info.LanIp, &info.LanPort,
                            &info.InternetIp, &info.InternetPort})
    *line = MySocketUtil::RevData(*Socket);
  // The server contacts these addresses: only well-formed ones go on.
  const bool isWellFormed = !info.ConnPcID.empty() && MyParseHost::IsIpStr(info.LanIp) &&
                            MyParseHost::IsPortStr(info.LanPort) &&
                            MyParseHost::IsIpStr(info.InternetIp) &&
                            MyParseHost::IsPortStr(info.InternetPort);
  if (!isWellFormed) {
    MyDayLog::WriteErrorLine("direct connection from " + Socket->getRemoteIp() +
                             " gave addresses that are not addresses; not passed on");
    return;
  }
  Context.LinkHalves.SendAdvancePcConn(Server.PcID, info);
}

} // namespace vm
