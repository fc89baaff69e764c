#include "network/MyClient.h"

#include "foundation/DayLog.h"
#include "foundation/ValueText.h"
#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/NetworkPcApi.h"
#include "network/PcStatusMsg.h"
#include "network/ServerMsg.h"

namespace vm {

// ---- receive thread ---------------------------------------------------------------

TClientRevMsgThread::TClientRevMsgThread(TMyClient &Client, TTcpSocket &Socket,
                                         TMsgFactoryList Factories)
    : TDebugThread("TClientRevMsgThread"), Client(Client), TcpSocket(Socket),
      MsgFactoryList(std::move(Factories)) {}

TClientRevMsgThread::~TClientRevMsgThread() { Stop(); }

void TClientRevMsgThread::Execute() {
  TLineLog &log = TcpSocket.Setup().LineLog;
  while (!Terminated()) {
    const std::string line = MySocketUtil::RevLine(TcpSocket, TcpSocket.Setup().Timings.ReadWait);
    if (line.empty()) {
      Client.ServerLostConn();
      return;
    }
    log.Received(line);
    MsgFactoryList.HandleMsg(line);
  }
}

// ---- client -----------------------------------------------------------------------

TMyClient::TMyClient(TNetworkNode &Node) : Node(Node) {}

TMyClient::~TMyClient() { StopRun(); }

void TMyClient::AddMsgFactory(TMsgFactoryMaker Maker) {
  std::lock_guard guard(FactoryLock);
  MsgFactoryMakers.push_back(std::move(Maker));
}

TMsgFactoryList TMyClient::MakeFactories() {
  std::lock_guard guard(FactoryLock);
  TMsgFactoryList factories;
  for (const auto &make : MsgFactoryMakers)
    factories.Add(make());
  return factories;
}

TServerSocketInfo TMyClient::getServerInfo() {
  std::lock_guard guard(ServerInfoLock);
  return ServerInfo;
}

bool TMyClient::ConnectServer(std::unique_ptr<TTcpSocket> &Socket) {
  if (!IsRun)
    return false;
  std::lock_guard join(ClientLock);
  TTcpSocket &socket = *Socket;
  {
    std::lock_guard guard(JoiningLock);
    if (!IsRun)
      return false;
    JoiningSocket = &socket;
  }
  struct TJoiningEnd {
    TMyClient &Client;
    ~TJoiningEnd() {
      std::lock_guard guard(Client.JoiningLock);
      Client.JoiningSocket = nullptr;
    }
  } joiningEnd{*this};

  // The server is not trusted yet: the whole join, to its information
  // line, ends within the opening phase. The link reads without it.
  TPhaseDeadlineScope phase(socket, socket.Setup().Timings.OpeningPhaseLimit);
  if (!MySocketUtil::RevJsonBool(socket))
    return false;
  const bool isConnServer = IsConnServer;
  MySocketUtil::SendJsonStr(socket, JoinKey::IsConnectToServer, isConnServer);
  if (isConnServer)
    return false;
  const std::string pcID = Node.Model.PcInfo.PcID.get();
  MySocketUtil::SendJsonStr(socket, JoinKey::PcIDCheck, pcID);
  if (MyBoolean::ReadBool(MySocketUtil::RevJsonStr(socket), true))
    return false;
  MySocketUtil::SendJsonStr(socket, JoinKey::PcIDEnter, pcID);
  return EnterServer(Socket);
}

bool TMyClient::EnterServer(std::unique_ptr<TTcpSocket> &Socket) {
  TMsgInfo envelope;
  envelope.SetMsg(MySocketUtil::RevData(*Socket));
  Socket->ClearPhaseDeadline();
  if (envelope.getMsgType() != ServerMsgType::ServerInfo)
    return false;
  TServerInfoMsg info;
  info.SetMsgStr(envelope.getMsgStr());
  {
    std::lock_guard guard(ServerInfoLock);
    ServerInfo = {info.ServerPcID, info.ServerLanIp, info.ServerLanPort, info.ServerInternetIp,
                  info.ServerInternetPort};
  }

  ClientSocket = std::move(Socket);
  auto sendThread = std::make_unique<TLinkSendThread>("TClientSendMsgThread", *ClientSocket, false);
  sendThread->Start();
  {
    std::lock_guard guard(SendLock);
    ClientSendMsgThread = std::move(sendThread);
  }
  ClientRevMsgThread =
      std::make_unique<TClientRevMsgThread>(*this, *ClientSocket, MakeFactories());
  Node.Links.Timer.AddTimer(NetworkTimerJob::ClientHeartBeat, Node.Timings.HeartBeatInterval);
  MarkServer(info.ServerPcID);
  // Joined before the receive thread runs, so a server lost at once is a
  // lost link too.
  IsConnServer = true;
  ClientRevMsgThread->Start();

  TPcOnlineMsg online(Node);
  online.SetMyPcInfo();
  SendMsgToAll(online);
  return true;
}

void TMyClient::MarkServer(const std::string &ServerPcID) {
  if (ServerPcID.empty())
    return;
  // A server met only through this join (a direct connection) is not in
  // the model yet: it is added, under the name known for it or its ID,
  // before it is marked, so that its row shows it as the server.
  TNetworkOps &ops = Node.Ops;
  NetworkPcApi::AddItem(ops, ServerPcID, MyNetPcInfoReadUtil::ReadName(ops.Model.NetPcInfo, ServerPcID));
  NetworkPcApi::BeServer(ops, ServerPcID);
}

void TMyClient::AcceptServer(std::unique_ptr<TTcpSocket> Socket) {
  // A socket that did not become a link is freed here.
  ConnectServer(Socket);
}

// ---- sending ----------------------------------------------------------------------

void TMyClient::AddSendMsg(std::string Line) {
  std::lock_guard guard(SendLock);
  // A full writer drops the link; the receive thread then sees the server
  // lost and the network restarts.
  if (ClientSendMsgThread)
    ClientSendMsgThread->AddSendMsg(std::move(Line));
}

void TMyClient::SendMsgToAll(TMsgBase &Msg) {
  if (!IsRun || !IsConnServer)
    return;
  TSendClientAllMsg all(Node);
  all.SetSendMsgBase(Msg);
  AddSendMsg(all.getMsg());
}

void TMyClient::SendMsgToPc(const std::string &PcID, TMsgBase &Msg) {
  if (!IsRun || !IsConnServer)
    return;
  TSendClientMsg one(Node);
  one.SetSendMsgBase(Msg);
  one.SetTargetPcID(PcID);
  AddSendMsg(one.getMsg());
}

// ---- link ending ------------------------------------------------------------------

void TMyClient::ServerLostConn() {
  if (IsConnServer)
    Node.RestartNetwork();
}

void TMyClient::ClientLostConn() {
  std::lock_guard join(ClientLock);
  if (!IsConnServer.exchange(false))
    return;
  ClientSocket->Disconnect();
  std::unique_ptr<TLinkSendThread> sendThread;
  {
    std::lock_guard guard(SendLock);
    sendThread.swap(ClientSendMsgThread);
  }
  ClientRevMsgThread.reset();
  sendThread.reset();
  Node.Links.Timer.RemoveTimer(NetworkTimerJob::ClientHeartBeat);
  ClientSocket.reset();
}

void TMyClient::StopRun() {
  {
    std::lock_guard guard(JoiningLock);
    IsRun = false;
    if (JoiningSocket)
      JoiningSocket->Disconnect();
  }
  ClientLostConn();
}

} // namespace vm
