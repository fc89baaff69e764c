/*
 * Admits computers as links, relays their lines and takes ended links apart. A socket goes through
 * ConnectClient and AddClient into the map of links, from which the relays find their targets.
 * When a link ends, ClientLostConn moves it to EndedLinks, and FreeEndedLinks destroys it later
 * from another thread. ClientListLock guards the map, the count, the ended links and the joining
 * sockets; it is not recursive, so code that holds it must not call a method that takes it.
 */
#include "network/MyServer.h"

#include "foundation/DayLog.h"
#include "foundation/ValueText.h"
#include "network/MySocketUtil.h"
#include "network/NetworkNode.h"
#include "network/PcStatusMsg.h"
#include "network/ServerMsg.h"
#include "network/WireJson.h"

#include <algorithm>

#include <optional>

namespace vm {

namespace {

// The text is immutable and shared, so a line to all links is held once, however many writers have
// it queued.
TLinkSendThread::TLine SharedLine(std::string Text) {
  return std::make_shared<const std::string>(std::move(Text));
}

// The PC ID inside a relayed envelope; empty when there is none.
std::string InnerPcID(const std::string &SendMsgStr) {
  // Unpacks two levels: the envelope gives the message text, and that text is parsed again as an
  // object holding the PC ID.
  std::string msgType, msgStr;
  if (!MyWireJson::ReadMsg(SendMsgStr, msgType, msgStr))
    return {};
  auto body = MyWireJson::ReadObject(msgStr);
  return body ? MyWireJson::getMember(*body, "PcID") : std::string();
}

} // namespace

TMyServer::TJoining::TJoining(TMyServer &Server, TTcpSocket &Socket)
    : Server(Server), Socket(Socket) {
  // Inserting and looking at IsRun under one lock leaves no gap: either StopRun finds the socket
  // in the set, or this constructor sees that the run is over.
  std::lock_guard guard(Server.ClientListLock);
  Server.JoiningSockets.insert(&Socket);
  // A StopRun that came first has ended no join of this socket.
  if (!Server.IsRun)
    Socket.Disconnect();
}

TMyServer::TJoining::~TJoining() {
  std::lock_guard guard(Server.ClientListLock);
  Server.JoiningSockets.erase(&Socket);
}

TMyServer::TMyServer(TNetworkNode &Node) : Node(Node) {}

TMyServer::~TMyServer() { StopRun(); }

void TMyServer::BeServer() {
  std::lock_guard guard(ClientListLock);
  IsBeServer = true;
  ClientCount = 0;
}

bool TMyServer::IsJoinPcID(std::string_view PcID) {
  // The limit counts bytes: 64 pass, 65 do not. An empty ID, which is also what a failed read
  // gives, is refused here too.
  if (PcID.empty() || PcID.size() > MaxPcIDLength)
    return false;
  return std::none_of(PcID.begin(), PcID.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
    // refused as control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':';
  });
}

bool TMyServer::IsLinked(const std::string &PcID) {
  std::lock_guard guard(ClientListLock);
  return ServerRevMsgThreadHash.count(PcID) != 0;
}

int TMyServer::getClientCount() {
  std::lock_guard guard(ClientListLock);
  return ClientCount;
}

// ---- join -------------------------------------------------------------------------

