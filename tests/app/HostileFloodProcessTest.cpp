// A real program as the target of strangers whose connections each try to
// make it hold a bulk answer of 256 MiB, in every connection type that
// reads before trust: its memory stays bounded, and an honest connection
// is still served.

#include "tests/app/NetworkProcessSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

const std::string BigStart = "</Sedgewickmarsh_Big_Mark_RevStr_Start>";

// The peak resident memory of a process, in KiB; 0 when unreadable.
size_t PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stoul(line.substr(6));
  return 0;
}

// A raw connection from a loopback source address, its sends and reads
// each bounded by a few seconds.
class TRawPeer {
public:
  TRawPeer(const std::string &source, int port) : Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    timeval wait{5, 0};
    ::setsockopt(Fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    ::bind(Fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, StorageIp.c_str(), &to.sin_addr);
    IsConnected = ::connect(Fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
  }
  ~TRawPeer() { ::close(Fd); }

  bool Send(const std::string &bytes) {
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t sent = ::send(Fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (sent <= 0)
        return false;
      at += static_cast<size_t>(sent);
    }
    return true;
  }
  // One line without its CR LF; empty when none came.
  std::string ReadLine() {
    std::string line;
    char c = 0;
    while (line.size() < 4096 && ::recv(Fd, &c, 1, 0) == 1) {
      if (c == '\n')
        return line.empty() || line.back() != '\r' ? line : line.substr(0, line.size() - 1);
      line += c;
    }
    return {};
  }
  // The opening handshake for a connection type; the edition answer.
  std::string Open(const std::string &type) {
    if (ReadLine().find("ConnResult") == std::string::npos)
      return {};
    Send(R"({"MsgType":"TcpConnect","MsgStr":"{\"ConnEdiiton\":\"26\",\"ConnType\":\")" + type +
         "\\\"}\"}\r\n");
    return ReadLine();
  }

  bool IsConnected = false;

private:
  int Fd;
};

TEST(HostileFloodProcess, FortyBulkStringsThatWereNotAskedForLeaveMemoryBoundedAndTheProgramServing) {
  TTempFolder root;
  const std::string home = root / "storer", storage = root / "storage";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(storage);
  WriteFileText(home + "/MyInfo.dat", "<vm>" + MyPcSection(StorageID, "Bob", StorageIp) +
                                          "<mcif><cpl><lc><cp>" + storage +
                                          "</cp></lc></cpl></mcif></vm>");
  auto program = StartProgram(root.Path(), home, {"h"},
                              {{"VAULTMOOR_LISTEN_ADDRESS", StorageIp},
                               {"VAULTMOOR_DISCOVERY_PORT", FreeUdpPort()}});
  const int port = ListeningPort(*program, StorageIp);
  ASSERT_NE(port, 0) << LinesText(*program);
  const size_t before = PeakKiB(program->getPid());

  // Forty strangers, one address each, each in a type that reads before it
  // trusts; each sends up to 256 MiB of content lines after the marker.
  const char *types[] = {"CloudFileRequest", "SearchServer", "Server", "Client"};
  std::vector<std::thread> flooders;
  std::atomic<size_t> mostSent{0};
  for (int i = 0; i < 40; ++i)
    flooders.emplace_back([&, i] {
      TRawPeer peer("127.0.1." + std::to_string(i + 1), port);
      if (!peer.IsConnected || peer.Open(types[i % 4]).find("OK") == std::string::npos)
        return;
      const std::string line(64 * 1024 - 2, 'x');
      size_t sent = 0;
      const auto end = std::chrono::steady_clock::now() + 60s;
      if (peer.Send(BigStart + "\r\n"))
        while (sent < (256u << 20) && std::chrono::steady_clock::now() < end &&
               peer.Send(line + "\r\n"))
          sent += line.size() + 2;
      size_t seen = mostSent.load();
      while (sent > seen && !mostSent.compare_exchange_weak(seen, sent)) {
      }
    });
  for (auto &flooder : flooders)
    flooder.join();
  const size_t after = PeakKiB(program->getPid());

  // An honest handshake is answered as ever.
  TRawPeer honest("127.0.0.2", port);
  ASSERT_TRUE(honest.IsConnected);
  EXPECT_NE(honest.Open("TestConn").find("OK"), std::string::npos);
  EXPECT_LT(mostSent.load(), 64u << 20) << "a stranger's big string was taken on";
  EXPECT_LT(after - before, 64u * 1024) << before << " KiB before, " << after << " KiB after";
  std::cerr << "peak " << before << " KiB before, " << after << " KiB after\n";
  StopAndExpectCleanExit(*program);
}

} // namespace
} // namespace vm
