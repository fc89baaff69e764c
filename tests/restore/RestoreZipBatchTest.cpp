// The small files of a network folder restore fetched in packages: against
// the real storage service on loopback, holding copies made by the real
// network backup engine (plain and encrypted), and against a scripted
// hostile holder of the copy.

#include "restore/RestoreZipBatch.h"

#include "backup/engine/CloudFileRequest.h"
#include "backup/engine/TransferBatch.h"
#include "foundation/MyEncrypt.h"
#include "network/HeartBeat.h"

#include "tests/backup/engine/NetworkJobTestSupport.h"
#include "tests/backup/engine/PackageTestSupport.h"
#include "tests/backup/engine/TransferTestSupport.h"
#include "tests/restore/LocalRestoreSupport.h"
#include "tests/restore/RestoreConnTestSupport.h"
#include "tests/support/FakePeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vm {
namespace {

using namespace test;
namespace fs = std::filesystem;
using TFileList = std::vector<std::pair<std::string, int64_t>>;

// The job's cancel test, switched by the test.
class TStopSwitch final : public TRestoreCancelReader {
public:
  // The base class gets an empty key, which plays no part because the override answers from the
  // flag alone.
  explicit TStopSwitch(TMyRestoreDownInfo &Model) : TRestoreCancelReader(Model, {}) {}
  bool getIsRun() override { return !IsStop.load(); }
  std::atomic<bool> IsStop{false};
};

// The restoring computer's side of one network folder job: its job in the
// restore model (so progress is counted there) and the job's parameters,
// its save folder opened as the pipeline opens it.
struct TRestoringSide {
  // The order matters: the job enters the model first so that its progress has a place to be
  // counted, and the folder must exist before TRootedFolder opens it.
  TRestoringSide(const TRestoreKeyItemInfo &Key, const std::string &Password) {
    EXPECT_TRUE(Jobs.AddJob(Key));
    fs::create_directories(Key.SavePath);
    Params.Key = Key;
    Params.SavePath = Key.SavePath;
    // A plain job keeps the defaults of these four fields. For an encrypted one the extension and
    // the key both come from the same password, so they cannot disagree.
    if (!Password.empty()) {
      Params.IsEncrypt = true;
      Params.Password = Password;
      Params.ExtPassword = MyEncrypt::getPasswordExt(Password);
      Params.CipherKey = TFileCipherKey::Derive(Password);
    }
    // Params keeps pointers to members of this same object, so a TRestoringSide must stay where it
    // was built and outlive whatever uses its Params.
    Params.SpeedReader = &Speed;
    Params.RestoreCancelReader = &Cancel;
    Params.SaveRoot = std::make_unique<TRootedFolder>(Key.SavePath);
  }
  int64_t CompletedSize() {
    for (const auto &job : RestoreDownInfoReadUtil::ReadRestoreDownList(Jobs.Model))
      if (job.getKey() == Params.Key)
        return job.CompletedSize;
    // A job that is not in the model gives -1, which no test can mistake for a job with 0 bytes
    // completed.
    return -1;
  }
  bool IsLostConn() {
    const auto lost = RestoreDownInfoReadUtil::ReadLostConnList(Jobs.Model);
    return std::find(lost.begin(), lost.end(), Params.Key) != lost.end();
  }

