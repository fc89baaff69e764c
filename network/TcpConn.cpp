/*
 * Opens connections with the handshake that both sides share. On the connecting side TMyTcpConn
 * repeats the TCP connection until the other side answers "OK", then sends its edition and
 * connection type. TAcceptSocketHandle answers on the accepting side and keeps the type only when
 * the editions match. Both hold a THandshakeBound meanwhile and pass the verdict to
 * EditionNotices. MyTcpUtil uses the connecting side for a test connection and also probes local
 * ports.
 */
#include "network/TcpConn.h"

#include "foundation/ValueText.h"
#include "network/MySocketUtil.h"
#include "network/WireJson.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vm {

namespace {

constexpr const char *ConnResultKey = "ConnResult";
constexpr const char *ConnResultOK = "OK";
constexpr const char *ConnEditionKey = "ConnEdition";

// Handshake lines have their own bound; afterwards the connection takes
// control lines. They are read as plain lines (no big strings), so a
// connector cannot stretch the handshake beyond its bound and its waits.
class THandshakeBound {
public:
  explicit THandshakeBound(TTcpSocket &socket) : Socket(socket) {
    Socket.SetLineLimit(Socket.Setup().Settings.HandshakeLineLimit);
  }
  // Sets the control limit whatever limit applied before, and does so after a failed handshake
  // too.
  ~THandshakeBound() { Socket.SetLineLimit(Socket.Setup().Settings.ControlLineLimit); }
  THandshakeBound(const THandshakeBound &) = delete;
  THandshakeBound &operator=(const THandshakeBound &) = delete;

private:
  TTcpSocket &Socket;
};

} // namespace

// ---- the edition message --------------------------------------------------------

std::string TTcpConnInfo::getMsg() const {
  return MyWireJson::getMsg(
      MsgType, MyWireJson::getObject({{"ConnEdiiton", MyNumberStr::getIntStr(ConnEdiiton)},
                                      {"ConnType", ConnType}}));
}

TTcpConnInfo TTcpConnInfo::Read(const std::string &Msg) {
  TTcpConnInfo info;
  // The member starts at ProtocolEdition, so without this a message that cannot be read would pass
  // as the same edition.
  info.ConnEdiiton = 0;
  auto body = MyWireJson::ReadObject(MySocketUtil::ReadMsgToMsgStr(Msg));
  if (body) {
    info.ConnEdiiton = MyNumberStr::ReadInt32(MyWireJson::getMember(*body, "ConnEdiiton"));
    info.ConnType = MyWireJson::getMember(*body, "ConnType");
  }
  return info;
}

// ---- connecting side ------------------------------------------------------------

void TMyTcpConn::SetConnSocket(const std::string &ip, const std::string &port) {
  Ip = ip;
  Port = port;
}

bool TMyTcpConn::Conn() {
  THandshakeBound bound(TcpSocket);
  return ConnTcp() && ConfirmEdition();
}

bool TMyTcpConn::ConnTcp() {
  const TNetworkTimings &timings = TcpSocket.Setup().Timings;
  // A Disconnect from another thread ends every attempt still to come.
  const uint64_t disconnects = TcpSocket.getDisconnectCount();
  // An accepting side whose handlers are all busy takes the connection
  // without answering; the next attempt may find a free one.
  while (ConnTime < MaxConnTime) {
    // Only a missing "OK" is retried; a connection that cannot be made ends the loop at once.
    if (!TcpSocket.Connect(Ip, Port, disconnects))
      return false;
    if (MySocketUtil::ReadMsgToMsgStr(MySocketUtil::RevLine(TcpSocket, timings.ConnResultWait)) ==
        ConnResultOK)
      return true;
    TcpSocket.Close();
    // Counts the failed attempts and is not reset: 20 of them come with 19 pauses, and a later
    // Conn on the same object then returns false without connecting.
    ++ConnTime;
    if (ConnTime < MaxConnTime)
      std::this_thread::sleep_for(timings.ConnRetryPause);
  }
  return false;
}

bool TMyTcpConn::ConfirmEdition() {
  TTcpConnInfo info;
  info.ConnEdiiton = ConnEdiiton;
  info.ConnType = ConnType;
  MySocketUtil::SendData(TcpSocket, info.getMsg());
  const std::string line = MySocketUtil::RevLine(TcpSocket, TcpSocket.Setup().Timings.ReadWait);
  TcpSocket.Setup().LineLog.Received(line);
  const std::string answer = MySocketUtil::ReadMsgToMsgStr(line);
  TEditionNotices &notices = TcpSocket.Setup().EditionNotices;
  if (answer == ConnEditionAnswer::Same) {
    notices.RemoveItem(TcpSocket.getRemoteIp());
    return true;
  }
  // True means that this computer is the older one, as in Update: a connector of edition 25 facing
  // 26 is told "NewEditiion" and passes true.
  notices.ShowExistOldEdition(TcpSocket.getRemoteIp(), answer == ConnEditionAnswer::AcceptorNewer);
  return false;
}

// ---- accepting side -------------------------------------------------------------

bool TAcceptSocketHandle::Update() {
  THandshakeBound bound(TcpSocket);
  const TSocketSetup &setup = TcpSocket.Setup();
  MySocketUtil::SendJsonStr(TcpSocket, ConnResultKey, ConnResultOK);
  const std::string first = MySocketUtil::RevLine(TcpSocket, setup.Timings.AcceptFirstLineWait);
  if (first.empty())
    return false;
  TTcpConnInfo info = TTcpConnInfo::Read(first);
  // With edition 26 here, a connector of 27 gets "Error"; one of 25, or of 0 for an unreadable
  // message, gets "NewEditiion".
  const char *answer = info.ConnEdiiton == ProtocolEdition ? ConnEditionAnswer::Same
                       : info.ConnEdiiton > ProtocolEdition ? ConnEditionAnswer::AcceptorOlder
                                                             : ConnEditionAnswer::AcceptorNewer;
  // Sent before the return on a mismatch, so that the connector learns which side is older.
  MySocketUtil::SendJsonStr(TcpSocket, ConnEditionKey, answer);
  if (info.ConnEdiiton != ProtocolEdition) {
    setup.EditionNotices.ShowExistOldEdition(TcpSocket.getRemoteIp(),
                                             info.ConnEdiiton > ProtocolEdition);
    return false;
  }
  setup.EditionNotices.RemoveItem(TcpSocket.getRemoteIp());
  ConnType = info.ConnType;
  return true;
}

// ---- utilities ------------------------------------------------------------------

bool MyTcpUtil::getPortAvaialble(int Port) {
  // Port 0 would let the system pick a free port and report success, and 65536 would wrap to 0 in
  // the cast below.
  if (Port < 1 || Port > 65535)
    return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(Port));
  // The socket never listens and is closed again, so the result holds for this moment only.
  const bool isBound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  ::close(fd);
  return isBound;
}

bool MyTcpUtil::TestConnect(const TSocketSetup &Setup, const std::string &Ip,
                            const std::string &Port) {
  TTcpSocket socket(Setup);
  TMyTcpConn conn(socket);
  conn.SetConnSocket(Ip, Port);
  conn.SetConnType(ConnType::TestConn);
  // Runs the full handshake, so a side that accepts without answering is tried up to 20 times
  // before this returns false.
  return conn.Conn();
}

} // namespace vm
