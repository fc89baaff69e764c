// What a storage computer holds, asked for over a real loopback
// connection: the client's requesters on one end, the storage side's
// access handles on the accepted end, in a thread of their own, over a
// copy area and a recycle area in a temporary folder.

#include "backup/engine/NetworkFolderFind.h"

#include "backup/engine/FolderTreeText.h"
#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"
#include "network/WireJson.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/FakePeer.h"
#include "tests/support/WorkClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

namespace vm {
namespace {

namespace fs = std::filesystem;
using namespace test;

// The two areas get different modification times, so the time in an answer also shows whether the
// file was looked up in the copy area or in the recycle area.
constexpr int64_t CopyTime = 1700000000;
constexpr int64_t EditionTime = 1600000000;

// A listing as texts: "path size" for a file, "path/ read" or
// "path/ unread" for a folder.
std::set<std::string> Flatten(const TScanFileHash &Files, const TScanFolderHash &Folders,
                              const std::string &Prefix = "") {
  // The nested hashes become one flat set, so a whole tree compares in a single EXPECT_EQ whatever
  // order the hashes iterate in. With Prefix "a/", a two-byte file one.txt becomes "a/one.txt 2".
  std::set<std::string> out;
  for (const auto &[name, file] : Files)
    out.insert(Prefix + name + " " + std::to_string(file->FileSize));
  for (const auto &[name, folder] : Folders) {
    out.insert(Prefix + name + (folder->IsReaded ? "/ read" : "/ unread"));
    // The recursion runs for unread folders too, so both inner hashes must exist even where
    // nothing was listed. Anything wrongly put below an unread folder would therefore show up in
    // the comparison.
    out.merge(Flatten(*folder->ScanFileHash, *folder->ScanFolderHash, Prefix + name + "/"));
  }
  return out;
}

// The test cases fill this by position, so the order of the fields matters: {"enc", true, false,
// true, true, ".e_KEY", true} is a deleted, not deep, filtered, encrypted request for editions.
// Fields left out stay false or empty, as in {"tree"}.
struct TFolderRequest {
  std::string Path;
  bool IsDeleted = false;
  bool IsDeep = false;
  bool IsFilter = false;
  bool IsEncrypted = false;
  std::string PasswordExt;
  bool IsEdition = false;
};

// Owns the hashes the requesters fill through pointers. Ok is kept apart from the contents because
// an empty listing can be a success and a failed one must have left nothing behind.
struct TListing {
  TScanFileHash Files;
  TScanFolderHash Folders;
  bool Ok = false;
  std::set<std::string> Names() const { return Flatten(Files, Folders); }
  // Reported as a success, or filled with anything.
  bool IsAnswered() const { return Ok || !Files.empty() || !Folders.empty(); }
};

// Runs one whole folder request on the calling thread and blocks until it is answered or fails.
// The requester only gets pointers to the listing's hashes, so the listing is declared before it
// and outlives it.
TListing ListFolder(TTcpSocket &Socket, const TFolderRequest &Request) {
  TListing listing;
  TNetworkFolderFindHandle finder;
  finder.SetTcpSocket(&Socket);
  finder.SetFolderPath(Request.Path);
  finder.SetScanFile(&listing.Files);
  finder.SetScanFolder(&listing.Folders);
  finder.SetIsDeleted(Request.IsDeleted);
  finder.SetIsDeep(Request.IsDeep);
  finder.SetIsFilter(Request.IsFilter);
  finder.SetEnctyptedInfo(Request.IsEncrypted, Request.PasswordExt);
  finder.SetEditionInfo(Request.IsEdition);
  listing.Ok = finder.Update();
  return listing;
}

// There is no deleted flag to set here: the request itself sends "-1" as its third line, which
// makes Serve resolve the path below the recycle area.
TListing ListEditions(TTcpSocket &Socket, const std::string &Path) {
  TListing listing;
  TNetworkFileDeletedListFindHandle finder;
  finder.SetTcpSocket(&Socket);
  finder.SetFilePath(Path);
  finder.SetScanFile(&listing.Files);
  listing.Ok = finder.Update();
  return listing;
}

class NetworkFolderFind : public ::testing::Test {
protected:
  NetworkFolderFind() {
    // Both ends of a pair come from Sockets and share this log, so one recording holds what the
    // storage side sent and what the client received. The marks tell the two apart as "sent " and
    // "received ".
    Sockets.LineLog.SetSink(&Lines);
    Sockets.LineLog.IsMarkReceive = true;
    Sockets.LineLog.IsMarkSend = true;
  }
  // The serving thread uses the fixture's members, and destroying a std::thread that is still
  // joinable ends the program, so it is joined before any member goes.
  ~NetworkFolderFind() override { StopStorage(); }

