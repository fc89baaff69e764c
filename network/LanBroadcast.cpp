/*
 * Turns received LAN datagrams into actions on this computer and builds the answer that mobile
 * devices get. A datagram enters through ReceiveBroadcast, waits in a bounded list, and is passed
 * by the queue's one thread to Handle, which sorts it by edition, then by security-ID digest, then
 * by broadcast type. That thread makes the queue's calls one at a time, so the handler and its
 * rate limits take no lock here. The queue keeps a reference to the handler, which must therefore
 * outlive it.
 */
#include "network/LanBroadcast.h"

#include "foundation/DayLog.h"
#include "foundation/DebugLock.h"
#include "network/Addresses.h"
#include "network/NetworkPcApi.h"
#include "network/LineLog.h"
#include "network/TcpConn.h"

namespace vm {

// The edition travels as the message type, so Handle can recognise another edition from the
// envelope before it reads the body.
std::string TLanBroadcastMsg::getMsgType() const { return std::to_string(ProtocolEdition); }

void TLanBroadcastMsg::PublishFields(TPublishedFields &Fields) {
  Fields.Add("PcID", PcID);
  Fields.Add("PcName", PcName);
  Fields.Add("LanIp", LanIp);
  Fields.Add("LanPort", LanPort);
  Fields.Add("CloudIDNumMD5", CloudIDNumMD5);
  Fields.Add("BroadcastType", BroadcastType);
}

void TMobileBroadcastReturnMsg::PublishFields(TPublishedFields &Fields) {
  Fields.Add("Ip", Ip);
  Fields.Add("Port", Port);
  Fields.Add("ServerName", ServerName);
  Fields.Add("EditionNumber", EditionNumber);
  Fields.Add("InternetIp", InternetIp);
  Fields.Add("InternetPort", InternetPort);
  Fields.Add("PcID", PcID);
}

std::string MobileMsgUtil::getMsg(const TPcInfo &PcInfo) {
  TMobileBroadcastReturnMsg msg;
  msg.Ip = PcInfo.LanIp.get();
  msg.Port = PcInfo.LanPort.get();
  msg.ServerName = PcInfo.PcName.get();
  msg.EditionNumber = std::to_string(ProtocolEdition);
  msg.InternetIp = PcInfo.InternetIp.get();
  msg.InternetPort = PcInfo.InternetPort.get();
  msg.PcID = PcInfo.PcID.get();
  return ToDatagramText(msg.getMsg());
}

// The result is never longer than the input, so the reserve is enough. "Zoë" is the bytes 5A 6F C3
// AB: C3 writes "?", AB matches the continuation pattern and is skipped, which gives "Zo?".
std::string ToDatagramText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(Text[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      continue;
    }
    // One "?" per character: the continuation bytes of a UTF-8 sequence
    // go with their lead byte.
    out += '?';
    while (i + 1 < Text.size() && (static_cast<unsigned char>(Text[i + 1]) & 0xC0) == 0x80)
      ++i;
  }
  return out;
}

TRevBroadcastMsgHandle::TRevBroadcastMsgHandle(TNetworkOps &Ops,
                                                 TLanDiscoveryActions &Actions,
                                                 const TClock &Clock)
    : Ops(Ops), Actions(Actions), NewPcs(Clock, MaxNewPcsPerMinute, std::chrono::minutes(1)),
      MobileBroadcasts(Clock, MaxMobileBroadcastsPerSecond, std::chrono::seconds(1)),
      MobileUnicasts(Clock, MaxMobileUnicastsPerSecond, std::chrono::seconds(1)) {}

