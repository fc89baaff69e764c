// What a backup job must never do, on real files: leave a file out without
// saying so (or call the item completed then), write outside its
// destination folder, write into the mount point a volume left behind,
// make a copy more readable than its source, or give a copy its source's
// time before its bytes are on disk.

#include "backup/engine/BackupJob.h"
#include "backup/engine/LocalCopyPool.h"
#include "backup/engine/LocalBackupCopy.h"
#include "backup/engine/LocalFolderFind.h"
#include "backup/model/MyBackupApiInfo.h"
#include "backup/model/MyBackupRunApiInfo.h"
#include "platform/RootedFolder.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/AccessRights.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace vm {
namespace {

using namespace test;
using ::testing::HasSubstr;
using BackupSafety = TBackupJobTest;

// Builds the whole line the reporter records for a scan error, so a match proves both the path and
// the reason. Some counts below use just the beginning of such a line.
std::string RecordedScanError(const std::string &path, const char *text) {
  return "ScanError " + path + ": " + text;
}

TEST_F(BackupSafety, EveryFileTheScanLeavesOutIsReportedAndKeepsTheItemIncomplete) {
  PutFile(Source + "/plain.txt", "plain", 1600000000);
  // 255 bytes is the longest name the usual Linux file systems take. An unfinished name made by
  // lengthening it could not be created, yet this file has to be copied.
  const std::string longName(255, 'n');
  PutFile(Source + "/" + longName, "a name of 255 bytes", 1600000000);
  PutFile(Source + "/back\\slash.txt", "not carried", 1600000000);
  PutFile(Source + "/reserved.vm_part", "reserved", 1600000000);
  // Opening a fifo to read can block until a writer comes, so the scan has to recognise it by its
  // type.
  ASSERT_EQ(::mkfifo((Source + "/fifo").c_str(), 0600), 0);
  std::string deep = Source + "/deep";
  // Each level adds two characters, so the bottom file lies 600 folders and more than 1200
  // characters below deep.
  for (int depth = 0; depth < 600; ++depth)
    deep += "/d";
  PutFile(deep + "/bottom.txt", "too deep", 1600000000);
  PutFile(Source + "/locked/inside.txt", "unreadable", 1600000000);
  ::chmod((Source + "/locked").c_str(), 0);
  AddItem(Item());

  {
    // A process that may override permissions could list the folder of mode 0, and the expected
    // error would not come. The override is given up just for this run, and the test stops if that
    // did not work.
    TWithoutAccessOverride heldToPermissions;
    ASSERT_TRUE(heldToPermissions.IsHeld());
    Run();
  }
  ::chmod((Source + "/locked").c_str(), 0700);

  const auto events = Reporter.Events();
  for (const auto &[path, text] :
       std::vector<std::pair<std::string, const char *>>{
           {Source + "/back\\slash.txt", ScanErrorText::NameNotCarried},
           {Source + "/reserved.vm_part", ScanErrorText::NameReserved},
           {Source + "/fifo", ScanErrorText::SpecialFile},
           {Source + "/locked", ScanErrorText::SourceListFailed}})
    EXPECT_THAT(events, ::testing::Contains(RecordedScanError(path, text))) << path;
  // The text matches a folder at any level of the chain, so a count of one means the scan reports
  // the place where it stops and not each level below it.
  EXPECT_EQ(Reporter.Count("ScanError " + Source + "/deep/d"), 1) << "one too-deep folder";
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/" + longName, "")), "a name of 255 bytes");
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/plain.txt", "")), "plain");

  // With the causes gone, the next run completes.
  std::filesystem::remove(Source + "/back\\slash.txt");
  std::filesystem::remove(Source + "/reserved.vm_part");
  std::filesystem::remove(Source + "/fifo");
  std::filesystem::remove_all(Source + "/deep");
  // Clears the first run's events, which would otherwise be counted again. The locked folder has
  // its permissions back by now, so its file can be copied in this run.
  Reporter.Clear();
  Run();
  EXPECT_EQ(Reporter.Count("ScanError"), 0);
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/locked/inside.txt", "")), "unreadable");
}

TEST_F(BackupSafety, NamesHoldingTheTreeTextsSeparatorsAreCopiedToALocalDestination) {
  // If a name were cut at one of these marks, it would come out as another path and the two trees
  // would differ. The last entry has the mark in a folder's name, so paths are covered as well as
  // file names.
  const std::vector<std::string> names = {"a<f>b.txt", "a<fi>b.txt", "a<t>b.txt", "a<fo1>b.txt",
                                          "a<foi2>b.txt", "d<fo2>e/in.txt"};
  for (const auto &name : names)
    PutFile(Source + "/" + name, name, 1600000000);
  AddItem(Item());
  Run();
  EXPECT_EQ(Reporter.Count("ScanError"), 0);
  EXPECT_EQ(CompareCopyTree(Des, Source, ""), "");
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

TEST_F(BackupSafety, ACopyThatFailsKeepsTheItemIncomplete) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Source + "/b.txt", "bravo", 1600000000);
  AddItem(Item());
  // A folder at b.txt's unfinished name cannot be replaced by the copy.
  std::filesystem::create_directories(MyPartCopyUtil::getPartPath(CopyPathOf(Des, Source + "/b.txt", "")) + "/x");
  ::chmod(MyPartCopyUtil::getPartPath(CopyPathOf(Des, Source + "/b.txt", "")).c_str(), 0500);
  {
    // The folder in the way is not empty, and removing its child needs write permission in it,
    // which mode 0500 denies. That holds only while the process cannot override permissions.
    TWithoutAccessOverride heldToPermissions;
    Run();
  }
  // The failed file is recorded both as a write error and as incomplete, which keeps the item from
  // completing. Its neighbour a.txt is still copied.
  EXPECT_EQ(Reporter.Count("WriteError " + Source + "/b.txt"), 1);
  EXPECT_EQ(Reporter.Count("Incomplete " + Source + "/b.txt"), 1);
  EXPECT_EQ(Reporter.Count("Completed"), 0);
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/a.txt", "")), "alpha");
}

