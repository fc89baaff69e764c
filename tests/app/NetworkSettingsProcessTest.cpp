// Two real programs that cannot meet by discovery (each listens for
// broadcasts on a port of its own): Bob's user opens Settings, connects to
// "a Computer" with Ann's address and port, and Ann comes online in Bob's
// "Nework Status" window; Bob's storage folder stays shared.

#include "tests/app/NetworkProcessSupport.h"

namespace vm::test {
namespace {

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
  std::filesystem::create_directories(AnnHome);
  std::filesystem::create_directories(BobHome);
  WriteFileText(AnnHome + "/MyInfo.dat", "<vm>" + MyPcSection("PCAAAAA2", "Ann", annIp) + "</vm>");
  const std::string bobShare = Root / "bob-share";
  std::filesystem::create_directories(bobShare);
  WriteFileText(BobHome + "/MyInfo.dat", "<vm>" + MyPcSection("PCBBBBB3", "Bob", bobIp) +
                                             "<mcif><cpl><lc><cp>" + bobShare +
                                             "</cp></lc></cpl></mcif></vm>");

  auto ann = Start(AnnHome, annIp, {});
  // The port Bob's user types.
  const std::string annPort = std::to_string(ListeningPort(*ann, annIp));
  ASSERT_NE(annPort, "0") << LinesText(*ann);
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
  // Bob keeps the mode and the address for the next start, and the OK
  // that changed only the mode left his storage folder shared.
  const std::string store = ReadFileText(BobHome + "/MyInfo.dat");
  EXPECT_NE(store.find(annPort), std::string::npos) << store;
  EXPECT_TRUE(TStoreFile(BobHome + "/MyInfo.dat")
                  .Has("/vm/mcif/cpl/lc[cp=$folder]", {{"folder", bobShare}}))
      << store;
}

} // namespace
} // namespace vm::test
