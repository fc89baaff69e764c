// The storage service against raw clients on loopback: the header and its
// access answer, every request with its answer lines and what it does in
// the copy and recycle areas, idle reuse and its end, the busy answer and
// shut-down.

#include "tests/backup/engine/CloudServiceTestSupport.h"

#include "backup/engine/FolderSearch.h"
#include "backup/engine/NetworkFolderFind.h"
#include "backup/engine/NetworkSendHandle.h"
#include "backup/engine/RecycleHandle.h"
#include "backup/engine/TransferBatch.h"

#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/support/AccessRights.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string Src = "/home/ann/a.txt";

// Makes the parents too, so that a test can name a deep path in a store that is still empty.
void Write(const std::string &Path, const std::string &Text) {
  fs::create_directories(fs::path(Path).parent_path());
  WriteFileText(Path, Text);
}

// After a request that answers nothing: one that answers, so the first
// has been served.
void Sync(TCloudClient &Client) {
  // Removing a file that is not there still answers "1", and no test makes a file of this name, so
  // the store stays as it was.
  Client.Request(CloudFileReq::RemoveFile, "/home/ann/no such file");
  EXPECT_EQ(Client.Read(), "1");
}

// A row's Before prepares the store, Ask talks to the service and After looks at the disk; Before
// and After may be null. What a request leaves on disk is checked in After, once Ask has read an
// answer that proves the request was served.
TEST(CloudRequests, EachCodeAnswersAndActsOnTheCopyAndRecycleArea) {
  struct TRow {
    const char *Name;
    std::function<void(TCloudService &)> Before;
    std::function<void(TCloudClient &)> Ask;
    std::function<void(TCloudService &)> After;
  } rows[] = {
      {"0 of a stored copy: it exists, with its size",
       [](TCloudService &s) { Write(s.CopyOf(Src), "abc"); },
       [](TCloudClient &c) {
         // Three values answer a path that exists: "-1", the size and one more that is only
         // checked for not being empty. All three have to be read, or the rest would be taken for
         // the answer to the next request.
         c.Request(FileReqFileInfo, Src);
         EXPECT_EQ(c.ReadKv(), "-1");
         EXPECT_EQ(c.ReadKv(), "3");
         EXPECT_FALSE(c.ReadKv().empty());
       },
       nullptr},
      {"0 of a kept edition's path in the recycle area",
       [](TCloudService &s) { Write(s.RecycleOf(Src), "abcd"); },
       [](TCloudClient &c) {
         c.Request(FileReqFileInfo, Src, true);
         EXPECT_EQ(c.ReadKv(), "-1");
         EXPECT_EQ(c.ReadKv(), "4");
         EXPECT_FALSE(c.ReadKv().empty());
       },
       nullptr},
      {"0 of nothing", nullptr,
       [](TCloudClient &c) {
         c.Request(FileReqFileInfo, Src);
         // A missing path is answered with this one value; no size follows, so reading on would
         // wait for nothing.
         EXPECT_EQ(c.ReadKv(), "0");
       },
       nullptr},
      {"1 lists the copy's folder",
       [](TCloudService &s) { Write(s.CopyOf(Src), "abc"); },
       [](TCloudClient &c) {
         c.Request(FileReqFolderList, "/home/ann");
         MySocketUtil::SendJsonStr(c.Socket, NetworkFindKey::IsDeep, false);
         MySocketUtil::SendJsonStr(c.Socket, NetworkFindKey::IsFilter, false);
         std::string answer;
         {
           // A listing comes as one long line, so the limit is raised to 1 << 20 = 1048576 for
           // this block and falls back when the scope ends.
           TLineLimitScope bulk(c.Socket, 1 << 20);
           // Heartbeat lines may come before the listing. An empty line from a lost connection
           // ends the loop too, and then fails the search for the name.
           do
             answer = MySocketUtil::RevData(c.Socket);
           while (answer == "<23>");
         }
         EXPECT_NE(MySocketUtil::ReadMsgToMsgStr(answer).find("a.txt"), std::string::npos)
             << answer;
       },
       nullptr},
      {"20 lists the kept editions",
       [](TCloudService &s) { Write(TFileRecycleHandle::getEditionPath(s.RecycleOf(Src), 1), "x"); },
       [](TCloudClient &c) {
         c.Lines({FileReqDeletedList, Src, "-1"});
         EXPECT_NE(c.Read().find("a.txt"), std::string::npos);
       },
       nullptr},
      {"20 without editions", nullptr,
       [](TCloudClient &c) {
         c.Lines({FileReqDeletedList, Src, "-1"});
         EXPECT_EQ(c.Read(), "<Empty>");
       },
       nullptr},
      {"3 makes the folder with its parents", nullptr,
       [](TCloudClient &c) {
         // This request has no answer of its own, so without the Sync the check in After could
         // look at the disk before the folder is made.
         c.Request(CloudFileReq::AddFolder, "/home/ann/new/deep");
         Sync(c);
       },
       [](TCloudService &s) { EXPECT_TRUE(fs::is_directory(s.CopyOf("/home/ann/new/deep"))); }},
      {"3 in the recycle area", nullptr,
       [](TCloudClient &c) {
         c.Request(CloudFileReq::AddFolder, "/home/ann/gone", true);
         Sync(c);
       },
       [](TCloudService &s) { EXPECT_TRUE(fs::is_directory(s.RecycleOf("/home/ann/gone"))); }},
      {"4 deletes the copy", [](TCloudService &s) { Write(s.CopyOf(Src), "abc"); },
       [](TCloudClient &c) {
         c.Request(CloudFileReq::RemoveFile, Src);
         EXPECT_EQ(c.Read(), "1");
       },
       [](TCloudService &s) { EXPECT_FALSE(fs::exists(s.CopyOf(Src))); }},
      {"4 deletes an upload of the copy that never ended too",
       [](TCloudService &s) {
         Write(s.CopyOf(Src), "abc");
         Write(MyPartCopyUtil::getPartPath(s.CopyOf(Src)), "ab");
       },
       [](TCloudClient &c) {
         c.Request(CloudFileReq::RemoveFile, Src);
         EXPECT_EQ(c.Read(), "1");
       },
       [](TCloudService &s) {
         EXPECT_FALSE(fs::exists(s.CopyOf(Src)));
         EXPECT_FALSE(fs::exists(MyPartCopyUtil::getPartPath(s.CopyOf(Src))));
       }},
      {"6 keeps the copy as edition 1 and rotates the older ones",
       [](TCloudService &s) {
         Write(s.CopyOf(Src), "newer");
         Write(TFileRecycleHandle::getEditionPath(s.RecycleOf(Src), 1), "old");
       },
       [](TCloudClient &c) {
         // The last line is the number of editions to keep. With "newer" as the copy and "old" as
         // edition 1, the copy becomes edition 1 and "old" moves to edition 2, within the 3
         // allowed.
         c.Lines({CloudFileReq::RecycleFile, Src, "0", "3"});
         EXPECT_EQ(c.Read(), "1");
       },
       [](TCloudService &s) {
         EXPECT_FALSE(fs::exists(s.CopyOf(Src)));
         EXPECT_EQ(ReadFileText(TFileRecycleHandle::getEditionPath(s.RecycleOf(Src), 1)), "newer");
         EXPECT_EQ(ReadFileText(TFileRecycleHandle::getEditionPath(s.RecycleOf(Src), 2)), "old");
       }},
      {"7 keeps every file of the folder and removes the folder",
       [](TCloudService &s) { Write(s.CopyOf("/home/ann/docs/b.txt"), "b"); },
       [](TCloudClient &c) {
         c.Lines({CloudFileReq::RecycleFolder, "/home/ann/docs", "0", "2"});
         EXPECT_EQ(c.Read(), "1");
       },
       [](TCloudService &s) {
         EXPECT_FALSE(fs::exists(s.CopyOf("/home/ann/docs")));
         EXPECT_EQ(ReadFileText(TFileRecycleHandle::getEditionPath(
                       s.RecycleOf("/home/ann/docs/b.txt"), 1)),
                   "b");
       }},
      {"an unknown code does nothing and the next request is served", nullptr,
       [](TCloudClient &c) {
         // The answer to Sync is the check: it arrives only if the service stayed in step with the
         // lines of the code it did not know.
         c.Request("99", Src);
         Sync(c);
       },
       nullptr},
      {"21 searches with its mask, IsEncrypted and password lines and ends with -1",
       [](TCloudService &s) { Write(s.CopyOf("/home/ann/docs/a.txt"), "a"); },
       [](TCloudClient &c) {
         c.Lines({FileReqSearch, "/home/ann", "0", "*.txt", "0", ""});
         std::string found;
         // The service sends one portion at a time and waits for a "0" before the next. The bound
         // of 100 ends the test even if the end line never comes, and an empty line means that the
         // connection gave nothing more.
         for (int portion = 0; portion < 100; ++portion) {
           const std::string line = c.Read();
           if (line == SearchEndLine || line.empty())
             break;
           found += line;
           c.Lines({"0"});
         }
         // Paths come back relative to the searched folder and with backslashes:
         // /home/ann/docs/a.txt is reported as docs\a.txt when /home/ann is searched.
         EXPECT_NE(found.find("docs\\a.txt<fi>1<fi>"), std::string::npos) << found;
         Sync(c);
       },
       nullptr},
      {"32 takes a list of wanted editions", nullptr,
       [](TCloudClient &c) {
         c.Lines({CloudFileReq::FileEditions, "/home/ann/a.txt<i>2"});
         Sync(c);
       },
       nullptr},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    // A fresh service and store for each row, so that nothing a row leaves behind can decide the
    // outcome of the next one.
    TCloudService service;
    fs::create_directories(service.OwnerFolder());
    if (row.Before)
      row.Before(service);
    TCloudClient client(service);
    client.Open();
    row.Ask(client);
    if (row.After)
      row.After(service);
    // The first line ends the exchange. The second stands where the code for a next exchange could
    // come, and ends the connection.
    client.Lines({CloudFileReq::EndExchange, CloudFileReq::EndExchange});
  }
}

