/*
 * Keeps a locked set of the sockets in use, so that one call can disconnect them all. A
 * TWatchedSocket enters its socket when it is made, takes it out when it ends, and keeps it out
 * while a join half has it.
 */
#include "network/ContactSockets.h"

namespace vm {

void TContactSockets::Add(TTcpSocket &Socket) {
  std::lock_guard guard(Lock);
  Sockets.insert(&Socket);
  // DisconnectAll has already walked the set, so a late socket must be disconnected here.
  if (Stopped)
    Socket.Disconnect();
}

void TContactSockets::Remove(TTcpSocket &Socket) {
  std::lock_guard guard(Lock);
  Sockets.erase(&Socket);
}

void TContactSockets::DisconnectAll() {
  std::lock_guard guard(Lock);
  Stopped = true;
  for (TTcpSocket *socket : Sockets)
    socket->Disconnect();
}

bool TContactSockets::IsStopped() {
  std::lock_guard guard(Lock);
  return Stopped;
}

TWatchedSocket::TWatchedSocket(TContactSockets &Sockets, std::unique_ptr<TTcpSocket> Socket)
    : Sockets(Sockets), Socket(std::move(Socket)) {
  this->Sockets.Add(*this->Socket);
}

TWatchedSocket::~TWatchedSocket() {
  // Null once a join half has taken the socket.
  if (Socket)
    Sockets.Remove(*Socket);
}

bool TWatchedSocket::HandOver(const TJoinHalf &Half) {
  if (!Socket)
    return false;
  // Must come before the half runs: the half may move the socket out and free it, which would
  // leave a dangling pointer in the set.
  Sockets.Remove(*Socket);
  const bool isTaken = Half(Socket) && !Socket;
  // Adding it again also disconnects it if the stop came while the half had it.
  if (Socket)
    Sockets.Add(*Socket);
  return isTaken;
}

} // namespace vm
