// Small files of a folder item copied to a local destination one by one
// hold exactly what a package of them, unpacked there, would have left:
// the same names (with the password suffix), the same bytes (enciphered as
// a whole file), the same permission bits, and the source's time, which a
// copy keeps to the nanosecond where a package keeps it to two seconds.

#include "backup/engine/BackupJob.h"
#include "backup/engine/BackupPackage.h"
#include "backup/engine/BackupResult.h"
#include "backup/engine/LocalBackupCopy.h"
#include "platform/RootedFolder.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vm {
namespace {

using namespace test;

struct TSmallFilesCase {
  const char *Name;
  std::string Password;
};

// Runs with and without a password, as the suffix and the enciphering of a copy have to match on
// both ways of copying.
class LocalSmallFiles : public TBackupJobTest,
                        public ::testing::WithParamInterface<TSmallFilesCase> {
protected:
  // The source's files packed as a folder job packs them and unpacked into
  // the local destination PackedDes as a job applied packages, folders
  // first, finished after one sync.
  void PackAndUnpack(const std::string &PackedDes) {
    const std::string password = GetParam().Password;
    TBackupApiReporter reporter;
    std::filesystem::create_directories(MyFilePath::getLocalBackupPath(PackedDes, Source));
    TLocalJobParams job(reporter, PackedDes, Source);
    TBackupParamsData &params = job.Params;
    // The suffix and the key are both derived from the same password. Without a password there is
    // neither, and the names and bytes stay as they are in the source.
    params.IsEncrypted = !password.empty();
    params.Password = password;
    params.ExtPassword = password.empty() ? "" : MyEncrypt::getPasswordExt(password);
    params.CipherKey = password.empty() ? nullptr : TFileCipherKey::Derive(password);
    auto apply = [&](TScanResultInfo &result) {
      TLocalBackupResultHandle handle;
      handle.SetParams(params);
      handle.SetScanResultInfo(&result);
      EXPECT_TRUE(handle.Update()) << result.SourceFilePath;
    };
    std::vector<std::string> files;
    // The iterator gives a folder before what it holds, so a parent is made before its subfolders.
    // Files are collected and wait until the whole tree of folders is there.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(Source)) {
      if (entry.is_directory()) {
        TScanResultAddFolderInfo folder(entry.path().string());
        apply(folder);
      } else {
        files.push_back(entry.path().string());
      }
    }
    TBackupPackageHandler packer;
    packer.SetParams(params);
    for (const auto &path : files) {
      TScanResultAddFileInfo file(path, static_cast<int64_t>(std::filesystem::file_size(path)),
                                  TDateTime());
      // A null result means that no package is ready yet, not that the file was refused;
      // ReadIsPacked tells whether it was taken.
      auto package = packer.AddZipFile(&file);
      ASSERT_TRUE(packer.ReadIsPacked()) << path;
      if (package)
        apply(*package);
    }
    // The files added since the last full package are still in the packer, and without this call
    // they would be missing from PackedDes.
    if (auto last = packer.getLastSendFile())
      apply(*last);
    ASSERT_TRUE(job.Finisher.Flush());
  }
};