// Drops what has no positive edition number, then parts other editions from this one. The digest
// is compared only for this edition, before the sender is recorded or answered.
void TRevBroadcastMsgHandle::Handle(const TBroadcastInfo &Info) {
  TMsgInfo envelope;
  envelope.SetMsg(Info.MsgStr);
  int edition = 0;
  try {
    size_t used = 0;
    edition = std::stoi(envelope.getMsgType(), &used);
    // stoi stops at the first character that is no digit, so "26x" yields 26 with used at 2 of 3
    // characters; the comparison turns that into 0. Text without a number, or one too large for an
    // int, throws and ends as 0 too.
    if (used != envelope.getMsgType().size())
      edition = 0;
  } catch (const std::exception &) {
    edition = 0;
  }
  if (edition <= 0)
    return;
  if (edition != ProtocolEdition) {
    HandleOtherEdition(Info, edition);
    return;
  }
  TLanBroadcastMsg msg;
  msg.SetMsgStr(envelope.getMsgStr());
  if (msg.CloudIDNumMD5 != Actions.getCloudIDNumMD5())
    return;
  HandleEdition(Info, msg);
}

// The sender is not recorded here and no contact is made: the user is told, and a mobile answer
// may go out. With edition 26 here, a datagram of edition 27 passes true (newer) and one of 25
// passes false.
void TRevBroadcastMsgHandle::HandleOtherEdition(const TBroadcastInfo &Info, int Edition) {
  TLanBroadcastMsg msg;
  TMsgInfo envelope;
  envelope.SetMsg(Info.MsgStr);
  msg.SetMsgStr(envelope.getMsgStr());
  Actions.ShowExistOldEdition(msg.LanIp, Edition > ProtocolEdition);
  SendMobileAnswer(Info);
}

void TRevBroadcastMsgHandle::HandleEdition(const TBroadcastInfo &Info,
                                            const TLanBroadcastMsg &Msg) {
  const std::string &type = Msg.BroadcastType;
  TDebugLock::Global().Debug(type);
  // A datagram that names a computer it was not sent from makes this
  // computer contact nobody.
  const bool isContactAction = type == BroadcastType::StartLan ||
                               type == BroadcastType::SearchPc || type == BroadcastType::MacSearch;
  if (isContactAction && Msg.LanIp != Info.Ip) {
    MyDayLog::WritePeerErrorLine("Broadcast refused: " + type + " from " + Info.Ip + " names " +
                                 Msg.LanIp);
    return;
  }
  // Recording comes before the action, so a sender over the limit on new computers triggers
  // nothing. A sender with an unknown type is still recorded, since the type is examined only
  // afterwards.
  if (Msg.PcID.empty() || !AddSender(Info, Msg))
    return;
  if (type == BroadcastType::StartLan) {
    Actions.QueueLanPing(Msg.PcID, Msg.LanIp, Msg.LanPort);
  } else if (type == BroadcastType::SearchPc) {
    HandleSearchPc(Msg);
  } else if (type == BroadcastType::MobileSearch) {
    SendMobileAnswer(Info);
  } else if (type == BroadcastType::MacSearch) {
    // Unlike SearchPc, this stores the address without a test connection and whatever this
    // computer's role is.
    NetworkPcApi::SetSocketInfo(Ops, Msg.PcID, Msg.LanIp, true, Msg.LanPort);
    SendMobileAnswer(Info);
  }
}

// Records the datagram's source address rather than the LanIp of the body; the two can differ for
// types that the contact check above does not cover.
bool TRevBroadcastMsgHandle::AddSender(const TBroadcastInfo &Info, const TLanBroadcastMsg &Msg) {
  if (!NetworkPcApi::AddHeardItem(Ops, NewPcs, Msg.PcID, Msg.PcName, Info.Ip)) {
    MyDayLog::WritePeerErrorLine("Broadcast dropped: too many new computers, " + Msg.PcID);
    return false;
  }
  return true;
}

void TRevBroadcastMsgHandle::HandleSearchPc(const TLanBroadcastMsg &Msg) {
  // A broadcast can come back to the computer that sent it, and without this test a server could
  // try to meet itself.
  if (Msg.PcID == Ops.Model.PcInfo.PcID.get())
    return;
  // A count of 0 or 1 still passes as a lone server; from 2 on, the server keeps its role so that
  // its group is not broken up.
  if (!Actions.getIsServer() || Actions.getClientCount() > 1 || !Actions.getIsLocalMode())
    return;
  // A lone server that hears another one gives up its role and meets it
  // in the next cycle.
  if (Actions.TestConnect(Msg.LanIp, Msg.LanPort)) {
    // The address is stored before the restart so that the next cycle can find the other server.
    NetworkPcApi::SetSocketInfo(Ops, Msg.PcID, Msg.LanIp, true, Msg.LanPort);
    Actions.RestartNetwork();
  } else {
    Actions.ShowConnFailed(Msg.PcID, Msg.LanIp, Msg.LanPort);
  }
}