  // A new connection, served on its accepted end by the storage side.
  void StartStorage() {
    // The previous thread must be finished first: it works on the socket that StorageSocket is
    // about to replace, and assigning to a joinable std::thread terminates. This is what lets a
    // test call StartStorage once per case.
    StopStorage();
    auto [client, server] = Sockets.ConnectPair();
    Client = std::move(client);
    StorageSocket = std::move(server);
    Storage = std::thread([this] { Serve(*StorageSocket); });
  }
  void StopStorage() {
    // Tests that talk to a fake peer never start the thread, and Client is null then.
    if (!Storage.joinable())
      return;
    // Disconnecting comes before the join: it ends the read Serve is blocked in, which then yields
    // an empty code and returns. The other way round the join would wait forever.
    Client->Disconnect();
    Storage.join();
  }

  // What the storage exchange does before it hands a request over: it
  // reads the code, the path and the IsDeleted line and resolves the path
  // below the copy or the recycle area. Until the connection ends.
  void Serve(TTcpSocket &Socket) {
    for (;;) {
      const std::string code = MySocketUtil::RevData(Socket);
      if (code.empty())
        return;
      const std::string path = MySocketUtil::RevData(Socket);
      const bool isDeleted = MySocketUtil::RevBoolData(Socket);
      const auto resolved = MyFilePath::ResolveBelow(isDeleted ? RecycleRoot : CopyRoot, path);
      // A failed assertion returns from Serve only, so an unresolved path is never dereferenced;
      // the test itself is marked as failed.
      ASSERT_TRUE(resolved) << path;
      if (code == FileReqFileInfo) {
        TNetworkFileAccessFindHandle handle(*resolved);
        handle.SetTcpSocket(&Socket);
        handle.Update();
      } else if (code == FileReqFolderList) {
        // The clock is looked up for each request, and the edition hash below is passed by
        // pointer. Tests set both before StartStorage, so the serving thread sees them without a
        // lock.
        TNetworkFolderAccessFindHandle handle(*resolved, *StorageClock);
        handle.SetTcpSocket(&Socket);
        handle.SetFileEditionHash(&FileEditionHash);
        // A folder request has more lines after the three read above. If they don't arrive, the
        // loop ends, as the next read could not be matched to the start of a request.
        if (!handle.ReadRequest())
          return;
        handle.Update();
      } else if (code == FileReqDeletedList) {
        TNetworkFileDeletedListAccessFindHandle handle(*resolved);
        handle.SetTcpSocket(&Socket);
        handle.Update();
      } else {
        ADD_FAILURE() << "unknown request " << code;
        // How many lines follow an unknown code can't be told, so serving stops instead of reading
        // them as a new request.
        return;
      }
    }
  }

  // The default text is one byte long, which is why so many expected entries end in " 1".
  void PutCopy(const std::string &Path, const std::string &Text = "x") {
    PutFile(CopyRoot + "/" + Path, Text, CopyTime);
  }
  void PutEdition(const std::string &Path, const std::string &Text = "x") {
    PutFile(RecycleRoot + "/" + Path, Text, EditionTime);
  }
  // Counts whole lines that match exactly, mark included. The lines are taken once into a local,
  // so both iterators belong to the same container.
  size_t CountLines(const std::string &Line) {
    const auto lines = Lines.Lines();
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), Line));
  }

  // Members are built in this order and destroyed in reverse: the two roots are made from Temp,
  // and Lines comes before Sockets because the log keeps a pointer to it.
  TTempFolder Temp;
  const std::string CopyRoot = Temp / "copy";
  const std::string RecycleRoot = Temp / "recycle";
  TFileEditionHash FileEditionHash;
  const TClock *StorageClock = &TClock::System();
  TRecordingLineSink Lines;
  TLoopbackSockets Sockets;
  std::unique_ptr<TTcpSocket> Client;
  std::unique_ptr<TTcpSocket> StorageSocket;
  std::thread Storage;
};