// A folder list answered on the connection, heartbeats passed over; empty
// when the connection ended instead.
std::string FolderListOf(TCloudClient &c, const std::string &Path) {
  c.Request(FileReqFolderList, Path);
  MySocketUtil::SendJsonStr(c.Socket, NetworkFindKey::IsDeep, false);
  MySocketUtil::SendJsonStr(c.Socket, NetworkFindKey::IsFilter, false);
  TBulkAnswerScope bulk(c.Socket);
  std::string answer;
  do
    answer = MySocketUtil::RevData(c.Socket);
  while (answer == "<23>");
  return answer;
}

// A failure has to look different from a result: the connection ends without an answer, so the
// owner cannot take a folder that could not be listed for an empty one. The row with a folder that
// is not there shows the contrast, with a real answer and a connection that stays open.
TEST(CloudRequests, AListingOrAnEditionThatFailsEndsTheConnectionAndTheCopyStays) {
  // Permission bits keep this thread and the service's threads out.
  TWithoutAccessOverride held;
  // With the override in force the permission bits below would not hold anything back, and the
  // rows that expect a closed connection would fail for the wrong reason.
  if (!held.IsHeld())
    GTEST_SKIP() << "the access override cannot be dropped here";
  const std::string docs = "/home/ann/docs";
  struct TRow {
    const char *Name;
    // The folder made unusable, as a copy or recycle path.
    std::function<std::string(TCloudService &)> Locked;
    std::function<void(TCloudClient &)> Ask;
    bool IsClosed;
  } rows[] = {
      {"1 of a folder that cannot be listed",
       [&](TCloudService &s) { return fs::path(s.CopyOf(docs + "/b.txt")).parent_path().string(); },
       [&](TCloudClient &c) { EXPECT_EQ(FolderListOf(c, docs), ""); }, true},
      {"1 of a folder that is not there is an empty listing", nullptr,
       [&](TCloudClient &c) { EXPECT_NE(FolderListOf(c, "/home/ann/none"), ""); }, false},
      {"6 of a copy whose edition cannot be made",
       [&](TCloudService &s) { return fs::path(s.RecycleOf(docs + "/b.txt")).parent_path().string(); },
       [&](TCloudClient &c) {
         c.Lines({CloudFileReq::RecycleFile, docs + "/b.txt", "0", "3"});
         EXPECT_EQ(c.Read(), "");
       },
       true},
      {"7 of a folder whose files cannot be kept",
       [&](TCloudService &s) { return fs::path(s.RecycleOf(docs + "/b.txt")).parent_path().string(); },
       [&](TCloudClient &c) {
         c.Lines({CloudFileReq::RecycleFolder, docs, "0", "3"});
         EXPECT_EQ(c.Read(), "");
       },
       true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TCloudService service;
    // Written before the folder is locked, because in the first row the locked folder is the one
    // that holds this copy.
    Write(service.CopyOf(docs + "/b.txt"), "the copy");
    std::string locked;
    if (row.Locked) {
      locked = row.Locked(service);
      fs::create_directories(locked);
      // Without the write right the folder can still be entered and listed, but no edition can be
      // made in it.
      fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
      // Read access alone would still let the folder be listed, so the listing rows lose all
      // rights. They are known by the first character of Name, so a renamed row can change what is
      // tested. The second row starts with 1 too but has no locked folder and does not get here.
      if (row.Name[0] == '1')
        fs::permissions(locked, fs::perms::none);
    }
    TCloudClient client(service);
    client.Open();
    row.Ask(client);
    EXPECT_EQ(client.IsClosedByService(), row.IsClosed);
    // The rights come back before the copy is read, which the first row could not do otherwise,
    // and before the temporary store is removed.
    if (!locked.empty())
      fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(ReadFileText(service.CopyOf(docs + "/b.txt")), "the copy");
  }
}

TEST(CloudRequests, EveryRequestNotServedInTheKeyValueFormClosesTheConnection) {
  for (const char *code : CloudFileReq::NotServedYet) {
    SCOPED_TRACE(code);
    TCloudService service;
    TCloudClient client(service);
    client.Open();
    // The code goes out in the key-value form, and the refusal is the end of the connection, not
    // an answer line. That is why each code gets a service and a client of its own.
    client.JsonRequest(code, Src);
    EXPECT_TRUE(client.IsClosedByService());
  }
}

TEST(CloudRequests, AnUploadArrivesWholeAndADownloadReturnsIt) {
  for (const bool isIos : {false, true}) {
    SCOPED_TRACE(isIos ? "an iOS owner" : "a computer");
    TCloudService service;
    if (isIos)
      NetworkPcApi::SetDeviceType(service.Ops.Ops, OwnerID, "ios");
    TTempFolder source;
    const std::string data(700 * 1024, 'v');
    Write(source / "a.txt", data);
    TCloudClient client(service);
    client.Open();

    // After this request the same socket belongs to the send handle until Update returns; any line
    // written in between would land in the middle of the file's data.
    client.JsonRequest(CloudFileReq::Upload, Src);
    TNetworkSendFileHandle send(source / "a.txt");
    TSendFileOperator sendOperator;
    send.SetTcpSocket(&client.Socket);
    send.SetSendFileOperator(&sendOperator);
    ASSERT_TRUE(send.Update());
    // Update returning true tells that the sender is done. The service may still be putting the
    // file in its place, so the stored copy is read only after a later request has been answered.
    Sync(client);
    EXPECT_EQ(ReadFileText(service.CopyOf(Src)), data);
    EXPECT_FALSE(fs::exists(service.CopyOf(Src) + TNetworkReceiveCloudFileHandle::TempSuffix));

    client.JsonRequest(CloudFileReq::Download, Src);
    // Position 0 asks for the whole file. Both values belong to the request and are sent before
    // the receive handle starts to read from the socket.
    MySocketUtil::SendJsonStr(client.Socket, CloudFileKey::FilePosition, int64_t{0});
    MySocketUtil::SendJsonStr(client.Socket, CloudFileKey::IsZipFile, true);
    TNetworkReceiveFileHandle receive(source / "back.txt");
    TReceiveFileOperator receiveOperator;
    receive.SetTcpSocket(&client.Socket);
    receive.SetRecieveFileOperator(&receiveOperator);
    ASSERT_TRUE(receive.Update());
    EXPECT_EQ(ReadFileText(source / "back.txt"), data);
    // Waits until the service is done with the download, so that the byte counters below are read
    // after it has finished sending.
    Sync(client);
    EXPECT_GE(service.Handler.getDownloadBytes(), static_cast<int64_t>(data.size()));
    EXPECT_GE(service.Handler.getUploadBytes(), static_cast<int64_t>(data.size()));
  }
}

// ---- unfinished copies -----------------------------------------------------------

// Asks the sender to stop once it has sent more than a number of bytes.
class TStopAfterOperator final : public TSendFileOperator {
public:
  // Counts down from the limit and goes on while Left is not negative, so the stop comes after the
  // piece that passes the limit. With a limit of 10 and pieces of 4, Left goes 6, 2, -2 and the
  // sender stops after 12 bytes.
  explicit TStopAfterOperator(int64_t Bytes) : Left(Bytes) {}
  void AddSpeedSpace(int64_t Bytes) override { Left -= Bytes; }
  bool ReadIsNextSend() override { return Left >= 0; }

private:
  int64_t Left;
};

// "0" for a path: its size, or -1 when there is no file.
int64_t StoredSize(TCloudClient &Client, const std::string &Path) {
  Client.Request(FileReqFileInfo, Path);
  // A missing file is answered with one value, so returning here leaves nothing unread on the
  // connection.
  if (Client.ReadKv() != "-1")
    return -1;
  const std::string size = Client.ReadKv();
  // The third value is of no use here but has to be taken off the connection, or the next call
  // would read it as its first.
  Client.ReadKv();
  return std::stoll(size);
}

TEST(CloudUpload, AnUploadCutShortLeavesTheStoredCopyAndItsResumeReplacesIt) {
  TCloudService service;
  const std::string copy = service.CopyOf(Src);
  const std::string part = MyPartCopyUtil::getPartPath(copy);
  Write(copy, "the stored version");
  TTempFolder source;
  // One full batch and a tail that is not a whole number of pieces. Random content makes a resume
  // at the wrong place show up in the comparison at the end.
  const std::string data = RandomBytes(TransferSize::BatchSize + 3 * TransferSize::PieceSize + 10);
  Write(source / "a.txt", data);

  // The sender stops in the second batch: the first one was written.
  {
    TCloudClient client(service);
    client.Open();
    client.JsonRequest(CloudFileReq::Upload, Src);
    TNetworkSendFileHandle send(source / "a.txt");
    // The limit lies one piece into the second batch: the first batch has gone out whole by then,
    // and the second is cut off.
    TStopAfterOperator stop(TransferSize::BatchSize + TransferSize::PieceSize);
    send.SetTcpSocket(&client.Socket);
    send.SetIsZip(false);
    send.SetSendFileOperator(&stop);
    EXPECT_FALSE(send.Update());
  }
  // A thread count of 0 means that the service has finished with the broken connection, so the
  // unfinished copy will not grow any more.
  ASSERT_TRUE(Eventually([&] { return service.Handler.getThreadCount() == 0; }));
  EXPECT_TRUE(ReadFileText(copy) == "the stored version") << "the stored copy was touched";
  ASSERT_TRUE(fs::exists(part));
  // Exactly one batch: the pieces of the second that did arrive are not in the file, so its size
  // is a position the sender can go on from.
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(part)), TransferSize::BatchSize);

  // The resume asks for the unfinished copy and goes on from it.
  TCloudClient client(service);
  client.Open();
  // 18 is the length of "the stored version": the size asked for under the plain name is still
  // that of the old copy.
  EXPECT_EQ(StoredSize(client, Src), 18);
  // The owner builds the name from its own source path, and the service finds the same file that
  // the test built from the stored path.
  ASSERT_EQ(StoredSize(client, MyPartCopyUtil::getPartPath(Src)), TransferSize::BatchSize);
  client.Request(CloudFileReq::Upload, Src);
  TNetworkSendFileHandle send(source / "a.txt");
  TSendFileOperator sendOperator;
  send.SetTcpSocket(&client.Socket);
  // The position has to match the size of the unfinished copy, which the line above has just
  // checked; the sender then skips that many bytes of the source.
  send.SetReadStreamPos(TransferSize::BatchSize);
  send.SetSendFileOperator(&sendOperator);
  ASSERT_TRUE(send.Update());
  Sync(client);
  // The first batch comes from the broken upload and the rest from this one, so equality shows
  // that they were joined without a gap or overlap.
  EXPECT_TRUE(ReadFileText(copy) == data);
  EXPECT_FALSE(fs::exists(part));
}

