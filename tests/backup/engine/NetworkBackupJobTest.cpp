// Backup jobs to a storage folder on another computer: this computer's
// backup handler and connection handler against a real storage service on
// loopback, with real files on both sides.

#include "backup/engine/BackupFileConnect.h"
#include "backup/engine/NetworkBackupJob.h"
#include "backup/engine/LocalFolderFind.h"
#include "backup/engine/MyZipUtil.h"
#include "backup/engine/NetworkBackupResult.h"
#include "backup/engine/TransferBatch.h"
#include "foundation/MyFileUtil.h"

#include "tests/backup/engine/NetworkJobTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

namespace vm {
namespace {

using namespace test;
using namespace std::chrono_literals;

// The text depends on the position and the seed but not on the size, so a shorter text is the
// beginning of a longer one with the same seed. The step of 131 repeats after 256 bytes, and i >>
// 9 shifts the pattern every 512 bytes, so a piece written at a wrong offset would show.
std::string Bytes(size_t size, char seed) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(seed + i * 131 + (i >> 9));
  return text;
}

// A gate the storage side waits at until the test opens it.
class TGate {
public:
  // The wait ends after 30 seconds even if the gate stays shut, so a failing test cannot hold the
  // storage side for ever. Once the gate is open, later callers pass at once.
  void Wait() {
    std::unique_lock lock(Lock);
    ++Waiting;
    Changed.notify_all();
    Changed.wait_for(lock, 30s, [this] { return IsOpen; });
  }
  // Counts all callers that have come to the gate so far, since Waiting is never lowered. Returns
  // false if too few came within 30 seconds.
  bool WaitForWaiting(int count) {
    std::unique_lock lock(Lock);
    return Changed.wait_for(lock, 30s, [&] { return Waiting >= count; });
  }
  // The gate cannot be shut again, so a test needs a new one for a second hold.
  void Open() {
    std::lock_guard guard(Lock);
    IsOpen = true;
    Changed.notify_all();
  }

private:
  // Guards both Waiting and IsOpen.
  std::mutex Lock;
  // Shared by the callers held at the gate and the test that counts them, which is why both sides
  // wake all waiters.
  std::condition_variable Changed;
  int Waiting = 0;
  bool IsOpen = false;
};

// A file's content too large for a package, so that it is sent on its own.
std::string Single(const std::string &text) {
  // The padding alone is over the limit, so even an empty text gives a file that is sent on its
  // own. The text stands in front and tells the files apart.
  return text + std::string(MyZipUtil::MaxEntrySize + 1, '.');
}

using NetworkBackupJob = TLocalStorageJobTest;

// ---- every result kind reaches its storage effect -------------------------------

class NetworkBackupEndToEnd : public NetworkBackupJob,
                              public ::testing::WithParamInterface<std::string> {};

// The first run fills an empty store, and the second meets a changed, a new, a removed and an
// unchanged file. Both runs use the same item, so the second compares with what the first one
// stored.
TEST_P(NetworkBackupEndToEnd, FirstAndSecondRunKeepTheStoredTreeAndItsEditions) {
  const std::string password = GetParam();
  auto setup = Item(password);
  setup.IsKeepDeleted = true;
  setup.KeepCount = 3;
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  // Longer than one batch by 4321 bytes, so the upload needs more than one and the last is not
  // full.
  PutFile(Source + "/big.bin", Bytes(TransferSize::BatchSize + 4321, 'b'), 1600000000);
  PutFile(Source + "/sub/b.txt", "bravo", 1600000000);
  PutFile(Source + "/sub/gone.txt", "soon gone", 1600000000);
  PutFile(Source + "/sub/deeper/c.txt", "charlie", 1600000000);
  // No file leads to this folder, so it reaches the storage side only if folders are sent for
  // themselves.
  std::filesystem::create_directories(Source + "/empty");
  AddItem(setup);

  Run();
  for (const auto &rel : ListFiles(Source)) {
    ASSERT_TRUE(IsFile(StoredPath(Source + "/" + rel, password))) << rel;
    EXPECT_EQ(Stored(Source + "/" + rel, password), GetFile(Source + "/" + rel)) << rel;
  }
  EXPECT_TRUE(std::filesystem::is_directory(Service.CopyOf(Source + "/empty")));
  if (!password.empty()) {
    EXPECT_NE(GetFile(StoredPath(Source + "/a.txt", password)), "alpha") << "stored enciphered";
  }
  // Five files were put into the source; the empty folder adds no entry to the log.
  EXPECT_EQ(Reporter.Count("Log "), 5);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  EXPECT_EQ(Connect->getIdleConnCount(), 4u) << "the main connection and three extra senders";

  // A changed file, a new one and a removed one.
  PutFile(Source + "/a.txt", "alpha two", 1600000100);
  PutFile(Source + "/sub/new.txt", "new one", 1600000000);
  std::filesystem::remove(Source + "/sub/gone.txt");
  Reporter.Clear();
  Run();

  EXPECT_EQ(Stored(Source + "/a.txt", password), "alpha two");
  EXPECT_EQ(Stored(Source + "/sub/new.txt", password), "new one");
  EXPECT_FALSE(IsFile(StoredPath(Source + "/sub/gone.txt", password)));
  // The recycle of the old copy came before its new upload.
  EXPECT_EQ(ReadCopy(EditionPath(Source + "/a.txt", password, 1), password), "alpha");
  EXPECT_EQ(ReadCopy(EditionPath(Source + "/sub/gone.txt", password, 1), password), "soon gone");
  // An unchanged file is not sent again and so leaves no edition behind.
  EXPECT_FALSE(IsFile(EditionPath(Source + "/big.bin", password, 1)));
  // The two are a.txt and sub/new.txt. The removal of gone.txt is not logged as a copy.
  EXPECT_EQ(Reporter.Count("Log "), 2);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cipher, NetworkBackupEndToEnd, ::testing::Values("", "secret pass"),
                         [](const auto &info) { return info.param.empty() ? "Plain" : "Enciphered"; });

TEST_F(NetworkBackupJob, AFileItemRemovesItsCopyMadeWithAnotherPasswordOnly) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Service.CopyOf(Source + "/a.txt"), "old plain copy");
  // This name begins as a copy of a.txt with a password suffix would, but it goes on with another
  // extension. It belongs to another file and has to stay.
  PutFile(Service.CopyOf(Source + "/a.txt.e_notes.txt"), "another file");
  auto setup = Item("pw");
  setup.Source = Source + "/a.txt";
  setup.IsFile = true;
  AddItem(setup);

  // The item is the file itself, so the job is run for the file's path and not for the folder.
  Run(Source + "/a.txt");
  EXPECT_EQ(Stored(Source + "/a.txt", "pw"), "alpha");
  EXPECT_FALSE(IsFile(Service.CopyOf(Source + "/a.txt")));
  EXPECT_EQ(GetFile(Service.CopyOf(Source + "/a.txt.e_notes.txt")), "another file");
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

