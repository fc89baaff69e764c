// Two real programs that cannot meet by discovery (each listens for
// broadcasts on a port of its own): Bob's user opens Settings, connects to
// "a Computer" with Ann's address and port, and Ann comes online in Bob's
// "Nework Status" window.

#include "tests/app/NetworkProcessSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm::test {
namespace {

// A TCP port on the address that nobody listens on now.
std::string FreeTcpPort(const std::string &ip) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
  std::string port;
  socklen_t length = sizeof address;
  if (::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
      ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0)
    port = std::to_string(ntohs(address.sin_port));
  ::close(probe);
  return port;
}

class NetworkSettingsProcess : public ::testing::Test {
protected:
  std::unique_ptr<TChildProcess> Start(const std::string &home, const std::string &ip,
                                       TChildProcess::TEnvironment more) {
    WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n");
    more["VAULTMOOR_LISTEN_ADDRESS"] = ip;
    more["VAULTMOOR_DISCOVERY_PORT"] = FreeUdpPort();
    return StartProgram(Root.Path(), home, {"h"}, more);
  }

  TTempFolder Root;
  const std::string AnnHome = Root / "ann", BobHome = Root / "bob";
};

TEST_F(NetworkSettingsProcess, ConnectingToAComputerInSettingsBringsItOnlineInTheStatusWindow) {
  const std::string annIp = "127.0.0.2", bobIp = "127.0.0.3";
  const std::string annPort = FreeTcpPort(annIp);
  ASSERT_FALSE(annPort.empty());
  std::filesystem::create_directories(AnnHome);
  std::filesystem::create_directories(BobHome);
  // Ann listens on a port Bob's user can type.
  WriteFileText(AnnHome + "/MyInfo.dat", "<vm><mpi><pi>PCAAAAA2</pi><pn>Ann</pn><li>" + annIp +
                                             "</li><lp>" + annPort + "</lp><ip>0</ip></mpi></vm>");
  WriteFileText(BobHome + "/MyInfo.dat", "<vm>" + MyPcSection("PCBBBBB3", "Bob", bobIp) + "</vm>");

  auto ann = Start(AnnHome, annIp, {});
  ASSERT_TRUE(ann->WaitForLine("started hidden", ProgramStartTime)) << LinesText(*ann);
  auto bob = Start(BobHome, bobIp,
                   {{"QT_PLUGIN_PATH", VAULTMOOR_TEST_PLUGINS},
                    {"QT_QPA_GENERIC_PLUGINS", "vaultmoortestdriver"},
                    {"VAULTMOOR_TEST_DRIVE", "connect:" + annIp + ":" + annPort}});
  ASSERT_TRUE(bob->WaitForLine("driver: settings applied", ProgramStartTime)) << LinesText(*bob);

  auto annShown = [&bob] {
    for (const auto &line : bob->Lines())
      if (line == "driver status: Ann Online" || line == "driver status: Ann Server")
        return true;
    return false;
  };
  EXPECT_TRUE(EventuallyWhileRunning({ann.get(), bob.get()}, annShown, NetworkSettle))
      << LinesText(*bob);

  StopAndExpectCleanExit(*bob);
  StopAndExpectCleanExit(*ann);
  // Bob keeps the mode and the address for the next start.
  const std::string store = ReadFileText(BobHome + "/MyInfo.dat");
  EXPECT_NE(store.find(annPort), std::string::npos) << store;
}

} // namespace
} // namespace vm::test