  // The order of the members counts: Params is built from Jobs and Confirm, and Cancel from the
  // model inside Jobs, so those come first.
  TRestoreJobs Jobs{"PCANN001"};
  TScriptedConfirm Confirm;
  TRestoreParamsData Params{Jobs.DownOps, Confirm};
  TSpeedReader Speed;
  TStopSwitch Cancel{Jobs.Model};
};

// ---- the real storage service ---------------------------------------------------------

class RestoreZipBatchService : public TLocalStorageJobTest,
                               public ::testing::WithParamInterface<bool> {
protected:
  void SetUp() override {
    TLocalStorageJobTest::SetUp();
    Password = GetParam() ? "zip batch pass" : "";
    Ext = Password.empty() ? "" : MyEncrypt::getPasswordExt(Password);
    Save = Temp / "save";
  }

  // The source backed up to the storage computer by the network backup
  // engine; then a connection for the restore, its header answered "OK".
  void BackUp() {
    AddItem(Item(Password));
    Run();
    ASSERT_EQ(Reporter.Count("Completed"), 1);
    OpenRestore();
  }
  void OpenRestore() {
    ASSERT_EQ(Client.Connect(), "0");
    ASSERT_EQ(Client.Header(Service.Store, OwnerID, Source), CloudAccessResult::OK);
    // Built before the batch, which takes its Params. A test that changes Params afterwards, such
    // as IsDeleted or SaveRoot, changes what the batch works with.
    Side = std::make_unique<TRestoringSide>(TRestoreKeyItemInfo{Source, OwnerID, DesItemID, Save},
                                            Password);
    Batch =
        std::make_unique<TRestoreZipBatch>(Side->Params, Client.Socket, [this] { ++KeepAlives; });
  }
  // A source file's path in the copy, as a listing names it.
  std::string CopyPath(const std::string &rel) const { return Source + "/" + rel + Ext; }
  // Where the copy really lies on the storage computer, for tests that alter it behind the
  // service's back; CopyPath is the name used in requests.
  std::string StoredCopy(const std::string &rel) const {
    return StoredPath(Source + "/" + rel, Password);
  }

  // Empty when the save folder holds exactly the listed source files under
  // their own names, with their bytes and times, and nothing unfinished;
  // otherwise the first few differences.
  std::string CompareSaved(const std::vector<std::string> &rels) {
    std::string differences;
    for (const auto &rel : rels) {
      // Five differences are enough to see a pattern; without the stop a failed run of 1001 files
      // would flood the report.
      if (std::count(differences.begin(), differences.end(), '\n') >= 5)
        break;
      const TFileState saved = StateOf(Save + "/" + rel);
      const TFileState source = StateOf(Source + "/" + rel);
      if (!IsFile(Save + "/" + rel))
        differences += "missing " + rel + "\n";
      else if (saved.Bytes != source.Bytes)
        differences += "differs " + rel + "\n";
      else if (saved.Time != source.Time)
        differences += "time " + rel + "\n";
    }
    std::vector<std::string> expected = rels;
    std::sort(expected.begin(), expected.end());
    // Compares the whole list of names and not just the count, so a leftover or wrongly named file
    // shows even when every expected file is right.
    if (ListFiles(Save) != expected)
      differences += "the save folder holds " + std::to_string(ListFiles(Save).size()) +
                     " files, not " + std::to_string(expected.size()) + "\n";
    return differences;
  }
  // The exchange is still in step: a later request is answered.
  void ExpectInStep() {
    // Removing a name that does not exist changes nothing at the holder. If an earlier exchange
    // had left bytes unread, they would be read here in place of Done.
    Client.Request(CloudFileReq::RemoveFile, Source + "/no such file");
    EXPECT_EQ(Client.Read(), CloudFileReq::Done);
  }

  std::string Password;
  std::string Ext;
  std::string Save;
  TCloudClient Client{Service};
  std::unique_ptr<TRestoringSide> Side;
  std::unique_ptr<TRestoreZipBatch> Batch;
  int KeepAlives = 0;
};

// The 1000th file closes the first batch, and the one left over is fetched by TakeUnwritten. That
// is why the loop counts one fetch although two take place.
TEST_P(RestoreZipBatchService, AThousandAndOneSmallFilesComeInTwoFetchesWithNamesBytesAndTimes) {
  std::vector<std::string> rels;
  int64_t total = 0;
  for (int i = 0; i < 1001; ++i) {
    rels.push_back("d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".txt");
    // Sizes run from 1 to 3000 bytes, never 0, and the letter changes from file to file, so
    // contents that were swapped between files would be noticed.
    const std::string data = Pattern(1 + static_cast<size_t>(i * 37 % 3000), 'a' + i % 26);
    PutFile(Source + "/" + rels.back(), data, 1600000000 + 2 * i);
    total += static_cast<int64_t>(data.size());
  }
  // An old file in the save folder is replaced.
  PutFile(Save + "/d0/f0.txt", "old", 1500000000);
  BackUp();

  int fetches = 0;
  for (size_t i = 0; i < rels.size(); ++i) {
    ASSERT_TRUE(Batch->AddFile(CopyPath(rels[i]), fs::file_size(Source + "/" + rels[i])));
    // Index 999 is the 1000th file. After the fetch the count starts again, so the last file alone
    // does not fill the batch.
    EXPECT_EQ(Batch->IsFull(), i == 999) << i;
    if (Batch->IsFull()) {
      ASSERT_TRUE(Batch->Fetch());
      ++fetches;
      EXPECT_TRUE(Batch->IsEmpty());
      // Still 1000 and not 1001, because the old d0/f0.txt was replaced and not kept beside the
      // new one.
      EXPECT_EQ(ListFiles(Save).size(), 1000u);
    }
  }
  EXPECT_EQ(fetches, 1);
  EXPECT_FALSE(Batch->IsEmpty());
  // An empty result means both batches were written in full, the second of them during this very
  // call.
  EXPECT_EQ(Batch->TakeUnwritten(), TFileList{});
  EXPECT_EQ(CompareSaved(rels), "");
  EXPECT_EQ(Side->CompletedSize(), total) << "each file counted once, with its whole size";
  EXPECT_GE(KeepAlives, 1001);
  ExpectInStep();
}

TEST_P(RestoreZipBatchService, ABatchClosesAtTenMebibytesAndWhatTheHolderLeftOutIsHandedBack) {
  const int64_t size = MyZipUtil::MaxEntrySize;
  std::vector<std::string> rels;
  for (int i = 0; i < 83; ++i) {
    rels.push_back("f" + std::to_string(i) + ".bin");
    PutFile(Source + "/" + rels.back(), Pattern(static_cast<size_t>(size), 'k' + i % 7),
            1600000000);
  }
  BackUp();

  // Listed at their sizes: 80 fill a batch.
  for (int i = 0; i < 80; ++i) {
    EXPECT_FALSE(Batch->IsFull()) << i;
    ASSERT_TRUE(Batch->AddFile(CopyPath(rels[i]), size));
  }
  EXPECT_TRUE(Batch->IsFull());
  ASSERT_TRUE(Batch->Fetch());
  EXPECT_EQ(Side->CompletedSize(), 80 * size);
  // The files of the first round would hide what the second one writes, so the folder is emptied.
  // SaveRoot was opened on the folder just deleted and has to be opened anew.
  fs::remove_all(Save);
  fs::create_directories(Save);
  Side->Params.SaveRoot = std::make_unique<TRootedFolder>(Save);

  // Listed smaller than they are now: all 83 are asked for in one batch,
  // the holder's package closes at 80 and it lists the other three.
  const int64_t listed = 100 * 1024;
  for (const auto &rel : rels)
    ASSERT_TRUE(Batch->AddFile(CopyPath(rel), listed));
  // The batch counts listed sizes: 83 * 102400 = 8499200 bytes, below ten mebibytes (10485760), so
  // the holder's limit is met before the batch's own.
  EXPECT_FALSE(Batch->IsFull());
  // Files come back with the size they were listed at, in the order they were added, ready to be
  // fetched one by one.
  EXPECT_EQ(Batch->TakeUnwritten(), (TFileList{{CopyPath(rels[80]), listed},
                                               {CopyPath(rels[81]), listed},
                                               {CopyPath(rels[82]), listed}}));
  EXPECT_EQ(CompareSaved(std::vector<std::string>(rels.begin(), rels.begin() + 80)), "");
  // The first round adds 80 real sizes, the second 80 listed ones: progress counts the size given
  // to AddFile, not the bytes that arrived.
  EXPECT_EQ(Side->CompletedSize(), 80 * size + 80 * listed);
  ExpectInStep();
}

TEST_P(RestoreZipBatchService, AFileThatGrewPastThePackageLimitSinceTheListingIsHandedBack) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Source + "/grown.txt", "small when listed", 1600000000);
  PutFile(Save + "/grown.txt", "the old one", 1500000000);
  BackUp();
  // It grew after the listing, before the request.
  PutFile(StoredCopy("grown.txt"), std::string(MyZipUtil::MaxEntrySize + 1, 'g'), 1600000002);