// ---- names the storage computer cannot list back ------------------------------------

// Each holds a separator of the folder tree text, in which the storage
// computer lists its copies; the last is a folder.
const std::vector<std::string> NamesNotListed = {"a<f>b.txt", "a<fi>b.txt", "a<t>b.txt",
                                                 "a<fo1>b.txt", "a<foi2>b.txt", "d<fo2>e"};

TEST_F(NetworkBackupJob, NamesTheTreeTextCannotCarryAreReportedAndNeverSent) {
  // A name without a dot is made a folder with in.txt inside. The error is then expected for the
  // folder's own path, as its content is never reached.
  for (const auto &name : NamesNotListed)
    PutFile(Source + "/" + name + (name.find('.') == std::string::npos ? "/in.txt" : ""), name,
            1600000000);
  // Angle brackets alone are ordinary characters.
  PutFile(Source + "/a<b>c.txt", "brackets", 1600000000);
  PutFile(Source + "/a<fo0>b.txt", "no level 0", 1600000000);
  AddItem(Item());

  // The second run shows that a refused name is reported again each time and does not make the
  // accepted files count as changed.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Reporter.Clear();
    Run();
    const auto events = Reporter.Events();
    for (const auto &name : NamesNotListed) {
      EXPECT_THAT(events, ::testing::Contains("ScanError " + Source + "/" + name + ": " +
                                              ScanErrorText::NameNotSent));
      EXPECT_FALSE(std::filesystem::exists(StoredPath(Source + "/" + name))) << name;
    }
    EXPECT_EQ(Reporter.Count("Log "), run == 0 ? 2 : 0) << "nothing is sent again";
    // A name that could not be sent keeps the job from being reported as completed, though the
    // other files arrived.
    EXPECT_EQ(Reporter.Count("Completed"), 0);
  }
  EXPECT_EQ(Stored(Source + "/a<b>c.txt"), "brackets");
  EXPECT_EQ(Stored(Source + "/a<fo0>b.txt"), "no level 0");
}