TEST_P(LocalSmallFiles, ACopiedFileHoldsWhatItsUnpackedPackageEntryHeld) {
  const auto &c = GetParam();
  // The sizes lie at and around round limits, up to the largest entry a package takes, so all of
  // them could have been packed. The nanoseconds include both ends of their range, 0 and
  // 999999999.
  struct {
    const char *Path;
    size_t Size;
    mode_t Mode;
    int64_t Seconds;
    long Nanoseconds;
  } files[] = {
      {"a.txt", 1, 0644, 1600000001, 0},
      {"b.bin", 1023, 0600, 1600000002, 500000000},
      {"sub/c.bin", 1024, 0755, 1600000003, 999999999},
      {"sub/d.bin", 4097, 0640, 1500000000, 1},
      {"sub/deeper/e.bin", 65536 + 17, 0644, 1700000000, 250000000},
      {"f.bin", size_t(MyZipUtil::MaxEntrySize), 0644, 1600000000, 0},
  };
  for (const auto &file : files) {
    const std::string path = Source + "/" + file.Path;
    std::string bytes(file.Size, '\0');
    // The first term repeats after 256 bytes, and i >> 10 shifts the pattern by one in each
    // further KiB, so blocks that were swapped or repeated would show.
    for (size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 29 + file.Size + (i >> 10));
    PutFile(path, bytes);
    ASSERT_EQ(::chmod(path.c_str(), file.Mode), 0);
    // The first entry is the access time, left as it is, and the second is the time of the last
    // write. It is set after the content, because writing would replace it.
    const timespec times[2] = {{0, UTIME_OMIT}, {file.Seconds, file.Nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  auto setup = Item();
  setup.Password = c.Password;
  AddItem(setup);
  int packages = 0;
  Reporter.StepHook = [&](const std::string &step, const std::string &) {
    packages += step == "TScanResultAddZipInfo:  ";
  };
  Run();
  // A local job copies small files one by one, so no step for a package may be seen.
  EXPECT_EQ(packages, 0);
  EXPECT_EQ(Reporter.Count("Log "), static_cast<int>(std::size(files)));
  EXPECT_EQ(Reporter.Count("Completed"), 1);
  ASSERT_EQ(CompareCopyTree(Des, Source, c.Password), "");

  // The same source goes to a second destination by way of packages, and the two copy trees are
  // then held against each other.
  const std::string packedDes = Temp / "packed";
  PackAndUnpack(packedDes);
  ASSERT_EQ(CompareCopyTree(packedDes, Source, c.Password), "");
  const std::string copyRoot = MyFilePath::getLocalBackupPath(Des, Source);
  const std::string packedRoot = MyFilePath::getLocalBackupPath(packedDes, Source);
  EXPECT_EQ(ListFiles(copyRoot), ListFiles(packedRoot));
  for (const auto &file : files) {
    const std::string source = Source + "/" + file.Path;
    const std::string copy = CopyPathOf(Des, source, c.Password);
    const std::string packed = CopyPathOf(packedDes, source, c.Password);
    EXPECT_EQ(GetFile(copy), GetFile(packed)) << file.Path;
    struct stat copyInfo {}, packedInfo {};
    ASSERT_EQ(::stat(copy.c_str(), &copyInfo), 0) << file.Path;
    ASSERT_EQ(::stat(packed.c_str(), &packedInfo), 0) << file.Path;
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the bits for
    // the file type.
    EXPECT_EQ(copyInfo.st_mode & 07777, packedInfo.st_mode & 07777) << file.Path;
    EXPECT_EQ(copyInfo.st_mtim.tv_sec, file.Seconds) << file.Path;
    EXPECT_EQ(copyInfo.st_mtim.tv_nsec, file.Nanoseconds) << file.Path;
    // A package rounds the time down to an even second: 1600000003 becomes 1600000002, a
    // difference of 1, while 1600000002 stays as it is. A negative difference would mean rounding
    // up.
    EXPECT_LE(copyInfo.st_mtim.tv_sec - packedInfo.st_mtim.tv_sec, 1) << file.Path;
    EXPECT_GE(copyInfo.st_mtim.tv_sec - packedInfo.st_mtim.tv_sec, 0) << file.Path;
  }

  // Nothing changed: nothing is copied again.
  Reporter.Clear();
  Run();
  EXPECT_EQ(Reporter.Count("Log "), 0);
  EXPECT_EQ(Reporter.Count("Handle"), 0);
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, LocalSmallFiles,
                         ::testing::Values(TSmallFilesCase{"Plain", ""},
                                           TSmallFilesCase{"Encrypted", "small secret"}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace
} // namespace vm
