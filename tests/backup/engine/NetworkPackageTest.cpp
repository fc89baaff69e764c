// Packages of small files to a storage computer: whole jobs over loopback
// with the storage service in this process, and the storage side's unpack
// of hostile packages sent by a scripted client.

#include "backup/engine/NetworkSendHandle.h"
#include "backup/engine/UncompressZipStream.h"
#include "network/HeartBeat.h"
#include "platform/RootedFolder.h"

#include "tests/backup/engine/NetworkJobTestSupport.h"
#include "tests/backup/engine/PackageTestSupport.h"
#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/support/AccessRights.h"
#include "tests/support/WorkClock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vm {
namespace {

using namespace test;

// ---- whole jobs ---------------------------------------------------------------------

class NetworkPackageJob : public TLocalStorageJobTest {
protected:
  // The hook goes in after the base SetUp has installed the models and brought the storage
  // computer online, so every run of a test is counted. It compares the whole step text, both
  // trailing spaces included, and adds one for a match and nothing for other steps.
  void SetUp() override {
    TLocalStorageJobTest::SetUp();
    Reporter.StepHook = [this](const std::string &step, const std::string &) {
      Packages += step == "TScanResultAddZipInfo:  ";
    };
  }
  // Empty when the stored tree holds exactly the source's files, with
  // their contents and their times within 2 s; otherwise the first few
  // differences.
  std::string CompareStoredTree(const std::string &password) {
    // Walks the source's files, not the copies, so each file yields at most one line. The tests
    // run from the coarsest to the finest: a missing copy is named before its content is read, and
    // times are compared only when the contents agree.
    std::string differences;
    const auto sources = ListFiles(Source);
    for (const auto &rel : sources) {
      // Each difference ends in a newline, so counting newlines counts differences. After the
      // fifth the loop stops and keeps a failure over thousands of files readable.
      if (std::count(differences.begin(), differences.end(), '\n') >= 5)
        break;
      const std::string source = Source + "/" + rel;
      struct stat sourceInfo {}, copyInfo {};
      if (::stat(StoredPath(source, password).c_str(), &copyInfo) != 0)
        differences += "missing " + rel + "\n";
      else if (Stored(source, password) != GetFile(source))
        differences += "differs " + rel + "\n";
      else if (::stat(source.c_str(), &sourceInfo) != 0 ||
               std::abs(sourceInfo.st_mtim.tv_sec - copyInfo.st_mtim.tv_sec) > 2)
        differences += "time " + rel + "\n";
    }
    // The loop above cannot see a copy that has no source, such as a leftover or a file stored
    // under a second name. Comparing the two counts does.
    const auto copies = ListFiles(Service.CopyOf(Source));
    if (copies.size() != sources.size())
      differences += std::to_string(copies.size()) + " copies of " +
                     std::to_string(sources.size()) + " files\n";
    return differences;
  }

