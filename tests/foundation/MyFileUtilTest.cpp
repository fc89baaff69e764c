/*
 * Runs the file helpers on real files in temporary folders, and the choice of a drive on a made-up
 * mount table. Links are placed where a walk could leave its folder, and their targets are checked
 * afterwards. The write test goes through a parameter table, so the same checks cover the call by
 * path and both ways on an open folder, with snapshots showing that nothing was changed or left.
 * The drive tests share a fixture that installs a TVolumes for the whole process, edit its source
 * in mid-test, and expect the next call to see the edit.
 */
#include "foundation/MyFileUtil.h"
#include "foundation/MyFilePath.h"
#include "foundation/MyHardDisk.h"
#include "foundation/WriteProbe.h"
#include "tests/support/FakeVolumes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <latch>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vm {
namespace {

namespace fs = std::filesystem;

// A link must be removed as a link. Following it would empty the folder outside or delete a file
// there.
TEST(FolderDelete, LinksInsideAreRemovedAndTheirTargetsKept) {
  test::TTempFolder root;
  fs::create_directories(root / "outside/deep");
  test::WriteFileText(root / "outside/deep/keep.txt", "keep");
  test::WriteFileText(root / "outside/file.txt", "keep too");
  fs::create_directories(root / "doomed/sub/subsub");
  // The file is then made read-only, which must not stop the deletion: removing a name needs write
  // access to the folder, not to the file.
  test::WriteFileText(root / "doomed/sub/subsub/a.txt", "a");
  ::chmod((root / "doomed/sub/subsub/a.txt").c_str(), 0400);
  fs::create_directory_symlink(root / "outside", root / "doomed/sub/folderlink");
  fs::create_symlink(root / "outside/file.txt", root / "doomed/filelink");
  // A check that follows links would call this entry missing and skip it, and the folder could
  // then not be removed because it is not empty.
  fs::create_symlink(root / "missing", root / "doomed/dangling");

  EXPECT_TRUE(MyFolderDelete::DeleteDir(root / "doomed"));
  // symlink_status does not follow links, so a leftover of any kind at this path would be seen.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "doomed")));
  EXPECT_EQ(test::ReadFileText(root / "outside/deep/keep.txt"), "keep");
  EXPECT_EQ(test::ReadFileText(root / "outside/file.txt"), "keep too");
}

// The rule for links also holds for the path handed in: a link to a folder is refused, and what it
// points to keeps its content.
TEST(FolderDelete, AMissingFolderOrALinkToAFolderIsNotDeleted) {
  test::TTempFolder root;
  EXPECT_FALSE(MyFolderDelete::DeleteDir(root / "missing"));
  fs::create_directories(root / "target");
  test::WriteFileText(root / "target/a", "a");
  fs::create_directory_symlink(root / "target", root / "link");
  EXPECT_FALSE(MyFolderDelete::DeleteDir(root / "link"));
  EXPECT_EQ(test::ReadFileText(root / "target/a"), "a");
}

// Lets the deletion go on for a set number of asks and then stops it through the CheckContinue
// hook.
class TStopAfter : public TFolderDeleteHandle {
public:
  TStopAfter(std::string path, int entries) : TFolderDeleteHandle(std::move(path)), Left(entries) {}

protected:
  // The value is compared before it is lowered. Starting at 2, the answers are true, true, false,
  // and further asks stay false.
  bool CheckContinue() override { return Left-- > 0; }

private:
  int Left;
};

// A stopped deletion must report failure and leave the folder with the entries it did not reach.
TEST(FolderDelete, TheStopHookEndsTheListingAndTheFolderStays) {
  test::TTempFolder root;
  fs::create_directories(root / "box");
  for (int i = 0; i < 5; ++i)
    test::WriteFileText(root / ("box/" + std::to_string(i)), "x");
  TStopAfter handle(root / "box", 2);
  EXPECT_FALSE(handle.Update());
  int left = 0;
  for ([[maybe_unused]] auto &entry : fs::directory_iterator(root / "box"))
    ++left;
  // Five files and two permitted steps leave at least three. The check is a lower bound because it
  // does not fix that each permitted step removes a file.
  EXPECT_GE(left, 3) << "at most two entries were taken before the stop";
}

// Every entry of a folder with what it is: a link with its target, a file
// with its inode, time and content, or a folder (whose time a test file
// inside it moves on).
std::map<std::string, std::string> FolderState(const std::string &folder) {
  // A sorted map makes two snapshots comparable, since a directory listing has no fixed order.
  // Only direct entries are recorded, so a subfolder needs a snapshot of its own.
  std::map<std::string, std::string> state;
  for (const auto &entry : fs::directory_iterator(folder)) {
    const std::string path = entry.path().string();
    // Filled by lstat, which describes a link itself. With stat a link would be recorded as its
    // target.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    std::string what = "folder";
    if (S_ISLNK(info.st_mode))
      what = "link " + fs::read_symlink(path).string();
    else if (S_ISREG(info.st_mode))
      what = "file " + std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) +
             "." + std::to_string(info.st_mtim.tv_nsec) + " " + test::ReadFileText(path);
    state[entry.path().filename().string()] = what;
  }
  return state;
}

