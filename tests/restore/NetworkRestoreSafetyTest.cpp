// A restore from a hostile holding computer: a scripted peer lists names
// that climb out of the save folder, absolute names, drive names and a
// NUL, and a folder that is a link in the save folder pointing out; it
// answers the download of the one plain file. Nothing outside the save
// folder changes, and the job ends incompleted with error rows.

#include "backup/engine/FolderTreeText.h"
#include "network/NetworkPcApi.h"
#include "network/WireJson.h"

#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/restore/NetworkRestoreSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

std::string FileEntry(const std::string &name, int64_t size) {
  return name + FolderTreeText::FileInfoSplit + std::to_string(size) +
         FolderTreeText::FileInfoSplit +
         MyRegionUtil::ReadRemoteTimeStr(TDateTime::FromUnixSeconds(1600000000));
}

// The listing: the plain file (listed too large for a package, so it is
// asked for on its own), the hostile names, and a folder read ahead whose
// one file lies in it.
std::string HostileTree() {
  using namespace FolderTreeText;
  const std::string files = FileEntry("ok.txt", 200000) + FileSplit + FileEntry("..\\..\\x", 5) +
                            FileSplit + FileEntry("/abs", 5) + FileSplit +
                            FileEntry("C:\\x", 5) + FileSplit + FileEntry("C:x", 5) + FileSplit +
                            FileEntry(std::string("nul\0name", 8), 5) + FileSplit +
                            FileEntry("..", 5);
  const std::string link = "link" + FolderInfoSplit(1) + "-1" + FolderInfoSplit(1) +
                           FileEntry("escape.txt", 5) + FolderInfoSplit(1) + Empty;
  const std::string climb = ".." + FolderInfoSplit(1) + "-1" + FolderInfoSplit(1) +
                            FileEntry("up.txt", 5) + FolderInfoSplit(1) + Empty;
  return link + FolderSplit(1) + climb + TreeSplit + files;
}

TPeerScript HostilePeer() {
  TPeerScript script;
  script.Send(KeyValueLine("ConnResult", "OK"))
      .Read()
      .Send(KeyValueLine("ConnEdition", "OK"))
      .Send(KeyValueLine("IsCloudBusy", "0"))
      .Read()
      .Read()
      .Read()
      .Send(KeyValueLine("CloudAccessResult", "OK"))
      .Expect("32")
      .Read();
  // The listing request: code, path, IsDeleted, IsDeep, IsFilter and the
  // filter's three lines.
  script.Expect("1");
  for (int i = 0; i < 7; ++i)
    script.Read();
  script.Send(MyWireJson::getMsg("FolderResponse", HostileTree()));
  // Downloads are answered with two bytes, twice: a client that asked for
  // a file through the link would get one.
  for (int download = 0; download < 2; ++download) {
    for (int i = 0; i < 6; ++i)
      script.Read();
    script.Send(KeyValueLine("IsCreateReadSuccess", "-1"))
        .Send(KeyValueLine("ReadFileSize", "2"))
        .Send(KeyValueLine("ReadFilePos", "0"))
        .Read()
        .Read()
        .Send(KeyValueLine("FileTime", "44000.5"))
        .Send(KeyValueLine("IsZipFile", "0"))
        .Send(KeyValueLine("FileReadStatus", "-1"))
        .Send(KeyValueLine("FileReadSize", "2"))
        .Send(KeyValueLine("FileSendSize", "2"))
        .Send(KeyValueLine("SendFileSizeNow", "2"))
        .SendRaw("ok")
        .Send(KeyValueLine("SendFileCompletedNow", "0"))
        .Read()
        .Read();
  }
  return script.Silent().Within(2000ms);
}

using NetworkRestoreSafety = TNetworkRestoreTest;

TEST_F(NetworkRestoreSafety, AHostileListingChangesNothingOutsideTheSaveFolder) {
  const std::string outside = Temp / "outside-folder";
  PutFile(outside + "/canary.txt", "canary", 1500000000);
  std::filesystem::create_directories(Save);
  std::filesystem::create_directory_symlink(outside, Save + "/link");
  const auto outsideBefore = TreeState(Temp / "outside-folder");
  const auto tempBefore = ListFiles(Temp.Path());

  // The scripted peer serves one connection: no extra ones are asked for.
  IsLan = false;
  auto peer = TFakePeer::Listen(HostilePeer());
  NetworkPcApi::SetSocketInfo(Client.Ops, StoreID, "127.0.0.1", true,
                              std::to_string(peer->Port()));
  const auto key = AddJob({});
  RunJob(key);

  EXPECT_EQ(TreeState(outside), outsideBefore);
  EXPECT_EQ(GetFile(Temp / "outside.txt"), "untouched");
  EXPECT_FALSE(std::filesystem::exists(Temp / "x"));
  EXPECT_FALSE(std::filesystem::exists(Temp / "up.txt"));
  // Only the plain file arrived, and the link is left as it was.
  EXPECT_EQ(GetFile(Save + "/ok.txt"), "ok");
  EXPECT_TRUE(std::filesystem::is_symlink(Save + "/link"));
  std::vector<std::string> inTemp = ListFiles(Temp.Path());
  std::vector<std::string> expected = tempBefore;
  expected.push_back("save/ok.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(inTemp, expected);
  EXPECT_FALSE(Job(key).IsCompleted);
  const auto rows = ErrorRows(key);
  EXPECT_GE(rows.size(), 2u);
  for (const auto &row : rows)
    EXPECT_EQ(row.rfind("Write File Error ", 0), 0u) << row;
  EXPECT_EQ(Hints.CompletedCount, 0);
  // Only the plain file was asked for.
  ASSERT_TRUE(peer->WaitDone(10s));
  int downloads = 0;
  for (const auto &line : peer->Transcript())
    downloads += line.find(R"("MsgType":"FileReq","MsgStr":"8")") != std::string::npos;
  EXPECT_EQ(downloads, 1);
}

} // namespace
} // namespace vm
