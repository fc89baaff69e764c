// A real program that shares a file with mobile devices, and a mobile
// device on loopback: the device joins the program's group, announces
// itself as "ios", hears of the shared file, then of a file that appears
// in the program's mobile-box folder.

#include "tests/app/NetworkProcessSupport.h"
#include "tests/network/MobileDeviceSupport.h"

namespace vm::test {
namespace {

bool StartsWith(const std::string &Line, const std::string &Start) {
  return Line.rfind(Start, 0) == 0;
}

TEST(MobileBoxProcess, AMobileDeviceHearsOfTheSharedFilesThenOfANewFileInTheMobileBox) {
  TTempFolder root;
  const std::string ip = "127.0.0.2";
  const std::string home = root / "ann", box = root / "Vaultmoor.Mobile Box";
  const std::string shared = root / "shared notes.txt";
  std::filesystem::create_directories(home);
  std::filesystem::create_directories(box);
  WriteFileText(shared, "abc");
  WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n");
  WriteFileText(home + "/MyInfo.dat",
                "<vm>" + MyPcSection("PCAAAAA2", "Ann", ip) +
                    "<mcif><cpl><lc><cp>" + box + "</cp></lc></cpl></mcif>"
                    "<mmb><mbl><lc><p>" + shared + "</p><if>-1</if></lc></mbl></mmb></vm>");
  auto ann = StartProgram(root.Path(), home, {"h"},
                          {{"VAULTMOOR_LISTEN_ADDRESS", ip},
                           {"VAULTMOOR_DISCOVERY_PORT", FreeUdpPort()}});
  const int port = ListeningPort(*ann, ip);
  ASSERT_NE(port, 0) << LinesText(*ann);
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
