#pragma once
// This computer's one link to the group server. Every control message to
// other computers goes through it: SendMsgToAll and SendMsgToPc wrap the
// message for the server's relay and queue it on the link's writer; what
// the server relays here is read by the receive thread and handed to the
// first matching message factory.
//
// The link's writer holds at most 10,000 lines; one more drops the link,
// and a lost link restarts the network. ClientLostConn and StopRun are
// never called on the link's own receive thread.

#include "foundation/DebugThread.h"
#include "foundation/MsgInfo.h"
#include "network/LinkSendThread.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vm {

class TNetworkNode;
class TMyClient;

// Reads what the server relays, one line at a time within the read wait;
// the end of the stream (or of the wait) is a lost server.
class TClientRevMsgThread final : public TDebugThread {
public:
  TClientRevMsgThread(TMyClient &Client, TTcpSocket &Socket, TMsgFactoryList Factories);
  ~TClientRevMsgThread() override;

protected:
  void Execute() override;

private:
  TMyClient &Client;
  TTcpSocket &TcpSocket;
  TMsgFactoryList MsgFactoryList;
};

// Where the client learned the server is.
struct TServerSocketInfo {
  std::string ServerPcID, ServerLanIp, ServerLanPort, ServerInternetIp, ServerInternetPort;
};

class TMyClient {
public:
  using TMsgFactoryMaker = std::function<std::unique_ptr<TMsgFactory>()>;

  explicit TMyClient(TNetworkNode &Node);
  ~TMyClient();
  TMyClient(const TMyClient &) = delete;
  TMyClient &operator=(const TMyClient &) = delete;

  // A family of received messages; each link's receive thread gets its
  // own factories, made in the order they were added.
  void AddMsgFactory(TMsgFactoryMaker Maker);

  // The client half of a join on a socket past its opening handshake. True
  // when the link stands (the socket then belongs to it); false leaves it
  // to the caller.
  bool ConnectServer(std::unique_ptr<TTcpSocket> &Socket);
  // For connection type "Client": the join, and the socket freed when it
  // fails.
  void AcceptServer(std::unique_ptr<TTcpSocket> Socket);

  // Queued for the relay to every computer of the group (this one too) or
  // to one; dropped while not joined.
  void SendMsgToAll(TMsgBase &Msg);
  void SendMsgToPc(const std::string &PcID, TMsgBase &Msg);

  // Run by the receive thread when the server is gone: the network
  // restarts when the link was joined.
  void ServerLostConn();
  // The network stops: the link, its threads and its heartbeat end.
  void ClientLostConn();
  // Shut-down: a join under way ends, later joins and sends are refused.
  void StopRun();

  bool getIsRun() const { return IsRun.load(); }
  bool getIsConnServer() const { return IsConnServer.load(); }
  TServerSocketInfo getServerInfo();

private:
  bool EnterServer(std::unique_ptr<TTcpSocket> &Socket);
  // The server of the link stands in the computer model, marked server.
  void MarkServer(const std::string &ServerPcID);
  void AddSendMsg(std::string Line);
  TMsgFactoryList MakeFactories();

  TNetworkNode &Node;
  std::atomic<bool> IsRun{true};
  std::atomic<bool> IsConnServer{false};

  // A whole join, and the end of a link.
  std::mutex ClientLock;
  std::unique_ptr<TTcpSocket> ClientSocket;
  std::unique_ptr<TClientRevMsgThread> ClientRevMsgThread;

  // The writer, as senders see it.
  std::mutex SendLock;
  std::unique_ptr<TLinkSendThread> ClientSendMsgThread;

  // The socket of a join under way, so StopRun can end it.
  std::mutex JoiningLock;
  TTcpSocket *JoiningSocket = nullptr;

  std::mutex ServerInfoLock;
  TServerSocketInfo ServerInfo;

  std::mutex FactoryLock;
  std::vector<TMsgFactoryMaker> MsgFactoryMakers;
};

} // namespace vm