// Only a server answers. The two limits are separate: when the broadcast of this second is used
// up, a sender can still get its own answer. The address is tested before Take, so a text that is
// no IP address does not draw on the unicast limit.
void TRevBroadcastMsgHandle::SendMobileAnswer(const TBroadcastInfo &Info) {
  if (!Actions.getIsServer())
    return;
  const std::string answer = MobileMsgUtil::getMsg(Ops.Model.PcInfo);
  if (MobileBroadcasts.Take())
    Actions.Broadcast(answer);
  if (MyParseHost::IsIpStr(Info.Ip) && MobileUnicasts.Take())
    Actions.SendTo(Info.Ip, Info.Port, answer);
}

} // namespace vm

namespace vm {

// The thread starts inside the initialiser list. Thread is the last member declared in the class,
// so the lock, the list and the flags that Run uses exist by then; keep it last.
TBroadcastReceiveQueue::TBroadcastReceiveQueue(TRevBroadcastMsgHandle &Handler)
    : Handler(Handler), Thread([this] { Run(); }) {}

TBroadcastReceiveQueue::~TBroadcastReceiveQueue() { StopRun(); }

bool TBroadcastReceiveQueue::ReceiveBroadcast(const std::string &MsgStr, const std::string &Ip,
                                              const std::string &Port) {
  // Logged before the lock is taken, so a datagram that is then dropped has its line too, and
  // writing the log holds up nobody waiting for MsgLock.
  MyDayLog::WritePeerLine(getLogLine(MsgStr, Ip, Port));
  {
    std::lock_guard guard(MsgLock);
    // With 256 waiting, the next one is refused. The datagram being handled has already left the
    // list and does not count.
    if (IsStopped || BroadcastList.size() >= MaxQueued)
      return false;
    BroadcastList.push_back({Ip, Port, MsgStr});
  }
  Changed.notify_one();
  return true;
}

std::string TBroadcastReceiveQueue::getLogLine(const std::string &MsgStr, const std::string &Ip,
                                               const std::string &Port) {
  return Ip + " " + Port + " : " + TLineLog::MaskSecrets(MsgStr);
}

bool TBroadcastReceiveQueue::getIsBusy() {
  std::lock_guard guard(MsgLock);
  // IsHandling covers the time between leaving the list and the end of Handle. Both change under
  // one hold of the lock, so no caller sees a moment of false idleness.
  return IsHandling || !BroadcastList.empty();
}

// Waits for a datagram still being handled, so it must not be called from the handler's own
// thread, which would be joining itself. A second call, such as the destructor's after an explicit
// one, finds the thread no longer joinable.
void TBroadcastReceiveQueue::StopRun() {
  {
    std::lock_guard guard(MsgLock);
    IsStopped = true;
    BroadcastList.clear();
  }
  Changed.notify_all();
  if (Thread.joinable())
    Thread.join();
}

void TBroadcastReceiveQueue::Run() {
  std::unique_lock lock(MsgLock);
  for (;;) {
    Changed.wait(lock, [this] { return IsStopped || !BroadcastList.empty(); });
    if (IsStopped)
      return;
    TBroadcastInfo info = std::move(BroadcastList.front());
    BroadcastList.pop_front();
    IsHandling = true;
    // Handle runs without the lock, so the listener can go on queueing while a slow action, such
    // as a test connection, is under way.
    lock.unlock();
    try {
      Handler.Handle(info);
    } catch (const std::exception &error) {
      MyDayLog::WritePeerErrorLine("Broadcast from " + info.Ip + " failed: " + error.what());
    }
    lock.lock();
    IsHandling = false;
  }
}

} // namespace vm
