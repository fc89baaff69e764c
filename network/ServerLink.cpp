/*
 * Runs the server's end of one link: a receive thread passes each line to a message factory that
 * relays it, while a second thread writes the queued lines.
 */
#include "network/ServerLink.h"

#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/ServerMsg.h"

namespace vm {

TServerRevMsgThread::TServerRevMsgThread(TNetworkNode &Node, TServerLink &Link)
    : TDebugThread("TServerRevMsgThread"), Node(Node), Link(Link) {
  MsgFactoryList.Add(std::make_unique<TClientSendMsgFactory>(Node, Link.ClientPcID));
}

TServerRevMsgThread::~TServerRevMsgThread() { Stop(); }

void TServerRevMsgThread::Execute() {
  TTcpSocket &socket = Link.Socket();
  TLineLog &log = socket.Setup().LineLog;
  while (!Terminated()) {
    const std::string line = MySocketUtil::RevLine(socket, Node.Timings.ReadWait);
    if (line.empty()) {
      if (log.IsMarkReceive)
        log.Received("\r\n" + Link.ClientPcID + " Lost Connect\r\n");
      break;
    }
    if (log.IsMarkReceive)
      log.Received("Receive From " + Link.ClientPcID + ": " + line);
    MsgFactoryList.HandleMsg(line);
  }
  // Comes last, because the server may free the link once this thread has ended.
  Node.Server.ClientLostConn(Link);
}

// The member order matters: SendThread needs TcpSocket, and the constructor of RevThread already
// reads ClientPcID for its factory.
TServerLink::TServerLink(TNetworkNode &Node, std::string ClientPcID,
                         std::unique_ptr<TTcpSocket> Socket)
    : ClientPcID(std::move(ClientPcID)), TcpSocket(std::move(Socket)),
      SendThread("TServerSendMsgThread", *TcpSocket, true), RevThread(Node, *this) {}

TServerLink::~TServerLink() {
  // Disconnecting first ends a read or write under way, so that the two stops do not wait for it.
  TcpSocket->Disconnect();
  SendThread.Stop();
  RevThread.Stop();
}

void TServerLink::Start() {
  SendThread.Start();
  RevThread.Start();
}

} // namespace vm
