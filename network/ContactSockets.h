#pragma once
// The sockets that the contact threads of one handler are talking on, so
// that stopping the handler ends their exchanges at once instead of after
// their read waits.

#include "network/TcpSocket.h"

#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace vm {

class TContactSockets {
public:
  void Add(TTcpSocket &Socket);
  void Remove(TTcpSocket &Socket);
  // Disconnects every socket, and every one added from now on.
  void DisconnectAll();
  bool IsStopped();

private:
  std::mutex Lock;
  std::set<TTcpSocket *> Sockets;
  bool Stopped = false;
};

// One contact's socket: owned and watched until the contact ends, unless
// a join half takes it.
class TWatchedSocket {
public:
  using TJoinHalf = std::function<bool(std::unique_ptr<TTcpSocket> &Socket)>;

  TWatchedSocket(TContactSockets &Sockets, std::unique_ptr<TTcpSocket> Socket);
  ~TWatchedSocket();
  TWatchedSocket(const TWatchedSocket &) = delete;
  TWatchedSocket &operator=(const TWatchedSocket &) = delete;

  TTcpSocket &operator*() { return *Socket; }
  TTcpSocket *operator->() { return Socket.get(); }
  // Still here: no join half has taken it.
  bool IsHeld() const { return Socket != nullptr; }

  // Runs a join half on the socket, which is not watched while the half
  // has it. True when the half took it; false when it failed and gave the
  // socket back.
  bool HandOver(const TJoinHalf &Half);

private:
  TContactSockets &Sockets;
  std::unique_ptr<TTcpSocket> Socket;
};

} // namespace vm