  ASSERT_TRUE(Batch->AddFile(CopyPath("a.txt"), 5));
  ASSERT_TRUE(Batch->AddFile(CopyPath("grown.txt"), 17));
  EXPECT_EQ(Batch->TakeUnwritten(), (TFileList{{CopyPath("grown.txt"), 17}}));
  EXPECT_EQ(GetFile(Save + "/a.txt"), "alpha");
  // The file already in the save folder is touched only when its replacement has arrived, so a
  // file handed back leaves the old one whole.
  EXPECT_EQ(GetFile(Save + "/grown.txt"), "the old one");
  EXPECT_EQ(Side->CompletedSize(), 5);
  ExpectInStep();
}

// A stop is not a failure: Fetch still returns true. Of ten files of 6 bytes, three are written
// and counted, 3 * 6 = 18, and the other seven are handed back.
TEST_P(RestoreZipBatchService, AStopEndsTheUnpackAfterTheEntryInHandAndTheRestAreHandedBack) {
  std::vector<std::string> rels;
  for (int i = 0; i < 10; ++i) {
    rels.push_back("f" + std::to_string(i) + ".txt");
    PutFile(Source + "/" + rels.back(), "file " + std::to_string(i), 1600000000);
  }
  BackUp();
  // The keep-alive is called between entries: the stop comes after the
  // third.
  Batch = std::make_unique<TRestoreZipBatch>(Side->Params, Client.Socket, [this] {
    if (++KeepAlives == 3)
      Side->Cancel.IsStop = true;
  });
  for (const auto &rel : rels)
    ASSERT_TRUE(Batch->AddFile(CopyPath(rel), 6));
  ASSERT_TRUE(Batch->Fetch());
  EXPECT_EQ(ListFiles(Save).size(), 3u);
  EXPECT_EQ(Side->CompletedSize(), 18);
  EXPECT_EQ(Batch->TakeUnwritten().size(), 7u);
  // The stop ended the unpacking and not the exchange, so nothing of the package is left on the
  // connection.
  ExpectInStep();
}

