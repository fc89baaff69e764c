/*
 * Writes real files to a temporary folder, wraps each in an add-file result and passes it through
 * one package handler, to check which files enter a zip package and when a package is handed back.
 * A test completes the parameters first and then calls Start, which gives them to the handler.
 * Each pass yields two separate answers: a package if one is due, and whether the handler took the
 * file in. What is still held at the end comes from getLastSendFile.
 */
#include "backup/engine/BackupPackage.h"

#include "backup/engine/BackupParams.h"
#include "backup/engine/FileCipher.h"
#include "foundation/MyEncrypt.h"
#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace vm {
namespace {

using namespace test;

class BackupPackage : public ::testing::Test {
protected:
  void SetUp() override {
    Source = Temp / "src";
    std::filesystem::create_directories(Source);
    Params.SourcePath = Source;
  }
  void Start() { Packer.SetParams(Params); }

  // Passes an add-file result of the file through the packer.
  std::unique_ptr<TScanResultInfo> Add(const std::string &rel, bool &isPacked) {
    const std::string path = Source + "/" + rel;
    // The file must exist by now, since its size is read from disk. The result carries a default
    // time, so the cases about file times can only be decided by the time on disk.
    TScanResultAddFileInfo result(path, static_cast<int64_t>(std::filesystem::file_size(path)),
                                  TDateTime());
    auto package = Packer.AddZipFile(&result);
    isPacked = Packer.ReadIsPacked();
    return package;
  }

  static std::vector<std::string> Names(const TScanResultInfo &package) {
    // The cast to a reference throws if the package is of another result type, which fails the
    // test.
    return MyZipUtil::getPathList(dynamic_cast<const TScanResultAddZipInfo &>(package).ZipStream);
  }

  TTempFolder Temp;
  std::string Source;
  TBackupParamsData Params;
  TBackupPackageHandler Packer;
};

TEST_F(BackupPackage, ManySmallFilesFillPackagesOfAThousand) {
  Start();
  std::vector<size_t> counts;
  for (int i = 0; i < 2500; ++i) {
    const std::string rel = "d" + std::to_string(i % 7) + "/f" + std::to_string(i);
    PutFile(Source + "/" + rel, std::string(1024, static_cast<char>('a' + i % 26)), 1600000000);
    bool isPacked = false;
    if (auto package = Add(rel, isPacked)) {
      // A thousand files of 1 KiB are about 1 MB, far below 10 MiB, so here the count closes the
      // package. The file that fills it is inside it.
      counts.push_back(Names(*package).size());
      EXPECT_EQ(dynamic_cast<TScanResultAddZipInfo &>(*package).TotalSize, 1000 * 1024);
    }
    EXPECT_TRUE(isPacked);
  }
  auto last = Packer.getLastSendFile();
  ASSERT_TRUE(last);
  counts.push_back(Names(*last).size());
  EXPECT_EQ(counts, (std::vector<size_t>{1000, 1000, 500}));
  // File 2000 is the first after two full packages, and 2000 % 7 = 5 puts it in d5.
  EXPECT_EQ(Names(*last).front(), "d5\\f2000");
  EXPECT_FALSE(Packer.getLastSendFile());
}

TEST_F(BackupPackage, APackageClosesWhenItsEntriesReachTenMiB) {
  Start();
  int closed = 0, files = 0;
  // The bound of 200 ends the loop if no package ever closes.
  while (closed == 0 && files < 200) {
    const std::string rel = "f" + std::to_string(files++);
    PutFile(Source + "/" + rel, std::string(MyZipUtil::MaxEntrySize, 'x'), 1600000000);
    bool isPacked = false;
    closed += Add(rel, isPacked) != nullptr;
  }
  EXPECT_EQ(files, 80); // 80 x 128 KiB = 10 MiB
}

struct TPackCase {
  const char *Name;
  int64_t Size;
  int64_t UnixTime;
  bool IsPacked;
};

class BackupPackageCases : public BackupPackage, public ::testing::WithParamInterface<TPackCase> {};

TEST_P(BackupPackageCases, OnlySmallFilesWithADosTimeArePacked) {
  Start();
  const TPackCase c = GetParam();
  PutFile(Source + "/f", std::string(static_cast<size_t>(c.Size), 'q'));
  // Sets the modification time and leaves the access time alone. It must follow the write, which
  // would set a new time.
  const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(c.UnixTime), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (Source + "/f").c_str(), times, 0), 0);
  // Starts as true so that a refused file shows the value was really written.
  bool isPacked = true;
  EXPECT_FALSE(Add("f", isPacked));
  EXPECT_EQ(isPacked, c.IsPacked);
  EXPECT_EQ(Packer.getLastSendFile() != nullptr, c.IsPacked);
}

// The limits are tested on both sides: 131072 bytes is 128 KiB and goes in, one byte more does
// not. 315532800 is the first second of 1980 in UTC, and 4354819200 the first of 2108.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupPackageCases,
    ::testing::Values(TPackCase{"Largest", 131072, 1600000000, true},
                      TPackCase{"OneByte", 1, 1600000000, true},
                      TPackCase{"TooLarge", 131073, 1600000000, false},
                      TPackCase{"Empty", 0, 1600000000, false},
                      TPackCase{"TimeZero", 10, 0, false},
                      TPackCase{"Before1980", 10, 315532799, false},
                      TPackCase{"First1980", 10, 315532800, true},
                      TPackCase{"After2107", 10, 4354819200, false}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST_F(BackupPackage, OtherResultsAreNotPacked) {
  Start();
  TScanResultAddFolderInfo folder(Source + "/sub");
  TScanResultRemoveFileInfo removal(Source + "/gone");
  for (TScanResultInfo *result : std::vector<TScanResultInfo *>{&folder, &removal}) {
    EXPECT_FALSE(Packer.AddZipFile(result));
    EXPECT_FALSE(Packer.ReadIsPacked());
  }
  EXPECT_FALSE(Packer.getLastSendFile());
}

TEST_F(BackupPackage, AnEncryptedItemsEntriesCarryTheSuffixAndEncipheredData) {
  Params.IsEncrypted = true;
  Params.Password = "pack secret";
  // The suffix and the key both come from the password and must be set before Start.
  Params.ExtPassword = MyEncrypt::getPasswordExt(Params.Password);
  Params.CipherKey = TFileCipherKey::Derive(Params.Password);
  Start();
  const std::string text(3000, 'p');
  PutFile(Source + "/sub/a.txt", text, 1600000000);
  bool isPacked = false;
  EXPECT_FALSE(Add("sub/a.txt", isPacked));
  ASSERT_TRUE(isPacked);
  auto package = Packer.getLastSendFile();
  ASSERT_TRUE(package);
  EXPECT_EQ(Names(*package), std::vector<std::string>{"sub\\a.txt" + Params.ExtPassword});
  TZipPackageReader reader(dynamic_cast<TScanResultAddZipInfo &>(*package).ZipStream);
  auto data = reader.ReadData(0, MyZipUtil::MaxEntrySize);
  ASSERT_TRUE(data);
  EXPECT_NE(*data, text);
  // Deciphers in place: the same buffer differs from the text before this call and equals it
  // after.
  ASSERT_TRUE(CopyFileUtil::Deccrypt(reinterpret_cast<uint8_t *>(data->data()), data->size(), 0,
                                     *Params.CipherKey));
  EXPECT_EQ(*data, text);
}

} // namespace
} // namespace vm
