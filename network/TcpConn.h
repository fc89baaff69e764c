#pragma once
// Opening a connection. Every TCP connection between two computers starts
// with the same handshake, whatever it is used for afterwards:
//
//   accepting side                        connecting side
//   J "ConnResult" "OK"              →
//                                    ←    the "TcpConnect" envelope with
//                                         "ConnEdiiton" and "ConnType"
//   J "ConnEdition" "OK" | "Error"   →
//     | "NewEditiion"
//
// Computers talk only when their protocol editions are equal. "ConnEdiiton"
// and "NewEditiion" are spelled this way on the wire. Handshake lines are
// bounded by the handshake line bound; after it the connection takes
// control lines.

#include "network/TcpSocket.h"

#include <string>

namespace vm {

inline constexpr int ProtocolEdition = 26;

// The connection types: what the connecting side wants of the other.
namespace ConnType {
inline constexpr const char *SearchServer = "SearchServer";
inline constexpr const char *Client = "Client";
inline constexpr const char *Server = "Server";
inline constexpr const char *CloudFileRequest = "CloudFileRequest";
inline constexpr const char *Backup = "Backup";
inline constexpr const char *Restore = "Restore";
inline constexpr const char *TestConn = "TestConn";
} // namespace ConnType

// The accepting side's answer to the connector's edition.
namespace ConnEditionAnswer {
inline constexpr const char *Same = "OK";
inline constexpr const char *AcceptorOlder = "Error";
inline constexpr const char *AcceptorNewer = "NewEditiion";
} // namespace ConnEditionAnswer

// The peer message that states the edition and the connection type.
struct TTcpConnInfo {
  static constexpr const char *MsgType = "TcpConnect";

  int ConnEdiiton = ProtocolEdition;
  std::string ConnType;

  std::string getMsg() const;
  // A missing or unreadable edition is 0.
  static TTcpConnInfo Read(const std::string &Msg);
};

// The connecting side; the socket belongs to the caller, who goes on with
// the exchange of the connection type on it.
class TMyTcpConn {
public:
  static constexpr int MaxConnTime = 20;

  explicit TMyTcpConn(TTcpSocket &TcpSocket) : TcpSocket(TcpSocket) {}
  void SetConnSocket(const std::string &Ip, const std::string &Port);
  void SetConnType(const std::string &Type) { ConnType = Type; }
  // True when the connection stands and the editions match.
  bool Conn();
  int getConnTime() const { return ConnTime; }

private:
  // Connects until the other side has really taken the connection.
  bool ConnTcp();
  bool ConfirmEdition();

  TTcpSocket &TcpSocket;
  std::string Ip;
  std::string Port;
  int ConnTime = 0;
  int ConnEdiiton = ProtocolEdition;
  std::string ConnType;
};

// The accepting side of the handshake on one accepted socket. True when
// the editions match; the caller then hands the socket to the handler of
// getConnType. False: the socket is to be freed.
class TAcceptSocketHandle {
public:
  explicit TAcceptSocketHandle(TTcpSocket &TcpSocket) : TcpSocket(TcpSocket) {}
  bool Update();
  const std::string &getConnType() const { return ConnType; }

private:
  TTcpSocket &TcpSocket;
  std::string ConnType;
};

class MyTcpUtil {
public:
  // True when a TCP socket can be bound to the port on all addresses. The
  // probe uses SO_REUSEADDR as the listeners do, so connections of an
  // earlier run left in TIME_WAIT do not make a port look taken.
  static bool getPortAvaialble(int Port);
  // True when a computer of the same edition answers the handshake there.
  static bool TestConnect(const TSocketSetup &Setup, const std::string &Ip,
                          const std::string &Port);
};

} // namespace vm