TEST(CloudUpload, AResumeFromBeyondTheUnfinishedCopyIsRefused) {
  TCloudService service;
  const std::string copy = service.CopyOf(Src);
  // Two pieces long, while the resume asks for position one piece. The position would fit inside
  // this copy, so it can only be refused because there is no unfinished copy.
  Write(copy, std::string(2 * TransferSize::PieceSize, 's'));
  TTempFolder source;
  Write(source / "a.txt", std::string(3 * TransferSize::PieceSize, 'n'));
  TCloudClient client(service);
  client.Open();
  // The copy under its own name is no unfinished one to go on from.
  client.Request(CloudFileReq::Upload, Src);
  TNetworkSendFileHandle send(source / "a.txt");
  TSendFileOperator sendOperator;
  send.SetTcpSocket(&client.Socket);
  send.SetReadStreamPos(TransferSize::PieceSize);
  send.SetSendFileOperator(&sendOperator);
  EXPECT_FALSE(send.Update());
  // Ends the connection from this side as well, so that the service's thread is gone and the
  // stored copy can be compared in its final state.
  client.Socket.Disconnect();
  ASSERT_TRUE(Eventually([&] { return service.Handler.getThreadCount() == 0; }));
  EXPECT_TRUE(ReadFileText(copy) == std::string(2 * TransferSize::PieceSize, 's'));
}