// A file that is itself the item must meet the same refusal as a name found while listing a
// folder.
TEST_F(NetworkBackupJob, AFileItemWhoseNameTheTreeTextCannotCarryIsReportedAndNotSent) {
  const std::string file = Source + "/a<f>b.txt";
  PutFile(file, "not listed", 1600000000);
  auto setup = Item();
  setup.Source = file;
  setup.IsFile = true;
  AddItem(setup);
  Run(file);
  EXPECT_EQ(Reporter.Count("ScanError " + file + ": " + ScanErrorText::NameNotSent), 1);
  EXPECT_FALSE(std::filesystem::exists(StoredPath(file)));
  EXPECT_EQ(Reporter.Count("Completed"), 0);
}

// ---- a link planted in the storage folder ---------------------------------------------

struct TStoredLinkCase {
  const char *Name;
  bool IsKeepDeleted;
  TLinkTarget Target;
  // Too large for a package: sent on its own.
  bool IsLarge;
  // Left out in the rows for folder items, which then take false.
  bool IsFileItem = false;
};

class NetworkBackupStoredLink : public NetworkBackupJob,
                                public ::testing::WithParamInterface<TStoredLinkCase> {};

// The link goes, never what it leads to, and the copy takes its place.
TEST_P(NetworkBackupStoredLink, IsReplacedByTheCopyAndItsTargetIsUntouched) {
  const auto &c = GetParam();
  const std::string text = c.IsLarge ? Single("the source's text") : "the source's text";
  const std::string file = Source + "/a.txt";
  PutFile(file, text, 1600000000);
  const std::string outside = Temp / "outside";
  // The source's text and time are passed on so that a target can equal the source. A comparison
  // that followed the link would then find the copy up to date and leave the link in place.
  PutLinkTargets(outside, text, 1600000000);
  auto setup = Item();
  setup.IsKeepDeleted = c.IsKeepDeleted;
  setup.KeepCount = 3;
  if (c.IsFileItem) {
    setup.Source = file;
    setup.IsFile = true;
  }
  AddItem(setup);
  // Making a link does not make the folders above it, and no run has created them yet.
  std::filesystem::create_directories(std::filesystem::path(StoredPath(file)).parent_path());
  std::filesystem::create_symlink(LinkTargetIn(outside, c.Target), StoredPath(file));
  // Both descriptions are taken after the link is planted and before the run, so any difference
  // later comes from the job.
  const std::string before = DescribeTree(Temp.Path());
  const std::string aroundStore = DescribeTree(Service.Cloud.Path(), Service.Store);

  Run(setup.Source);
  EXPECT_EQ(DescribeTree(Temp.Path()), before) << "nothing outside the storage folder changed";
  EXPECT_EQ(DescribeTree(Service.Cloud.Path(), Service.Store), aroundStore);
  EXPECT_TRUE(IsFile(StoredPath(file))) << "a regular file, not the link";
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, and the
  // large ones run past the package limit.
  EXPECT_TRUE(Stored(file) == text);
  // symlink_status looks at the entry itself, so a link kept as an edition would be found even if
  // its target were gone.
  std::error_code error;
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::symlink_status(EditionPath(file, "", 1), error)))
      << "a link is never kept as an edition";
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

