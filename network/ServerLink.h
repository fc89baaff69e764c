#pragma once
// One computer linked to this group server: the socket, the writer that
// sends it lines and the receive thread that relays what it sends. The
// server makes it at the end of a join and frees it after its receive
// thread has ended.

#include "foundation/DebugThread.h"
#include "foundation/MsgInfo.h"
#include "network/LinkSendThread.h"
#include "network/TcpSocket.h"

#include <memory>
#include <string>

namespace vm {

class TNetworkNode;
class TServerLink;

// Reads one line at a time within the read wait and relays it; at the
// end of the stream (or of the wait) the link is lost and the server is
// told.
class TServerRevMsgThread final : public TDebugThread {
public:
  TServerRevMsgThread(TNetworkNode &Node, TServerLink &Link);
  ~TServerRevMsgThread() override;

protected:
  void Execute() override;

private:
  TNetworkNode &Node;
  TServerLink &Link;
  TMsgFactoryList MsgFactoryList;
};

class TServerLink {
public:
  TServerLink(TNetworkNode &Node, std::string ClientPcID, std::unique_ptr<TTcpSocket> Socket);
  // Disconnects and waits for both threads.
  ~TServerLink();
  TServerLink(const TServerLink &) = delete;
  TServerLink &operator=(const TServerLink &) = delete;

  void Start();
  // False when the link is dropped (see TLinkSendThread).
  bool AddSendMsg(TLinkSendThread::TLine Line) { return SendThread.AddSendMsg(std::move(Line)); }
  void Disconnect() { TcpSocket->Disconnect(); }
  TTcpSocket &Socket() { return *TcpSocket; }

  const std::string ClientPcID;

private:
  std::unique_ptr<TTcpSocket> TcpSocket;
  TLinkSendThread SendThread;
  TServerRevMsgThread RevThread;
};

} // namespace vm