TEST(CloudUpload, AnUnfinishedCopyIsNeverSentPackedPreviewedOrKept) {
  const std::string partSrc = MyPartCopyUtil::getPartPath(Src);
  auto listing = [](TCloudClient &c, bool IsFilter) {
    c.Request(FileReqFolderList, "/home/ann");
    MySocketUtil::SendJsonStr(c.Socket, NetworkFindKey::IsDeep, true);
    MySocketUtil::SendJsonStr(c.Socket, NetworkFindKey::IsFilter, IsFilter);
    // A filtered request carries three more lines. Without a filter the service does not expect
    // them and would read them as the next request.
    if (IsFilter)
      c.Lines({"0", "", "0"});
    TLineLimitScope bulk(c.Socket, 1 << 20);
    std::string answer;
    do
      answer = MySocketUtil::RevData(c.Socket);
    while (answer == "<23>");
    return MySocketUtil::ReadMsgToMsgStr(answer);
  };
  // Each row asks for the unfinished copy in another way. The loop below prepares the same two
  // files for all of them and checks the disk after the connection has ended.
  struct TRow {
    const char *Name;
    std::function<void(TCloudClient &)> Ask;
    // Whether the unfinished copy is still there afterwards.
    bool IsKept;
  } rows[] = {
      {"a filtered listing leaves it out",
       [&](TCloudClient &c) {
         const std::string text = listing(c, true);
         // Finding the whole file shows that the listing was made; without this an empty answer
         // would pass the next check.
         EXPECT_NE(text.find("b.txt"), std::string::npos) << text;
         EXPECT_EQ(text.find("vm_part"), std::string::npos) << text;
       },
       true},
      {"the unfiltered listing the owner's backup compares with shows it",
       [&](TCloudClient &c) {
         EXPECT_NE(listing(c, false).find("a.txt.vm_part"), std::string::npos);
       },
       true},
      {"a search leaves it out",
       [](TCloudClient &c) {
         c.Lines({FileReqSearch, "/home/ann", "0", "*", "0", ""});
         std::string found;
         for (int portion = 0; portion < 100; ++portion) {
           const std::string line = c.Read();
           if (line == SearchEndLine || line.empty())
             break;
           found += line;
           c.Lines({"0"});
         }
         EXPECT_NE(found.find("b.txt"), std::string::npos) << found;
         EXPECT_EQ(found.find("vm_part"), std::string::npos) << found;
       },
       true},
      {"it is not sent",
       [&](TCloudClient &c) {
         // The request is sent complete, with its position and its zip flag, so the connection is
         // not closed for want of a value.
         c.JsonRequest(CloudFileReq::Download, partSrc);
         MySocketUtil::SendJsonStr(c.Socket, CloudFileKey::FilePosition, int64_t{0});
         MySocketUtil::SendJsonStr(c.Socket, CloudFileKey::IsZipFile, false);
         EXPECT_TRUE(c.IsClosedByService());
       },
       true},
      {"it has no preview",
       [&](TCloudClient &c) {
         c.Request(CloudFileReq::TextPreview, partSrc);
         EXPECT_EQ(c.Read(), "0");
       },
       true},
      {"it is not packed",
       [&](TCloudClient &c) {
         // Adding to the package answers nothing. The refusal shows when the errors are asked for:
         // the path comes back as one that was not packed.
         c.Request(CloudFileReq::AddRestoreZip, partSrc);
         c.Lines({CloudFileReq::RestoreZipErrors});
         EXPECT_EQ(c.Read(), partSrc);
       },
       true},
      {"nothing is uploaded to its name",
       [&](TCloudClient &c) {
         c.JsonRequest(CloudFileReq::Upload, partSrc);
         EXPECT_TRUE(c.IsClosedByService());
       },
       true},
      {"6 removes it instead of keeping it as an edition",
       [&](TCloudClient &c) {
         // The answer is the same "1" as for a copy that is kept, so that no edition was made is
         // seen only in the walk over the owner's folder below.
         c.Lines({CloudFileReq::RecycleFile, partSrc, "0", "3"});
         EXPECT_EQ(c.Read(), "1");
       },
       false},
      {"4 removes it",
       [&](TCloudClient &c) {
         c.Request(CloudFileReq::RemoveFile, partSrc);
         EXPECT_EQ(c.Read(), "1");
       },
       false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TCloudService service;
    const std::string part = MyPartCopyUtil::getPartPath(service.CopyOf(Src));
    Write(part, "half");
    Write(service.CopyOf("/home/ann/b.txt"), "whole");
    TCloudClient client(service);
    client.Open();
    row.Ask(client);
    // Ending the connection and waiting for the thread makes sure that a request without an answer
    // has also had its full effect before the files are checked.
    client.Socket.Disconnect();
    ASSERT_TRUE(Eventually([&] { return service.Handler.getThreadCount() == 0; }));
    EXPECT_EQ(fs::exists(part), row.IsKept);
    if (row.IsKept) {
      EXPECT_EQ(ReadFileText(part), "half");
    }
    EXPECT_FALSE(fs::exists(service.CopyOf(Src)));
    // Besides folders, just the two prepared files may be there. This finds an edition, a package
    // or a temporary file that a request left anywhere in the owner's folder.
    for (const auto &entry : fs::recursive_directory_iterator(service.OwnerFolder()))
      EXPECT_TRUE(entry.path() == part || entry.path().string() == service.CopyOf("/home/ann/b.txt") ||
                  entry.is_directory())
          << entry.path();
  }
}

TEST(CloudRequests, RemovingAFileRemovesItAndItsEditionsInTheBackground) {
  TCloudService service;
  const std::string copy = service.CopyOf(Src);
  Write(copy, "a");
  Write(copy + ".e_1ab", "ciphered");
  Write(MyFilePath::getDeleteName(copy, 1), "one");
  // Begins with the name of the removed file but has none of the endings that belong to it, so a
  // removal by the start of the name alone would take it too.
  Write(copy + ".notes", "another file");
  // Uploads of it that never ended.
  Write(MyPartCopyUtil::getPartPath(copy), "a, unfinished");
  Write(MyPartCopyUtil::getPartPath(copy + ".e_1ab"), "ciphered, unfinished");
  TCloudClient client(service);
  client.Open();
  // The same code removes files and folders. Its "1" can come before the removal is finished, so
  // the files are waited for below.
  client.Request(CloudFileReq::RemoveFolder, Src);
  EXPECT_EQ(client.Read(), "1");
  EXPECT_TRUE(Eventually([&] {
    return !fs::exists(copy) && !fs::exists(copy + ".e_1ab") &&
           !fs::exists(MyFilePath::getDeleteName(copy, 1)) &&
           !fs::exists(MyPartCopyUtil::getPartPath(copy)) &&
           !fs::exists(MyPartCopyUtil::getPartPath(copy + ".e_1ab"));
  }));
  // Looked at after the others are gone, when the removal in the background has had its chance to
  // take this one as well.
  EXPECT_TRUE(fs::exists(copy + ".notes"));
}

TEST(CloudRequests, RemovingAFolderRemovesItsTreeInTheBackground) {
  TCloudService service;
  Write(service.CopyOf("/home/ann/docs/deep/b.txt"), "b");
  TCloudClient client(service);
  client.Open();
  client.Request(CloudFileReq::RemoveFolder, "/home/ann/docs");
  EXPECT_EQ(client.Read(), "1");
  EXPECT_TRUE(Eventually([&] { return !fs::exists(service.CopyOf("/home/ann/docs")); }));
  // The removal stops at the named folder; its parent stays.
  EXPECT_TRUE(fs::is_directory(service.CopyOf("/home/ann")));
}

// ---- the header -------------------------------------------------------------------

TEST(CloudHeader, AFolderThatIsNoStorageFolderIsNotExitAndNothingIsMade) {
  TCloudService service;
  TTempFolder other;
  TCloudClient client(service);
  ASSERT_EQ(client.Connect(), "0");
  // The folder exists and can be written, so the refusal comes from its not being in the list of
  // storage folders.
  EXPECT_EQ(client.Header(other.Path()), CloudAccessResult::NotExit);
  EXPECT_TRUE(client.IsClosedByService());
  EXPECT_FALSE(fs::exists(other / OwnerID));
  EXPECT_FALSE(fs::exists(service.OwnerFolder()));
}

TEST(CloudHeader, AFolderThatCannotBeWrittenIsCannotWrite) {
  TCloudService service;
  // On Linux this folder exists but nobody can make a folder in it, not even the superuser. Being
  // in the list, it passes the check for a storage folder and fails the one for writing.
  service.Folders.Add("/proc");
  TCloudClient client(service);
  ASSERT_EQ(client.Connect(), "0");
  EXPECT_EQ(client.Header("/proc"), CloudAccessResult::CannotWrite);
}

TEST(CloudHeader, OKMakesTheOwnersFolder) {
  TCloudService service;
  TCloudClient client(service);
  client.Open();
  EXPECT_TRUE(fs::is_directory(service.OwnerFolder()));
}

TEST(CloudHeader, The31stConnectionIsAnsweredBusy) {
  TCloudService service;
  std::vector<std::unique_ptr<TCloudClient>> clients;
  for (size_t i = 0; i < TMyCloudFileHandler::MaxThreadCount; ++i) {
    clients.push_back(std::make_unique<TCloudClient>(service));
    // The clients send no header: a connection takes its place as soon as it is accepted. Reading
    // the answer before the next one connects makes sure that it has been counted.
    ASSERT_EQ(clients.back()->Connect(), "0") << i;
  }
  TCloudClient last(service);
  EXPECT_EQ(last.Connect(), "-1");
  EXPECT_TRUE(last.IsClosedByService());
  // One that ends makes room.
  clients.front()->Socket.Disconnect();
  // The place becomes free when the service's thread has noticed the end, a little after the
  // disconnect; a client that came at once could still be told "-1".
  EXPECT_TRUE(Eventually([&] {
    return service.Handler.getThreadCount() < TMyCloudFileHandler::MaxThreadCount;
  }));
  TCloudClient next(service);
  EXPECT_EQ(next.Connect(), "0");
}

// ---- between exchanges ----------------------------------------------------------------

TEST(CloudReuse, AnEndedExchangeIsFollowedByANewOneOn24) {
  TCloudService service;
  Write(service.CopyOf(Src), "abc");
  TCloudClient client(service);
  client.Open();
  // Between two exchanges the heartbeat is passed over, and the code for the next exchange is sent
  // back as its answer.
  client.Lines({CloudFileReq::EndExchange, "<23>", CloudFileReq::NextExchange});
  EXPECT_EQ(client.Read(), "24");
  // A new exchange starts with a header of its own, so it could name another folder or owner on
  // the same connection.
  EXPECT_EQ(client.Header(service.Store), CloudAccessResult::OK);
  client.Request(FileReqFileInfo, Src);
  EXPECT_EQ(client.ReadKv(), "-1");
  client.ReadKv();
  client.ReadKv();
  client.Lines({CloudFileReq::EndExchange, CloudFileReq::EndExchange});
  EXPECT_TRUE(client.IsClosedByService());
}

TEST(CloudReuse, AnIdleConnectionIsClosedAfter62SilentReads) {
  TNetworkTimings timings = ShortTimings();
  timings.NextRequestStep = 10ms;
  TCloudService service(timings);
  TCloudClient client(service);
  client.Open();
  const auto start = std::chrono::steady_clock::now();
  client.Lines({CloudFileReq::EndExchange});
  // Silent: nothing is sent until the service ends the connection.
  std::string line;
  // Lost means that the service closed the connection; 5 seconds of mere silence would give
  // another result. The wait is far longer than the 62 reads of 10 ms, about 620 ms, that are
  // expected.
  EXPECT_EQ(client.Socket.ReadLine(line, 5s), TTcpSocket::TRead::Lost);
  // The lower bound is 61 steps, 610 ms. The clock starts before the exchange is ended, so the
  // whole idle time lies inside the measured span.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 61 * timings.NextRequestStep);
}

TEST(CloudReuse, StopRunEndsConnectionsWithoutWaitingForTheirReads) {
  TNetworkTimings timings = ShortTimings();
  // Much longer than the 20 seconds allowed below, so a stop that waited for a read to run out
  // would fail the test.
  timings.ReadWait = 60s;
  TCloudService service(timings);
  // One connection waits for a request and the other for a next exchange; StopRun has to wake both
  // kinds of wait.
  TCloudClient inExchange(service), between(service);
  inExchange.Open();
  between.Open();
  between.Lines({CloudFileReq::EndExchange});
  const auto start = std::chrono::steady_clock::now();
  service.Handler.StopRun();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(service.Handler.getThreadCount(), 0u);
  EXPECT_TRUE(inExchange.IsClosedByService());
}

} // namespace
} // namespace vm

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The owner that asked for a connection back listens for type "Backup";
// it keeps the connection it gets.
struct TBackConnOwner {
  explicit TBackConnOwner(TCloudService &Service) : Service(Service) {
    // Registered before the listener starts, so that no connection can arrive without a receiver.
    Dispatch.Register(ConnType::Backup,
                      [this](std::unique_ptr<TTcpSocket> socket, const std::string &) {
                        std::lock_guard guard(Lock);
                        Socket = std::move(socket);
                      });
    // Port "0" lets the system choose a free one, so the real port can be recorded for the service
    // only after this call.
    EXPECT_TRUE(Listener.StartListenLan("0"));
    NetworkPcApi::SetSocketInfo(Service.Ops.Ops, OwnerID, "127.0.0.1", true,
                                std::to_string(Listener.getLanPort()));
  }
  ~TBackConnOwner() {
    // Stopped here and not left to the members' destructors: Socket and Lock are declared after
    // Listener and so are destroyed before it, while the registered function uses both.
    Listener.StopListen();
    Listener.StopRun();
  }
  // The pointer is read under the lock that the registered function takes. It stays valid until
  // another connection comes in and replaces Socket, or the owner goes.
  TTcpSocket *Taken() {
    std::lock_guard guard(Lock);
    return Socket.get();
  }
  TCloudService &Service;
  TConnDispatch Dispatch;
  TMyListener Listener{Service.Sockets.Setup, Dispatch};
  std::mutex Lock;
  std::unique_ptr<TTcpSocket> Socket;
};