// The first run stores the file; the second finds it changed and puts the earlier copy aside as an
// edition. Two runs are needed, so the test does without BackUp and opens the restore itself.
TEST_P(RestoreZipBatchService, AKeptEditionIsFetchedFromTheRecycleAreaUnderItsOwnName) {
  PutFile(Source + "/sub/a.txt", "first edition", 1600000000);
  TBackupItemSetup item = Item(Password);
  item.IsKeepDeleted = true;
  item.KeepCount = 3;
  AddItem(item);
  Run();
  PutFile(Source + "/sub/a.txt", "second edition", 1600000100);
  Run();
  ASSERT_EQ(Reporter.Count("Completed"), 2);
  OpenRestore();
  // Set after OpenRestore, which makes new Params, and before the first AddFile.
  Side->Params.IsDeleted = true;
  const std::string edition = TFileRecycleHandle::getEditionPath(CopyPath("sub/a.txt"), 1);

  ASSERT_TRUE(Batch->AddFile(edition, 13));
  EXPECT_EQ(Batch->TakeUnwritten(), TFileList{});
  // Neither the edition mark nor the encryption extension may remain in the saved name.
  EXPECT_EQ(ListFiles(Save), std::vector<std::string>{"sub/a.txt"});
  EXPECT_EQ(StateOf(Save + "/sub/a.txt").Bytes, "first edition");
  // The time of the first edition, not 1600000100 of the second.
  EXPECT_EQ(StateOf(Save + "/sub/a.txt").Time, 1600000000);
  EXPECT_EQ(Side->CompletedSize(), 13);
  ExpectInStep();
}

