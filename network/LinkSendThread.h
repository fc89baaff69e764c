#pragma once
// The one writer of a group link's socket. Any thread queues whole lines;
// this thread sends them in order, one at a time, so lines never
// interleave and a caller never waits on the network.
//
// The queue is bounded. A link that cannot keep up is dropped rather than
// let hold up its senders or fill memory: when the queue is full (lines or
// bytes), or the line being sent has been blocked for longer than the read
// wait, the socket is disconnected, which ends the link's reader, and
// nothing more is queued.

#include "foundation/DebugThread.h"
#include "network/TcpSocket.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vm {

class TLinkSendThread final : public TDebugThread {
public:
  using TLine = std::shared_ptr<const std::string>;

  static constexpr size_t MaxSendMsgCount = 10000;
  static constexpr size_t MaxSendMsgBytes = size_t(64) << 20;

  // IsLogged: each line goes to the send log as it is sent.
  TLinkSendThread(std::string ThreadName, TTcpSocket &Socket, bool IsLogged);
  ~TLinkSendThread() override;

  // False when the link is dropped: now, because of this line, or before.
  bool AddSendMsg(TLine Line);
  bool AddSendMsg(std::string Line) {
    return AddSendMsg(std::make_shared<const std::string>(std::move(Line)));
  }
  bool IsDropped();
  size_t getCount();

protected:
  void Execute() override;

private:
  using TSteady = std::chrono::steady_clock;

  // Under MsgLock.
  void Drop(const char *Why);
  TLine TakeFirst();

  TTcpSocket &Socket;
  const bool IsLogged;
  std::mutex MsgLock;
  std::deque<TLine> SendMsgList;
  size_t QueuedBytes = 0;
  // When the line being sent was handed to the socket.
  std::optional<TSteady::time_point> SendingSince;
  bool Dropped = false;
};

} // namespace vm
