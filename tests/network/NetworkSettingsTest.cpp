// The network settings of the program, from the environment and
// "setting.ini".

#include "network/NetworkSettings.h"

#include "tests/support/CommaLocale.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

// The program's settings with this "setting.ini".
TNetworkSettings ProgramSettings(const std::string &Ini) {
  // The folder lives until the function returns, so "setting.ini" is there while Program reads it.
  test::TTempFolder folder;
  test::WriteFileText(folder.Path() + "/setting.ini", Ini);
  return TNetworkSettings::Program(folder.Path() + "/setting.ini");
}

// Each value falls back to its default on its own. Port 70000 is above 65535, "1.2.3" is no full
// address, and the list ",x,1.2.3" ends up empty because every entry is dropped. "0,5" is not read
// as a half or as 0.5 cut short: the scale becomes 1.0, as it does for 0.
TEST(ProgramNetworkSettings, SettingIniNamesTheBindAddressDiscoveryAndTimeScale) {
  struct TCase {
    const char *Name;
    std::string Ini;
    std::string Address, DiscoveryPort;
    std::vector<std::string> Targets;
    double Scale;
  } cases[] = {
      // Confined test programs listen on loopback unless told otherwise.
      {"nothing set", "", "127.0.0.1", "6542", {}, 1.0},
      {"all set",
       "[Network]\nListenAddress=127.0.0.3\nDiscoveryPort=16542\n"
       "BroadcastTargets=127.255.255.255, 10.77.0.255\nTimeScale=0.05\n",
       "127.0.0.3", "16542", {"127.255.255.255", "10.77.0.255"}, 0.05},
      {"unreadable values are the defaults",
       "[Network]\nListenAddress=my-host\nDiscoveryPort=70000\n"
       "BroadcastTargets=,x,1.2.3\nTimeScale=0,5\n",
       "127.0.0.1", "6542", {}, 1.0},
      {"scale out of range", "[Network]\nTimeScale=0\n", "127.0.0.1", "6542", {}, 1.0},
  };
  // Every test program hears no discovery unless it asks.
  test::TScopedEnvironment discovery("VAULTMOOR_DISCOVERY_PORT", "");
  for (const auto &c : cases) {
    const TNetworkSettings settings = ProgramSettings(c.Ini);
    EXPECT_EQ(settings.ListenAddress, c.Address) << c.Name;
    // The variable set to empty above counts as not set, so the port of the file or the default
    // 6542 comes through. Without that line the port would be 0, as the environment of the test
    // programs has it.
    EXPECT_EQ(settings.DiscoveryPort, c.DiscoveryPort) << c.Name;
    EXPECT_EQ(settings.BroadcastTargets, c.Targets) << c.Name;
    // A value such as 0.05 has no exact binary form, so the comparison allows for rounding.
    EXPECT_DOUBLE_EQ(settings.TimeScale, c.Scale) << c.Name;
  }
}

// A readable value within the range is taken as it is: 134217728 is 128 MiB. The value 12 is too
// small and gives 64 MiB, the same as no value or one that is no number. A value that is too large
// is cut to 1024 MiB instead.
TEST(ProgramNetworkSettings, TheStreamBoundOfTransfersIntoMemoryIsRanged) {
  constexpr size_t MiB = 1024 * 1024;
  const struct {
    std::string Ini;
    size_t Expected;
  } cases[] = {
      {"", 64 * MiB},
      {"[Network]\nReceiveStreamLimit=134217728\n", 128 * MiB},
      {"[Network]\nReceiveStreamLimit=12\n", 64 * MiB},
      {"[Network]\nReceiveStreamLimit=99999999999\n", 1024 * MiB},
      {"[Network]\nReceiveStreamLimit=lots\n", 64 * MiB},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ProgramSettings(c.Ini).ReceiveStreamLimit, c.Expected) << c.Ini;
}

