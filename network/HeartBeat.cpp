/*
 * Both sides of a keep-alive: one paces its lines by a time the caller keeps, the other discards
 * them until a different or empty line arrives.
 */
#include "network/HeartBeat.h"

#include "network/MySocketUtil.h"

namespace vm {

void HeartBeatReceiver::CheckSend(TTcpSocket &Socket, const TClock &Clock,
                                  TClock::TMonotonic &StartTime) {
  const TClock::TMonotonic now = Clock.getMonotonic();
  // At exactly 10 s nothing is sent yet.
  if (now - StartTime <= SendInterval)
    return;
  StartTime = now;
  MySocketUtil::SendData(Socket, HeartBeatLine);
}

std::string HeartBeatReceiver::CheckReceive(TTcpSocket &Socket) {
  for (;;) {
    std::string line = MySocketUtil::RevData(Socket);
    if (line != HeartBeatLine)
      return line;
  }
}

} // namespace vm
