#pragma once
// Keep-alive on a connection whose peer waits for a long answer: the
// working side sends the line "<23>" after every 10 s of work, and the
// waiting side reads past those lines to the answer.

#include "foundation/Clock.h"
#include "network/TcpSocket.h"

#include <chrono>
#include <string>

namespace vm {

class HeartBeatReceiver {
public:
  static constexpr const char *HeartBeatLine = "<23>";
  static constexpr std::chrono::milliseconds SendInterval{10000};

  // When more than the interval has passed since StartTime: StartTime is
  // now, and "<23>" is sent.
  static void CheckSend(TTcpSocket &Socket, const TClock &Clock,
                        TClock::TMonotonic &StartTime);
  // The first line that is not "<23>"; empty when the connection was lost
  // or nothing came within the read wait.
  static std::string CheckReceive(TTcpSocket &Socket);
};

// The keep-alive of one exchange: its connection and the time of the last
// line sent.
class THeatBeatHelper {
public:
  THeatBeatHelper(TTcpSocket &TcpSocket, const TClock &Clock = TClock::System())
      : TcpSocket(TcpSocket), Clock(Clock), StartTime(Clock.getMonotonic()) {}
  void CheckHeartBeat() { HeartBeatReceiver::CheckSend(TcpSocket, Clock, StartTime); }

private:
  TTcpSocket &TcpSocket;
  const TClock &Clock;
  TClock::TMonotonic StartTime;
};

} // namespace vm
