// Two real programs, each with its own data folder and loopback address,
// meet by LAN discovery. The first backs a folder up into a storage folder
// of the second; it is then ended, its folder is lost, and it starts again
// holding a restore job for that copy. Once the storage computer is
// online the job runs by itself and the save folder receives the files,
// byte for byte and with their times. A restoring program killed with
// SIGKILL in the middle of a large file finishes the job after a restart,
// going on with the file from where it was cut, and the save folder never
// holds a part of the file under its name.

#include "backup/engine/RecycleHandle.h"
#include "backup/engine/TransferBatch.h"
#include "foundation/MyFilePath.h"
#include "restore/RestoreResult.h"
#include "tests/app/NetworkProcessSupport.h"
#include "tests/support/FolderWatch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace vm {
namespace {

using namespace std::chrono_literals;
using namespace test;

constexpr auto Settle = NetworkSettle;

int64_t SizeOf(const std::string &path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

const std::string JobQuery = "/vm/mrdi/rdl/lc[rp=$rp and ro=$ro and rf=$rf]";

// The restore speed limit of the store: none, or this many MB/s.
struct TSpeedLimit {
  int MBPerSecond = 0;
};

class NetworkRestoreProcess : public TOwnerAndStorageTest {
protected:
  // Starts the storage computer, backs Files up to it from the owner, and
  // leaves the owner ended without its folder and with a restore job of
  // the copy in its store, as the Restore page leaves it. The times of the
  // files as they were.
  std::map<std::string, std::filesystem::file_time_type> BackUpAndLoseTheFolder(TSpeedLimit limit) {
    std::map<std::string, std::filesystem::file_time_type> times;
    PutSourceAndStores(Files);
    Storer = Start(StorageHome, StorageIp);
    EXPECT_TRUE(Storer->WaitForLine("network settled: " + StorageID + " server", Settle))
        << LinesText(*Storer);
    {
      auto owner = Start(OwnerHome, OwnerIp);
      EXPECT_TRUE(EventuallyWhileRunning(
          {owner.get(), Storer.get()}, [&] { return OwnerItem("ic") == "-1"; }, Settle))
          << LinesText(*owner) << LinesText(*Storer);
      StopAndExpectCleanExit(*owner);
    }
    for (const auto &[name, bytes] : Files)
      times[name] = std::filesystem::last_write_time(Source + "/" + name);
    std::filesystem::remove_all(Source);
    std::filesystem::create_directories(Target);
    AddRestoreJob();
    SetSpeedLimit(limit);
    return times;
  }

  void EditOwnerStore(const std::function<void(pugi::xml_node vm)> &edit) {
    pugi::xml_document store;
    ASSERT_TRUE(store.load_file((OwnerHome + "/MyInfo.dat").c_str()));
    edit(store.child("vm"));
    ASSERT_TRUE(store.save_file((OwnerHome + "/MyInfo.dat").c_str()));
  }

  void AddRestoreJob() {
    EditOwnerStore([&](pugi::xml_node vm) {
      vm.remove_child("mrdi");
      pugi::xml_node job = vm.append_child("mrdi").append_child("rdl").append_child("lc");
      for (const auto &[name, value] : std::vector<std::pair<const char *, std::string>>{
               {"rp", Source}, {"ro", OwnerID}, {"rf", DesItemID}, {"if", "0"}, {"ic", "0"},
               {"OwnerName", "Ann"}, {"fc", "0"}, {"fs", "0"}, {"cs", "0"}, {"id", "0"},
               {"en", "0"}, {"ie", "0"}, {"sp", Target}, {"rdt", "n"}})
        job.append_child(name).text().set(value.c_str());
    });
  }

  void SetSpeedLimit(TSpeedLimit limit) {
    EditOwnerStore([&](pugi::xml_node vm) {
      pugi::xml_node restore = vm.child("mrdi");
      restore.remove_child("rs");
      pugi::xml_node speed = restore.append_child("rs");
      speed.append_child("il").text().set(limit.MBPerSecond > 0 ? "-1" : "0");
      speed.append_child("lt").text().set("1");
      speed.append_child("lv").text().set(std::to_string(limit.MBPerSecond).c_str());
    });
  }

  std::string Job(const std::string &child) const {
    return TStoreFile(OwnerHome + "/MyInfo.dat")
        .Text(JobQuery + "/" + child, {{"rp", Source}, {"ro", OwnerID}, {"rf", DesItemID}});
  }
  bool IsMarked(const std::string &name) const {
    return TStoreFile(OwnerHome + "/MyInfo.dat")
        .Has(JobQuery + "/sdcl/lc[fp=$fp]",
             {{"rp", Source}, {"ro", OwnerID}, {"rf", DesItemID}, {"fp", Source + "/" + name}});
  }
  // Every restored file has its bytes and its time, and no unfinished
  // sibling is left.
  void ExpectRestored(const std::map<std::string, std::filesystem::file_time_type> &times) {
    for (const auto &[name, bytes] : Files) {
      const std::string file = Target + "/" + name;
      const std::string restored = ReadFileText(file);
      EXPECT_TRUE(restored == bytes) << name << ": " << restored.size() << " bytes of "
                                     << bytes.size();
      EXPECT_LT(std::chrono::abs(std::filesystem::last_write_time(file) - times.at(name)), 2s)
          << name;
    }
    for (const auto &entry : std::filesystem::recursive_directory_iterator(Target))
      EXPECT_FALSE(MyPartCopyUtil::getIsPartName(entry.path().filename().string()))
          << entry.path();
  }

  const std::string Target = Root / "restored";
  TFiles Files;
  std::unique_ptr<TChildProcess> Storer;
};

TEST_F(NetworkRestoreProcess, ALostFolderComesBackFromTheStorageComputer) {
  ASSERT_FALSE(DiscoveryPort.empty());
  Files = {{"letter.txt", "Dear Bob,\nplease keep these.\n"},
           {"empty.txt", ""},
           {"big.bin", Bytes(6 * 1024 * 1024 + 1234, 'b')},
           {"sub/notes.txt", "notes"},
           {"sub/deeper/list.csv", "a;b;c\n1;2;3\n"}};
  const auto times = BackUpAndLoseTheFolder({});
  ASSERT_FALSE(HasFailure());

  auto owner = Start(OwnerHome, OwnerIp);
  EXPECT_TRUE(EventuallyWhileRunning(
      {owner.get(), Storer.get()}, [&] { return Job("ic") == "-1"; }, Settle))
      << "the job completed and was saved soon\n"
      << LinesText(*owner) << LinesText(*Storer);
  ExpectRestored(times);
  StopAndExpectCleanExit(*owner);
  StopAndExpectCleanExit(*Storer);
  EXPECT_EQ(Job("ic"), "-1");
  EXPECT_EQ(Job("fc"), std::to_string(Files.size()));
}

// The large file is just large enough to be marked before it is asked for;
// the restore speed limit holds its transfer back so that the kill comes
// while it goes on.
constexpr int64_t Piece = TransferSize::PieceSize;
constexpr int64_t BigSize = RestoreLargeFileMarkUtil::MarkFirstSize + 1234;
constexpr int64_t KillAtPartSize = 6 * Piece;

TEST_F(NetworkRestoreProcess, AKilledRestoreGoesOnWithTheFileWhereItWasCut) {
  ASSERT_FALSE(DiscoveryPort.empty());
  Files = {{"note.txt", "the large file's note"}, {"big.bin", Bytes(BigSize, 'k')}};
  const auto times = BackUpAndLoseTheFolder({2});
  ASSERT_FALSE(HasFailure());
  const std::string big = Target + "/big.bin";
  const std::string bigPart = MyPartCopyUtil::getPartPath(big);

  // At every look the large file is not there or is there whole; it is
  // read again only when it changed.
  std::pair<int64_t, int64_t> lookedAt{-1, -1};
  auto expectOnlyWholeFile = [&](const char *when) {
    struct stat info {};
    if (::lstat(big.c_str(), &info) != 0)
      return;
    const std::pair<int64_t, int64_t> key{info.st_ino, info.st_size};
    if (key == lookedAt)
      return;
    lookedAt = key;
    EXPECT_TRUE(ReadFileText(big) == Files.at("big.bin"))
        << "a part of the large file under its name " << when << " (" << info.st_size
        << " bytes)";
  };
  // Looks at `test` whenever the save folder changes, and between whiles.
  auto watchUntil = [&](TChildProcess &owner, TFolderWatch &watch,
                        const std::function<bool()> &test,
                        std::vector<TFolderWatch::TEvent> *seen) {
    const auto deadline = std::chrono::steady_clock::now() + Settle;
    while (!test()) {
      if (std::chrono::steady_clock::now() >= deadline || owner.WaitExit(1ms) ||
          Storer->WaitExit(1ms))
        return false;
      for (auto &event : watch.Read(20ms))
        if (seen)
          seen->push_back(std::move(event));
    }
    return true;
  };

  int64_t partSizeAtKill = -1;
  {
    TFolderWatch watch({Target}, IN_CREATE | IN_MOVED_TO | IN_MODIFY);
    ASSERT_TRUE(watch.getIsWatching());
    auto owner = Start(OwnerHome, OwnerIp);
    const bool isAtPoint = watchUntil(*owner, watch, [&] {
      expectOnlyWholeFile("before the kill");
      return SizeOf(bigPart) >= KillAtPartSize;
    }, nullptr);
    owner->Signal(SIGKILL);
    ASSERT_TRUE(isAtPoint) << "the large file was not begun\n"
                           << LinesText(*owner) << LinesText(*Storer);
    ASSERT_EQ(owner->WaitExit(Settle), 128 + SIGKILL);
    partSizeAtKill = SizeOf(bigPart);
  }
  expectOnlyWholeFile("after the kill");
  EXPECT_LT(partSizeAtKill, BigSize) << "killed after the large file was received";
  EXPECT_EQ(SizeOf(big), -1);
  EXPECT_NE(Job("ic"), "-1");
  // What lets the next run go on was stored before the file was asked for.
  EXPECT_TRUE(IsMarked("big.bin"));

  // The next run goes at full speed.
  SetSpeedLimit({});
  std::vector<TFolderWatch::TEvent> events;
  {
    TFolderWatch watch({Target}, IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MODIFY);
    ASSERT_TRUE(watch.getIsWatching());
    auto owner = Start(OwnerHome, OwnerIp);
    // The part kept at the kill is only ever continued from its last whole
    // piece.
    int64_t smallestPart = partSizeAtKill;
    EXPECT_TRUE(watchUntil(*owner, watch, [&] {
      expectOnlyWholeFile("while the job goes on");
      const int64_t part = SizeOf(bigPart);
      if (part >= 0 && part < smallestPart)
        smallestPart = part;
      return Job("ic") == "-1";
    }, &events)) << "the job was not completed\n"
                 << LinesText(*owner) << LinesText(*Storer);
    StopAndExpectCleanExit(*owner);
    EXPECT_GE(smallestPart, partSizeAtKill - partSizeAtKill % Piece);
  }
  int startedAgain = 0;
  for (const auto &event : events)
    startedAgain +=
        (event.Mask & (IN_CREATE | IN_DELETE)) != 0 && Target + "/" + event.Name == bigPart;
  EXPECT_EQ(startedAgain, 0) << "the large file was asked for again from its start";
  StopAndExpectCleanExit(*Storer);
  expectOnlyWholeFile("at the end");
  ExpectRestored(times);
  EXPECT_FALSE(IsMarked("big.bin"));
}

} // namespace
} // namespace vm