TEST_F(NetworkFolderFind, FileInformationIsOfThePathTheStorageSideResolved) {
  PutCopy("docs/a.txt", "12345");
  PutEdition("docs/a.txt.d_1", "123");
  struct TCase {
    std::string Path;
    bool IsDeleted;
    bool IsExist;
    int64_t Size;
    int64_t Time;
  };
  // The last two cases ask for the same two names with the flag turned round, so a lookup in the
  // wrong area would find a file where none is expected.
  const TCase cases[] = {{"docs/a.txt", false, true, 5, CopyTime},
                         {"docs/a.txt.d_1", true, true, 3, EditionTime},
                         {"docs/a.txt.d_1", false, false, 0, 0},
                         {"docs/a.txt", true, false, 0, 0}};
  StartStorage();
  // One connection for all: each answer is read whole, so the next
  // request finds the connection in step.
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Path + (c.IsDeleted ? " deleted" : ""));
    TNetworkFileFindHandle finder;
    finder.SetTcpSocket(Client.get());
    finder.SetFilePath(c.Path);
    finder.SetIsDeleted(c.IsDeleted);
    // A missing file is still a successful request: Update is true and getIsExist is false.
    ASSERT_TRUE(finder.Update());
    EXPECT_EQ(finder.getIsExist(), c.IsExist);
    EXPECT_EQ(finder.getFileSize(), c.Size);
    if (c.IsExist) {
      EXPECT_EQ(finder.getFileTime().getMilliSeconds(),
                TDateTime::FromUnixSeconds(c.Time).getMilliSeconds());
    }
  }
}

TEST_F(NetworkFolderFind, FolderListingsOneLevelDeepAndFiltered) {
  PutCopy("tree/top.txt");
  PutCopy("tree/a/one.txt", "11");
  PutCopy("tree/a/b/two.txt", "222");
  // With the filter for ".e_KEY" only a.txt.e_KEY and sub/c.txt.e_KEY may remain; the plain names,
  // the ".e_OTH" copy and the ".vm_part" file must drop out.
  for (const char *name : {"enc/a.txt.e_KEY", "enc/a.txt", "enc/b.txt.e_OTH", "enc/sub/c.txt.e_KEY",
                           "enc/sub/c.txt", "enc/d.txt.vm_part"})
    PutCopy(name);
  // Three editions of r.txt with the second one wanted tell the wanted edition from both the
  // newest and the oldest. Nothing is asked for s.txt, so its d_1 is expected, and t.txt has no
  // password extension and drops out.
  for (const char *name : {"enc/r.txt.e_KEY.d_1", "enc/r.txt.e_KEY.d_2", "enc/r.txt.e_KEY.d_3",
                           "enc/s.txt.e_KEY.d_1", "enc/s.txt.e_KEY.d_2", "enc/t.txt.d_1"})
    PutEdition(name);
  // The exchange asked for the second edition of r.txt.
  FileEditionUtil::Add(FileEditionHash, RecycleRoot + "/enc/r.txt", 2);
  struct TCase {
    std::string Name;
    TFolderRequest Request;
    std::set<std::string> Expected;
  };
  const TCase cases[] = {
      {"one level", {"tree"}, {"top.txt 1", "a/ unread"}},
      {"deep",
       {"tree", false, true},
       {"top.txt 1", "a/ read", "a/one.txt 2", "a/b/ read", "a/b/two.txt 3"}},
      {"deep, this password's copies in every subfolder",
       {"enc", false, true, true, true, ".e_KEY"},
       {"a.txt.e_KEY 1", "sub/ read", "sub/c.txt.e_KEY 1"}},
      {"kept editions: the wanted one, else the newest",
       {"enc", true, false, true, true, ".e_KEY", true},
       {"r.txt.e_KEY.d_2 1", "s.txt.e_KEY.d_1 1"}},
  };
  StartStorage();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const TListing listing = ListFolder(*Client, c.Request);
    ASSERT_TRUE(listing.Ok);
    EXPECT_EQ(listing.Names(), c.Expected);
  }
}

