// A real program that shares a file with mobile devices, and a mobile
// device on loopback: the device joins the program's group, announces
// itself as "ios", hears of the shared file, then of a file that appears
// in the program's mobile-box folder.

#include "tests/app/NetworkProcessSupport.h"
#include "tests/network/MobileDeviceSupport.h"

#include <arpa/inet.h>

namespace vm::test {
namespace {

// A TCP port on the address that nobody listens on now.
int FreeTcpPort(const std::string &ip) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  int port = 0;
  socklen_t length = sizeof address;
  if (::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(probe);
  return port;
}

bool StartsWith(const std::string &Line, const std::string &Start) {
  return Line.rfind(Start, 0) == 0;
}

TEST(MobileBoxProcess, AMobileDeviceHearsOfTheSharedFilesThenOfANewFileInTheMobileBox) {
  TTempFolder root;
  const std::string ip = "127.0.0.2";
  const int port = FreeTcpPort(ip);
  ASSERT_NE(port, 0);
  const std::string home = root / "ann", box = root / "Vaultmoor.Mobile Box";
  const std::string shared = root / "shared notes.txt";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(box);
  WriteFileText(shared, "abc");
  WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n");
  WriteFileText(home + "/MyInfo.dat",
                "<vm><mpi><pi>PCAAAAA2</pi><pn>Ann</pn><li>" + ip + "</li><lp>" +
                    std::to_string(port) + "</lp><ip>0</ip></mpi>"
                    "<mcif><cpl><lc><cp>" + box + "</cp></lc></cpl></mcif>"
                    "<mmb><mbl><lc><p>" + shared + "</p><if>-1</if></lc></mbl></mmb></vm>");
  auto ann = StartProgram(root.Path(), home, {"h"},
                          {{"VAULTMOOR_LISTEN_ADDRESS", ip},
                           {"VAULTMOOR_DISCOVERY_PORT", FreeUdpPort()}});
  ASSERT_TRUE(ann->WaitForLine("network settled: PCAAAAA2 server, 1 computers", NetworkSettle))
      << LinesText(*ann);

  // Only builds the device's messages.
  TTestLinks links;
  TNetworkNode messages(LoopbackSettings(ip), links.Links(), MobileDeviceTimings());
  TMobileDevice phone(ip, port, "P7");
  ASSERT_TRUE(phone.IsJoined);
  ASSERT_TRUE(phone.Announce(messages, "ios"));
  const std::vector<std::string> listed = phone.LinesUntilMatch(
      [&](const std::string &line) { return StartsWith(line, "CREATE: " + shared + "|3|"); },
      std::chrono::seconds(30));
  ASSERT_FALSE(listed.empty()) << LinesText(*ann);
  EXPECT_TRUE(StartsWith(listed.back(), "PCAAAAA2 CREATE: " + shared + "|3|")) << listed.back();

  WriteFileText(box + "/photo.jpg", "12345");
  const std::vector<std::string> changed = phone.LinesUntilMatch(
      [&](const std::string &line) { return StartsWith(line, "CREATE: " + box + "/photo.jpg|"); },
      std::chrono::seconds(30));
  ASSERT_FALSE(changed.empty());
  EXPECT_TRUE(StartsWith(changed.back(), "PCAAAAA2 CREATE: " + box + "/photo.jpg|"))
      << changed.back();

  StopAndExpectCleanExit(*ann);
}

} // namespace
} // namespace vm::test
