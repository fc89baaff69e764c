// This computer's addresses, names and ID, read through a fake
// environment.

#include "network/Addresses.h"
#include "network/ComputerID.h"

#include "foundation/MyEncrypt.h"
#include "foundation/MyIniFile.h"
#include "tests/network/FakeAddressEnvironment.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace vm {
namespace {

using test::TFakeAddressEnvironment;

using TList = std::vector<std::string>;

TEST(MyIpList, PrefersTheFirst192168OneThenThe192168Addresses) {
  struct TCase {
    TList Order;
    TList Expected;
  };
  const TCase cases[] = {
      {{"10.0.0.5", "192.168.0.7", "192.168.1.9"}, {"192.168.1.9", "192.168.0.7", "10.0.0.5"}},
      {{"10.0.0.5", "172.16.0.2"}, {"10.0.0.5", "172.16.0.2"}},
      {{"10.0.0.5", "192.168.10.3"}, {"192.168.10.3", "10.0.0.5"}},
      {{"192.168.1.2", "192.168.1.3"}, {"192.168.1.2", "192.168.1.3"}},
      {{"10.0.0.5"}, {"10.0.0.5"}},
  };
  for (const auto &c : cases) {
    TFakeAddressEnvironment environment;
    environment.Add("lo", "127.0.0.1", "255.0.0.0", true, true);
    for (size_t i = 0; i < c.Order.size(); ++i)
      environment.Add("eth" + std::to_string(i), c.Order[i]);
    EXPECT_EQ(MyIpList::get(environment), c.Expected) << c.Order.front();
    // The single address must agree with the head of the list.
    EXPECT_EQ(MyIp::get(environment), c.Expected.front());
  }
}

TEST(MyIpList, LeavesOutLoopbackAndAdaptersThatAreDownAndFallsBackToLoopback) {
  TFakeAddressEnvironment environment;
  environment.Add("lo", "127.0.0.1", "255.0.0.0", true, true);
  environment.Add("wlan0", "10.1.1.1", "255.255.0.0", false);
  // With wlan0 down, nothing but loopback is left, so it is the answer. Once eth0 is added below,
  // loopback is replaced, not listed after it.
  EXPECT_EQ(MyIpList::get(environment), TList{"127.0.0.1"});
  environment.Add("eth0", "10.2.2.2");
  EXPECT_EQ(MyIpList::get(environment), TList{"10.2.2.2"});
}

TEST(MyBroadcastIpList, IsEachAdaptersAddressOrTheComplementOfItsMask) {
  EXPECT_EQ(MyBroadcastIpList::getBroadcastIp("192.168.3.4", "255.255.255.0"), "192.168.3.255");
  EXPECT_EQ(MyBroadcastIpList::getBroadcastIp("10.1.2.3", "255.0.0.0"), "10.255.255.255");
  // The mask's 240 leaves 15 as its complement, so the third number 5 becomes 15 and the last
  // becomes 255.
  EXPECT_EQ(MyBroadcastIpList::getBroadcastIp("172.16.5.9", "255.255.240.0"), "172.16.15.255");
  EXPECT_EQ(MyBroadcastIpList::getBroadcastIp("1.2.3", "255.255.255.0"), "");
  TFakeAddressEnvironment environment;
  environment.Add("lo", "127.0.0.1", "255.0.0.0", true, true);
  environment.Add("eth0", "192.168.3.4");
  environment.Add("eth0", "192.168.9.4");
  environment.Add("eth1", "192.168.3.77");
  environment.Add("eth2", "10.0.0.8", "255.255.0.0");
  environment.Add("eth3", "10.9.0.8", "255.255.0.0", false);
  EXPECT_EQ(MyBroadcastIpList::get(environment), (TList{"192.168.3.255", "10.0.255.255"}));
}

TEST(MyParseHost, AddressAndPortTexts) {
  // Exactly four plain numbers up to 255. The trailing space and the signs are here because a
  // lenient number conversion would accept them.
  const std::pair<const char *, bool> ips[] = {
      {"0.0.0.0", true},   {"192.168.1.20", true}, {"255.255.255.255", true},
      {"1.2.3", false},    {"1.2.3.256", false},   {"1..2.3", false},
      {"a.b.c.d", false},  {"1.2.3.4.5", false},   {"", false},
      {"1.2.3.4 ", false}, {"+1.2.3.4", false},    {"-1.2.3.4", false},
  };
  for (const auto &[text, expected] : ips)
    EXPECT_EQ(MyParseHost::IsIpStr(text), expected) << text;
  // The valid range is 1 to 65535, tested at both ends and one step outside.
  const std::pair<const char *, bool> ports[] = {
      {"1", true},     {"9595", true}, {"65535", true}, {"0", false},
      {"65536", false}, {"-5", false}, {"95a", false},  {"", false},
  };
  for (const auto &[text, expected] : ports)
    EXPECT_EQ(MyParseHost::IsPortStr(text), expected) << text;
}

TEST(MyParseHost, HostToIpTakesTheFirstAddress) {
  TFakeAddressEnvironment environment;
  environment.Names["nas.local"] = {"10.0.0.9", "10.0.0.10"};
  std::string ip;
  ASSERT_TRUE(MyParseHost::HostToIP(environment, "nas.local", ip));
  EXPECT_EQ(ip, "10.0.0.9");
  EXPECT_FALSE(MyParseHost::HostToIP(environment, "unknown", ip));
}

TEST(MyParseHost, TheConfinedSystemResolverAsksNoNameServer) {
  const auto &system = TAddressEnvironment::System();
  std::string ip;
  ASSERT_TRUE(MyParseHost::HostToIP(system, "localhost", ip));
  EXPECT_EQ(ip, "127.0.0.1");
  ASSERT_TRUE(MyParseHost::HostToIP(system, "127.0.0.9", ip));
  EXPECT_EQ(ip, "127.0.0.9");
  // A name that needs a name server has to fail, even on a computer with a working network;
  // localhost and numeric addresses above still resolve.
  EXPECT_FALSE(MyParseHost::HostToIP(system, "example.com", ip));
}

TEST(MyNetworkConnUtil, ALanAddressSharesItsPrivateFirstNumberWithOneOfOurs) {
  TFakeAddressEnvironment environment;
  environment.Add("eth0", "192.168.1.20");
  environment.Add("eth1", "10.0.0.5");
  const std::pair<const char *, bool> cases[] = {
      {"192.168.7.7", true}, {"10.200.0.1", true}, {"172.16.0.1", false},
      {"8.8.8.8", false},    {"193.0.0.1", false}, {"", false},
  };
  for (const auto &[ip, expected] : cases)
    EXPECT_EQ(MyNetworkConnUtil::getIsLanIp(environment, ip), expected) << ip;
}

TEST(MyUpnpUtil, TheDefaultInternetPortFollowsTheLastNumber) {
  // The port is 7575 plus the last number: 20 gives 7595 and 255 gives 7830. An address that does
  // not parse gives an empty text.
  EXPECT_EQ(MyUpnpUtil::getUpnpPort("192.168.1.20"), "7595");
  EXPECT_EQ(MyUpnpUtil::getUpnpPort("10.0.0.255"), "7830");
  EXPECT_EQ(MyUpnpUtil::getUpnpPort("1.2.3"), "");
  EXPECT_EQ(MyUpnpUtil::getUpnpPort("1.2.3.x"), "");
}

TEST(MyComputerName, IsTheHostNameWithinItsBound) {
  TFakeAddressEnvironment environment;
  EXPECT_EQ(MyComputerName::get(environment), "ann-desktop");
  // A longer host name is cut to the bound, not refused.
  environment.Host = std::string(300, 'n');
  EXPECT_EQ(MyComputerName::get(environment).size(), MyComputerName::MaxLength);
  EXPECT_FALSE(MyComputerName::get(TAddressEnvironment::System()).empty());
}

TEST(DefaultGateway, IsReadFromTheRouteTable) {
  // The row with destination 00000000 is the default route. Its gateway is hex with the lowest
  // byte first, so 0102A8C0 reads backwards as C0 A8 02 01, or 192.168.2.1. The row above it is a
  // plain network route without a gateway.
  const std::string route =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n"
      "eth0\t0002A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n"
      "eth0\t00000000\t0102A8C0\t0003\t0\t0\t0\t00000000\n";
  EXPECT_EQ(ReadDefaultGateway(route), "192.168.2.1");
  EXPECT_EQ(ReadDefaultGateway("Iface\tDestination\tGateway\n"), "");
}

// Exactly Length characters, each a digit or a capital letter.
bool IsPcID(const std::string &id) {
  if (id.size() != TComputerIDSource::Length)
    return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')))
      return false;
  return true;
}

TEST(ComputerID, IsMadeOnceAndKeptEnciphered) {
  test::TTempFolder folder;
  const std::string ini = folder / "MyConfig.dat";
  const std::string id = TComputerIDSource(ini).get();
  EXPECT_TRUE(IsPcID(id)) << id;
  // The next run reads it back.
  EXPECT_EQ(TComputerIDSource(ini).get(), id);
  // Read through a new file object, so this sees what reached the disk: not the ID itself but a
  // text that decodes to it.
  const std::string stored = TMyIniFile(ini).ReadString("Vaultmoor", "ComputerID", "");
  EXPECT_NE(stored, id);
  EXPECT_EQ(MyEncrypt::DecodeStr(stored), id);
}

TEST(ComputerID, AStoredIdIsUsed) {
  test::TTempFolder folder;
  const std::string ini = folder / "MyConfig.dat";
  TMyIniFile file(ini);
  file.WriteString("Vaultmoor", "ComputerID", MyEncrypt::EncodeStr("ABCD1234"));
  // The ID has to be on disk first, since the source opens the file by its path and would
  // otherwise make a new one.
  ASSERT_TRUE(file.UpdateFile());
  EXPECT_EQ(TComputerIDSource(ini).get(), "ABCD1234");
}

TEST(ComputerID, WithoutAWritableFileEachRunHasItsOwnId) {
  test::TTempFolder folder;
  // A regular file stands where the folder would be, which stops the write even for a user whom
  // permissions do not hold back.
  test::WriteFileText(folder / "not-a-folder", "");
  // Its folder cannot be made, so the file can never be written.
  const std::string ini = folder / "not-a-folder/MyConfig.dat";
  std::set<std::string> ids;
  // Each source stands for one run of the program. Asking it twice shows that the ID is kept in
  // memory when it cannot be saved.
  for (int run = 0; run < 20; ++run) {
    TComputerIDSource source(ini);
    const std::string id = source.get();
    EXPECT_TRUE(IsPcID(id)) << id;
    EXPECT_EQ(source.get(), id) << "the whole run keeps it";
    ids.insert(id);
  }
  // Made one right after another: a generator seeded from the clock would
  // repeat itself here.
  EXPECT_EQ(ids.size(), 20u);
}

} // namespace
} // namespace vm