// The rows vary the kind of target, whether editions are kept, whether the file goes in a package
// or alone, and whether the item is a folder or a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkBackupStoredLink,
    ::testing::Values(
        TStoredLinkCase{"ToAFile", false, TLinkTarget::File, false},
        TStoredLinkCase{"ToAFileWithEditions", true, TLinkTarget::File, false},
        TStoredLinkCase{"ToAFileSentAlone", false, TLinkTarget::File, true},
        TStoredLinkCase{"ToAFileSentAloneWithEditions", true, TLinkTarget::File, true},
        TStoredLinkCase{"ToAFolder", false, TLinkTarget::Folder, false},
        TStoredLinkCase{"ToAFolderWithEditions", true, TLinkTarget::Folder, true},
        TStoredLinkCase{"ToAnEqualFile", false, TLinkTarget::EqualFile, false},
        TStoredLinkCase{"ToAnEqualFileWithEditions", true, TLinkTarget::EqualFile, true},
        TStoredLinkCase{"OfAFileItem", true, TLinkTarget::File, false, true},
        TStoredLinkCase{"OfAFileItemToAnEqualFile", false, TLinkTarget::EqualFile, false, true}),
    [](const auto &info) { return std::string(info.param.Name); });

// ---- extra senders ------------------------------------------------------------

