// Peers that try to reach beyond the owner's folder, claim another
// owner, are not online, come from an address of no computer of the
// group, or break the exchange: nothing outside is touched, and the
// connection goes.

#include "tests/backup/engine/CloudServiceTestSupport.h"

#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/NetworkReceiveHandle.h"
#include "backup/engine/NetworkSendHandle.h"
#include "foundation/DayLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Everything below a folder with its content.
std::map<std::string, std::string> Snapshot(const std::string &Folder) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(Folder); it != fs::recursive_directory_iterator();
       ++it)
    entries[it->path().string()] = it->is_regular_file() ? ReadFileText(it->path()) : "<folder>";
  return entries;
}

// Ends when the service answered or closed: a request that answers.
void SyncOrClosed(TCloudClient &Client) {
  Client.Request(CloudFileReq::RemoveFile, "/home/ann/no such file");
  Client.Read();
}

TEST(CloudHostilePeer, NoRequestReachesBeyondTheOwnersFolder) {
  const std::string nul = std::string("/home/ann/a") + '\0' + "/../../x";
  const std::vector<std::string> paths = {"..\\..\\x",   "C:\\..\\..\\x", "\\\\srv\\..",
                                          "\\\\srv\\..\\..\\x", nul, "/canary", "/canary/inner",
                                          "/canary.txt"};
  struct TAsk {
    const char *Code;
    bool IsDeleted;
  };
  const TAsk asks[] = {{"0", false},  {"0", true},  {"1", false}, {"20", false}, {"2", false},
                       {"3", false},  {"3", true},  {"4", false}, {"4", true},   {"5", false},
                       {"5", true},   {"6", false}, {"7", false}, {"8", false},  {"32", false}};
  TTempFolder outside;
  fs::create_directories(outside / "canary/inner");
  WriteFileText(outside / "canary/inner/keep.txt", "keep");
  WriteFileText(outside / "canary.txt", "keep");
  const auto before = Snapshot(outside.Path());

  TCloudService service;
  // Links planted in the owner's folder point outside: at the copies'
  // root and at the recycle area.
  fs::create_directories(service.OwnerFolder());
  fs::create_directory_symlink(outside.Path(), service.OwnerFolder() + "/Mac_Driver");
  fs::create_directory_symlink(outside.Path(), service.OwnerFolder() + "/Recycled");
  TTempFolder source;
  WriteFileText(source / "evil", "evil");

  for (const auto &path : paths)
    for (const auto &ask : asks) {
      SCOPED_TRACE(std::string(ask.Code) + (ask.IsDeleted ? " deleted " : " ") + path);
      TCloudClient client(service);
      client.Open();
      if (std::string(ask.Code) == "32") {
        client.Lines({"32", path + "<i>1"});
      } else if (std::string(ask.Code) == "2" || std::string(ask.Code) == "8") {
        client.JsonRequest(ask.Code, path, ask.IsDeleted);
        if (std::string(ask.Code) == "2") {
          TNetworkSendFileHandle send(source / "evil");
          TSendFileOperator sendOperator;
          send.SetTcpSocket(&client.Socket);
          send.SetSendFileOperator(&sendOperator);
          send.Update();
        } else {
          MySocketUtil::SendJsonStr(client.Socket, CloudFileKey::FilePosition, int64_t{0});
          MySocketUtil::SendJsonStr(client.Socket, CloudFileKey::IsZipFile, false);
        }
      } else {
        client.Request(ask.Code, path, ask.IsDeleted);
        if (std::string(ask.Code) == "1") {
          MySocketUtil::SendJsonStr(client.Socket, NetworkFindKey::IsDeep, true);
          MySocketUtil::SendJsonStr(client.Socket, NetworkFindKey::IsFilter, false);
        }
        if (std::string(ask.Code) == "6" || std::string(ask.Code) == "7")
          client.Lines({"0"});
      }
      // Nothing of what lies outside is told or sent.
      const std::string code = ask.Code;
      if (code == "0") {
        EXPECT_NE(client.ReadKv(), "-1");
      } else if (code == "20") {
        EXPECT_EQ(client.Read().find("canary"), std::string::npos);
      } else if (code == "8") {
        EXPECT_TRUE(client.IsClosedByService());
      }
      SyncOrClosed(client);
      client.Socket.Disconnect();
      EXPECT_TRUE(Eventually([&] { return service.Handler.getThreadCount() == 0; }));
      EXPECT_EQ(Snapshot(outside.Path()), before);
      for (const auto &[entry, content] : Snapshot(service.Cloud.Path()))
        EXPECT_TRUE(entry.rfind(service.OwnerFolder(), 0) == 0 || entry == service.Store ||
                    entry == service.Cloud / "disk")
            << entry;
    }
}

