#pragma once
// A UDP socket for LAN discovery: bound to an address and port, allowed to
// send broadcasts, datagrams of at most 64 KiB. Every datagram it sends
// goes through the egress guard; each one received comes with its
// sender's address. Shutdown from another thread ends a waiting Receive.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace vm {

class TUdpSocket {
public:
  static constexpr size_t MaxDatagram = 64 * 1024;

  TUdpSocket() = default;
  ~TUdpSocket();
  TUdpSocket(const TUdpSocket &) = delete;
  TUdpSocket &operator=(const TUdpSocket &) = delete;

  // Port "0" takes any free port. SO_REUSEADDR, so several programs on one
  // machine can share the discovery port.
  bool Open(const std::string &Address, const std::string &Port);
  uint16_t getPort() const { return Port; }
  bool SendTo(const std::string &Ip, const std::string &Port, const std::string &Datagram);
  // False on a time-out, after Shutdown, or for a datagram over the bound
  // (which is dropped).
  bool Receive(std::string &Datagram, std::string &FromIp, std::string &FromPort,
               std::chrono::milliseconds Wait);
  // Ends a Receive in another thread; the socket is closed by Close or
  // when the object goes.
  void Shutdown();
  void Close();

private:
  std::atomic<int> Fd{-1};
  std::atomic<bool> IsShut{false};
  uint16_t Port = 0;
};

} // namespace vm