TEST(CloudBackConn, TheServiceConnectsBackAndServesTheOwnerThatAsked) {
  TCloudService service;
  TBackConnOwner owner(service);
  service.Handler.ReceiveBackConnBackup(OwnerID);
  ASSERT_TRUE(Eventually([&] { return owner.Taken() != nullptr; }));
  TTcpSocket &socket = *owner.Taken();
  // Although the service opened this connection, the owner sends the header, as on one of its own.
  // No "0" or "-1" is read first, as it is when a client connects.
  MySocketUtil::SendJsonStr(socket, CloudFileKey::CloudPath, service.Store);
  MySocketUtil::SendJsonStr(socket, CloudFileKey::PcID_Cloud, OwnerID);
  MySocketUtil::SendJsonStr(socket, CloudFileKey::SourcePath, "/home/ann");
  EXPECT_EQ(MySocketUtil::RevJsonStr(socket), CloudAccessResult::OK);
  MySocketUtil::SendData(socket, CloudFileReq::EndExchange);
  MySocketUtil::SendData(socket, CloudFileReq::EndExchange);
  EXPECT_TRUE(service.BackConn.Lines().empty());
}

// The computer asked to connect back reads the copies of another owner,
// one that is gone too, as it would on a connection of its own, and
// changes none of them, even once that owner is online at its address.
TEST(CloudBackConn, OnTheConnectionBackAnotherOwnersCopiesAreReadButNotChanged) {
  TCloudService service;
  NetworkPcApi::AddItem(service.Ops.Ops, "OTHER002", "Other");
  // Built by hand, since CopyOf of the service leads to the folder of the usual owner and not to
  // that of OTHER002.
  const std::string copy = service.Store + "/OTHER002/" +
                           MyFilePath::getNativePath(MyFilePath::getDownloadPath("/home/ann/a.txt"));
  std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
  WriteFileText(copy, "abc");
  TBackConnOwner owner(service);
  service.Handler.ReceiveBackConnBackup(OwnerID);
  ASSERT_TRUE(Eventually([&] { return owner.Taken() != nullptr; }));
  TTcpSocket &socket = *owner.Taken();
  // Sends a header that names OTHER002 as the owner, checks that it is accepted and then sends the
  // request lines. The answers are left for the caller to read.
  auto exchange = [&](const std::vector<std::string> &Request) {
    MySocketUtil::SendJsonStr(socket, CloudFileKey::CloudPath, service.Store);
    MySocketUtil::SendJsonStr(socket, CloudFileKey::PcID_Cloud, "OTHER002");
    MySocketUtil::SendJsonStr(socket, CloudFileKey::SourcePath, "/home/ann");
    EXPECT_EQ(MySocketUtil::RevJsonStr(socket), CloudAccessResult::OK);
    for (const auto &line : Request)
      MySocketUtil::SendData(socket, line);
  };
  exchange({FileReqFileInfo, "/home/ann/a.txt", "0"});
  EXPECT_EQ(MySocketUtil::RevJsonStr(socket), "-1");
  EXPECT_EQ(MySocketUtil::RevJsonStr(socket), "3");
  MySocketUtil::RevJsonStr(socket);
  MySocketUtil::SendData(socket, CloudFileReq::EndExchange);
  // Keeps the connection for a second exchange, so that the reading and the refused removal are
  // tried on the same one.
  MySocketUtil::SendData(socket, CloudFileReq::NextExchange);
  ASSERT_EQ(MySocketUtil::RevData(socket), CloudFileReq::NextExchange);
  // OTHER002 now has the same address as the computer at the other end. The connection was made
  // for OwnerID, so this must not give it the right to change the copies.
  NetworkPcApi::SetSocketInfo(service.Ops.Ops, "OTHER002", "127.0.0.1", true, "1");
  NetworkPcApi::PcOnline(service.Ops.Ops, "OTHER002");
  exchange({CloudFileReq::RemoveFile, "/home/ann/a.txt", "0"});
  std::string line;
  // The header was accepted, so it is the removal itself that is refused, by ending the connection
  // in place of the "1" of a removal that was done.
  EXPECT_EQ(socket.ReadLine(line, 5s), TTcpSocket::TRead::Lost) << line;
  EXPECT_EQ(ReadFileText(copy), "abc");
}

TEST(CloudBackConn, AnOwnerThatCannotBeReachedIsToldOfTheError) {
  TCloudService service;
  // Nothing listens at the recorded port.
  NetworkPcApi::SetSocketInfo(service.Ops.Ops, OwnerID, "127.0.0.1", true, FreeUdpPort());
  service.Handler.ReceiveBackConnRestore(OwnerID);
  // The connection is tried in the background, so the report comes some time after the call. It
  // names the kind of connection asked for, here a restore, and the owner.
  EXPECT_TRUE(Eventually([&] { return !service.BackConn.Lines().empty(); }));
  EXPECT_EQ(service.BackConn.Lines(), std::vector<std::string>{"restore error " + OwnerID});
}

} // namespace
} // namespace vm
