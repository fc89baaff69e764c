/*
 * Tests the search for names from the local folder walk up to both ends of the network exchange.
 * In that exchange the requester sends six lines, the storage side returns portions of tree text
 * that are each answered with go on or stop, and an end line closes the search. The connection is
 * then reused, so several tests send something afterwards to prove that both sides still agree on
 * whose turn it is. Recording subclasses collect the portions, and their number also serves as the
 * trigger for a stop.
 */
#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/FolderSearch.h"
#include "backup/engine/FolderTreeText.h"
#include "backup/engine/NetworkFolderFind.h"
#include "foundation/MyFilePath.h"
#include "network/MySocketUtil.h"

#include "tests/backup/engine/CloudServiceTestSupport.h"
#include "tests/backup/engine/SearchTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace vm::test {
namespace {

using namespace std::chrono_literals;

// Every portion a local walk delivers, as the sorted keys of its files
// ("f ") and folders ("d "); the walk is told to stop after StopAfter
// portions.
struct TPortions {
  std::vector<std::vector<std::string>> List;
  // The default is never reached, so the walk runs to its end.
  size_t StopAfter = SIZE_MAX;
  // Merges the portions into one set, so a key delivered more than once counts once.
  std::set<std::string> All() const {
    std::set<std::string> all;
    for (const auto &portion : List)
      all.insert(portion.begin(), portion.end());
    return all;
  }
};

class TRecordingSearch final : public TFolderSearchHandle {
public:
  TRecordingSearch(TPortions &Portions, const TClock &Clock)
      : TFolderSearchHandle(Clock), Portions(Portions) {}

protected:
  // Takes a copy of what the result hashes hold at this moment as one portion. Sorting makes it
  // independent of the order of the hashes.
  void RefreshResult() override {
    std::vector<std::string> keys;
    for (const auto &[key, file] : *ResultFileHash) {
      // The key of a file is its path relative to the searched folder, and FileName must say the
      // same.
      EXPECT_EQ(file->FileName, key);
      keys.push_back("f " + key);
    }
    for (const auto &[key, folder] : *ResultFolderHash)
      keys.push_back("d " + key);
    std::sort(keys.begin(), keys.end());
    Portions.List.push_back(keys);
  }
  // Depends only on the number of recorded portions, so once it is true it stays true for the rest
  // of the walk.
  bool ReadIsStop() override { return Portions.List.size() >= Portions.StopAfter; }
  // Children record into the same TPortions and use the same clock. A portion delivered deep in
  // the tree thus counts toward the stop of the whole walk.
  std::unique_ptr<TFolderSearchHandle> CreaterChildSearchHandle() override {
    return std::make_unique<TRecordingSearch>(Portions, Clock);
  }

private:
  TPortions &Portions;
};

struct TSearchRun {
  bool IsGoOn = false;
  TPortions Portions;
};

// The folder must exist before the call. Encryption is switched on simply by passing a PasswordExt
// that is not empty.
TSearchRun RunSearch(const std::string &Folder, const std::string &Mask, bool IsDeleted,
                     const std::string &PasswordExt, const TClock &Clock,
                     size_t StopAfter = SIZE_MAX) {
  TSearchRun run;
  run.Portions.StopAfter = StopAfter;
  TScanFileHash files;
  TScanFolderHash folders;
  TRecordingSearch search(run.Portions, Clock);
  search.SetFolderPath(Folder);
  search.SetSerachName(Mask);
  search.SetEncryptInfo(!PasswordExt.empty(), PasswordExt);
  search.SetIsDeleted(IsDeleted);
  search.SetResultFile(&files);
  search.SetResultFolder(&folders);
  run.IsGoOn = search.Update();
  // Called after a stopped walk as well, so each run ends with one more portion that holds what
  // was not yet delivered.
  search.LastRefresh();
  return run;
}

TEST(FolderSearch, FindsStoredNamesByTheirPlainNames) {
  // The mask is tested against the plain name but the stored name is reported: "*.txt" finds
  // "a.txt.d_1" and passes over "b.doc.d_1". With a password extension, copies carrying another
  // one are left out.
  struct {
    const char *Name;
    std::vector<std::string> Files;
    const char *Mask;
    bool IsDeleted;
    const char *PasswordExt;
    std::set<std::string> Found;
  } cases[] = {
      {"plain names, any case", {"a.txt", "B.TXT", "c.doc"}, "*.txt", false, "",
       {"f a.txt", "f B.TXT"}},
      {"kept editions under their stored names", {"a.txt.d_1", "a.txt.d_2", "b.doc.d_1"},
       "*.txt", true, "", {"f a.txt.d_1", "f a.txt.d_2"}},
      {"only this password's copies", {"a.txt.e_abc", "a.txt.e_zzz", "b.txt"}, "a.txt", false,
       ".e_abc", {"f a.txt.e_abc"}},
      {"encrypted kept editions", {"a.txt.e_abc.d_1", "a.txt.e_zzz.d_2"}, "*a*", true, ".e_abc",
       {"f a.txt.e_abc.d_1"}},
      {"a matching folder is reported and searched inside",
       {"reports/report1.doc", "reports/old/x.doc", "other/report2.doc"}, "*report*", false, "",
       {"d reports", "f reports\\report1.doc", "f other\\report2.doc"}},
      {"nothing", {"a.txt", "sub/b.txt"}, "*.pdf", false, "", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TTempFolder temp;
    for (const auto &file : c.Files)
      PutSearchFile(temp / file);
    // Nothing advances this clock, so no portion falls due during the walk.
    TManualClock clock;
    const TSearchRun run = RunSearch(temp.Path(), c.Mask, c.IsDeleted, c.PasswordExt, clock);
    EXPECT_TRUE(run.IsGoOn);
    // Within one second everything comes in the last portion.
    ASSERT_EQ(run.Portions.List.size(), 1u);
    EXPECT_EQ(run.Portions.All(), c.Found);
  }
}

TEST(FolderSearch, DeliversPortionsAsTheSecondsPassAndStopsWhenTold) {
  TTempFolder temp;
  // Spreads 600 files over three folders of 200 each, so portions have to be collected across
  // child walks.
  for (int i = 0; i < 600; ++i)
    PutSearchFile(temp / ("d" + std::to_string(i % 3) + "/f" + std::to_string(i) + ".txt"));
  TSteppingClock clock;
  const TSearchRun all = RunSearch(temp.Path(), "*.txt", false, "", clock);
  EXPECT_TRUE(all.IsGoOn);
  EXPECT_GT(all.Portions.List.size(), 3u);
  EXPECT_EQ(all.Portions.All().size(), 600u);

  // The first portion already meets StopAfter, so Update returns false, and the LastRefresh in
  // RunSearch adds the second.
  const TSearchRun stopped = RunSearch(temp.Path(), "*.txt", false, "", clock, 1);
  EXPECT_FALSE(stopped.IsGoOn);
  // The stop came with the first portion: only the last one followed.
  EXPECT_EQ(stopped.Portions.List.size(), 2u);
  EXPECT_LT(stopped.Portions.All().size(), 600u);
}

// ---- the storage side ---------------------------------------------------------------

// Reads the portions of a search until "-1", answering each with Answer;
// the text of every portion.
std::vector<std::string> ReadPortions(TCloudClient &Client, const char *Answer = "0") {
  std::vector<std::string> portions;
  // The bound turns an exchange that never ends into a test failure instead of a hang.
  for (int i = 0; i < 10000; ++i) {
    const std::string line = Client.Read();
    // The end line is not answered. An empty line ends the loop as well, so a broken exchange does
    // not spin.
    if (line == SearchEndLine || line.empty())
      return portions;
    portions.push_back(line);
    // Each portion needs its answer before the other side goes on; leaving one out would put the
    // exchange out of step.
    Client.Lines({Answer});
  }
  ADD_FAILURE() << "no end";
  return portions;
}

std::set<std::string> FoundFiles(const std::vector<std::string> &Portions) {
  std::set<std::string> found;
  for (const auto &portion : Portions) {
    TScanFileHash files;
    TScanFolderHash folders;
    // The RelativePath mode is needed because the names hold backslashes, as in "docs\\a.txt".
    TFindNetworkFullFolderResultHandle(portion, files, folders, TTreeTextNames::RelativePath)
        .Update();
    for (const auto &[key, file] : files)
      found.insert(key);
    // The trailing backslash keeps folders apart from files in the one set: the folder docs
    // becomes "docs\\".
    for (const auto &[key, folder] : folders)
      found.insert(key + "\\");
  }
  return found;
}

TEST(StorageSearch, AnswersTheRequestBelowTheOwnersFolderOnly) {
  // The mask "do*" matches the folder docs but not a.txt inside it, so the folder stands alone in
  // the result. The last two cases must come back with nothing found: a path that climbs out of
  // the owner's folder, and a mask one character over the limit.
  struct {
    const char *Name;
    const char *Path;
    bool IsDeleted;
    std::string Mask;
    std::set<std::string> Found;
  } cases[] = {
      {"the copy", "/home/ann", false, "*.txt", {"docs\\a.txt", "b.txt"}},
      {"its kept editions", "/home/ann", true, "*.txt", {"docs\\a.txt.d_1", "docs\\a.txt.d_2"}},
      {"a folder by its name", "/home/ann", false, "do*", {"docs\\"}},
      {"a path outside the owner's folder", "/../../../disk", false, "*", {}},
      {"a mask too long", "/home/ann", false, std::string(SearchMaskLimit + 1, '*'), {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TCloudService service;
    PutSearchFile(service.CopyOf("/home/ann/docs/a.txt"));
    PutSearchFile(service.CopyOf("/home/ann/b.txt"));
    PutSearchFile(service.CopyOf("/home/ann/c.doc"));
    // Kept editions lie in the recycle tree and not beside the copy, so the IsDeleted flag decides
    // which of the two trees is searched.
    PutSearchFile(service.RecycleOf("/home/ann/docs/a.txt") + ".d_1");
    PutSearchFile(service.RecycleOf("/home/ann/docs/a.txt") + ".d_2");
    // Beside the storage folder: never found.
    PutSearchFile(service.Cloud / "disk/outside.txt");
    TCloudClient client(service);
    client.Open();
    client.Lines({FileReqSearch, c.Path, c.IsDeleted ? "-1" : "0", c.Mask, "0", ""});
    const auto portions = ReadPortions(client);
    // Even a request that finds nothing has to send at least one portion before the end line.
    ASSERT_FALSE(portions.empty());
    EXPECT_EQ(FoundFiles(portions), c.Found);
    // The exchange goes on in step.
    client.Request(FileReqFileInfo, "/home/ann/b.txt");
    EXPECT_EQ(client.ReadKv(), "-1");
    client.ReadKv();
    client.ReadKv();
    // Ends the file request exchange that was opened only to show that the connection is still
    // usable.
    client.Lines({CloudFileReq::EndExchange});
  }
}

TEST(StorageSearch, AMaskThatMatchesNothingStillSendsEmptyPortions) {
  TSteppingClock clock;
  TCloudService service(ShortTimings(), {}, clock);
  for (int i = 0; i < 300; ++i)
    PutSearchFile(service.CopyOf("/home/ann/f" + std::to_string(i) + ".doc"));
  TCloudClient client(service);
  client.Open();
  client.Lines({FileReqSearch, "/home/ann", "0", "*.pdf", "0", ""});
  const auto portions = ReadPortions(client);
  // More than one portion has to arrive although nothing matches. Since each one is answered, the
  // requester can also stop a search that finds nothing.
  EXPECT_GT(portions.size(), 1u);
  for (const auto &portion : portions)
    EXPECT_EQ(portion, "<Empty><t><Empty>");
}

TEST(StorageSearch, AStopEndsTheWalkWithTheLastPortionAndTheEndLine) {
  TSteppingClock clock;
  TCloudService service(ShortTimings(), {}, clock);
  // Enough files that the first portion cannot hold them all; otherwise the count below 1000 would
  // prove nothing about the stop.
  for (int i = 0; i < 1000; ++i)
    PutSearchFile(service.CopyOf("/home/ann/f" + std::to_string(i) + ".txt"));
  TCloudClient client(service);
  client.Open();
  client.Lines({FileReqSearch, "/home/ann", "0", "*.txt", "0", ""});
  const std::string first = client.Read();
  ASSERT_NE(first, SearchEndLine);
  // The stop is sent in place of the usual answer to the first portion. The storage side still
  // sends one last portion, which needs an answer of its own before the end line comes.
  client.Lines({SearchEndLine});
  // The last portion, the answer to it, the end.
  const std::string last = client.Read();
  EXPECT_NE(last.find("<t>"), std::string::npos) << last;
  client.Lines({SearchEndLine});
  EXPECT_EQ(client.Read(), SearchEndLine);
  EXPECT_LT(FoundFiles({first, last}).size(), 1000u);
  // A file request on the same connection is answered as such.
  client.Request(FileReqFileInfo, "/home/ann/f7.txt");
  EXPECT_EQ(client.ReadKv(), "-1");
  EXPECT_EQ(client.ReadKv(), "1");
  client.ReadKv();
  client.Lines({CloudFileReq::EndExchange});
}

// ---- the requesting side ------------------------------------------------------------

// Keeps the relative paths of every portion; stops after StopAfter.
class TRecordingRequester final : public TNetworkFolderSearchHandle {
public:
  std::vector<std::set<std::string>> Portions;
  size_t StopAfter = SIZE_MAX;

protected:
  // Records files only; folders in a portion are ignored.
  void RefreshResult() override {
    std::set<std::string> keys;
    for (const auto &[key, file] : ResultFileHash)
      keys.insert(key);
    Portions.push_back(keys);
  }
  // Becomes true right after the portion that reaches StopAfter has been recorded, so the stop
  // goes out as the answer to that very portion.
  bool ReadIsStop() override { return Portions.size() >= StopAfter; }
};

struct TScriptedPeer {
  // The default bound of 256 MiB is far above what the tests send; a test lowers it to provoke an
  // oversized portion.
  explicit TScriptedPeer(size_t BulkLimit = 256 * 1024 * 1024) {
    // The cases with a silent peer last as long as this wait, so it is kept short.
    Sockets.Timings.ReadWait = 500ms;
    Sockets.Settings.BulkAnswerLimit = BulkLimit;
    auto pair = Sockets.ConnectPair();
    Mine = std::move(pair.first);
    Peer = std::move(pair.second);
  }
  // Declared before the two sockets, so it is destroyed after them.
  TLoopbackSockets Sockets;
  std::unique_ptr<TTcpSocket> Mine;
  std::unique_ptr<TTcpSocket> Peer;
};

// Builds the text with the real writer, so the scripted peer sends what a storage side would. The
// name may be a relative path with backslashes.
std::string Portion(const std::string &Name) {
  TScanFileHash files;
  TScanFolderHash folders;
  files[Name] = std::make_unique<TScanFileInfo>(Name);
  return TGetNetworkFullFolderResultStrHandle(files, folders).get();
}

TEST(SearchRequester, AfterAStopReadsToTheEndAndStaysInStep) {
  struct {
    const char *Name;
    // What the storage side sends after it read the stop.
    std::vector<std::string> AfterStop;
    bool IsInStep;
    bool IsSilentThen = false;
  } cases[] = {
      {"the last portion, then the end", {Portion("last.txt"), "", SearchEndLine}, true},
      {"the stop answered the last portion", {SearchEndLine}, true},
      {"another line where the end belongs", {Portion("last.txt"), "", Portion("more.txt")}, false},
      {"silence after the last portion", {Portion("last.txt"), ""}, false, true},
      {"silence after the stop", {}, false, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedPeer pair;
    // Plays the storage side: it takes the six request lines, sends one portion, expects the stop
    // as its answer and then follows the script of the case.
    std::thread peer([&] {
      TTcpSocket &socket = *pair.Peer;
      for (int i = 0; i < 6; ++i)
        MySocketUtil::RevData(socket);
      MySocketUtil::SendData(socket, Portion("sub\\first.txt"));
      EXPECT_EQ(MySocketUtil::RevData(socket), "-1");
      for (const auto &line : c.AfterStop) {
        if (line.empty()) {
          // The requester's answer to the last portion.
          EXPECT_EQ(MySocketUtil::RevData(socket), "-1");
          continue;
        }
        MySocketUtil::SendData(socket, line);
      }
      // The "next" line is the probe. A requester that read exactly to the end finds it as the
      // next thing on the connection.
      if (!c.IsSilentThen)
        MySocketUtil::SendData(socket, "next");
    });
    TRecordingRequester search;
    search.StopAfter = 1;
    search.SetTcpSocket(pair.Mine.get());
    ASSERT_TRUE(search.SendRequest("/home/ann", false, "*.txt", false, ""));
    EXPECT_EQ(search.Update(), c.IsInStep);
    // The join comes before the checks so that the peer has sent everything, "next" included.
    peer.join();
    // The portion that arrives after the stop is read to stay in step but not passed to
    // RefreshResult, so only the first one is recorded.
    ASSERT_EQ(search.Portions.size(), 1u);
    EXPECT_EQ(search.Portions[0], std::set<std::string>{"sub\\first.txt"});
    if (c.IsInStep)
      EXPECT_EQ(MySocketUtil::RevData(*pair.Mine), "next");
    else
      EXPECT_FALSE(pair.Mine->IsConnected());
  }
}

TEST(SearchRequester, APortionOverTheBoundEndsTheSearchAndTheConnection) {
  // The bound of 4096 lets the first small portion through, while the name of 8000 characters
  // alone exceeds it.
  TScriptedPeer pair(4096);
  std::thread peer([&] {
    TTcpSocket &socket = *pair.Peer;
    for (int i = 0; i < 6; ++i)
      MySocketUtil::RevData(socket);
    MySocketUtil::SendData(socket, Portion("first.txt"));
    // Takes the answer to the first portion, without which the second would be sent out of turn.
    MySocketUtil::RevData(socket);
    MySocketUtil::SendData(socket, Portion(std::string(8000, 'a') + ".txt"));
  });
  TRecordingRequester search;
  search.SetTcpSocket(pair.Mine.get());
  ASSERT_TRUE(search.SendRequest("/home/ann", false, "*", false, ""));
  EXPECT_FALSE(search.Update());
  peer.join();
  // The oversized line ends the connection too, so nothing can be read from the middle of it
  // later. What arrived before it stays delivered.
  EXPECT_FALSE(pair.Mine->IsConnected());
  ASSERT_EQ(search.Portions.size(), 1u);
  EXPECT_EQ(search.Portions[0], std::set<std::string>{"first.txt"});
}

TEST(SearchTreeText, RelativePathsAreReadOnlyAsPlainNamesJoinedByBackslashes) {
  TScanFileHash files;
  // Two of the eight are valid. The others fail on a ".." part, a forward slash, an empty part at
  // the start, in the middle or at the end, and a "." part.
  for (const char *name : {"a.txt", "sub\\b.txt", "..\\..\\x", "a/b", "\\abs", "sub\\\\c",
                                 "sub\\.\\d", "ok\\"}) {
    auto file = std::make_unique<TScanFileInfo>(name);
    files[name] = std::move(file);
  }
  TScanFolderHash folders;
  const std::string text = TGetNetworkFullFolderResultStrHandle(files, folders).get();
  TScanFileHash read;
  TScanFolderHash readFolders;
  TFindNetworkFullFolderResultHandle reader(text, read, readFolders, TTreeTextNames::RelativePath);
  reader.Update();
  std::set<std::string> names;
  for (const auto &[name, file] : read)
    names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"a.txt", "sub\\b.txt"}));
  // The writer lets all eight through, so it is the reader that turns six away and counts them.
  EXPECT_EQ(reader.getSkipCount(), 6);
}

} // namespace
} // namespace vm::test