TEST_F(NetworkBackupJob, WithEveryExtraSenderBusyTheNextFileGoesOnTheMainConnection) {
  // Four files for three extra senders, each too large for a package, so that one is left for the
  // main connection.
  for (const char *name : {"one", "two", "three", "four"})
    PutFile(Source + "/" + name + ".txt", Single(name), 1600000000);
  AddItem(Item());
  // The first three uploads wait at the storage side until the gate opens.
  TGate gate;
  // Atomic because uploads on several connections can reach the hook at the same time.
  std::atomic<int> uploads{0};
  Service.Folders.OnFilePath = [&](const std::string &path) {
    // The suffix is tested first, so paths of folders do not raise the count. The first three
    // calls that match wait, and the fourth goes through.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0 && ++uploads <= 3)
      gate.Wait();
  };
  // The job runs on a thread of its own, because this one has to watch the gate and open it.
  auto job = std::async(std::launch::async, [this] { Run(); });
  ASSERT_TRUE(gate.WaitForWaiting(3));
  // The fourth arrives while the three senders are held.
  EXPECT_TRUE(Eventually(
      [&] {
        // Which file comes fourth is not fixed, so any of them will do. The three held at the gate
        // cannot be stored yet, so a stored file must have gone on the main connection. The limit
        // of 20 seconds is shorter than the gate's 30, which keeps a gate that times out from
        // passing for success.
        for (const char *name : {"one", "two", "three", "four"})
          if (IsFile(StoredPath(Source + "/" + name + ".txt")))
            return true;
        return false;
      },
      20s));
  // Must come before job.get(), or the job would stay held until the gate's own time limit.
  gate.Open();
  job.get();
  for (const char *name : {"one", "two", "three", "four"})
    EXPECT_EQ(Stored(Source + "/" + name + ".txt"), Single(name));
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

TEST_F(NetworkBackupJob, AnExtraSenderWhoseConnectionBreaksHasItsFileFailedAndTheRestGoElsewhere) {
  PutFile(Source + "/a.txt", Single("alpha"), 1600000000);
  PutFile(Source + "/b.txt", Single("bravo"), 1600000000);
  PutFile(Source + "/c.txt", Single("charlie"), 1600000000);
  // These come after the top folder's files, when one sender has lost its connection, so they have
  // to go to the connections still working.
  for (int i = 0; i < 6; ++i)
    PutFile(Source + "/sub/f" + std::to_string(i) + ".txt", Single("file " + std::to_string(i)),
            1600000000);
  AddItem(Item());
  // The storage side closes the connection that uploads a.txt; the three
  // files of the top folder go to the three idle senders.
  Service.Folders.ThrowFor = Source + "/a.txt";
  Run();
  EXPECT_FALSE(IsFile(StoredPath(Source + "/a.txt")));
  // The broken upload is reported once and is not tried again within this run.
  EXPECT_EQ(Reporter.Count("Incomplete " + Source + "/a.txt"), 1);
  EXPECT_EQ(Stored(Source + "/b.txt"), Single("bravo"));
  EXPECT_EQ(Stored(Source + "/c.txt"), Single("charlie"));
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(Stored(Source + "/sub/f" + std::to_string(i) + ".txt"),
              Single("file " + std::to_string(i)));
  // One failed file is enough to keep the job from being reported as completed.
  EXPECT_EQ(Reporter.Count("Completed"), 0);
}

TEST_F(NetworkBackupJob, AComputerOutsideTheLocalNetworkGetsEveryFileOnTheMainConnection) {
  IsLan = false;
  for (int i = 0; i < 5; ++i)
    PutFile(Source + "/f" + std::to_string(i) + ".txt", "file", 1600000000);
  AddItem(Item());
  Run();
  EXPECT_EQ(ListFiles(Service.CopyOf(Source)).size(), 5u);
  // Just the main connection is idle after the run; no extra senders were opened for five files.
  EXPECT_EQ(Connect->getIdleConnCount(), 1u);
}

TEST_F(NetworkBackupJob, AMacStorageComputerGetsAChangeOfTheSameTotalSizeOnTheMainConnection) {
  IsMac = true;
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  // Both texts are five bytes long, so the total is ten bytes before and after the change below.
  PutFile(Source + "/b.txt", "bravo", 1600000000);
  AddItem(Item());
  Run();
  // Same sizes, new contents and times.
  PutFile(Source + "/a.txt", "ALPHA", 1600000100);
  // ALPHA has the same length as alpha, so neither the file's size nor the folder's total shows a
  // change. The later time is what has to make the second run send it.
  Run();
  EXPECT_EQ(Stored(Source + "/a.txt"), "ALPHA");
  EXPECT_EQ(Stored(Source + "/b.txt"), "bravo");
  EXPECT_EQ(Connect->getIdleConnCount(), 1u) << "no extra senders";
}

TEST_F(NetworkBackupJob, AResultThatRaisesDisconnectsItsConnection) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  AddItem(Item());
  // The handler is driven without a job here, so the test opens the connection and fills the
  // params itself.
  auto main = Connect->getBackupPcConn(DesItemID, Source, TBackupConnKind::Backup);
  ASSERT_NE(main, nullptr);
  // The storage side answers first when a connection is opened. The answer has to be read here, or
  // it would be taken for the reply to the next request.
  ASSERT_EQ(MySocketUtil::RevJsonStr(*main), CloudAccessResult::OK);
  TBackupJobProgress progress(Reporter, DesItemID, Source);
  TNetworkBackupParamsData params(TClock::System());
  params.DesItemID = DesItemID;
  params.SourcePath = Source;
  params.TcpSocket = main.get();
  params.Reporter = &Reporter;
  params.Progress = &progress;
  Reporter.StepHook = [](const std::string &step, const std::string &) {
    // Compares the beginning of the step, since the reported name goes on with a colon and blanks.
    if (step.rfind("TScanResultAddFileInfo", 0) == 0)
      throw std::runtime_error("raised while applying");
  };
  TNetworkBackupResultHandle handle;
  handle.SetParams(params);
  handle.SetTcpSocket(main.get());
  // Five is the length of alpha, the content put above.
  TScanResultAddFileInfo add(Source + "/a.txt", 5, TDateTime());
  handle.SetScanResultInfo(&add);
  // The exception must not leave Update; it is turned into a plain failure.
  EXPECT_FALSE(handle.Update());
  // The exchange may have stopped halfway, and a later user of the connection could read what was
  // left over. Dropping it rules that out.
  EXPECT_FALSE(main->IsConnected());
}