// The request's path was checked while it was a folder of the owner's; a
// link put in that folder's place before the upload or download opens its
// file leads nowhere outside. The check leaves the folder it looked at last
// opened (with a recycle area to check as well, that one instead), so the
// upload or download either refuses the link or finds the folder that was
// moved away, never the place the link names.
TEST(CloudHostilePeer, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
  const std::string path = "/home/ann/a.txt";
  for (const bool isRecycleArea : {true, false})
    for (const std::string code : {CloudFileReq::Upload, CloudFileReq::Download}) {
      SCOPED_TRACE(code + (isRecycleArea ? " with" : " without") + " a recycle area");
      TTempFolder outside;
      WriteFileText(outside / "a.txt", "secret");
      TCloudService service;
      const std::string copy = service.CopyOf(path);
      const fs::path folder = fs::path(copy).parent_path();
      fs::create_directories(folder);
      WriteFileText(copy, "stored");
      const auto before = Snapshot(outside.Path());
      if (!isRecycleArea)
        service.Folders.NoRecycleFor = path;
      service.Folders.OnRecyclePath = [&](const std::string &asked) {
        if (asked != path || fs::is_symlink(folder))
          return;
        fs::rename(folder, folder.string() + ".moved");
        fs::create_directory_symlink(outside.Path(), folder);
      };
      TTempFolder source;
      WriteFileText(source / "evil", "evil");

      TCloudClient client(service);
      client.Open();
      client.JsonRequest(code, path);
      std::string received;
      if (code == CloudFileReq::Upload) {
        TNetworkSendFileHandle send(source / "evil");
        TSendFileOperator sendOperator;
        send.SetTcpSocket(&client.Socket);
        send.SetSendFileOperator(&sendOperator);
        send.Update();
      } else {
        MySocketUtil::SendJsonStr(client.Socket, CloudFileKey::FilePosition, int64_t{0});
        MySocketUtil::SendJsonStr(client.Socket, CloudFileKey::IsZipFile, false);
        TNetworkReceiveFileHandle receive(source / "got");
        TReceiveFileOperator receiveOperator;
        receive.SetTcpSocket(&client.Socket);
        receive.SetRecieveFileOperator(&receiveOperator);
        receive.Update();
        if (fs::exists(source / "got"))
          received = ReadFileText(source / "got");
      }
      client.Socket.Disconnect();
      EXPECT_TRUE(Eventually([&] { return service.Handler.getThreadCount() == 0; }));
      EXPECT_TRUE(fs::is_symlink(folder)) << "the link was never put in place";
      EXPECT_EQ(received.find("secret"), std::string::npos) << "a file outside was sent";
      EXPECT_EQ(Snapshot(outside.Path()), before) << "a file outside was written";
    }
}

TEST(CloudHostilePeer, AHeaderWithAHostileOwnerOrSourceIsNotExitOrActsOnNothing) {
  TCloudService service;
  const struct {
    std::string Owner;
    std::string Source;
    const char *Expected;
  } cases[] = {
      {"..", "/home/ann", CloudAccessResult::NotExit},
      {".", "/home/ann", CloudAccessResult::NotExit},
      {"../" + OwnerID, "/home/ann", CloudAccessResult::NotExit},
      {"a\\b", "/home/ann", CloudAccessResult::NotExit},
      {"C:", "/home/ann", CloudAccessResult::NotExit},
      {std::string("OWN") + '\0' + "ER", "/home/ann", CloudAccessResult::NotExit},
      {std::string(65, 'A'), "/home/ann", CloudAccessResult::NotExit},
      {"", "/home/ann", CloudAccessResult::NotExit},
      {OwnerID, "..\\..\\x", CloudAccessResult::OK},
      {OwnerID, "C:\\..\\..\\x", CloudAccessResult::OK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Owner + " " + c.Source);
    TCloudClient client(service);
    ASSERT_EQ(client.Connect(), "0");
    EXPECT_EQ(client.Header(service.Store, c.Owner, c.Source), c.Expected);
    for (const auto &[entry, content] : Snapshot(service.Cloud.Path()))
      EXPECT_TRUE(entry.rfind(service.OwnerFolder(), 0) == 0 || entry == service.Store ||
                  entry == service.Cloud / "disk")
          << entry;
  }
}