INSTANTIATE_TEST_SUITE_P(Copies, RestoreZipBatchService, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Encrypted" : "Plain"; });

// ---- a hostile holder of the copy -----------------------------------------------------

// The holder's lines of a package sent with the transfer exchange: one
// uncompressed batch per 8 MiB in pieces of 512 KiB, each answer of the
// receiver read.
void SendPackage(TPeerScript &Script, const std::string &Package) {
  namespace W = TransferWire;
  const int64_t size = static_cast<int64_t>(Package.size());
  Script.Send(KeyValueLine(W::IsCreateReadSuccess, "-1"))
      .Send(KeyValueLine(W::ReadFileSize, std::to_string(size)))
      .Send(KeyValueLine(W::ReadFilePos, "0"))
      .Expect(KeyValueLine(W::IsEnouthSpace, "-1"))
      .Expect(KeyValueLine(W::IsCreateWriteSuccess, "-1"))
      .Send(KeyValueLine(W::IsZipFile, "0"));
  for (int64_t batch = 0; batch < size; batch += TransferSize::BatchSize) {
    // The last batch carries the remainder, so its announced size equals the bytes sent.
    const int64_t batchSize = std::min(TransferSize::BatchSize, size - batch);
    Script.Send(KeyValueLine(W::FileReadStatus, "-1"))
        .Send(KeyValueLine(W::FileReadSize, std::to_string(batchSize)))
        .Send(KeyValueLine(W::FileSendSize, std::to_string(batchSize)));
    for (int64_t piece = 0; piece < batchSize; piece += TransferSize::PieceSize) {
      const int64_t pieceSize = std::min(TransferSize::PieceSize, batchSize - piece);
      // Each piece is announced, sent raw, and closed by a line of its own. The speed in the
      // answer varies from run to run, so it is read without being compared.
      Script.Send(KeyValueLine(W::SendFileSizeNow, std::to_string(pieceSize)))
          .SendRaw(
              Package.substr(static_cast<size_t>(batch + piece), static_cast<size_t>(pieceSize)))
          .Send(KeyValueLine(W::SendFileCompletedNow, "0"))
          .Expect(KeyValueLine(W::ReceiveStatus, W::StatusSpeed))
          .Read(); // the speed
    }
    // Follows the speed answer to the last piece: the receiver confirms the whole batch and the
    // size it wrote before the next one starts.
    Script.Expect(KeyValueLine(W::ReceiveStatus, W::StatusCompleted))
        .Expect(KeyValueLine(W::FileWriteSize, std::to_string(batchSize)));
  }
}

// Each file is asked for with three lines, in the order of the AddFile calls. A path that should
// have been refused would appear as an unexpected line and fail the script.
void ExpectAsked(TPeerScript &Script, const std::vector<std::string> &Paths) {
  for (const auto &path : Paths)
    Script.Expect(CloudFileReq::AddRestoreZip).Expect(path).Expect("0");
}

// Every regular file and link below root with its state (a link by its
// target).
std::map<std::string, std::string> Fingerprint(const std::string &root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    // Links are tested first because is_regular_file follows them. The iterator does not enter
    // linked folders, so files behind a link are not listed as part of this tree.
    if (it->is_symlink())
      tree[rel] = "link " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file()) {
      const TFileState state = StateOf(it->path().string());
      tree[rel] = state.Bytes + " @" + std::to_string(state.Time);
    } else
      tree[rel] = "folder";
  }
  return tree;
}

// The save folder lies two levels deep in a zone that the test owns, and it holds a link to a
// folder outside it. A write that leaves the save folder by climbing or through the link changes
// the zone, which is compared before and after.
class RestoreZipBatchHostile : public ::testing::Test {
protected:
  RestoreZipBatchHostile() {
    Net.Timings.ReadWait = std::chrono::seconds(30);
    Net.Timings.WriteWait = std::chrono::seconds(30);
    fs::create_directories(Outside);
    PutFile(Outside + "/canary.txt", "canary", 1500000000);
    // "/../../x" taken from the save folder would reach exactly this file.
    PutFile(Zone + "/x", "canary x", 1500000000);
    fs::create_directories(Save);
    fs::create_directory_symlink(Outside, Save + "/link");
    PutFile(Save + "/kept.txt", "the old one", 1500000000);
  }

  // Runs Script as the holder and connects to it.
  void Connect(TPeerScript Script) {
    // The peer listens before the socket connects, since its port is known only then. The limit of
    // 30 seconds keeps a script that waits for a missing line from hanging the test.
    Peer = TFakePeer::Listen(std::move(Script.Within(std::chrono::seconds(30))));
    Socket = Net.Connect(Peer->Port());
    Batch = std::make_unique<TRestoreZipBatch>(Side.Params, *Socket, [this] { ++KeepAlives; });
  }
  std::map<std::string, std::string> ZoneBesideSave() {
    auto tree = Fingerprint(Zone);
    // The save folder is expected to change, so it is taken out. The slash in "a/save/" matters:
    // without it a sibling such as "a/saved" would be dropped too and a stray write there missed.
    for (auto it = tree.begin(); it != tree.end();)
      it = it->first == "a/save" || it->first.rfind("a/save/", 0) == 0 ? tree.erase(it) : ++it;
    return tree;
  }