bool TMyServer::ConnectClient(std::unique_ptr<TTcpSocket> &Socket) {
  if (!IsRun)
    return false;
  TTcpSocket &socket = *Socket;
  TJoining joining(*this, socket);
  // The joiner is not trusted yet: its whole join ends within the opening
  // phase, however slowly its lines come. The link reads without it.
  std::optional<TPhaseDeadlineScope> phase(std::in_place, socket,
                                           socket.Setup().Timings.OpeningPhaseLimit);
  // Read once, so the answer sent and the branch below agree even if the role changes in between.
  const bool isBeServer = IsBeServer;
  MySocketUtil::SendJsonStr(socket, JoinKey::IsServer, isBeServer);
  if (!isBeServer)
    return false;

  // The fallback is true, so an answer lost with the connection ends the join instead of letting
  // it go on.
  if (MyBoolean::ReadBool(MySocketUtil::RevJsonStr(socket), true))
    return false;
  const std::string pcIDCheck = MySocketUtil::RevJsonStr(socket);
  const bool isWellFormed = IsJoinPcID(pcIDCheck);
  // A dead connection also yields an empty, ill-formed ID; the connection test keeps those out of
  // the error log.
  if (!isWellFormed && socket.IsConnected())
    MyDayLog::WriteErrorLine("a join from " + socket.getRemoteIp() +
                             " is refused: its PC ID is not well formed");
  // An early answer for the joiner only. The lock is released again after the look, so AddClient
  // has to repeat it.
  const bool isRefused = !isWellFormed || IsLinked(pcIDCheck);
  MySocketUtil::SendJsonStr(socket, JoinKey::IsExistClient, isRefused);
  if (isRefused)
    return false;

  const std::string pcIDEnter = MySocketUtil::RevJsonStr(socket);
  // pcIDCheck is not empty at this point, so an empty read differs from it and a lost connection
  // ends here as well, without a log line.
  if (pcIDEnter != pcIDCheck) {
    if (socket.IsConnected())
      MyDayLog::WriteErrorLine("a join from " + socket.getRemoteIp() + " as " + pcIDCheck +
                               " is refused: it entered with another PC ID");
    return false;
  }
  // Must come before AddClient, which hands the socket to a link that outlives the opening phase.
  phase.reset();
  return AddClient(pcIDEnter, Socket);
}

bool TMyServer::AddClient(const std::string &PcID, std::unique_ptr<TTcpSocket> &Socket) {
  const TPcInfo &pcInfo = Node.Model.PcInfo;
  TServerInfoMsg info;
  info.ServerPcID = pcInfo.PcID.get();
  info.ServerLanIp = pcInfo.LanIp.get();
  info.ServerLanPort = pcInfo.LanPort.get();
  info.ServerInternetIp = pcInfo.InternetIp.get();
  info.ServerInternetPort = pcInfo.InternetPort.get();
  // The text is built before the lock is taken, which keeps the locked part short.
  std::string infoLine = info.getMsg();
  {
    std::lock_guard guard(ClientListLock);
    // Checked again: another join of the same PC ID may have ended first,
    // or the network may have stopped meanwhile.
    if (!IsRun || !IsBeServer || ServerRevMsgThreadHash.count(PcID) != 0)
      return false;
    // From here the caller's pointer is empty. The refusal above returns before the move, so the
    // caller still owns the socket then.
    auto link = std::make_unique<TServerLink>(Node, PcID, std::move(Socket));
    // The first line of the link, before any relay can reach it.
    link->AddSendMsg(SharedLine(std::move(infoLine)));
    // The receive thread may end at once, but its ClientLostConn waits for the lock held here. It
    // therefore finds the entry added on the next line; without the lock it could find none and
    // leave a dead link in the map.
    link->Start();
    ServerRevMsgThreadHash.emplace(PcID, std::move(link));
    ++ClientCount;
  }
  FreeEndedLinks();
  return true;
}

void TMyServer::AcceptClient(std::unique_ptr<TTcpSocket> Socket) {
  // A socket that did not become a link is freed here.
  ConnectClient(Socket);
}

// ---- relay ------------------------------------------------------------------------

bool TMyServer::IsFromLink(const std::string &LinkPcID, const std::string &SendMsgStr) {
  // A message with no readable PC ID gives the empty text, which matches no link, since IsJoinPcID
  // admits no empty ID.
  if (InnerPcID(SendMsgStr) == LinkPcID)
    return true;
  MyDayLog::WriteErrorLine("a message from " + LinkPcID +
                           " is not relayed: it names another computer as its sender");
  return false;
}

void TMyServer::SendToLink(TServerLink &Link, const TLinkSendThread::TLine &Line) {
  // A link that is dropped here ends through its receive thread.
  Link.AddSendMsg(Line);
}

void TMyServer::SendToAllLinks(const TLinkSendThread::TLine &Line) {
  for (auto &entry : ServerRevMsgThreadHash)
    SendToLink(*entry.second, Line);
}