// A computer that died, or was set up anew under another ID, is never
// online again: any computer online in the group, connecting from its
// recorded address, reads its copies; none of them changes them, and an
// owner with nothing stored here gets no folder.
TEST(CloudHostilePeer, AComputerOnlineInTheGroupReadsTheCopiesOfAnOwnerThatIsGone) {
  TCloudService service;
  NetworkPcApi::AddItem(service.Ops.Ops, "READER01", "Reader");
  NetworkPcApi::SetSocketInfo(service.Ops.Ops, "READER01", "127.0.0.3", true, "1");
  NetworkPcApi::PcOnline(service.Ops.Ops, "READER01");
  NetworkPcApi::AddItem(service.Ops.Ops, "OFFLINE1", "Offline");
  NetworkPcApi::SetSocketInfo(service.Ops.Ops, "OFFLINE1", "127.0.0.4", true, "1");
  for (const std::string &owner : {std::string("OFFLINE1"), std::string("UNKNOWN1"), OwnerID}) {
    SCOPED_TRACE(owner);
    const std::string copy = service.Store + "/" + owner + "/" +
                             MyFilePath::getNativePath(MyFilePath::getDownloadPath("/home/ann/a.txt"));
    fs::create_directories(fs::path(copy).parent_path());
    WriteFileText(copy, "abc");
    TCloudClient client(service, "127.0.0.3");
    ASSERT_EQ(client.Connect(), "0");
    ASSERT_EQ(client.Header(service.Store, owner), CloudAccessResult::OK);
    client.Request(FileReqFileInfo, "/home/ann/a.txt");
    EXPECT_EQ(client.ReadKv(), "-1");
    EXPECT_EQ(client.ReadKv(), "3");
    client.ReadKv();
    client.Socket.Disconnect();
    const auto before = Snapshot(service.Store + "/" + owner);
    for (const auto &[code, path] : {std::pair{CloudFileReq::RemoveFile, "/home/ann/a.txt"},
                                     std::pair{CloudFileReq::AddFolder, "/home/ann/new"}}) {
      TCloudClient writer(service, "127.0.0.3");
      ASSERT_EQ(writer.Connect(), "0");
      ASSERT_EQ(writer.Header(service.Store, owner), CloudAccessResult::OK);
      writer.Request(code, path);
      EXPECT_TRUE(writer.IsClosedByService()) << code;
    }
    EXPECT_TRUE(Eventually([&] { return service.Handler.getThreadCount() == 0; }));
    EXPECT_EQ(Snapshot(service.Store + "/" + owner), before);
  }
  TCloudClient client(service, "127.0.0.3");
  ASSERT_EQ(client.Connect(), "0");
  EXPECT_EQ(client.Header(service.Store, "NOTHING1"), CloudAccessResult::NotExit);
  EXPECT_FALSE(fs::exists(service.Store + "/NOTHING1"));
}

