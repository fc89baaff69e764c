#pragma once
// The group server: while this computer is the elected server, every
// computer of the group (this one too) keeps one link to it, and it relays
// the messages each sends to one computer or to all of them.
//
// The server half of a join reads its lines without the client list's
// lock, so a slow or silent joiner holds up nobody; the lock is taken only
// for the look whether a PC ID has a link, for the insert at the end (done
// only when that PC ID still has none), for each relay and for removals.
// A relay only queues lines on the links' writers, so one link that does
// not read never holds up the others.
//
// Peer trust: a relayed message is refused unless the PC ID inside it is
// that of the link it came on, and a join ID must be well formed and the
// same in both of its lines.

#include "network/ServerLink.h"
#include "network/TcpSocket.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vm {

class TNetworkNode;

class TMyServer {
public:
  static constexpr size_t MaxPcIDLength = 64;

  explicit TMyServer(TNetworkNode &Node);
  ~TMyServer();
  TMyServer(const TMyServer &) = delete;
  TMyServer &operator=(const TMyServer &) = delete;

  // This computer has won the election: a server with no links.
  void BeServer();
  // The server half of a join on a socket past its opening handshake. True
  // when it became a link (the socket then belongs to the link); false
  // leaves it to the caller.
  bool ConnectClient(std::unique_ptr<TTcpSocket> &Socket);
  // For connection type "Server": the join, and the socket freed when it
  // fails.
  void AcceptClient(std::unique_ptr<TTcpSocket> Socket);

  // The relays, run by the receive thread of the link LinkPcID.
  void SendMsgToPc(const std::string &LinkPcID, const std::string &TargetPcID,
                   const std::string &SendMsgStr);
  void SendMsgToAll(const std::string &LinkPcID, const std::string &SendMsgStr);

  // Run by a link's receive thread as it ends: its entry goes, and while
  // this computer serves the others are told it is offline; a link that is
  // no longer the entry of its PC ID changes nothing.
  void ClientLostConn(TServerLink &Link);
  // The network stops: no longer server; every link is disconnected and
  // this returns once each has ended (nobody is announced offline).
  void ServerLostConn();
  // Shut-down: joins under way end, later joins and relays are refused,
  // every link ends.
  void StopRun();

  bool getIsBeServer() const { return IsBeServer.load(); }
  int getClientCount();
  bool IsLinked(const std::string &PcID);

  // A PC ID a computer may join with: 1 to 64 characters, no control
  // characters, none of "/", "\" and ":".
  static bool IsJoinPcID(std::string_view PcID);

private:
  bool AddClient(const std::string &PcID, std::unique_ptr<TTcpSocket> &Socket);
  // Under ClientListLock.
  void SendToAllLinks(const TLinkSendThread::TLine &Line);
  void SendToLink(TServerLink &Link, const TLinkSendThread::TLine &Line);
  bool IsFromLink(const std::string &LinkPcID, const std::string &SendMsgStr);
  void FreeEndedLinks();

  // The socket of a join under way, so StopRun can end it.
  class TJoining {
  public:
    TJoining(TMyServer &Server, TTcpSocket &Socket);
    ~TJoining();
    TJoining(const TJoining &) = delete;
    TJoining &operator=(const TJoining &) = delete;

  private:
    TMyServer &Server;
    TTcpSocket &Socket;
  };

  TNetworkNode &Node;
  std::atomic<bool> IsRun{true};
  std::atomic<bool> IsBeServer{false};

  std::mutex ClientListLock;
  std::condition_variable LinkRemoved;
  int ClientCount = 0;
  std::map<std::string, std::unique_ptr<TServerLink>> ServerRevMsgThreadHash;
  // Links whose receive thread has ended, freed by the next other thread
  // that passes (a thread cannot wait for itself).
  std::vector<std::unique_ptr<TServerLink>> EndedLinks;
  std::set<TTcpSocket *> JoiningSockets;
};

} // namespace vm
