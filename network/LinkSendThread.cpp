/*
 * Queues whole lines for one socket and sends them from a single thread. AddSendMsg appends a line
 * and wakes Execute, which takes the first one under MsgLock and sends it with the lock released,
 * so callers can queue during a slow send. Dropped is never reset, so a dropped link takes no
 * further lines.
 */
#include "network/LinkSendThread.h"

#include "foundation/DayLog.h"
#include "network/MySocketUtil.h"

namespace vm {

TLinkSendThread::TLinkSendThread(std::string ThreadName, TTcpSocket &Socket, bool IsLogged)
    : TDebugThread(std::move(ThreadName)), Socket(Socket), IsLogged(IsLogged) {}

TLinkSendThread::~TLinkSendThread() { Stop(); }

bool TLinkSendThread::AddSendMsg(TLine Line) {
  {
    std::lock_guard guard(MsgLock);
    if (Dropped)
      return false;
    // A blocked send is noticed here, by the next caller, because the sending thread is itself
    // held up in the socket.
    if (SendingSince && TSteady::now() - *SendingSince > Socket.Setup().Timings.ReadWait) {
      Drop("its send has been blocked for longer than the read wait");
      return false;
    }
    // The new line counts towards the bytes: with 67,108,000 queued, a line of 1,000 makes
    // 67,109,000, above the limit of 67,108,864, and drops the link.
    if (SendMsgList.size() >= MaxSendMsgCount ||
        QueuedBytes + Line->size() > MaxSendMsgBytes) {
      Drop("its send queue is full");
      return false;
    }
    QueuedBytes += Line->size();
    SendMsgList.push_back(std::move(Line));
  }
  Wake();
  return true;
}

bool TLinkSendThread::IsDropped() {
  std::lock_guard guard(MsgLock);
  return Dropped;
}

size_t TLinkSendThread::getCount() {
  std::lock_guard guard(MsgLock);
  return SendMsgList.size();
}

void TLinkSendThread::Drop(const char *Why) {
  Dropped = true;
  SendMsgList.clear();
  QueuedBytes = 0;
  Socket.Disconnect();
  MyDayLog::WriteErrorLine("the link to " + Socket.getRemoteIp() + " is dropped: " + Why);
}

TLinkSendThread::TLine TLinkSendThread::TakeFirst() {
  std::lock_guard guard(MsgLock);
  // Ends the timing of the previous line, so an idle link is not taken for a blocked one.
  SendingSince.reset();
  if (Dropped || SendMsgList.empty())
    return nullptr;
  TLine line = std::move(SendMsgList.front());
  SendMsgList.pop_front();
  QueuedBytes -= line->size();
  SendingSince = TSteady::now();
  return line;
}

void TLinkSendThread::Execute() {
  while (!Terminated()) {
    TLine line = TakeFirst();
    if (!line) {
      // A line queued after the look above has set the wake already.
      WaitWake();
      continue;
    }
    const bool isSent = IsLogged ? MySocketUtil::SendData(Socket, *line)
                                 : MySocketUtil::SendString(Socket, *line) != -1;
    if (isSent)
      continue;
    std::lock_guard guard(MsgLock);
    SendingSince.reset();
    // Still connected means that only this line failed, and the loop goes on with the next. If
    // Drop has already run, the queue is empty and the reason logged.
    if (Socket.IsConnected()) {
      MyDayLog::WriteErrorLine("a line the wire cannot carry is not sent to " +
                               Socket.getRemoteIp());
    } else if (!Dropped) {
      // The socket is lost (a failed send shuts it down); what is queued
      // goes with it.
      Dropped = true;
      SendMsgList.clear();
      QueuedBytes = 0;
    }
  }
}

} // namespace vm