TEST_F(NetworkBackupJob, AScanLongerThanTenSecondsKeepsTheMainConnectionAlive) {
  for (const char *folder : {"a", "b", "c"})
    PutFile(Source + "/" + folder + "/f.txt", folder, 1600000000);
  AddItem(Item());
  TManualClock clock;
  // The handler from the fixture is replaced by one that reads the manual clock, so the connect
  // lookup has to be set again for the new one.
  Handler = std::make_unique<TMyBackupHandler>(Reporter, clock);
  Handler->SetConnectLookup([this] { return Connect.get(); });
  // Each folder compared takes eleven seconds of the job's clock.
  Reporter.StepHook = [&clock](const std::string &step, const std::string &) {
    // Eleven seconds is just over the ten after which the waiting peer is to hear something. The
    // clock is moved by hand, so the test itself does not wait.
    if (step == "Compare")
      clock.Advance(11s);
  };
  TRecordingLineSink sent;
  Mine.LineLog.SetSink(&sent);
  // Lines are marked as sent only while the job runs, so the count below holds nothing from before
  // or after it.
  Mine.LineLog.IsMarkSend.store(true);
  Run();
  Mine.LineLog.IsMarkSend.store(false);
  const auto lines = sent.Lines();
  // The three subfolders alone give three comparisons of eleven seconds, so at least three signs
  // of life are due. Comparing the top folder may add another.
  EXPECT_GE(std::count(lines.begin(), lines.end(), "sent <23>"), 3);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

// ---- what stops a job ------------------------------------------------------------

TEST_F(NetworkBackupJob, AFailedRemoteListingStopsTheJobBeforeAnythingIsSent) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  AddItem(Item());
  // Counted in a hook on the storage side, which runs on other threads than the test.
  std::atomic<int> uploads{0};
  Service.Folders.OnFilePath = [&](const std::string &path) {
    // The path of the source folder is asked for when its copies are listed, so throwing here
    // breaks the listing and nothing else.
    if (path == Source)
      throw std::runtime_error("the listing fails");
    if (path == Source + "/a.txt")
      ++uploads;
  };
  Run();
  // A failed listing must not be taken for an empty store, or all files would look new and be
  // sent.
  EXPECT_EQ(uploads.load(), 0);
  EXPECT_EQ(Reporter.Count("Incomplete"), 0) << "no upload was tried";
  EXPECT_FALSE(IsFile(StoredPath(Source + "/a.txt")));
  EXPECT_EQ(Reporter.Count("Completed"), 0);
}

TEST_F(NetworkBackupJob, AnUnknownStorageFolderIsReportedMissingAndNothingIsSent) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  // The storage computer's ID stays the right one and the folder is wrong, so the job reaches the
  // computer and is told there that the folder is unknown.
  DesItemID = NetworkDesItemUtil::getDesItemID(StoreID, Temp / "not a storage folder");
  AddItem(Item());
  Run();
  EXPECT_EQ(Reporter.Count("DesIsExist 0"), 1);
  // The real store on the same computer must not receive the files in place of the unknown folder.
  EXPECT_TRUE(ListFiles(Service.Store).empty());
}

// ---- resume ---------------------------------------------------------------------

struct TResumeCase {
  const char *Name;
  std::string Password;
};

class NetworkBackupResume : public NetworkBackupJob,
                            public ::testing::WithParamInterface<TResumeCase> {};