  // Reporter.Clear() does not touch this count, so a test with a second run sets it back to zero
  // itself.
  int Packages = 0;
};

TEST_F(NetworkPackageJob, AFolderOfManySmallFilesArrivesInFivePackagesWithItsTimes) {
  // Each file gets its own second, from 1600000001 for the first to 1600005000 for the last. With
  // a tolerance of 2 s, times handed to the wrong entries show up as soon as the files are three
  // or more apart.
  for (int i = 0; i < 5000; ++i)
    PutFile(Source + "/d" + std::to_string(i % 9) + "/f" + std::to_string(i) + ".txt",
            std::string(1024, static_cast<char>('a' + i % 26)), 1600000001 + i);
  AddItem(Item());
  Run();
  // 5000 entries in five packages are 1000 per package on average, while the log below still has
  // one entry per file and not one per package.
  EXPECT_EQ(Packages, 5);
  EXPECT_EQ(Reporter.Count("Log "), 5000);
  EXPECT_EQ(Reporter.Count("Incomplete "), 0);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  EXPECT_EQ(CompareStoredTree(""), "");
  // Looks through the owner's whole folder, not just the copy of the source, so a part file left
  // beside it is found too.
  for (const auto &rel : ListFiles(Service.OwnerFolder()))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
  EXPECT_EQ(Connect->getIdleConnCount(), 4u) << "every connection stayed in step";

  // Nothing changed: nothing is sent again.
  Reporter.Clear();
  // The second run starts from zero, so its count is not hidden behind the five packages of the
  // first.
  Packages = 0;
  Run();
  EXPECT_EQ(Packages, 0);
  EXPECT_EQ(Reporter.Count("Log "), 0);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

TEST_F(NetworkPackageJob, AnEncryptedItemsEntriesArriveUnderTheSuffixEnciphered) {
  const std::string password = "secret pass";
  for (int i = 0; i < 40; ++i)
    PutFile(Source + "/sub/f" + std::to_string(i) + ".txt", "plain text " + std::to_string(i),
            1600000000 + i);
  AddItem(Item(password));
  Run();
  EXPECT_EQ(Packages, 1);
  EXPECT_EQ(Reporter.Count("Log "), 40);
  EXPECT_EQ(Reporter.Count("Log " + Source + "/sub/f7.txt"), 1) << "logged by the source name";
  EXPECT_EQ(CompareStoredTree(password), "");
  // GetFile reads the bytes as they lie on the disk, while the comparison above reads through the
  // password. Together they show that the copy is ciphered and that the password opens it. "plain
  // text 7" has 12 bytes and so has its copy: ciphering does not change the length.
  const std::string raw = GetFile(StoredPath(Source + "/sub/f7.txt", password));
  EXPECT_EQ(raw.size(), std::string("plain text 7").size());
  EXPECT_NE(raw, "plain text 7") << "stored enciphered";

  Reporter.Clear();
  Packages = 0;
  Run();
  EXPECT_EQ(Packages, 0);
  EXPECT_EQ(Reporter.Count("Log "), 0);
}

// A file that cannot be read is failed alone: the files around it are
// stored, packed or one by one, on extra connections or on the main one,
// and the job is not completed.
TEST_F(NetworkPackageJob, AFileThatCannotBeReadIsFailedAndTheOthersAreStored) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Source + "/locked.txt", "secret", 1600000000);
  PutFile(Source + "/sub/b.txt", "bravo", 1600000000);
  // Mode 0 takes the read right from everyone, the owner included. A process that may override
  // permissions would still read the file, which is why the run below is wrapped in a guard.
  ASSERT_EQ(::chmod((Source + "/locked.txt").c_str(), 0), 0);
  AddItem(Item());
  const struct {
    const char *Name;
    bool IsLan, IsMac;
  } cases[] = {{"on the local network", true, false},
               {"outside the local network", false, false},
               {"a Mac", true, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // The fixture answers the backup side's questions about the storage computer from these two
    // fields, so setting them between runs is enough to change the kind of computer.
    IsLan = c.IsLan;
    IsMac = c.IsMac;
    std::filesystem::remove_all(Service.CopyOf(Source));
    Reporter.Clear();
    {
      // The guard covers just the run and ends with this block. The assertion matters: without the
      // guard in force locked.txt could be read, and the case would test nothing.
      TWithoutAccessOverride heldToPermissions;
      ASSERT_TRUE(heldToPermissions.IsHeld());
      Run();
    }
    EXPECT_EQ(Reporter.Count("Incomplete " + Source + "/locked.txt"), 1);
    EXPECT_EQ(Reporter.Count("Log " + Source + "/a.txt"), 1);
    EXPECT_EQ(Reporter.Count("Log " + Source + "/sub/b.txt"), 1);
    EXPECT_EQ(Stored(Source + "/a.txt"), "alpha");
    EXPECT_EQ(Stored(Source + "/sub/b.txt"), "bravo");
    EXPECT_EQ(Reporter.Count("Completed"), 0);
  }
}

TEST_F(NetworkPackageJob, APackageTheStorageComputerRefusesHasEveryEntryLoggedFailed) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Source + "/b.txt", "bravo", 1600000000);
  AddItem(Item());
  // The storage computer takes no package of this size.
  Service.Sockets.Settings.ReceiveStreamLimit = 16;
  Run();
  // The refused package is counted all the same, because the count follows a step on the sending
  // side and not the storage computer's answer. Its two files hold only 10 bytes together, so it
  // is the package's own framing that takes it over the bound of 16.
  EXPECT_EQ(Packages, 1);
  EXPECT_EQ(Reporter.Count("Log "), 0);
  EXPECT_EQ(Reporter.Count("Incomplete " + Source + "/a.txt"), 1);
  EXPECT_EQ(Reporter.Count("Incomplete " + Source + "/b.txt"), 1);
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  EXPECT_FALSE(IsFile(StoredPath(Source + "/a.txt")));
}

// ---- the storage side ---------------------------------------------------------------

class StoragePackage : public ::testing::Test {
protected:
  void SetUp() override { Client.Open(); }

  // "27" and the package; what the storage side answers after it.
  std::string SendPackage(const std::string &package) {
    // The request line must go out before the stream, on the same socket: it tells the storage
    // side what the following bytes are. The result has three forms: "not sent" when the stream
    // itself failed, the storage side's answer line, or an empty string, which the tests below
    // meet together with a closed connection.
    Client.Lines({CloudFileReq::ReceiveZip});
    TNetworkSendStreamHandle send(package);
    send.SetTcpSocket(&Client.Socket);
    send.SetSendFileOperator(&SendOperator);
    if (!send.Update())
      return "not sent";
    return HeartBeatReceiver::CheckReceive(Client.Socket);
  }