// The write test as callers use it, and each of its two ways on an open
// folder.
struct TWriteWay {
  const char *Name;
  // A plain function pointer, which the lambdas in the table convert to because they capture
  // nothing.
  bool (*Write)(const std::string &folder);
};

// GoogleTest finds this by name and prints the way's name in failures instead of the raw bytes of
// the struct.
void PrintTo(const TWriteWay &way, std::ostream *out) { *out << way.Name; }

// Owns the descriptor for the length of the call: the way only borrows it, and it is closed before
// the answer is returned.
bool OnOpenFolder(const std::string &folder, bool (*way)(int)) {
  // O_DIRECTORY makes the open fail on anything but a folder.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0) << folder;
  const bool answer = way(fd);
  ::close(fd);
  return answer;
}

// Both ways are called directly as well, so each is tested whichever of them the call by path ends
// up using.
const TWriteWay WriteWays[] = {
    {"FolderPath", [](const std::string &f) { return MyFilePath::getIsModify(f); }},
    {"UnnamedFile",
     [](const std::string &f) { return OnOpenFolder(f, WriteProbe::WriteUnnamedFile); }},
    {"NamedFile",
     [](const std::string &f) { return OnOpenFolder(f, WriteProbe::WriteNamedFile); }},
};

class WriteWay : public ::testing::TestWithParam<TWriteWay> {};

// The name becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, and it must be unique.
INSTANTIATE_TEST_SUITE_P(Each, WriteWay, ::testing::ValuesIn(WriteWays),
                         [](const auto &info) { return std::string(info.param.Name); });

// The name earlier versions wrote and deleted; a user's file of that name
// is theirs.
constexpr const char *OldTestName = "Vaultmoor_TestModify.tq";

// The write test has to answer true without touching what is there, even where a file already has
// a name it might pick.
TEST_P(WriteWay, FilesAndLinksAlreadyThereAreLeftExactlyAsTheyWere) {
  test::TTempFolder root;
  test::WriteFileText(root / OldTestName, "the user's own");
  test::WriteFileText(root / "precious", "data");
  fs::create_directories(root / "linked");
  test::WriteFileText(root / "linked/precious", "more data");
  // Opening this name for writing would go through the link and damage the file behind it, which
  // the second snapshot would show.
  fs::create_symlink(root / "linked/precious", root / (std::string("linked/") + OldTestName));
  const auto before = FolderState(root.Path());
  const auto linkedBefore = FolderState(root / "linked");

  EXPECT_TRUE(GetParam().Write(root.Path()));
  EXPECT_TRUE(GetParam().Write(root / "linked"));
  EXPECT_EQ(FolderState(root.Path()), before);
  EXPECT_EQ(FolderState(root / "linked"), linkedBefore);
}