// The check is on when the key is missing, so leaving it out of the file cannot switch it off by
// accident.
TEST(ProgramNetworkSettings, ThePeerAddressCheckIsOnUnlessSwitchedOff) {
  const struct {
    std::string Ini;
    bool Expected;
  } cases[] = {
      {"", true},
      {"[Network]\nCheckPeerAddress=0\n", false},
      {"[Network]\nCheckPeerAddress=1\n", true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ProgramSettings(c.Ini).CheckPeerAddress, c.Expected) << c.Ini;
}

TEST(ProgramNetworkSettings, SettingIniNamesWhereTheRouterSearchGoes) {
  struct TCase {
    const char *Name;
    std::string Ini;
    std::vector<std::string> Targets;
    std::string Port;
  } cases[] = {
      {"nothing set: the default targets at 1900", "", {}, "1900"},
      {"both set", "[Network]\nSsdpTargets=127.0.0.5, x,10.0.0.1\nSsdpPort=11900\n",
       {"127.0.0.5", "10.0.0.1"}, "11900"},
      {"an unreadable port", "[Network]\nSsdpPort=70000\n", {}, "1900"},
  };
  for (const auto &c : cases) {
    const TNetworkSettings settings = ProgramSettings(c.Ini);
    EXPECT_EQ(settings.SsdpTargets, c.Targets) << c.Name;
    EXPECT_EQ(settings.SsdpPort, c.Port) << c.Name;
  }
}

using ProgramNetworkSettingsCommaLocale = test::CommaLocale;

// A reader that follows a locale with a decimal comma stops at the point and takes 0.25 for 0. The
// file must mean the same under every locale.
TEST_F(ProgramNetworkSettingsCommaLocale, TheTimeScaleReadsTheSame) {
  test::TTempFolder folder;
  test::WriteFileText(folder.Path() + "/setting.ini", "[Network]\nTimeScale=0.25\n");
  EXPECT_DOUBLE_EQ(TNetworkSettings::Program(folder.Path() + "/setting.ini").TimeScale, 0.25);
}

TEST(ProgramNetworkSettings, TheEnvironmentWinsOverSettingIni) {
  test::TTempFolder folder;
  test::WriteFileText(folder.Path() + "/setting.ini",
                      "[Network]\nListenAddress=127.0.0.3\nDiscoveryPort=16542\n");
  // The variable has to be set before Program is called and stays set to the end of the test.
  test::TScopedEnvironment address("VAULTMOOR_LISTEN_ADDRESS", "127.0.0.4");
  const TNetworkSettings settings = TNetworkSettings::Program(folder.Path() + "/setting.ini");
  EXPECT_EQ(settings.ListenAddress, "127.0.0.4");
  // The file asks for 16542, but the environment already holds a port for all test programs, and
  // this test does not override it.
  EXPECT_EQ(settings.DiscoveryPort, "0") << "as every test program has it";
}

// The address is read from the section [Web]; the same key under [Network] is ignored. A value in
// the environment wins over the file, and an empty one counts as not set.
TEST(ProgramNetworkSettings, TheWebServiceAddressIsEmptyUnlessSet) {
  struct TCase {
    std::string Ini, Environment, Expected;
  } cases[] = {
      {"", "", ""},
      {"[Web]\nBaseAddress=http://127.0.0.1:8080/\n", "", "http://127.0.0.1:8080/"},
      {"[Network]\nBaseAddress=http://127.0.0.1:8080/\n", "", ""},
      {"[Web]\nBaseAddress=http://127.0.0.1:8080/\n", "http://127.0.0.2:9/", "http://127.0.0.2:9/"},
  };
  for (const auto &c : cases) {
    test::TTempFolder folder;
    test::WriteFileText(folder.Path() + "/setting.ini", c.Ini);
    // The variable is set anew for each case, also to empty, so that a value from outside the test
    // cannot change a result.
    test::TScopedEnvironment web("VAULTMOOR_WEB_BASE_ADDRESS", c.Environment);
    EXPECT_EQ(TNetworkSettings::Program(folder.Path() + "/setting.ini").WebBaseAddress, c.Expected)
        << c.Ini << " " << c.Environment;
  }
}

} // namespace
} // namespace vm