// An address at which no computer of the group is online gets nothing, at
// once, whatever it names; its refusals are noted once a minute. The
// owner from its own address is served.
TEST(CloudHostilePeer, AStrangerIsRefusedAtOnceServedNothingAndNotedOncePerMinute) {
  TTempFolder home;
  TScopedEnvironment environment("VAULTMOOR_HOME", home.Path());
  TNetworkTimings timings = ShortTimings();
  timings.OwnerOnlineWait = 20s;
  TManualClock clock;
  TCloudService service(timings, {}, clock);
  const std::string copy = service.CopyOf("/home/ann/a.txt");
  fs::create_directories(fs::path(copy).parent_path());
  WriteFileText(copy, "abc");
  const auto before = Snapshot(service.Cloud.Path());
  auto notes = [] {
    std::ifstream in(MyDayLog::getDayLogPath());
    int count = 0;
    for (std::string line; std::getline(in, line);)
      count += line.find("A storage connection from 127.0.0.9, which is no computer online in "
                         "the group, was refused") != std::string::npos;
    return count;
  };
  // Each read in the form it comes in, the header's owner online.
  const std::vector<std::vector<std::string>> reads = {
      {"0", "/home/ann/a.txt", "0"},  {"1", "/home/ann", "0"},         {"20", "/home/ann/a.txt", "0"},
      {"21", "/home/ann", "0"},       {"28", "/home/ann/a.txt", "0"}, {"29"},
      {"30"},                         {"33", "/home/ann/a.txt", "0"}, {"34", "/home/ann/a.txt", "0"},
      {"35", "/home/ann/a.txt", "0"}, {"36", "/home/ann/a.txt", "0"}, {"37", "/home/ann/a.txt", "0"},
      {"38", "/home/ann/a.txt", "0"}, {"39", "/home/ann/a.txt", "0"}, {"40", "/home/ann/a.txt", "0"}};
  for (const auto &read : reads) {
    SCOPED_TRACE(read[0]);
    TCloudClient stranger(service, "127.0.0.9");
    ASSERT_EQ(stranger.Connect(), "0");
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(stranger.Header(service.Store), CloudAccessResult::NotExit);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s) << "the refusal was held";
    stranger.Lines(read);
    std::string line;
    EXPECT_EQ(stranger.Socket.ReadLine(line, 5s), TTcpSocket::TRead::Lost) << line;
  }
  {
    TCloudClient stranger(service, "127.0.0.9");
    ASSERT_EQ(stranger.Connect(), "0");
    stranger.Header(service.Store);
    MySocketUtil::SendJsonStr(stranger.Socket, CloudFileKey::CloudReqType, "Json");
    MySocketUtil::SendJsonStr(stranger.Socket, CloudFileKey::FileReq, CloudFileReq::Download);
    MySocketUtil::SendJsonStr(stranger.Socket, CloudFileKey::FilePath, "/home/ann/a.txt");
    MySocketUtil::SendJsonStr(stranger.Socket, CloudFileKey::IsDeleted, false);
    MySocketUtil::SendJsonStr(stranger.Socket, CloudFileKey::FilePosition, int64_t{0});
    MySocketUtil::SendJsonStr(stranger.Socket, CloudFileKey::IsZipFile, false);
    std::string line;
    EXPECT_EQ(stranger.Socket.ReadLine(line, 5s), TTcpSocket::TRead::Lost) << line;
  }
  EXPECT_TRUE(Eventually([&] { return service.Handler.getThreadCount() == 0; }));
  EXPECT_EQ(notes(), 1);
  EXPECT_EQ(Snapshot(service.Cloud.Path()), before);

  clock.Advance(1min);
  TCloudClient again(service, "127.0.0.9");
  ASSERT_EQ(again.Connect(), "0");
  EXPECT_EQ(again.Header(service.Store), CloudAccessResult::NotExit);
  EXPECT_TRUE(Eventually([&] { return notes() == 2; }));

  TCloudClient owner(service);
  owner.Open();
  owner.Request(FileReqFileInfo, "/home/ann/a.txt");
  EXPECT_EQ(owner.ReadKv(), "-1");
}

// A computer that has just joined is asked by an owner that the group has
// not named online to it yet: the header waits for it.
TEST(CloudHostilePeer, AnOwnerThatComesOnlineWhileTheHeaderWaitsIsServed) {
  TNetworkTimings timings = ShortTimings();
  timings.OwnerOnlineWait = 20s;
  TCloudService service(timings);
  NetworkPcApi::PcOffline(service.Ops.Ops, OwnerID);
  TCloudClient client(service);
  ASSERT_EQ(client.Connect(), "0");
  auto answer = std::async(std::launch::async, [&] { return client.Header(service.Store); });
  EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout) << "answered at once";
  NetworkPcApi::PcOnline(service.Ops.Ops, OwnerID);
  EXPECT_EQ(answer.get(), CloudAccessResult::OK);
}