  static constexpr const char *Root = "/home/ann";
  TTempFolder Temp;
  // Whatever climbs out of the save folder lands in the zone.
  std::string Zone = Temp / "zone";
  std::string Save = Zone + "/a/save";
  std::string Outside = Zone + "/outside";
  // Declared after the paths because it is built from Save, and before the batch, which works with
  // its Params.
  TRestoringSide Side{{Root, OwnerID, "STORE001:/storage", Save}, ""};
  TLoopbackSockets Net;
  std::unique_ptr<TFakePeer> Peer;
  std::unique_ptr<TTcpSocket> Socket;
  std::unique_ptr<TRestoreZipBatch> Batch;
  int KeepAlives = 0;
};

// Three batches run over one connection: one that succeeds, one whose package is full of foreign
// names, and one that comes after the results were taken. What counts is that names in a package
// are held against the files asked for in that batch alone.
TEST_F(RestoreZipBatchHostile, OnlyFilesAskedForInTheirOwnBatchAreWrittenAndNothingOutsideChanges) {
  const std::string root = Root;
  // Paths a hostile listing could name: none of them is asked for.
  const std::vector<std::string> refused = {root + "/../../x",
                                            root + "/..\\..\\x",
                                            "/abs",
                                            "C:\\x",
                                            root + "/C:\\x",
                                            root + std::string("/n\0ul", 5),
                                            root + "/cr\r\nlf",
                                            root + "/",
                                            root + "x/annex.txt"};
  const std::vector<std::string> first = {root + "/kept.txt"};
  const std::vector<std::string> second = {root + "/a.txt", root + "/missing.txt",
                                           root + "/big.bin", root + "/link/canary.txt"};
  std::vector<TEntryCase> hostile = {
      {"a.txt", "alpha"},
      {"a.txU", "a second a.txt"}, // renamed "a.txt" below
      {"kept.txt", "asked for in the batch before"},
      {"..\\outside\\canary.txt", "evil"},
      {"/abs", "evil"},
      {"notasked.txt", "evil"},
      {"big.bin", std::string(20 * 1024 * 1024, 'B')},
      {"link\\canary.txt", "evil"},
  };
  for (const auto &slip : SlipCases())
    hostile.push_back({slip.Name, "evil"});
  std::string package = MakePackage(hostile);
  // A zip names each entry both at its data and in the directory at its end, so every occurrence
  // is changed. The new name has the same length, which leaves all offsets valid and gives the
  // package two entries called a.txt.
  for (size_t at = package.find("a.txU"); at != std::string::npos; at = package.find("a.txU", at))
    package[at + 4] = 't';
  // One more name, stored with a NUL in it.
  const std::string withNul = MakeSlipPackage({});

  TPeerScript script;
  ExpectAsked(script, first);
  script.Expect(CloudFileReq::SendRestoreZip);
  SendPackage(script, MakePackage({{"kept.txt", "kept, new"}}));
  script.Expect(CloudFileReq::ZipUnpacked);
  ExpectAsked(script, second);
  script.Expect(CloudFileReq::SendRestoreZip);
  SendPackage(script, package);
  // The error list is asked for by TakeUnwritten and not by Fetch. The answer names files that
  // were never asked for and one already written; neither kind may change what is handed back.
  script.Expect(CloudFileReq::ZipUnpacked)
      .Expect(CloudFileReq::RestoreZipErrors)
      .Send("/etc/passwd<f>" + root + "/a.txt<f>" + root + "/missing.txt<f>..\\..\\x");
  ExpectAsked(script, {root + "/nul"});
  script.Expect(CloudFileReq::SendRestoreZip);
  SendPackage(script, withNul);
  script.Expect(CloudFileReq::ZipUnpacked).Silent();
  const auto zoneBefore = ZoneBesideSave();
  // The machine may have an "/abs" of its own, so the test compares before and after and does not
  // demand that it is absent.
  const bool hadAbs = fs::exists("/abs");
  Connect(script);

  for (const auto &path : refused)
    ASSERT_TRUE(Batch->AddFile(path, 4));
  EXPECT_TRUE(Batch->IsEmpty());
  for (const auto &path : first)
    ASSERT_TRUE(Batch->AddFile(path, 9));
  ASSERT_TRUE(Batch->Fetch());
  for (const auto &path : second)
    ASSERT_TRUE(Batch->AddFile(path, path == root + "/a.txt" ? 5 : 4));
  ASSERT_TRUE(Batch->Fetch());
  EXPECT_EQ(GetFile(Save + "/kept.txt"), "kept, new") << "of the batch before";
  const TFileList unwritten = Batch->TakeUnwritten();
  // A package after the end finds no batch to fill.
  ASSERT_TRUE(Batch->AddFile(root + "/nul", 3));
  ASSERT_TRUE(Batch->Fetch());

  // Refused paths come first, as they were set aside first, then what the second batch lacked in
  // the order it was asked for.
  TFileList expected;
  for (const auto &path : refused)
    expected.emplace_back(path, 4);
  for (const auto &path : {root + "/missing.txt", root + "/big.bin", root + "/link/canary.txt"})
    expected.emplace_back(path, 4);
  EXPECT_EQ(unwritten, expected);
  // The first entry named a.txt wins; the second one does not overwrite it. The file kept.txt
  // keeps its content from the first batch although the second package offers it again.
  EXPECT_EQ(Fingerprint(Save),
            (std::map<std::string, std::string>{{"a.txt", "alpha @1600000000"},
                                                {"kept.txt", "kept, new @1600000000"},
                                                {"link", "link " + Outside}}));
  EXPECT_EQ(ZoneBesideSave(), zoneBefore);
  EXPECT_EQ(fs::exists("/abs"), hadAbs);
  // Only the two written files count: 9 for kept.txt and 5 for a.txt.
  EXPECT_EQ(Side.CompletedSize(), 9 + 5);
  // Skipped entries call the keep-alive as well, so a long run of refused names does not leave the
  // connection quiet.
  EXPECT_GE(KeepAlives, static_cast<int>(hostile.size()));
  // The holder ran its script to the end, every line as expected.
  Socket->Disconnect();
  EXPECT_TRUE(Peer->WaitDone(std::chrono::seconds(10)));
  EXPECT_EQ(Peer->Failures(), std::vector<std::string>{});
}