void TMyServer::SendMsgToPc(const std::string &LinkPcID, const std::string &TargetPcID,
                            const std::string &SendMsgStr) {
  if (SendMsgStr.empty() || !IsFromLink(LinkPcID, SendMsgStr))
    return;
  auto line = SharedLine(SendMsgStr);
  std::lock_guard guard(ClientListLock);
  if (!IsRun)
    return;
  // A target without a link is no error: the message is dropped and the sender is not told.
  auto found = ServerRevMsgThreadHash.find(TargetPcID);
  if (found != ServerRevMsgThreadHash.end())
    SendToLink(*found->second, line);
}

void TMyServer::SendMsgToAll(const std::string &LinkPcID, const std::string &SendMsgStr) {
  if (SendMsgStr.empty() || !IsFromLink(LinkPcID, SendMsgStr))
    return;
  auto line = SharedLine(SendMsgStr);
  std::lock_guard guard(ClientListLock);
  // The sender's own link is among the receivers.
  if (IsRun)
    SendToAllLinks(line);
}

// ---- links ending -----------------------------------------------------------------

void TMyServer::ClientLostConn(TServerLink &Link) {
  if (!IsRun)
    return;
  {
    std::lock_guard guard(ClientListLock);
    auto found = ServerRevMsgThreadHash.find(Link.ClientPcID);
    // Compares the link itself and not just its PC ID, so a late end of an old link cannot remove
    // a newer one with the same ID.
    if (found == ServerRevMsgThreadHash.end() || found->second.get() != &Link)
      return;
    // Moved out before the erase, so the link is not destroyed on its own receive thread and its
    // ClientPcID can still be read below.
    EndedLinks.push_back(std::move(found->second));
    ServerRevMsgThreadHash.erase(found);
    // BeServer and ServerLostConn set the count to 0 without emptying the map, so a link that ends
    // afterwards would take it to -1.
    ClientCount = std::max(0, ClientCount - 1);
    if (IsBeServer) {
      // Built here, not relayed: the PC ID it names is not the sender's.
      TPcOfflineMsg offline(Node);
      offline.SetPcID(Link.ClientPcID);
      SendToAllLinks(SharedLine(offline.getMsg()));
    }
  }
  LinkRemoved.notify_all();
}

void TMyServer::ServerLostConn() {
  std::unique_lock lock(ClientListLock);
  // Cleared before the links are cut, so their ends announce nobody and AddClient refuses joins
  // that are still finishing.
  IsBeServer = false;
  for (auto &entry : ServerRevMsgThreadHash)
    entry.second->Disconnect();
  // Each receive thread removes its own entry as it ends.
  while (IsRun && !ServerRevMsgThreadHash.empty())
    LinkRemoved.wait_for(lock, Node.Timings.LinkStopPoll);
  ClientCount = 0;
  // FreeEndedLinks takes the same lock, so holding it here would deadlock.
  lock.unlock();
  FreeEndedLinks();
}

void TMyServer::FreeEndedLinks() {
  std::vector<std::unique_ptr<TServerLink>> ended;
  {
    std::lock_guard guard(ClientListLock);
    ended.swap(EndedLinks);
  }
  // Freed outside the lock: each waits for its threads.
  ended.clear();
}

void TMyServer::StopRun() {
  std::vector<std::unique_ptr<TServerLink>> links;
  {
    std::lock_guard guard(ClientListLock);
    IsRun = false;
    IsBeServer = false;
    for (TTcpSocket *socket : JoiningSockets)
      socket->Disconnect();
    // The links are taken out of the map, so a receive thread that ends from now on finds no entry
    // and changes nothing. A second call, as from the destructor, finds the lists empty.
    for (auto &entry : ServerRevMsgThreadHash)
      links.push_back(std::move(entry.second));
    ServerRevMsgThreadHash.clear();
    ClientCount = 0;
    for (auto &link : EndedLinks)
      links.push_back(std::move(link));
    EndedLinks.clear();
  }
  LinkRemoved.notify_all();
  // Destroyed after the lock is released: each link waits for its threads, and one of those may
  // itself be waiting for the lock.
  links.clear();
}

} // namespace vm
