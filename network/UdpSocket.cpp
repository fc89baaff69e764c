/*
 * Sends and receives whole datagrams on one bound socket, which Open must have set up first.
 * Receive polls until its deadline and passes over wake-ups that bring no usable datagram.
 * Shutdown raises IsShut and wakes that poll without closing the descriptor, so the number stays
 * valid for the receiving thread until Close takes it away.
 */
#include "network/UdpSocket.h"

#include "foundation/ValueText.h"
#include "network/EgressGuard.h"
#include "network/SocketAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace vm {

TUdpSocket::~TUdpSocket() { Close(); }

bool TUdpSocket::Open(const std::string &Address, const std::string &PortText) {
  Close();
  sockaddr_storage address{};
  unsigned length = 0;
  if (!MySocketAddress::Parse(Address, PortText, true, address, length))
    return false;
  int fd = ::socket(address.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0) {
    ::close(fd);
    return false;
  }
  Port = MySocketAddress::getBoundPort(fd);
  // Close above has set the flag; left so, each Receive would return false at once.
  IsShut = false;
  Fd = fd;
  return true;
}

bool TUdpSocket::SendTo(const std::string &Ip, const std::string &PortText,
                        const std::string &Datagram) {
  if (Datagram.size() > MaxDatagram || Fd < 0)
    return false;
  sockaddr_storage address{};
  unsigned length = 0;
  if (!MySocketAddress::Parse(Ip, PortText, false, address, length))
    return false;
  // Fewer bytes accepted than given counts as a failure.
  return MyEgressGuard::SendTo(Fd, Datagram.data(), Datagram.size(), MSG_NOSIGNAL,
                               reinterpret_cast<sockaddr *>(&address), length) ==
         static_cast<ssize_t>(Datagram.size());
}

bool TUdpSocket::Receive(std::string &Datagram, std::string &FromIp, std::string &FromPort,
                         std::chrono::milliseconds Wait) {
  const auto deadline = std::chrono::steady_clock::now() + Wait;
  // MSG_TRUNC makes recvfrom return the datagram's real length: one of 70000 bytes gives 70000
  // although the buffer holds 65537. It is then recognised as too long and skipped, and the wait
  // goes on with the time left.
  std::vector<char> buffer(MaxDatagram + 1);
  while (!IsShut) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline -
                                                            std::chrono::steady_clock::now());
    pollfd waiting{Fd, POLLIN, 0};
    // Never negative, which poll would take as a wait without limit.
    int ready = ::poll(&waiting, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
    if (ready < 0 && errno == EINTR)
      continue;
    // Shutdown also wakes the poll, so the flag is looked at again before receiving.
    if (ready <= 0 || IsShut)
      return false;
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t got = ::recvfrom(Fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                             reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (got < 0) {
      // The poll can report a datagram that is gone by now; waiting resumes under the same
      // deadline.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        continue;
      return false;
    }
    if (static_cast<size_t>(got) > MaxDatagram)
      continue;
    Datagram.assign(buffer.data(), static_cast<size_t>(got));
    MySocketAddress::getTexts(from, FromIp, FromPort);
    return true;
  }
  return false;
}

void TUdpSocket::Shutdown() {
  // Set before the wake-up, so the woken Receive sees it.
  IsShut = true;
  int fd = Fd;
  if (fd >= 0)
    ::shutdown(fd, SHUT_RDWR);
}

void TUdpSocket::Close() {
  IsShut = true;
  int fd = Fd.exchange(-1);
  if (fd >= 0)
    ::close(fd);
}

} // namespace vm