// Tests that run together must not collide, for example by one removing or refusing the file of
// another.
TEST_P(WriteWay, SixteenTestsAtOnceOnOneFolderAllAnswerTrueAndLeaveNothing) {
  test::TTempFolder root;
  constexpr int Threads = 16;
  constexpr int Rounds = 10;
  for (int round = 0; round < Rounds; ++round) {
    // Holds every thread until all sixteen have arrived, so the calls really overlap instead of
    // running one after another as threads start.
    std::latch start(Threads);
    std::atomic<int> writable{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
      threads.emplace_back([&] {
        start.arrive_and_wait();
        if (GetParam().Write(root.Path()))
          ++writable;
      });
    for (auto &thread : threads)
      thread.join();
    // Checked after the joins on purpose: ASSERT returns at once, and destroying a thread that is
    // not joined ends the program.
    ASSERT_EQ(writable.load(), Threads) << "round " << round;
  }
  // Looked at once after all 160 calls, so a file left by any round is found.
  EXPECT_TRUE(FolderState(root.Path()).empty());
}

TEST(WriteTest, AWritableFolderAnswersTrueAndAMissingFolderOrAFileFalse) {
  test::TTempFolder root;
  EXPECT_TRUE(MyFilePath::getIsModify(root.Path()));
  EXPECT_TRUE(MyFilePath::getIsModify(root.Path() + "/"));
  EXPECT_TRUE(FolderState(root.Path()).empty());
  EXPECT_FALSE(MyFilePath::getIsModify(root / "missing"));
  // An empty path must not be taken for the current folder.
  EXPECT_FALSE(MyFilePath::getIsModify(""));
  test::WriteFileText(root / "a.txt", "a");
  EXPECT_FALSE(MyFilePath::getIsModify(root / "a.txt"));
  EXPECT_EQ(test::ReadFileText(root / "a.txt"), "a");
}

// Runs the write test in a child with the rights of an ordinary user when
// the test runs as root (root may write any folder).
bool WriteTestAsUser(const std::string &folder) {
  if (::geteuid() != 0)
    return MyFilePath::getIsModify(folder);
  // Giving up root cannot be undone in the same process, so it is done in a child and the tests
  // after this one keep their rights.
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // The child answers by exit code: 1 for writable, 0 for not writable, 3 when the change of
    // user failed.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
      ::_exit(3);
    ::_exit(MyFilePath::getIsModify(folder) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  // Code 3 would otherwise pass for "not writable" and let the read-only case succeed without
  // testing anything.
  EXPECT_NE(WEXITSTATUS(status), 3) << "could not become an ordinary user";
  return WEXITSTATUS(status) == 1;
}

TEST(WriteTest, AReadOnlyFolderAnswersFalse) {
  // The root is then opened to others, since an ordinary user must be able to pass through it to
  // reach the two folders.
  test::TTempFolder root;
  ::chmod(root.Path().c_str(), 0755);
  fs::create_directories(root / "open");
  fs::create_directories(root / "closed");
  ::chmod((root / "open").c_str(), 0777);
  ::chmod((root / "closed").c_str(), 0555);
  EXPECT_TRUE(WriteTestAsUser(root / "open"));
  EXPECT_FALSE(WriteTestAsUser(root / "closed"));
  EXPECT_TRUE(FolderState(root / "open").empty());
  EXPECT_TRUE(FolderState(root / "closed").empty());
}

// A missing file has size 0, the same as an empty one, so the size alone does not tell whether a
// file exists.
TEST(FileInfo, TimeAndSizeComeFromTheFileAndAMissingFileGivesNow) {
  test::TTempFolder root;
  std::string file = root / "a.txt";
  test::WriteFileText(file, "12345");
  EXPECT_EQ(MyFileInfo::getFileSize(file), 5);
  EXPECT_EQ(MyFileInfo::getFileSize(root / "missing"), 0);

  // 2021-03-04 05:06:07 UTC.
  TDateTime when = TDateTime::FromUnixSeconds(1614834367);
  MyFileSetTime::SetTime(file, when);
  EXPECT_EQ(MyFileInfo::getFileLastWriteTime(file).ToUnixSeconds(), 1614834367);

  double now = TDateTime::Now().getValue();
  double missing = MyFileInfo::getFileLastWriteTime(root / "missing").getValue();
  // The value counts days, so the difference times 86400 is in seconds. A minute of slack allows
  // for the time between the two readings.
  EXPECT_LT(std::fabs(missing - now) * 86400.0, 60.0);
  MyFileSetTime::SetTime(root / "missing", when);
  // Setting the time of a missing file must not create it, as a touch command would.
  EXPECT_FALSE(fs::exists(root / "missing"));
}

// Where nothing follows the last slash, the whole path comes back instead of an empty name.
TEST(FileInfo, FileNames) {
  struct TCase {
    const char *Path, *Name;
  } cases[] = {{"/home/ann/a.txt", "a.txt"}, {"/", "/"}, {"a", "a"}, {"/home/ann/", "/home/ann/"}};
  for (const auto &c : cases)
    EXPECT_EQ(MyFileInfo::getFileName(c.Path), c.Name);
}

// The walk has to open a folder before it can change what is inside. The link leads to a read-only
// file outside the tree, which must still be read-only after the walk.
TEST(Permissions, TheWalkGivesWriteAccessBelowAndDoesNotFollowLinks) {
  test::TTempFolder root;
  fs::create_directories(root / "data/sub");
  test::WriteFileText(root / "data/sub/a", "a");
  test::WriteFileText(root / "foreign", "f");
  ::chmod((root / "foreign").c_str(), 0444);
  fs::create_symlink(root / "foreign", root / "data/sub/link");
  ::chmod((root / "data/sub/a").c_str(), 0444);
  ::chmod((root / "data/sub").c_str(), 0555);
  EXPECT_TRUE(MyFilePath::ReadIsReadOnly(root / "data/sub/a"));

  MyFilePath::SetFolderNotReadOnly(root / "data");
  EXPECT_FALSE(MyFilePath::ReadIsReadOnly(root / "data/sub"));
  EXPECT_FALSE(MyFilePath::ReadIsReadOnly(root / "data/sub/a"));
  EXPECT_TRUE(MyFilePath::ReadIsReadOnly(root / "foreign"));
  // A link is refused when named directly too, while the next call on the file itself succeeds.
  EXPECT_FALSE(MyFilePath::SetNotReadOnly(root / "data/sub/link"));
  EXPECT_TRUE(MyFilePath::SetNotReadOnly(root / "foreign"));
  EXPECT_FALSE(MyFilePath::ReadIsReadOnly(root / "missing"));
}

TEST(Links, TheTargetOfALinkOrThePathItself) {
  test::TTempFolder root;
  test::WriteFileText(root / "target.txt", "t");
  // The link holds a bare name, which counts from the link's own folder and not from the current
  // one.
  fs::create_symlink("target.txt", root / "relative");
  EXPECT_EQ(MyFilePath::getLinkPath(root / "relative"), root / "target.txt");
  EXPECT_EQ(MyFilePath::getLinkPath(root / "target.txt"), root / "target.txt");
  EXPECT_FALSE(MyFilePath::getHasChild(root / "target.txt"));
  EXPECT_TRUE(MyFilePath::getHasChild(root.Path()));
  fs::create_directories(root / "empty");
  EXPECT_FALSE(MyFilePath::getHasChild(root / "empty"));
}

// Fixed drives mounted on temporary folders, with free sizes set by hand.
class FakeDisks : public ::testing::Test {
protected:
  void SetUp() override {
    Source = std::make_shared<test::TFakeVolumeSource>();
    for (const char *name : {"home/ann", "data1", "data2", "media"})
      fs::create_directories(Root / name);
    Source->Home = Root / "home/ann";
    Source->MountInfo = test::MountLine(1, "254:0", "/", "ext4", "/dev/vda") +
                        test::MountLine(2, "254:1", Root / "home", "ext4", "/dev/vdb") +
                        test::MountLine(3, "254:2", Root / "data1", "ext4", "/dev/vdc") +
                        test::MountLine(4, "254:3", Root / "data2", "xfs", "/dev/vdd") +
                        test::MountLine(5, "8:17", Root / "media/ann/USB", "vfat", "/dev/sdb1");
    // The pair is the device number of the 8:17 line above, and this is what makes that mount
    // removable.
    Source->Removable.insert({8, 17});
    Source->FreeBytes = {{"/", 900}, {Root / "home", 100}, {Root / "data1", 500},
                         {Root / "data2", 500}, {Root / "media/ann/USB", 5000}};
    Volumes = std::make_unique<TVolumes>(Source);
    // Volumes lie two levels below media, as in media/ann/USB, which lets a path be split even
    // when its volume is not mounted.
    Volumes->SetRemovableRoots({{Root / "media", 2}});
    TVolumes::Install(Volumes.get());
  }
  // The pointer is taken out before the members are destroyed, so no later call can reach a dead
  // object.
  void TearDown() override { TVolumes::Install(nullptr); }

  test::TTempFolder Root;
  std::shared_ptr<test::TFakeVolumeSource> Source;
  std::unique_ptr<TVolumes> Volumes;
};

// The root has the most space, 900, and is passed over. The two data drives tie at 500, so the one
// mounted earlier wins.
TEST_F(FakeDisks, TheBiggestFixedDriveIsTheEarlierOnEqualSpaceAndNeverTheSystemRoot) {
  // The drive that holds the home folder is listed as that folder and not as its mount point.
  std::vector<std::string> fixed{"/", Root / "home/ann/", Root / "data1/", Root / "data2/"};
  EXPECT_EQ(MyHardDisk::getAllHardDisk(), fixed);
  // The path list also holds the removable drive, hence one more than the fixed ones.
  EXPECT_EQ(MyHardDisk::getPathList().size(), 5u);
  EXPECT_EQ(MyHardDisk::getBiggestHardDisk(), Root / "data1/");

  Source->FreeBytes[Root / "data1"] = 0;
  Source->FreeBytes[Root / "data2"] = 0;
  Source->FreeBytes[Root / "home"] = 0;
  EXPECT_EQ(MyHardDisk::getBiggestHardDisk(), Root / "home/ann/") << "none above 0: the first";

  // An overlay root does not count as a fixed drive, which leaves none to choose from.
  Source->MountInfo = test::MountLine(1, "0:20", "/", "overlay", "overlay");
  EXPECT_TRUE(MyHardDisk::getAllHardDisk().empty());
  EXPECT_EQ(MyHardDisk::getBiggestHardDisk(), Root / "home/ann/") << "no fixed drive: home";
}

TEST_F(FakeDisks, APathOnAnAbsentVolumeMovesToTheBiggestFixedDrive) {
  std::string onUsb = Root / "media/ann/USB/Photos/2020";
  EXPECT_TRUE(MyHardDisk::getPathDriverExist(onUsb));
  EXPECT_EQ(MyHardDisk::getHardDiskFreeSize(onUsb), 5000);
  // Removable, so not kept even while present.
  EXPECT_EQ(MyHardDisk::getAvailablePath(onUsb), Root / "data1/Photos/2020");

  // The file does not exist, yet the path is kept: what counts is that its fixed drive is mounted.
  std::string onData2 = Root / "data2/Work/x.txt";
  EXPECT_EQ(MyHardDisk::getAvailablePath(onData2), onData2);

  // The stick is pulled; its mount-point folder stays behind.
  Source->MountInfo.erase(Source->MountInfo.find("5 1 8:17"));
  // A plain look at the disk would now find this folder. The checks below must go by the mount
  // table, or copies would land on the system drive under the empty mount point.
  fs::create_directories(onUsb);
  EXPECT_FALSE(MyHardDisk::getPathDriverExist(onUsb));
  EXPECT_FALSE(MyFilePath::getIsExist(onUsb));
  // -1 means that no volume is there, which a caller must tell apart from 0, a full drive.
  EXPECT_EQ(MyHardDisk::getHardDiskFreeSize(onUsb), -1);
  EXPECT_EQ(MyHardDisk::getAvailablePath(onUsb), Root / "data1/Photos/2020");
  // A path that names no local drive is put below the biggest one as a whole, with its separators
  // made native.
  EXPECT_EQ(MyHardDisk::getAvailablePath("NetworkFolder_srv\\docs\\a"),
            Root / "data1/NetworkFolder_srv/docs/a");
}

TEST_F(FakeDisks, APathBelowAMissingMediaVolumeKeepsWhatLiesBelowItsMountPoint) {
  // Volumes appear as media/<label> or, below the user's own folder, as
  // media/<user>/<label>.
  Volumes->SetRemovableRoots({{Root / "media", 2, true}});
  // Below media/ann the volume is the second level, so two parts are cut off. Below any other name
  // the first level is the volume, which is why media/bob/x keeps only x. An ending slash
  // survives, and a path that is just the volume becomes the drive itself.
  struct TCase {
    std::string Path, Available;
  } cases[] = {
      {"media/Data/x", "data1/x"},
      {"media/Data/x/y/", "data1/x/y/"},
      {"media/ann/Data/x", "data1/x"},
      {"media/ann/USB/Photos/2020", "data1/Photos/2020"},
      {"media/bob/x", "data1/x"},
      {"media/Data", "data1/"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MyHardDisk::getAvailablePath(Root / c.Path), Root / c.Available) << c.Path;
}

} // namespace
} // namespace vm