TEST_F(NetworkFolderFind, ADeepListingBeyondTheBudgetCarriesTheSubfolderUnread) {
  // The files directly in the folder use up DeepListMax on their own. They must all be listed
  // still, while inner is named but not entered, so x.txt is absent from the expected set.
  std::set<std::string> expected{"inner/ unread"};
  for (int i = 0; i < TLocalFolderFindHandle::DeepListMax; ++i) {
    const std::string name = "f" + std::to_string(i);
    PutCopy("big/" + name);
    expected.insert(name + " 1");
  }
  PutCopy("big/inner/x.txt");
  StartStorage();
  const TListing listing = ListFolder(*Client, {"big", false, true});
  ASSERT_TRUE(listing.Ok);
  EXPECT_EQ(listing.Names(), expected);
}

TEST_F(NetworkFolderFind, KeptEditionsAreTheFileAndItsOwnEditionsOnly) {
  // The names share beginnings on purpose: a plain prefix match on "data" would also return
  // data.txt.d_1 and database.d_1. The differing lengths show which file an entry really came
  // from.
  PutEdition("docs/data.d_1", "1");
  PutEdition("docs/data.d_2", "22");
  PutEdition("docs/data.d_3", "333");
  PutEdition("docs/data.txt.d_1", "4444");
  PutEdition("docs/database.d_1", "55555");
  struct TCase {
    std::string Path;
    std::set<std::string> Expected;
  };
  const TCase cases[] = {{"docs/data", {"data.d_1 1", "data.d_2 2", "data.d_3 3"}},
                         {"docs/data.txt", {"data.txt.d_1 4"}},
                         {"docs/none.txt", {}}};
  StartStorage();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Path);
    const TListing listing = ListEditions(*Client, c.Path);
    ASSERT_TRUE(listing.Ok);
    EXPECT_EQ(listing.Names(), c.Expected);
  }
  // Only docs/none.txt has no editions, so exactly one of the three answers is the empty marker;
  // having none is an answer, not a failure.
  EXPECT_EQ(CountLines(std::string("received ") + FolderTreeText::Empty), 1u);
}

TEST_F(NetworkFolderFind, AnEmptyFolderAnswersTwoEmptyLists) {
  fs::create_directories(CopyRoot + "/empty");
  StartStorage();
  const TListing listing = ListFolder(*Client, {"empty", false, true});
  ASSERT_TRUE(listing.Ok);
  EXPECT_TRUE(listing.Names().empty());
  // The folder answer is one line with the two lists joined by "<t>", so each empty list needs its
  // own marker.
  EXPECT_EQ(CountLines("received " + MyWireJson::getMsg("FolderResponse", "<Empty><t><Empty>")),
            1u);
}

TEST_F(NetworkFolderFind, ALongListingKeepsTheClientWaitingAndItReadsPastTheKeepAlives) {
  // 36 files, a look at the clock for each: 38 s of work.
  for (int i = 0; i < 36; ++i)
    PutCopy("long/f" + std::to_string(i));
  TWorkClock clock;
  // Set before the thread starts, so the listing is timed by this clock and the test need not
  // really wait.
  StorageClock = &clock;
  StartStorage();
  const TListing listing = ListFolder(*Client, {"long", false, true});
  ASSERT_TRUE(listing.Ok);
  EXPECT_EQ(listing.Files.size(), 36u);
  const size_t sent = CountLines("sent <23>");
  EXPECT_GE(sent, 3u);
  // Equal counts alone would also hold for zero keep-alives, hence the lower bound of three before
  // it.
  EXPECT_EQ(CountLines("received <23>"), sent) << "the client read past every one";
  // And the connection is in step for the next request.
  EXPECT_TRUE(ListEditions(*Client, "none").Ok);
}