  // Stands before Client, which is built from it. Members are destroyed in reverse order, so the
  // client goes first.
  TCloudService Service;
  TCloudClient Client{Service};
  TRecordingSendOperator SendOperator;
  // The copy of the header's source path "/home/ann".
  const std::string Save = Service.CopyOf("/home/ann");
};

TEST_F(StoragePackage, HostileNamesLandBelowTheCopyFolderOrNowhere) {
  // A canary at every level above the copy folder, and a link inside it
  // to a folder outside.
  std::vector<std::string> canaries;
  // Climbs from the parent of the copy folder up to and including the service's root. Each
  // parent's path is shorter than its child's, so comparing lengths is enough to stop: the first
  // folder above the root is shorter than the root and ends the loop.
  for (auto folder = std::filesystem::path(Save).parent_path();
       folder.string().size() >= Service.Cloud.Path().size(); folder = folder.parent_path()) {
    std::filesystem::create_directories(folder);
    canaries.push_back((folder / "x").string());
    WriteFileText(canaries.back(), "canary");
  }
  const std::string outside = Service.Cloud / "outside";
  std::filesystem::create_directories(outside);
  std::filesystem::create_directories(Save);
  std::filesystem::create_directory_symlink(outside, Save + "/link");
  auto cases = SlipCases();
  // The backslash separates folders in entry names, so this one would pass through the link made
  // above. The empty second field marks a name that must land nowhere.
  cases.push_back({"link\\evil", ""});

  // The names that land nowhere are entries left out: no "unpacked".
  EXPECT_EQ(SendPackage(MakeSlipPackage(cases)), "");
  for (const auto &c : cases) {
    if (!c.InsidePath.empty()) {
      EXPECT_EQ(GetFile(Save + "/" + c.InsidePath), "evil " + c.Name) << c.Name;
    }
  }
  for (const auto &canary : canaries)
    EXPECT_EQ(GetFile(canary), "canary") << canary;
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  // Nothing else was written anywhere, and nothing unfinished is left.
  const std::string root = Service.Cloud.Path();
  size_t written = 0;
  for (const auto &rel : ListFiles(root)) {
    const std::string path = root + "/" + rel;
    const bool isCanary = std::find(canaries.begin(), canaries.end(), path) != canaries.end();
    // rfind from position 0 asks whether the path begins with the copy folder. The added slash
    // keeps out a sibling whose name merely starts the same way.
    EXPECT_TRUE(isCanary || path.rfind(Save + "/", 0) == 0) << rel;
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
    written += !isCanary;
  }
  // The check in the loop would let a stray file below the copy folder pass; this exact count
  // would not.
  EXPECT_EQ(written, 3u);
  EXPECT_TRUE(Client.IsClosedByService());
}

