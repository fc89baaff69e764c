/*
 * Makes one attempt to reach the computer of a job and run the job's exchange with it. Update
 * tries the LAN address first and then the Internet address, if the job has one; ConnTo connects
 * and checks that the computer answering is the one meant. RunExchange uses the address and socket
 * the successful try left in the members. A busy peer makes Update return Busy, which leaves the
 * retry to the caller.
 */
#include "network/MasterSendHandle.h"

#include "foundation/DebugLock.h"
#include "network/ConfirmConnectExchange.h"
#include "network/MySocketUtil.h"
#include "network/PingExchange.h"
#include "network/TcpConn.h"

namespace vm {

bool TMasterSendHandle::ConnTo(const std::string &ConnIp, const std::string &ConnPort, bool IsLan) {
  if (Sockets.IsStopped())
    return false;
  // Each try overwrites these, so after a failed LAN try they describe the Internet one.
  IsLanConn = IsLan;
  Ip = ConnIp;
  Port = ConnPort;
  TcpSocket =
      std::make_unique<TWatchedSocket>(Sockets, std::make_unique<TTcpSocket>(Context.SocketSetup));
  TTcpSocket &socket = **TcpSocket;
  TMyTcpConn conn(socket);
  conn.SetConnSocket(Ip, Port);
  conn.SetConnType(ConnType::SearchServer);
  if (!conn.Conn())
    return false;
  const bool isMeant = MySocketUtil::RevJsonStr(socket) == PcID;
  // Sent on a mismatch too, because the other side waits for this answer before it goes on or
  // ends.
  MySocketUtil::SendJsonStr(socket, "PcIDConfirm", isMeant);
  if (!isMeant)
    socket.Disconnect();
  return isMeant;
}

TMasterSendHandle::TResult TMasterSendHandle::Update() {
  TDebugLock::Global().Debug("Conn Pc", PcID);
  auto *internet = dynamic_cast<TMasterSendInternerInfo *>(&MasterSendInfo);
  const bool isConnected =
      ConnTo(MasterSendInfo.Ip, MasterSendInfo.Port, true) ||
      (internet && ConnTo(internet->InternetIp, internet->InternetPort, false));
  if (!isConnected) {
    TcpSocket.reset();
    SetConnFailed();
    return TResult::Done;
  }
  if (MySocketUtil::RevJsonBool(**TcpSocket))
    return TResult::Busy;
  TDebugLock::Global().Debug("Handle", MasterSendInfo.getClassName());
  RunExchange();
  return TResult::Done;
}

void TMasterSendHandle::RunExchange() {
  switch (MasterSendInfo.getExchange()) {
  case TMasterSendConnInfo::TExchange::Ping:
    TPingSendHandle(Context, *TcpSocket, PcID, Ip, Port, IsLanConn).Update();
    break;
  case TMasterSendConnInfo::TExchange::ConfirmConnect:
    TConfirmConnectSendHandle(Context, *TcpSocket, PcID, Ip, Port, IsLanConn).Update();
    break;
  }
}

void TMasterSendHandle::SetConnFailed() {
  // A job with an Internet address gets two records, one for each address.
  Context.Ops.Status.Status.SetConnInfo(PcID, MasterSendInfo.Ip, true, false, MasterSendInfo.Port);
  if (auto *internet = dynamic_cast<TMasterSendInternerInfo *>(&MasterSendInfo))
    Context.Ops.Status.Status.SetConnInfo(PcID, internet->InternetIp, false, false, internet->InternetPort);
}

} // namespace vm