// Unpacking starts only with a complete package. The holder announces the full size, sends half
// and closes, so even an entry that arrived whole must not be written.
TEST_F(RestoreZipBatchHostile, ACutPackageWritesNothingAndHandsEveryFileBack) {
  const std::string root = Root;
  const std::string package = MakePackage({{"kept.txt", "new"}, {"b.txt", "bravo"}});
  TPeerScript script;
  ExpectAsked(script, {root + "/kept.txt", root + "/b.txt"});
  script.Expect(CloudFileReq::SendRestoreZip)
      .Send(KeyValueLine(TransferWire::IsCreateReadSuccess, "-1"))
      .Send(KeyValueLine(TransferWire::ReadFileSize, std::to_string(package.size())))
      .Send(KeyValueLine(TransferWire::ReadFilePos, "0"))
      .Read()
      .Read()
      .Send(KeyValueLine(TransferWire::IsZipFile, "0"))
      .Send(KeyValueLine(TransferWire::FileReadStatus, "-1"))
      .Send(KeyValueLine(TransferWire::FileReadSize, std::to_string(package.size())))
      .Send(KeyValueLine(TransferWire::FileSendSize, std::to_string(package.size())))
      .Send(KeyValueLine(TransferWire::SendFileSizeNow, std::to_string(package.size())))
      .SendRaw(package.substr(0, package.size() / 2))
      .Close();
  Connect(script);

  ASSERT_TRUE(Batch->AddFile(root + "/kept.txt", 3));
  ASSERT_TRUE(Batch->AddFile(root + "/b.txt", 5));
  // A lost connection is what makes Fetch return false, unlike a stop or a file left out.
  EXPECT_FALSE(Batch->Fetch());
  // Works without a connection: the files of the failed batch are kept and come back with their
  // listed sizes.
  EXPECT_EQ(Batch->TakeUnwritten(), (TFileList{{root + "/kept.txt", 3}, {root + "/b.txt", 5}}));
  EXPECT_EQ(GetFile(Save + "/kept.txt"), "the old one");
  EXPECT_EQ(ListFiles(Save), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(Side.CompletedSize(), 0);
  // The failure is recorded twice, in the model as a lost connection of this job and in the job's
  // parameters as a failed file.
  EXPECT_TRUE(Side.IsLostConn());
  EXPECT_TRUE(Side.Params.ReadIsFileFailed());
}

} // namespace
} // namespace vm