// The first run supplies the exact stored bytes, enciphered or not. The test cuts and damages them
// to make an unfinished copy, adds a mark for it, and runs the job again.
TEST_P(NetworkBackupResume, AMarkedUploadGoesOnFromTheLastWholePieceOfTheStoredCopy) {
  const std::string password = GetParam().Password;
  const std::string file = Source + "/big.bin";
  // Three whole pieces and a short one of 777 bytes, so the upload also has to end correctly on a
  // part of a piece.
  const std::string data = Bytes(3 * TransferSize::PieceSize + 777, 'r');
  PutFile(file, data, 1600000000);
  auto setup = Item(password);
  // Editions are kept so that a continued copy wrongly treated as an old version would show up as
  // one.
  setup.IsKeepDeleted = true;
  AddItem(setup);
  // A first run's upload was cut inside the third piece, whose last bytes
  // never arrived right: the unfinished copy holds what came.
  Run();
  const std::string whole = GetFile(StoredPath(file, password));
  // Two whole pieces and 4096 bytes of the third. The last 1000 bytes are zeroed below, which
  // damages the third piece and leaves the first two intact.
  const size_t cut = 2 * TransferSize::PieceSize + 4096;
  std::string partial = whole.substr(0, cut);
  partial.replace(partial.size() - 1000, 1000, std::string(1000, '\0'));
  // The finished copy has to go, or the second run would find the file already stored.
  std::filesystem::remove(StoredPath(file, password));
  const std::string part = MyPartCopyUtil::getPartPath(StoredPath(file, password));
  PutFile(part, partial);
  // The meter also counted the first run, so just the growth from here on belongs to the continued
  // upload.
  const int64_t uploadBefore = Handler->ReadSpeedMeter().ReadUpload();
  // The mark carries the size and time of the source as they are now. Both still hold when the job
  // runs, so the upload may be continued.
  BackupContinusAppApi::AddItem({DesItemID, Source, file, static_cast<int64_t>(data.size()),
                                 MyFileInfo::getFileLastWriteTime(file)});
  Reporter.Clear();
  Run();
  EXPECT_EQ(Reporter.Count("Unmark " + file), 1);
  // With two pieces kept, what remains is one piece and 777 bytes. More would mean that intact
  // pieces were sent again, and less that the damaged one was trusted.
  EXPECT_EQ(Handler->ReadSpeedMeter().ReadUpload() - uploadBefore,
            static_cast<int64_t>(data.size() - 2 * TransferSize::PieceSize))
      << "the upload goes on from the last whole piece that arrived";
  // Equality with the first run's copy shows that the zeroed bytes were replaced and the
  // enciphering fits where the upload went on.
  EXPECT_TRUE(GetFile(StoredPath(file, password)) == whole);
  EXPECT_FALSE(IsFile(part)) << "the unfinished copy took the copy's place";
  EXPECT_FALSE(IsFile(EditionPath(file, password, 1))) << "the continued copy is no edition";
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

// The enciphered case shows that an upload can also go on in the middle of an enciphered file.
INSTANTIATE_TEST_SUITE_P(Cipher, NetworkBackupResume,
                         ::testing::Values(TResumeCase{"Plain", ""},
                                           TResumeCase{"Enciphered", "secret pass"}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(NetworkBackupJob, ADroppedMarkRemovesItsPartialCopyInsteadOfKeepingItAsAnEdition) {
  const std::string file = Source + "/big.bin";
  PutFile(file, Bytes(100000, 'x'), 1600000000);
  auto setup = Item();
  setup.IsKeepDeleted = true;
  AddItem(setup);
  const std::string part = MyPartCopyUtil::getPartPath(StoredPath(file));
  // These 5000 bytes are the true beginning of the old content, so it is the change of the source
  // and not a damaged copy that rules out going on.
  PutFile(part, Bytes(5000, 'x'));
  // The mark is made before the source is rewritten, so it holds the old size of 100000 and the
  // old time. In the other order it would fit the new file.
  BackupContinusAppApi::AddItem(
      {DesItemID, Source, file, 100000, MyFileInfo::getFileLastWriteTime(file)});
  // The source changed since the mark.
  PutFile(file, Bytes(120000, 'y'), 1600000500);
  Run();
  EXPECT_EQ(Reporter.Count("Unmark " + file), 1);
  // The copy holds the new content from its first byte; none of the old 5000 bytes were built
  // upon.
  EXPECT_TRUE(GetFile(StoredPath(file)) == Bytes(120000, 'y'));
  EXPECT_FALSE(IsFile(part));
  EXPECT_FALSE(IsFile(EditionPath(file, "", 1))) << "the partial copy is no version";
  // The unfinished copy must not turn up among the recycled files under its own name either.
  EXPECT_FALSE(IsFile(MyFilePath::getDeleteName(RecyclePathIn(Store, file) + ".vm_part", 1)));
}

TEST_F(NetworkBackupJob, AMarkWhoseStoredCopyIsMissingIsDroppedAndTheScanUploadsTheFile) {
  const std::string file = Source + "/big.bin";
  const std::string data = Bytes(TransferSize::PieceSize + 1000, 'm');
  PutFile(file, data, 1600000000);
  AddItem(Item());
  // The mark fits the source in size and time, and nothing is stored for it, so the missing copy
  // is the one reason to drop it.
  BackupContinusAppApi::AddItem({DesItemID, Source, file, static_cast<int64_t>(data.size()),
                                 MyFileInfo::getFileLastWriteTime(file)});
  ASSERT_FALSE(IsFile(StoredPath(file)));
  std::vector<std::string> steps;
  Reporter.StepHook = [&](const std::string &Step, const std::string &Path) {
    // Handle is kept for this file alone, while the two phases are noted for any path. The
    // position of Handle in the list then tells which phase uploaded the file.
    if (Step == "Continues" || Step == "Scanning" || (Step == "Handle" && Path == file))
      steps.push_back(Step);
  };
  Run();
  // The hook holds a reference to steps, which ends with this test.
  Reporter.StepHook = {};
  EXPECT_EQ(Reporter.Count("Unmark " + file), 1);
  // Had the upload been continued, Handle would stand between Continues and Scanning.
  EXPECT_EQ(steps, (std::vector<std::string>{"Continues", "Scanning", "Handle"}))
      << "the file is uploaded by the scan, not continued";
  EXPECT_TRUE(GetFile(StoredPath(file)) == data);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

// ---- the result handler on its own ------------------------------------------------

TEST_F(NetworkBackupJob, AFailedEditionSkipsTheUploadOfTheSameFile) {
  const std::string file = Source + "/x.txt";
  // The source is newer than the stored copy, so a backup would first turn the stored copy into an
  // edition and then upload the new one.
  PutFile(file, "new version", 1600000100);
  PutFile(StoredPath(file), "the version to keep");
  auto setup = Item();
  setup.IsKeepDeleted = true;
  AddItem(setup);

  auto main = Connect->getBackupPcConn(DesItemID, Source, TBackupConnKind::Backup);
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(MySocketUtil::RevJsonStr(*main), CloudAccessResult::OK);
  TBackupRunFlags flags;
  TNetworkBackupCancelReader cancel(flags, *main);
  TBackupJobProgress progress(Reporter, DesItemID, Source);
  TNetworkBackupParamsData params(TClock::System());
  params.DesItemID = DesItemID;
  params.SourcePath = Source;
  // With editions kept, removing the stored copy means keeping it as an older version.
  params.IsSaveDeleted = true;
  params.TcpSocket = main.get();
  params.ConnectHandler = Connect.get();
  params.BackupCancelReader = &cancel;
  params.Reporter = &Reporter;
  params.Progress = &progress;
  // The reader and the params refer to each other, so the reader is made first and is given the
  // params once they are filled in.
  cancel.SetParams(params);

  TNetworkBackupFileHandle handle;
  handle.SetParams(params);
  handle.IniHandle();
  // The three extra senders have connections of their own, which still work after the main one is
  // cut below. The upload could therefore go through if it were not skipped.
  ASSERT_EQ(handle.ReadSenders().size(), 3u);
  // The main connection breaks before the old copy becomes an edition.
  main->Disconnect();
  // The removal is handed over before the new file, as in a job: the old copy has to be out of the
  // way before its name is used again.
  TScanResultRemoveFileInfo remove(file);
  // Eleven is the length of the new content.
  TScanResultAddFileInfo add(file, 11, MyFileInfo::getFileLastWriteTime(file));
  handle.Handle(&remove);
  // Uploading now would overwrite the one copy of the old version, which could not be kept as an
  // edition.
  handle.Handle(&add);
  flags.IsRun.store(false);
  handle.CompletedHandle();
  // Reports may still be held back by the progress object, so they are flushed before they are
  // counted.
  progress.Flush();
  // The stored copy still has its old content, so the failed edition has cost nothing.
  EXPECT_EQ(GetFile(StoredPath(file)), "the version to keep");
  EXPECT_EQ(Reporter.Count("KeepEditionError " + file), 1);
}

} // namespace
} // namespace vm