TEST_F(StoragePackage, AnEntryWithABrokenCrcFailsTheUnpackAndTheOthersGetTheirTimes) {
  // The contents stand in the package as plain bytes, so the text can be found and altered in
  // place. One letter for another keeps every length and offset, which leaves the checksum as the
  // only thing wrong.
  std::string package = MakePackage({{"one.txt", "first entry", 1600000000},
                                     {"sub\\two.txt", "second entry", 1600000000},
                                     {"sub\\deeper\\three.txt", "third entry", 1600000002}});
  // The data of "two.txt" changes under its CRC.
  package[package.find("second entry")] = 'S';
  // The broken entry has an earlier copy at its place. It must survive, so the new content may not
  // replace it before its checksum has been verified.
  PutFile(Save + "/sub/two.txt", "old copy", 1500000000);

  EXPECT_EQ(SendPackage(package), "");
  EXPECT_EQ(GetFile(Save + "/one.txt"), "first entry");
  EXPECT_EQ(GetFile(Save + "/sub/deeper/three.txt"), "third entry");
  EXPECT_EQ(GetFile(Save + "/sub/two.txt"), "old copy");
  struct stat info {};
  ASSERT_EQ(::stat((Save + "/sub/deeper/three.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1600000002);
  for (const auto &rel : ListFiles(Save))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
  EXPECT_TRUE(Client.IsClosedByService());
}

TEST_F(StoragePackage, APackageWhoseEntriesAllTookTheirPlacesIsUnpacked) {
  // The counterpart of the two tests above: the "unpacked" answer comes when no entry was left
  // out, and only then does the connection stay open.
  EXPECT_EQ(SendPackage(MakePackage({{"one.txt", "first entry", 1600000000}})),
            CloudFileReq::ZipUnpacked);
  EXPECT_EQ(GetFile(Save + "/one.txt"), "first entry");
  EXPECT_FALSE(Client.IsClosedByService()) << "the exchange goes on";
}

TEST_F(StoragePackage, APackageOverTheReceiveBoundIsRefusedAndTheConnectionCloses) {
  Service.Sockets.Settings.ReceiveStreamLimit = 4096;
  std::vector<TEntryCase> entries;
  // Eight files of 1024 random bytes make at least 8192 bytes, twice the bound. Random data does
  // not shrink, so this holds whether or not the package is compressed.
  for (int i = 0; i < 8; ++i)
    entries.push_back({"f" + std::to_string(i) + ".bin", RandomBytes(1024, i + 1)});

  EXPECT_EQ(SendPackage(MakePackage(entries)), "not sent");
  EXPECT_EQ(SendOperator.Record.Errors(), std::vector<std::string>{"RevFileLackSpaceHandle"});
  EXPECT_FALSE(std::filesystem::exists(Save));
  std::string line;
  // Lost, not a wait that ran out: the storage side must really have closed the connection within
  // the five seconds.
  EXPECT_EQ(Client.Socket.ReadLine(line, std::chrono::seconds(5)), TTcpSocket::TRead::Lost);
}

TEST_F(StoragePackage, APackageFromAnotherAddressThanTheOwnersIsNotTaken) {
  // Another computer of the group, which may read the owner's copies.
  NetworkPcApi::AddItem(Service.Ops.Ops, "MEMBER02", "Member");
  // The member is known to the service and online at a second loopback address, so it is no
  // unknown caller. What differs from the other tests is that the address is not the owner's.
  NetworkPcApi::SetSocketInfo(Service.Ops.Ops, "MEMBER02", "127.0.0.2", true, "1");
  NetworkPcApi::PcOnline(Service.Ops.Ops, "MEMBER02");
  TCloudClient stranger(Service, "127.0.0.2");
  stranger.Open();
  stranger.Lines({CloudFileReq::ReceiveZip});
  const std::string package = MakePackage({{"evil.txt", "evil"}});
  TNetworkSendStreamHandle send(package);
  send.SetTcpSocket(&stranger.Socket);
  send.SetSendFileOperator(&SendOperator);
  EXPECT_FALSE(send.Update());
  EXPECT_FALSE(std::filesystem::exists(Save));
}

// ---- keep-alive while unpacking -----------------------------------------------------

TEST(UncompressZipStream, TheWaitingOwnerGetsAKeepAliveLineAfterEveryTenSecondsOfUnpacking) {
  std::vector<TEntryCase> entries;
  for (int i = 0; i < 30; ++i)
    entries.push_back({"f" + std::to_string(i) + ".txt", "entry " + std::to_string(i)});
  const std::string package = MakePackage(entries);
  struct TCase {
    const char *Name;
    const TClock &Clock;
    bool IsKeptAlive;
  };
  // Time passes by looks at the clock and not by real work, so the slow case needs no real
  // waiting.
  TWorkClock slowWork; // every look at the clock costs a second
  for (const TCase &c : {TCase{"slow", slowWork, true}, TCase{"fast", TClock::System(), false}}) {
    TTempFolder temp;
    const std::string save = temp / "save";
    TRootedFolder root(temp.Path());
    TLoopbackSockets sockets;
    auto [owner, storage] = sockets.ConnectPair();
    TUncompressZipStreamHandle unpack(package, c.Clock);
    unpack.SetSavePath(save);
    unpack.SetRoot(&root);
    unpack.SetTcpSocket(storage.get());
    EXPECT_TRUE(unpack.Update()) << c.Name;
    EXPECT_EQ(ListFiles(save).size(), entries.size()) << c.Name;

    // Unpacking ran to its end on this thread, and its lines wait in the socket. Closing the
    // storage end lets the loop below read them all and then end, instead of waiting five seconds
    // for another line.
    storage->Disconnect();
    int keepAlives = 0;
    std::string line;
    while (owner->ReadLine(line, std::chrono::seconds(5)) == TTcpSocket::TRead::Done) {
      EXPECT_EQ(line, HeartBeatReceiver::HeartBeatLine) << c.Name;
      ++keepAlives;
    }
    if (c.IsKeptAlive) {
      // Two keep-alive lines mean at least twenty seconds of unpacking, which is twenty looks at
      // the clock for thirty entries. The upper bound of one line per entry fails if lines are
      // sent without regard to the ten seconds.
      EXPECT_GE(keepAlives, 2) << c.Name;
      EXPECT_LE(keepAlives, 30) << c.Name;
    } else {
      EXPECT_EQ(keepAlives, 0) << c.Name;
    }
  }
}

} // namespace
} // namespace vm