TEST_F(NetworkFolderFind, AConnectionLostOrOutOfStepMidAnswerLeavesTheAnswersEmpty) {
  struct TCase {
    std::string Name;
    TPeerScript Script;
    // Runs the request; true when it reported success or any answer.
    std::function<bool(TTcpSocket &)> Request;
  };
  const TCase cases[] = {
      {"file information, cut after the first line",
       TPeerScript().Expect("0").Expect("a.txt").Expect("0")
           .Send(MyWireJson::getMsg("IsExistFile", "-1")).Close(),
       [](TTcpSocket &socket) {
         TNetworkFileFindHandle finder;
         finder.SetTcpSocket(&socket);
         finder.SetFilePath("a.txt");
         // The peer has already said that the file exists when it cuts the connection, so a
         // requester that kept this half answer would be caught by the second check.
         return finder.Update() || finder.getIsExist();
       }},
      {"folder listing, cut after a keep-alive",
       TPeerScript().Expect("1").Expect("docs").Expect("0").Read().Read().Send("<23>").Close(),
       [](TTcpSocket &socket) {
         return ListFolder(socket, {"docs", false, true}).IsAnswered();
       }},
      {"folder listing answered out of step: the connection is not used again",
       TPeerScript().Expect("1").Expect("docs").Expect("0").Read().Read().Send("no answer")
           .Silent(),
       [](TTcpSocket &socket) {
         // This peer stays silent but connected, so the disconnect checked below can only come
         // from the client giving up the connection.
         return ListFolder(socket, {"docs", false, true}).IsAnswered();
       }},
      {"kept editions, cut before the answer",
       TPeerScript().Expect("20").Expect("a.txt").Expect("-1").Close(),
       [](TTcpSocket &socket) {
         return ListEditions(socket, "a.txt").IsAnswered();
       }},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    auto peer = TFakePeer::Listen(c.Script);
    auto socket = Sockets.Connect(peer->Port());
    EXPECT_FALSE(c.Request(*socket));
    EXPECT_FALSE(socket->IsConnected());
    // The script has to be over before its failures are read, or a mismatch still to come would be
    // missed.
    ASSERT_TRUE(peer->WaitDone(10s));
    EXPECT_TRUE(peer->Failures().empty()) << ::testing::PrintToString(peer->Failures());
  }
}

TEST_F(NetworkFolderFind, AListingIsReadWithinTheBulkBoundAndOneOverItFails) {
  // Control lines of 4 KiB, listings of up to 32 KiB; each entry of the
  // tree text takes about 130 bytes.
  Sockets.Settings.ControlLineLimit = 4 * 1024;
  // A name is 96 + 4 = 100 characters, so 100 entries take about 13,000 bytes: over the 4,096 of a
  // control line but under 32,768. 400 entries take about 52,000 and go over both.
  Sockets.Settings.BulkAnswerLimit = 32 * 1024;
  struct TCase {
    std::string Folder;
    int FileCount;
    bool Ok;
  };
  const TCase cases[] = {{"fits", 100, true}, {"over", 400, false}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Folder);
    for (int i = 0; i < c.FileCount; ++i)
      PutCopy(c.Folder + "/" + std::string(96, 'n') + std::to_string(1000 + i));
    // A new connection for each case, made after the limits above were set; the case over the
    // bound leaves its connection closed.
    StartStorage();
    const TListing listing = ListFolder(*Client, {c.Folder});
    EXPECT_EQ(listing.Ok, c.Ok);
    EXPECT_EQ(listing.Files.size(), c.Ok ? static_cast<size_t>(c.FileCount) : 0u);
    EXPECT_EQ(Client->IsConnected(), c.Ok);
    EXPECT_EQ(Client->getLineLimit(), Sockets.Settings.ControlLineLimit) << "bound put back";
  }
}

} // namespace
} // namespace vm