TEST(CloudHostilePeer, AnOwnerGoneOfflineDuringTheExchangeIsServedNoMore) {
  TCloudService service;
  TCloudClient client(service);
  client.Open();
  NetworkPcApi::PcOffline(service.Ops.Ops, OwnerID);
  client.Request(FileReqFileInfo, "/home/ann/a.txt");
  EXPECT_TRUE(client.IsClosedByService());
}

// An address of no computer online in the group reads and changes
// nothing; with the address checks off it is served reads, and changes
// while the owner is online.
TEST(CloudHostilePeer, AForeignAddressGetsNothingUnlessAddressChecksAreOff) {
  for (const bool isCheck : {true, false}) {
    SCOPED_TRACE(isCheck ? "checked" : "relaxed");
    TCloudService service;
    service.Sockets.Settings.CheckPeerAddress = isCheck;
    const std::string copy = service.CopyOf("/home/ann/a.txt");
    fs::create_directories(fs::path(copy).parent_path());
    WriteFileText(copy, "abc");
    TCloudClient client(service, "127.0.0.2");
    ASSERT_EQ(client.Connect(), "0");
    if (isCheck) {
      EXPECT_EQ(client.Header(service.Store), CloudAccessResult::NotExit);
      client.Request(FileReqFileInfo, "/home/ann/a.txt");
      std::string line;
      EXPECT_EQ(client.Socket.ReadLine(line, 5s), TTcpSocket::TRead::Lost) << line;
      EXPECT_TRUE(fs::exists(copy));
      continue;
    }
    ASSERT_EQ(client.Header(service.Store), CloudAccessResult::OK);
    client.Request(FileReqFileInfo, "/home/ann/a.txt");
    EXPECT_EQ(client.ReadKv(), "-1");
    client.ReadKv();
    client.ReadKv();
    client.Request(CloudFileReq::RemoveFile, "/home/ann/a.txt");
    EXPECT_EQ(client.Read(), "1");
    EXPECT_FALSE(fs::exists(copy));
    NetworkPcApi::PcOffline(service.Ops.Ops, OwnerID);
    client.Request(CloudFileReq::AddFolder, "/home/ann/new");
    EXPECT_TRUE(client.IsClosedByService()) << "a change while the owner is not online";
    EXPECT_FALSE(fs::exists(service.CopyOf("/home/ann/new")));
  }
}

TEST(CloudHostilePeer, ARequestThatRaisesOrFailsClosesTheConnection) {
  TCloudService service;
  service.Folders.ThrowFor = "/home/ann/raise";
  const std::vector<std::vector<std::string>> requests = {
      {"4", "/home/ann/raise", "0"},
      // A keep count that is no number.
      {"6", "/home/ann/a.txt", "0", "lots"},
      // An upload whose file data is no transfer.
      {"2", "/home/ann/a.txt", "0", "4", "/home/ann/b.txt", "0"},
  };
  for (const auto &lines : requests) {
    SCOPED_TRACE(lines[0]);
    TCloudClient client(service);
    client.Open();
    client.Lines(lines);
    EXPECT_TRUE(client.IsClosedByService());
  }
}

TEST(CloudHostilePeer, ARequestLineOver64KiBClosesTheConnection) {
  TCloudService service;
  TCloudClient client(service);
  client.Open();
  client.Lines({"4", std::string(CloudRequestLineLimit + 1, 'a'), "0"});
  EXPECT_TRUE(client.IsClosedByService());
}

TEST(CloudHostilePeer, AListOfWantedEditionsOver100000EntriesClosesTheConnection) {
  TCloudService service;
  std::string list;
  for (size_t i = 0; i <= CloudEditionListLimit; ++i)
    list += (i ? "<f>/a" : "/a") + std::to_string(i) + "<i>1";
  TCloudClient client(service);
  client.Open();
  client.Lines({"32"});
  MySocketUtil::SendData(client.Socket, std::string(MySocketUtil::BigStringStart));
  for (size_t at = 0; at < list.size(); at += 60000)
    MySocketUtil::SendData(client.Socket, list.substr(at, 60000));
  MySocketUtil::SendData(client.Socket, std::string(MySocketUtil::BigStringStop));
  EXPECT_TRUE(client.IsClosedByService());
}

} // namespace
} // namespace vm