// One planted link: which name it stands at, what it leads to, and whether the item keeps editions
// or is a single file.
struct TPlantedLinkCase {
  const char *Name;
  bool IsKeepDeleted;
  bool AtUnfinishedName;
  TLinkTarget Target;
  // Has a default so that the rows about folder items can leave it out.
  bool IsFileItem = false;
};

class BackupPlantedLink : public TBackupJobTest,
                          public ::testing::WithParamInterface<TPlantedLinkCase> {};

// The link goes, never what it leads to, and the copy takes its place.
TEST_P(BackupPlantedLink, IsReplacedByTheCopyAndItsTargetIsUntouched) {
  const auto &c = GetParam();
  const std::string outside = Temp / "outside";
  // The targets are made with the text and time of the source. A job that followed the link to the
  // equal file could take it for a copy that is up to date and leave the link in place.
  PutLinkTargets(outside, "the source's text", 1600000000);
  PutFile(Source + "/a.txt", "the source's text", 1600000000);
  auto setup = Item();
  setup.IsKeepDeleted = c.IsKeepDeleted;
  setup.KeepCount = 3;
  if (c.IsFileItem) {
    setup.Source = Source + "/a.txt";
    setup.IsFile = true;
  }
  AddItem(setup);
  const std::string copy = CopyPathOf(Des, Source + "/a.txt", "");
  // The job has not run yet, so the folder that is to hold the link has to be made here.
  std::filesystem::create_directories(std::filesystem::path(copy).parent_path());
  const std::string at = c.AtUnfinishedName ? MyPartCopyUtil::getPartPath(copy) : copy;
  std::filesystem::create_symlink(LinkTargetIn(outside, c.Target), at);
  // Taken after the link is planted and before the run, so the comparison below shows just what
  // the job changed. The destination is left out because the job is meant to change it.
  const std::string before = DescribeTree(Temp.Path(), Des);

  // A file item is registered under the file's own path, so the run has to name that path and not
  // the source folder.
  Run(setup.Source);
  EXPECT_EQ(DescribeTree(Temp.Path(), Des), before) << "nothing outside the destination changed";
  EXPECT_TRUE(IsFile(copy)) << "a regular file, not the link";
  EXPECT_EQ(GetFile(copy), "the source's text");
  // symlink_status looks at the link itself, so even a link that leads nowhere would be found
  // here. With the error code, a missing path gives a plain status instead of an exception.
  std::error_code error;
  EXPECT_FALSE(std::filesystem::exists(
      std::filesystem::symlink_status(EditionPathOf(Des, Source + "/a.txt", "", 1), error)))
      << "a link is never kept as an edition";
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

// The two flags after the name are IsKeepDeleted and AtUnfinishedName. The first eight rows pair
// each kind of link with and without editions, and the last two repeat the copy name for an item
// of one file.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupPlantedLink,
    ::testing::Values(
        TPlantedLinkCase{"AtCopyName", false, false, TLinkTarget::File},
        TPlantedLinkCase{"AtCopyNameWithEditions", true, false, TLinkTarget::File},
        TPlantedLinkCase{"ToAFolder", false, false, TLinkTarget::Folder},
        TPlantedLinkCase{"ToAFolderWithEditions", true, false, TLinkTarget::Folder},
        TPlantedLinkCase{"ToAnEqualFile", false, false, TLinkTarget::EqualFile},
        TPlantedLinkCase{"ToAnEqualFileWithEditions", true, false, TLinkTarget::EqualFile},
        TPlantedLinkCase{"AtUnfinishedName", false, true, TLinkTarget::File},
        TPlantedLinkCase{"AtUnfinishedNameWithEditions", true, true, TLinkTarget::File},
        TPlantedLinkCase{"OfAFileItem", true, false, TLinkTarget::File, true},
        TPlantedLinkCase{"OfAFileItemToAnEqualFile", false, false, TLinkTarget::EqualFile, true}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(BackupSafety, ALinkedFolderInsideTheDestinationIsNeverEntered) {
  PutFile(Source + "/sub/a.txt", "a", 1600000000);
  AddItem(Item());
  const std::string copyFolder = MyFilePath::getLocalBackupPath(Des, Source + "/sub");
  std::filesystem::create_directories(Temp / "elsewhere");
  std::filesystem::create_directories(std::filesystem::path(copyFolder).parent_path());
  // The link stands where the copy of sub would be, so writing a.txt by its plain path would put
  // it in elsewhere. The job has to refuse, and the item stays incomplete.
  std::filesystem::create_directory_symlink(Temp / "elsewhere", copyFolder);
  Run();
  EXPECT_TRUE(std::filesystem::is_empty(Temp / "elsewhere"));
  EXPECT_EQ(Reporter.Count("Completed"), 0);
}

TEST_F(BackupSafety, ADestinationOnAnotherFileSystemThanAtItsFirstJobGetsNothing) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  AddItem(Item());
  Run();
  const std::string known = DesItemInfoReadUtil::ReadFileSystemID(Des);
  EXPECT_EQ(known, MyFileSystemID::Of(Des).getKept()) << "kept at the first job";

  // Changing the kept identity makes the real file system look like another volume, without
  // mounting one.
  DesItemAppApi::SetFileSystemID(Des, "fs:another:one");
  PutFile(Source + "/b.txt", "bravo", 1600000000);
  Reporter.Clear();
  Run();
  EXPECT_EQ(Reporter.Count("DesIsExist 0"), 1);
  EXPECT_EQ(Reporter.Count("DesOnAnotherFileSystem " + Source), 1) << "says what to do";
  // The new file shows that the job stopped before writing. Its absence in the destination is the
  // proof, since a.txt was already copied by the first run.
  EXPECT_FALSE(IsFile(CopyPathOf(Des, Source + "/b.txt", "")));
  EXPECT_EQ(Reporter.Count("Completed"), 0);

  DesItemUserApi::AddLocalItem(Des); // added again: learnt afresh
  Reporter.Clear();
  Run();
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/b.txt", "")), "bravo");
}

// Every path reads as a file system mounted from the device the test says,
// with the lasting identity it is given (none, as squashfs has none).
class TDeviceBoundFileSystems final : public TFileSystemIdentityReader {
public:
  // Installs itself as the reader that MyFileSystemID asks, which is shared by the whole process.
  // It has to exist before the first run, so that the first kept identities come from it too.
  explicit TDeviceBoundFileSystems(std::string Lasting = {}) : Lasting(std::move(Lasting)) {
    MyFileSystemID::Install(this);
  }
  // Takes the reader out again even when an assertion leaves the test early, so later tests do not
  // ask a destroyed object.
  ~TDeviceBoundFileSystems() override { MyFileSystemID::Install(nullptr); }
  // The path is ignored, so source and destination get the same identity. Device 0x701 is 1793 and
  // reads as "fs:1793:0".
  TFileSystemIdentity Read(int, const std::string &) override {
    return {Lasting, "fs:" + std::to_string(Device.load()) + ":0"};
  }
  // Atomic because the test changes it while jobs may read it from another thread.
  std::atomic<int> Device{0x701};

private:
  const std::string Lasting;
};

// The first two values set up what is found after the drives are plugged in again, and the last
// two say what the second run may do.
struct TReplugCase {
  const char *Name;
  bool DesCopiesKept;    // else another volume is there, without them
  int SourceFilesKept;   // of the four its copy holds
  bool IsWritten;        // the new file is copied
  bool IsRemovalApplied; // the copy of a file gone from the source goes too
};

class BackupReplugged : public TBackupJobTest,
                        public ::testing::WithParamInterface<TReplugCase> {};

TEST_P(BackupReplugged, ADriveWithNoLastingIdentityOnAnotherDeviceIsKnownByWhatItHolds) {
  const auto &c = GetParam();
  TDeviceBoundFileSystems fileSystems;
  const std::vector<std::string> names{"a.txt", "b.txt", "c.txt", "d.txt"};
  for (const auto &name : names)
    PutFile(Source + "/" + name, name, 1600000000);
  AddItem(Item());
  Run();
  ASSERT_EQ(Reporter.Count("Completed"), 1);
  ASSERT_EQ(DesItemInfoReadUtil::ReadFileSystemID(Des), "fs:1793:0");

  // The identity now reads "fs:1794:0", which matches neither the kept identity of the destination
  // nor that of the source. The job has to judge both by their contents.
  fileSystems.Device = 0x702; // both plugged in again, each as another device
  if (!c.DesCopiesKept)
    for (const auto &entry : std::filesystem::directory_iterator(Des))
      std::filesystem::remove_all(entry.path());
  // Removes the files from that index on: 3 removes d.txt alone, 1 removes b, c and d, and 4
  // removes nothing.
  for (size_t i = static_cast<size_t>(c.SourceFilesKept); i < names.size(); ++i)
    std::filesystem::remove(Source + "/" + names[i]);
  PutFile(Source + "/new.txt", "new", 1600000000);
  Reporter.Clear();
  Run();

  EXPECT_EQ(IsFile(CopyPathOf(Des, Source + "/new.txt", "")), c.IsWritten);
  EXPECT_EQ(Reporter.Count("DesOnAnotherFileSystem"), c.DesCopiesKept ? 0 : 1);
  if (c.DesCopiesKept) {
    // d.txt is gone from the source in both cases that get here, so whether its copy is still
    // there shows if removals were applied.
    EXPECT_EQ(IsFile(CopyPathOf(Des, Source + "/d.txt", "")), !c.IsRemovalApplied);
  } else {
    EXPECT_TRUE(std::filesystem::is_empty(Des)) << "nothing is written to another volume";
  }
  // Reported when the destination was recognised but the source was not. New files are still
  // copied then, while removals are held back.
  EXPECT_EQ(Reporter.Count(RecordedScanError(Source, ScanErrorText::SourceMoved)),
            c.DesCopiesKept && !c.IsRemovalApplied ? 1 : 0);
  // Copying the new file is not enough to complete the item: a run that held back removals stays
  // incomplete.
  EXPECT_EQ(Reporter.Count("Completed"), c.IsWritten && c.IsRemovalApplied ? 1 : 0);
}

// With three of four copied files still present the source counts as the same drive, and with one
// of four it does not. An emptied destination is taken for another volume and gets nothing, though
// its source is whole.
INSTANTIATE_TEST_SUITE_P(Cases, BackupReplugged,
                         ::testing::Values(TReplugCase{"SameDrives", true, 3, true, true},
                                           TReplugCase{"AnotherDestinationVolume", false, 4,
                                                       false, false},
                                           TReplugCase{"AnotherSourceVolume", true, 1, true,
                                                       false}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(BackupSafety, AnIdentityKeptByAnEarlierVersionGivesWayToTheLastingOne) {
  // This reader gives a lasting identity beside the device one, and the lasting one is what the
  // first run is expected to keep.
  TDeviceBoundFileSystems fileSystems("uuid:d6b94da2");
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  AddItem(Item());
  Run();
  ASSERT_EQ(DesItemInfoReadUtil::ReadFileSystemID(Des), "uuid:d6b94da2");
  // What an earlier version kept: statfs's f_fsid, made of the device.
  DesItemAppApi::SetFileSystemID(Des, "fs:1793:0");
  // The source's identity is kept apart from the destination's, so both are set back. 1793 is the
  // device the reader still reports, so the old values agree with the present device.
  BackupItemAppApi::SetSourceFileSystemID(Des, Source, "fs:1793:0");
  PutFile(Source + "/b.txt", "bravo", 1600000000);
  Reporter.Clear();
  Run();
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/b.txt", "")), "bravo");
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  // Recognising the old value is not enough. Both kept identities must be replaced by the lasting
  // one, so that a later change of device does no harm.
  EXPECT_EQ(DesItemInfoReadUtil::ReadFileSystemID(Des), "uuid:d6b94da2");
  EXPECT_EQ(BackupItemInfoReadUtil::ReadSourceFileSystemID(Des, Source), "uuid:d6b94da2");
}

TEST_F(BackupSafety, AnUnmountedVolumeLeavesItsMountPointUntouched) {
  // Mounting needs privileges the test may not have, so it is skipped without them.
  if (::mount("vaultmoor-test", Des.c_str(), "tmpfs", 0, "size=16m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here";
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  AddItem(Item());
  Run();
  // An expectation and not an assertion, so that a failure here still reaches the unmount below.
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  ASSERT_EQ(::umount(Des.c_str()), 0);

  PutFile(Source + "/b.txt", "bravo", 1600000000);
  Reporter.Clear();
  Run();
  EXPECT_EQ(Reporter.Count("DesIsExist 0"), 1);
  // The first run's copies went away with the tmpfs, so the folder now visible is the empty one
  // below it. Anything in it would have been written by the second run.
  EXPECT_TRUE(std::filesystem::is_empty(Des)) << "nothing written on the disk below";
}

TEST_F(BackupSafety, ADestinationDeletedDuringAJobStopsItAndIsNeverMadeAgain) {
  // Large files are copied one at a time, and the destination goes while
  // the first is copied: it and the next fail. Small files are copied side
  // by side, and the destination goes before the first is made: only the
  // copies being made at that moment fail too.
  const struct {
    const char *Name;
    int Files;
    // One byte over the pool's limit makes the first case take the path for large files.
    size_t Size;
    const char *Step;
    // The most write errors allowed after the destination is gone. For small files it is one for
    // each helper of the pool and one more, since those copies may be under way together.
    int MaxErrors;
  } cases[] = {
      {"large files", 3, size_t(TLocalCopyPool::MaxFileSize) + 1, "Copy Piece", 2},
      {"small files", 200, 2000, "TScanResultAddFileInfo:  ", TLocalCopyPool::MaxHelpers + 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case gets its own destination, des-0 and des-1. The index is a distance between
    // pointers, so the loop has to go over references and not copies.
    Des = Temp / ("des-" + std::to_string(&c - cases));
    std::filesystem::create_directories(Des);
    // Clears the files of the case before, which would otherwise be copied along with this one's.
    std::filesystem::remove_all(Source);
    for (int i = 0; i < c.Files; ++i)
      PutFile(Source + "/f" + std::to_string(i) + ".bin", std::string(c.Size, 'x'), 1600000000);
    AddItem(Item());
    Reporter.Clear();
    bool once = true;
    Reporter.StepHook = [&](const std::string &step, const std::string &) {
      // Deletes the destination a single time. If the job made it again, it would still be there
      // for the check after the run.
      if (step == c.Step && once) {
        once = false;
        std::filesystem::remove_all(Des);
      }
    };
    Run();
    EXPECT_FALSE(std::filesystem::exists(Des));
    EXPECT_GE(Reporter.Count("DesIsExist 0"), 1);
    EXPECT_LE(Reporter.Count("WriteError"), c.MaxErrors) << "the job stops at the first failed write";
    EXPECT_EQ(Reporter.Count("Completed"), 0);
  }
}

TEST_F(BackupSafety, TheDestinationInsideItsSourceIsLeftOutOfTheListing) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  // Moves the destination into the source before the item is added, so the item is registered with
  // the nested path.
  Des = Source + "/backups";
  std::filesystem::create_directories(Des);
  AddItem(Item());
  Run();
  Reporter.Clear();
  Run(); // a second run finds the copies of the first inside the source
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/a.txt", "")), "alpha");
  // This is where a copy of the destination itself would lie. If the listing included it, each run
  // would copy the earlier copies once more.
  EXPECT_FALSE(std::filesystem::exists(MyFilePath::getLocalBackupPath(Des, Des)));
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

TEST_F(BackupSafety, CopiesAndTheirFoldersKeepTheSourcesPermissionBits) {
  for (const char *password : {"", "secret"}) {
    SCOPED_TRACE(password);
    // Each pass has its own destination, so no copy from the first pass can satisfy the checks of
    // the second.
    const std::string des = Temp / (std::string("des-") + (*password ? "enc" : "plain"));
    std::filesystem::create_directories(des);
    PutFile(Source + "/private/mine.txt", "mine", 1600000000);
    PutFile(Source + "/shared.txt", "shared", 1600000000);
    ::chmod((Source + "/private/mine.txt").c_str(), 0600);
    ::chmod((Source + "/private").c_str(), 0700);
    ::chmod((Source + "/shared.txt").c_str(), 0644);
    auto setup = Item();
    setup.Des = des;
    setup.Password = password;
    AddItem(setup);
    // The job is made by hand because it has to name this pass's destination and not the
    // fixture's.
    auto job = std::make_unique<TLocalBackupPathInfo>();
    job->SetItemInfo(des, Source);
    ASSERT_TRUE(Handler->AddBackupJob(std::move(job)));
    Handler->WaitIdle();
    // Keeps the permission bits and drops the file type, so the values compare directly with those
    // given to chmod.
    auto mode = [](const std::string &path) {
      struct stat info {};
      EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
      return info.st_mode & 07777;
    };
    EXPECT_EQ(mode(CopyPathOf(des, Source + "/private/mine.txt", password)), 0600u);
    EXPECT_EQ(mode(CopyPathOf(des, Source + "/shared.txt", password)), 0644u);
    // The folder's path is built without the password, unlike the paths of the files in it.
    EXPECT_EQ(mode(MyFilePath::getLocalBackupPath(des, Source + "/private")), 0700u);
  }
}

TEST_F(BackupSafety, ASparseFileStaysSparseAndComparesEqual) {
  constexpr int64_t size = int64_t(10) << 30;
  std::filesystem::create_directories(Source);
  {
    const int fd = ::open((Source + "/disk.img").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length to 10 GiB without writing data, which leaves a hole where the file system
    // supports it.
    ASSERT_EQ(::ftruncate(fd, size), 0);
    const std::string data(100000, 'd');
    // Data at the start, at 3 GiB and in the last 100000 bytes leaves two large holes, and the
    // file ends with data.
    for (int64_t at : {int64_t(0), int64_t(3) << 30, size - 100000})
      ASSERT_EQ(::pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(data.size()));
    ::close(fd);
  }
  struct stat source {};
  ASSERT_EQ(::stat((Source + "/disk.img").c_str(), &source), 0);
  // st_blocks counts units of 512 bytes. If the source already occupies its full length there are
  // no holes to keep, and the check below would prove nothing.
  if (source.st_blocks * 512 >= size)
    GTEST_SKIP() << "this file system keeps no holes";
  AddItem(Item());
  Run();
  const std::string copy = CopyPathOf(Des, Source + "/disk.img", "");
  struct stat copied {};
  ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
  EXPECT_EQ(copied.st_size, size);
  // The slack of 2048 blocks is 1 MiB, far below the 10 GiB that a copy with filled holes would
  // take.
  EXPECT_LE(copied.st_blocks, source.st_blocks + 2048) << "about what the source occupies";
  // Equal bytes around the data and inside the holes.
  for (int64_t at : {int64_t(0), int64_t(1) << 30, int64_t(3) << 30, size - 100000}) {
    // 200000 bytes cover a piece of data and as much of the hole behind it. The position at 1 GiB
    // lies wholly in a hole, and at the last one both reads should end after 100000 bytes.
    std::string a(200000, '\0'), b(200000, '\0');
    const int fa = ::open((Source + "/disk.img").c_str(), O_RDONLY);
    const int fb = ::open(copy.c_str(), O_RDONLY);
    const ssize_t na = ::pread(fa, a.data(), a.size(), at), nb = ::pread(fb, b.data(), b.size(), at);
    ::close(fa);
    ::close(fb);
    EXPECT_EQ(na, nb);
    EXPECT_TRUE(a == b) << "at " << at;
  }
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

TEST_F(BackupSafety, UnfinishedCopiesLeftBehindAreRemoved) {
  PutFile(Source + "/kept.txt", "kept", 1600000000);
  AddItem(Item());
  Run();
  const std::string goneCopy = CopyPathOf(Des, Source + "/gone.txt", "");
  const std::string keptCopy = CopyPathOf(Des, Source + "/kept.txt", "");
  // A copy cut off before its mark was stored, of a source deleted since,
  // and one of a file that is there.
  PutFile(MyPartCopyUtil::getPartPath(goneCopy), "half", 1600000000);
  PutFile(MyPartCopyUtil::getPartPath(keptCopy), "half", 1600000000);
  // The file of that one changes: its new copy goes where the old one was.
  PutFile(Source + "/kept.txt", "kept, changed", 1600000200);
  // And one whose mark is dropped because its source changed.
  PutFile(Source + "/changed.txt", "changed", 1600000100);
  const std::string changedCopy = CopyPathOf(Des, Source + "/changed.txt", "");
  PutFile(MyPartCopyUtil::getPartPath(changedCopy), "old half", 1600000000);
  {
    // The mark describes a source of 8 bytes and an earlier time, while changed.txt now has 7
    // bytes and a time 100 seconds later. The unfinished copy must not be continued, or old bytes
    // would end up in the new copy.
    TBackupContinusAddInfo mark(Des, Source, Source + "/changed.txt");
    mark.SetFileInfo(8, TDateTime::FromUnixSeconds(1600000000));
    mark.Update();
  }
  Reporter.Clear();
  Run();
  // Looks through the whole destination, so a leftover is found whether or not its source still
  // exists.
  for (const auto &rel : ListFiles(Des))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
  EXPECT_EQ(GetFile(changedCopy), "changed");
  EXPECT_EQ(GetFile(keptCopy), "kept, changed");
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

TEST_F(BackupSafety, AnErrorThrownInsideAJobIsReportedAndTheNextJobRuns) {
  const std::string other = Temp / "other";
  PutFile(Source + "/a.txt", "a", 1600000000);
  PutFile(other + "/b.txt", "b", 1600000000);
  AddItem(Item());
  auto second = Item();
  second.Source = other;
  AddItem(second);
  // The exception comes out of a reporter call in the middle of the first job. The path check
  // spares the second job, which goes through the same step.
  Reporter.StepHook = [&](const std::string &step, const std::string &path) {
    if (step == "Scanning" && path == Source)
      throw std::runtime_error("disk on fire");
  };
  auto job = [&](const std::string &source) {
    auto made = std::make_unique<TLocalBackupPathInfo>();
    made->SetItemInfo(Des, source);
    return made;
  };
  // Both jobs are added before the wait, so the second depends on the handler going on after the
  // error.
  ASSERT_TRUE(Handler->AddBackupJob(job(Source)));
  ASSERT_TRUE(Handler->AddBackupJob(job(other)));
  Handler->WaitIdle();
  // The text of the exception has to reach the report.
  EXPECT_EQ(Reporter.Count("Error disk on fire"), 1);
  EXPECT_EQ(Reporter.Count("Completed " + Source), 0);
  EXPECT_EQ(Reporter.Count("Completed " + other), 1);
}

TEST_F(BackupSafety, ASourceOnAnotherFileSystemRemovesNothingAndIsReported) {
  PutFile(Source + "/a.txt", "a", 1600000000);
  PutFile(Source + "/b.txt", "b", 1600000000);
  AddItem(Item());
  Run();
  EXPECT_EQ(BackupItemInfoReadUtil::ReadSourceFileSystemID(Des, Source),
            MyFileSystemID::Of(Source).getKept());
  // Stands for another volume mounted at the source's path. The files missing there say nothing
  // about the files that were backed up.
  BackupItemAppApi::SetSourceFileSystemID(Des, Source, "fs:not:this");
  std::filesystem::remove(Source + "/b.txt");
  Reporter.Clear();
  Run();
  EXPECT_EQ(Reporter.Count(RecordedScanError(Source, ScanErrorText::SourceMoved)), 1);
  // b.txt is gone from the source, and a normal run would remove its copy. Here that copy may be
  // the last one left.
  EXPECT_EQ(GetFile(CopyPathOf(Des, Source + "/b.txt", "")), "b") << "no removal";
  EXPECT_EQ(Reporter.Count("Completed"), 0);
}

// A finisher whose sync fails, as a disk that reports a write error would.
class TFailingSyncFinisher final : public TLocalCopyFinisher {
public:
  using TLocalCopyFinisher::TLocalCopyFinisher;

protected:
  // Replaces just the sync, so the handling of the waiting copies is that of the base class.
  bool SyncDestination() override { return false; }
};

TEST_F(BackupSafety, AFailedSyncIsAnErrorOfEveryCopyWaitingAndNoneTakesItsPlace) {
  PutFile(Source + "/a.txt", "alpha", 1600000000);
  PutFile(Source + "/b.txt", "bravo", 1600000000);
  // The parts a job uses are put together by hand here, so that the failing finisher can take the
  // usual one's place. The parameters hold pointers to these locals, which have to outlive the
  // copies.
  TRootedFolder root(Des);
  TBackupJobProgress progress(Reporter, Des, Source);
  TBackupParamsData params;
  params.DesItemID = Des;
  params.SourcePath = Source;
  params.Reporter = &Reporter;
  params.Progress = &progress;
  params.DesRoot = &root;
  // The finisher is built from the parameters, and they are then pointed at it, so this order
  // cannot be turned round.
  TFailingSyncFinisher finisher(params);
  params.CopyFinisher = &finisher;
  for (const char *name : {"/a.txt", "/b.txt"})
    ASSERT_TRUE(MyLocalBackupCopyUtil::CopyFile(params, Source + name, Des + name, 0));
  // The copies above reported success because they were only waiting for the sync. The failure
  // shows here, and it has to reach each of them.
  EXPECT_FALSE(finisher.Flush());
  // Flushed before the counts are read, so that nothing the progress still holds is missing from
  // them.
  progress.Flush();
  for (const char *name : {"/a.txt", "/b.txt"}) {
    EXPECT_EQ(Reporter.Count(std::string("WriteError ") + Source + name), 1);
    EXPECT_EQ(Reporter.Count(std::string("Incomplete ") + Source + name), 1);
    // A copy must not appear under its final name before its bytes are known to be on disk.
    EXPECT_FALSE(std::filesystem::exists(Des + name));
  }
  EXPECT_EQ(Reporter.Count("Log"), 0);
  EXPECT_FALSE(progress.getIsAllBackuped());
  EXPECT_TRUE(ListFiles(Des).empty()) << "no unfinished copy left either";
}

// Items of one file, when the password changes, beside a file whose name
// ends like it and one whose name begins like a copy of it made with a
// password.
struct TSingleFileCase {
  const char *Name;
  std::string FirstPassword, SecondPassword;
};

class BackupSingleFile : public TBackupJobTest,
                         public ::testing::WithParamInterface<TSingleFileCase> {};

TEST_P(BackupSingleFile, KeepsOneCopyUnderItsCurrentNameAndLeavesTheSiblingAlone) {
  const auto &c = GetParam();
  PutFile(Source + "/a.txt", "first", 1600000000);
  // Looking for old copies by a bare ending would also find ba.txt, and by a bare beginning the
  // second name. Either would remove another item's copy.
  const std::vector<std::string> siblings = {"/ba.txt", "/a.txt.e_notes.txt"};
  for (const auto &name : siblings) {
    PutFile(Source + name, "sibling", 1600000000);
    auto sibling = Item();
    sibling.Source = Source + name;
    sibling.IsFile = true;
    // Each sibling is an item of its own and is copied before the file under test, so its copy is
    // already there when old copies are cleared.
    AddItem(sibling);
    Run(Source + name);
  }

  auto setup = Item();
  setup.Source = Source + "/a.txt";
  setup.IsFile = true;
  setup.Password = c.FirstPassword;
  AddItem(setup);
  Run(Source + "/a.txt");
  EXPECT_EQ(ReadCopy(CopyPathOf(Des, Source + "/a.txt", c.FirstPassword), c.FirstPassword),
            "first");

  // The password changes and the file with it.
  BackupItemUserApi::SetEncryptInfo({Des, Source + "/a.txt", !c.SecondPassword.empty(),
                                     c.SecondPassword, ""});
  // The text and the time both change, so the second run has a new version to copy as well as a
  // new password.
  PutFile(Source + "/a.txt", "second", 1600000100);
  Reporter.Clear();
  Run(Source + "/a.txt");
  EXPECT_EQ(ReadCopy(CopyPathOf(Des, Source + "/a.txt", c.SecondPassword), c.SecondPassword),
            "second");
  // With equal passwords both paths are the same, and the check would demand that the current copy
  // be gone.
  if (c.FirstPassword != c.SecondPassword) {
    EXPECT_FALSE(IsFile(CopyPathOf(Des, Source + "/a.txt", c.FirstPassword)))
        << "the copy made with the old password is gone";
  }
  for (const auto &name : siblings)
    EXPECT_EQ(GetFile(CopyPathOf(Des, Source + name, "")), "sibling") << name;
  // The events were cleared before the last run, so the siblings' own completions are not counted.
  EXPECT_EQ(Reporter.Count("Completed"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupSingleFile,
    ::testing::Values(TSingleFileCase{"PlainToPlain", "", ""},
                      TSingleFileCase{"PlainToEncrypted", "", "new secret"},
                      TSingleFileCase{"OnePasswordToAnother", "old secret", "new secret"},
                      TSingleFileCase{"EncryptedToPlain", "old secret", ""}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
} // namespace vm
