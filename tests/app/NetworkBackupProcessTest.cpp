// Two real programs, each with its own data folder and loopback address,
// meet by LAN discovery. The first keeps an unfinished backup item to a
// storage folder of the second; once the storage computer is online at the
// owner the item runs by itself, the storage folder holds the owner's
// files under the owner's computer ID, and both stores keep the outcome
// after the programs are ended.

#include "foundation/MyFilePath.h"
#include "tests/app/NetworkProcessSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace vm {
namespace {

using namespace std::chrono_literals;
using namespace test;

constexpr auto Settle = NetworkSettle;

// The item as the storage computer records it.
const std::string StoredQuery = "/vm/mcif/cpl/*[cp=$folder]/cbl/*[bp=$path and oi=$owner]";

class NetworkBackupProcess : public TOwnerAndStorageTest {
protected:
  NetworkBackupProcess() { PutSourceAndStores(Files); }

  // Where the storage computer keeps the copy of a source file.
  std::string CopyOf(const std::string &name) const {
    return Storage + "/" + OwnerID + "/" +
           MyFilePath::getNativePath(MyFilePath::getDownloadPath(Source + "/" + name));
  }

  const TFiles Files{{"letter.txt", "Dear Bob,\nplease keep these.\n"},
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
      << LinesText(*owner);

  // Nothing else starts the item within this time: it is run by hand,
  // and the check of unfinished items comes every five minutes.
  EXPECT_TRUE(EventuallyWhileRunning(
      {owner.get(), storer.get()}, [&] { return OwnerItem("ic") == "-1"; }, Settle))
      << "the item completed and was saved soon\n"
      << LinesText(*owner) << LinesText(*storer);
  for (const auto &[name, bytes] : Files) {
    const std::string copy = ReadFileText(CopyOf(name));
    EXPECT_TRUE(copy == bytes) << name << ": " << copy.size() << " bytes stored of " << bytes.size();
  }

  // The storage computer records the item that the owner announced.
  const TStoreFile::TVariables stored{
      {"folder", Storage}, {"path", Source}, {"owner", OwnerID}};
  EXPECT_TRUE(EventuallyWhileRunning(
      {owner.get(), storer.get()},
      [&] { return TStoreFile(StorageHome + "/MyInfo.dat").Has(StoredQuery, stored); }, Settle));

  StopAndExpectCleanExit(*owner);
  StopAndExpectCleanExit(*storer);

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

TEST_F(NetworkBackupProcess, AFolderReplacedByAFileOfItsNameIsStoredAsTheFileInTheNextRun) {
  ASSERT_FALSE(DiscoveryPort.empty());
  auto storer = Start(StorageHome, StorageIp);
  ASSERT_TRUE(storer->WaitForLine("network settled: " + StorageID + " server", Settle));
  auto owner = Start(OwnerHome, OwnerIp);
  ASSERT_TRUE(EventuallyWhileRunning(
      {owner.get(), storer.get()}, [&] { return OwnerItem("ic") == "-1"; }, Settle))
      << LinesText(*owner) << LinesText(*storer);
  StopAndExpectCleanExit(*owner);
  StopAndExpectCleanExit(*storer);
  ASSERT_TRUE(std::filesystem::is_directory(Storage + "/" + OwnerID + "/" +
                                            MyFilePath::getNativePath(
                                                MyFilePath::getDownloadPath(Source + "/sub"))));

  // The folder "sub" becomes a file "sub", and the item is due again.
  std::filesystem::remove_all(Source + "/sub");
  const std::string file = Bytes(300 * 1024, 's');
  WriteFileText(Source + "/sub", file);
  TFiles now = Files;
  for (auto entry = now.begin(); entry != now.end();)
    entry = entry->first.rfind("sub/", 0) == 0 ? now.erase(entry) : std::next(entry);
  now["sub"] = file;
  std::filesystem::remove(OwnerHome + "/MyInfo.dat");
  std::filesystem::remove(StorageHome + "/MyInfo.dat");
  PutSourceAndStores(now);

  storer = Start(StorageHome, StorageIp);
  ASSERT_TRUE(storer->WaitForLine("network settled: " + StorageID + " server", Settle));
  owner = Start(OwnerHome, OwnerIp);
  EXPECT_TRUE(EventuallyWhileRunning(
      {owner.get(), storer.get()}, [&] { return OwnerItem("ic") == "-1"; }, Settle))
      << "the item completed with the file in the folder's place\n"
      << LinesText(*owner) << LinesText(*storer);
  EXPECT_TRUE(std::filesystem::is_regular_file(CopyOf("sub")));
  EXPECT_TRUE(ReadFileText(CopyOf("sub")) == file);
  EXPECT_TRUE(ReadFileText(CopyOf("letter.txt")) == Files.at("letter.txt"));
  StopAndExpectCleanExit(*owner);
  StopAndExpectCleanExit(*storer);
}

} // namespace
} // namespace vm
