// Two real programs, each with its own data folder and loopback address,
// meet by LAN discovery. The first keeps an unfinished backup item to a
// storage folder of the second; once the storage computer is online at the
// owner the item runs by itself, the storage folder holds the owner's
// files under the owner's computer ID, and both stores keep the outcome
// after the programs are ended.

#include "foundation/MyFilePath.h"
#include "tests/app/ProgramTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace vm {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
using test::TStoreFile;

// Discovery, the election and the join in a fifth of the program's times,
// and then a run of a few MiB over loopback.
constexpr auto Settle = 60s;

const std::string OwnerID = "PCAAAAA2", StorageID = "PCBBBBB3";
const std::string OwnerIp = "127.0.0.2", StorageIp = "127.0.0.3";

std::string Bytes(size_t size, char seed) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(seed + i * 131 + (i >> 11));
  return text;
}

// This computer's section of the store: a fixed ID and name, any free
// ports.
std::string MyPcSection(const std::string &id, const std::string &name, const std::string &ip) {
  return "<mpi><pi>" + id + "</pi><pn>" + name + "</pn><li>" + ip +
         "</li><lp>0</lp><ip>0</ip></mpi>";
}

// The owner's item, and the item as the storage computer records it.
const std::string ItemQuery = "/vm/mbif/dil/*[did=$des]/bil/*[bp=$path]";
const std::string StoredQuery = "/vm/mcif/cpl/*[cp=$folder]/cbl/*[bp=$path and oi=$owner]";

class NetworkBackupProcess : public ::testing::Test {
protected:
  NetworkBackupProcess() {
    for (const auto &[name, bytes] : Files) {
      const std::filesystem::path file = Source + "/" + name;
      std::filesystem::create_directories(file.parent_path());
      test::WriteFileText(file, bytes);
    }
    std::filesystem::create_directories(Storage);
    std::filesystem::create_directories(OwnerHome);
    std::filesystem::create_directories(StorageHome);
    // Written before either program starts, as the programs write them.
    test::WriteFileText(OwnerHome + "/MyInfo.dat",
                        "<vm>" + MyPcSection(OwnerID, "Ann", OwnerIp) +
                            "<mbif><dil><lc><did>" + DesItemID +
                            "</did><dit>Network</dit><bil><lc><bp>" + Source +
                            "</bp><if>0</if><ic>0</ic><fc>-1</fc></lc></bil></lc></dil></mbif>"
                            "</vm>");
    test::WriteFileText(StorageHome + "/MyInfo.dat",
                        "<vm>" + MyPcSection(StorageID, "Bob", StorageIp) + "<mcif><cpl><lc><cp>" +
                            Storage + "</cp></lc></cpl></mcif></vm>");
  }

  std::unique_ptr<TChildProcess> Start(const std::string &home, const std::string &ip) {
    test::WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n");
    return test::StartProgram(Root.Path(), home, {"h"},
                              {{"VAULTMOOR_LISTEN_ADDRESS", ip},
                               {"VAULTMOOR_DISCOVERY_PORT", DiscoveryPort}});
  }

  // Where the storage computer keeps the copy of a source file.
  std::string CopyOf(const std::string &name) const {
    return Storage + "/" + OwnerID + "/" +
           MyFilePath::getNativePath(MyFilePath::getDownloadPath(Source + "/" + name));
  }

  std::string OwnerItem(const std::string &child) const {
    return TStoreFile(OwnerHome + "/MyInfo.dat")
        .Text(ItemQuery + "/" + child, {{"des", DesItemID}, {"path", Source}});
  }

  test::TTempFolder Root;
  const std::string Source = Root / "docs";
  const std::string Storage = Root / "storage";
  const std::string OwnerHome = Root / "owner", StorageHome = Root / "storer";
  const std::string DesItemID = StorageID + ":" + Storage;
  const std::string DiscoveryPort = test::FreeUdpPort();
  const std::map<std::string, std::string> Files{
      {"letter.txt", "Dear Bob,\nplease keep these.\n"},
      {"big.bin", Bytes(6 * 1024 * 1024 + 1234, 'b')},
      {"sub/notes.txt", "notes"},
      {"sub/deeper/list.csv", "a;b;c\n1;2;3\n"}};
};

TEST_F(NetworkBackupProcess, AnUnfinishedItemRunsWhenItsStorageComputerComesOnline) {
  ASSERT_FALSE(DiscoveryPort.empty());
  int64_t totalSize = 0;
  for (const auto &[name, bytes] : Files)
    totalSize += static_cast<int64_t>(bytes.size());

  auto storer = Start(StorageHome, StorageIp);
  ASSERT_TRUE(storer->WaitForLine("network settled: " + StorageID + " server", Settle));
  auto owner = Start(OwnerHome, OwnerIp);
  ASSERT_TRUE(owner->WaitForLine("computer " + StorageID + " online", Settle))
      << test::LinesText(*owner);

  // Nothing else starts the item within this time: it is run by hand,
  // and the check of unfinished items comes every five minutes.
  EXPECT_TRUE(test::EventuallyWhileRunning(
      {owner.get(), storer.get()}, [&] { return OwnerItem("ic") == "-1"; }, Settle))
      << "the item completed and was saved soon\n"
      << test::LinesText(*owner) << test::LinesText(*storer);
  for (const auto &[name, bytes] : Files) {
    const std::string copy = test::ReadFileText(CopyOf(name));
    EXPECT_TRUE(copy == bytes) << name << ": " << copy.size() << " bytes stored of " << bytes.size();
  }

  // The storage computer records the item that the owner announced.
  const TStoreFile::TVariables stored{
      {"folder", Storage}, {"path", Source}, {"owner", OwnerID}};
  EXPECT_TRUE(test::EventuallyWhileRunning(
      {owner.get(), storer.get()},
      [&] { return TStoreFile(StorageHome + "/MyInfo.dat").Has(StoredQuery, stored); }, Settle));

  test::StopAndExpectCleanExit(*owner);
  test::StopAndExpectCleanExit(*storer);

  EXPECT_EQ(OwnerItem("ic"), "-1");
  EXPECT_EQ(OwnerItem("fc"), std::to_string(Files.size()));
  EXPECT_EQ(OwnerItem("is"), std::to_string(totalSize));
  EXPECT_EQ(OwnerItem("cs"), std::to_string(totalSize));
  const TStoreFile storerStore(StorageHome + "/MyInfo.dat");
  ASSERT_TRUE(storerStore.getIsRead());
  EXPECT_TRUE(storerStore.Has("/vm/mcif/cpl/*[cp=$folder]", {{"folder", Storage}}));
  EXPECT_TRUE(storerStore.Has(StoredQuery, stored));
  EXPECT_EQ(storerStore.Text(StoredQuery + "/fc", stored),
            std::to_string(Files.size()));
  EXPECT_EQ(storerStore.Text(StoredQuery + "/is", stored),
            std::to_string(totalSize));
  EXPECT_EQ(storerStore.Text("/vm/mpi/pi"), StorageID) << "the stored identity was kept";
}

} // namespace
} // namespace vm
