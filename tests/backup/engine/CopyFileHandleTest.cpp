/*
 * Runs TCopyFileHandle on real files in temporary folders and compares the bytes on disk, the
 * modification time and the callbacks made. RunCopy sets up a fresh handle for one copy, and the
 * operator inside TCopyRun steers that copy and records how it went. Expected cipher bytes come
 * from enciphering the whole text in one call at offset 0, so a copy made in batches or resumed
 * halfway must arrive at the same bytes. Two short tests at the end cover file system syncing and
 * the free space reader.
 */
#include "backup/engine/CopyFileHandle.h"
#include "platform/RootedFolder.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {
namespace {

constexpr int64_t Piece = TCopyFileHandle::ReadPieceSize;

// The same seed gives the same text in each run, because the standard fixes the output of mt19937,
// so a failing size can be replayed.
std::string RandomText(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string text(size, '\0');
  for (auto &c : text)
    c = static_cast<char>(random());
  return text;
}

// Derived on first use, then shared by the copies and by Enciphered, so both sides of a comparison
// use one key.
const std::shared_ptr<const TFileCipherKey> &JobKey() {
  static const auto key = TFileCipherKey::Derive("copy job password");
  return key;
}

// Takes the text by value and ciphers that copy in place, which leaves the caller's plain text
// intact for later comparisons.
std::string Enciphered(std::string text) {
  JobKey()->Encrypt(reinterpret_cast<uint8_t *>(text.data()), text.size(), 0);
  return text;
}

timespec ModifyTime(const std::string &path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mtim;
}

bool SameTime(const timespec &a, const timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// UTIME_OMIT leaves the access time alone. The modification time lies years back, so a copy just
// written cannot have it by chance, and the odd nanoseconds show whether the part below a second
// is carried over.
void SetOldTime(const std::string &path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Counts the callbacks; can stop the copy or hurt the source after a batch.
class TCountingOperator : public TCopyFileOperator {
public:
  int Continue = 1 << 30;       // batches allowed before the stop test says no
  std::string TruncateSource;   // cut this file after the first batch
  int Batches = 0, Marks = 0, SpaceLacks = 0, ReadErrors = 0, WriteErrors = 0;
  int64_t Published = 0;

  // Batches grows in AddSpeedSpace, so Continue = 0 stops the copy before its first batch and
  // Continue = 1 lets one batch through.
  bool ReadIsNextCopy() override { return Batches < Continue; }
  void AddSpeedSpace(int64_t) override {
    // The counter is raised before the test, so the cut happens once: the source shrinks to one
    // piece while the copy still expects the rest.
    if (++Batches == 1 && !TruncateSource.empty()) {
      EXPECT_EQ(::truncate(TruncateSource.c_str(), Piece), 0);
    }
  }
  void RefreshCompletedSpace() override { Published += ReadLastCompletedSpace(); }
  void MarkContinusCopy() override { ++Marks; }
  void DesWriteSpaceLack() override { ++SpaceLacks; }
  void ReadFileError() override { ++ReadErrors; }
  void WriteFileError() override { ++WriteErrors; }
  int Errors() const { return SpaceLacks + ReadErrors + WriteErrors; }
};

// Result has no value until RunCopy sets it. The operator lives here so that its counts can still
// be read after the handle is gone.
struct TCopyRun {
  bool Result;
  TCountingOperator Operator;
};

// Both directions get the key; the two flags decide whether it is used. Position 0 starts a new
// copy, a larger one resumes the copy at the target.
void RunCopy(TCopyRun &run, const std::string &from, const std::string &to, int64_t position,
             bool encrypt = false, bool decrypt = false) {
  TCopyFileHandle handle;
  handle.SetPathInfo(from, to);
  handle.SetPosition(position);
  handle.SetEncryptInfo(encrypt, JobKey());
  handle.SetDecryptInfo(decrypt, JobKey());
  handle.SetCopyFileOperator(&run.Operator);
  run.Result = handle.Update();
}

TEST(CopyFileHandleTest, CopiesPlainEncryptedAndBackWithTheSourceTime) {
  // The empty file, ends just before and just after a piece, and 17 pieces plus 5 bytes, which is
  // more than the 16 pieces that AStopLeavesAResumableCopy finds after one batch.
  const std::vector<size_t> sizes{0, 1, 1023, size_t(Piece) - 1, size_t(Piece) + 17,
                                  size_t(17 * Piece) + 5};
  for (size_t size : sizes) {
    SCOPED_TRACE(size);
    test::TTempFolder temp;
    const std::string text = RandomText(size, static_cast<unsigned>(size));
    test::WriteFileText(temp / "a.bin", text);
    SetOldTime(temp / "a.bin");

    TCopyRun plain, enc, dec;
    // The target folders do not exist yet, so the copy has to create them. The third copy reads
    // what the second wrote, so their order matters.
    RunCopy(plain, temp / "a.bin", temp / "plain/deep/a.bin", 0);
    RunCopy(enc, temp / "a.bin", temp / "enc/a.bin", 0, true);
    RunCopy(dec, temp / "enc/a.bin", temp / "dec/a.bin", 0, false, true);
    for (auto *run : {&plain, &enc, &dec}) {
      EXPECT_TRUE(run->Result);
      EXPECT_EQ(run->Operator.Errors() + run->Operator.Marks, 0);
      EXPECT_EQ(run->Operator.Published, static_cast<int64_t>(size));
    }
    EXPECT_EQ(test::ReadFileText(temp / "plain/deep/a.bin"), text);
    EXPECT_EQ(test::ReadFileText(temp / "enc/a.bin"), Enciphered(text));
    EXPECT_EQ(test::ReadFileText(temp / "dec/a.bin"), text);
    EXPECT_TRUE(SameTime(ModifyTime(temp / "plain/deep/a.bin"), ModifyTime(temp / "a.bin")));
    EXPECT_TRUE(SameTime(ModifyTime(temp / "enc/a.bin"), ModifyTime(temp / "a.bin")));
  }
}

// Copies are kept until they are finished later, a thousand at once: a
// done copy holds no batch memory, whether it was copied, ciphered or
// stopped.
TEST(CopyFileHandleTest, ADoneCopyKeepsNoBatchMemory) {
  test::TTempFolder temp;
  test::WriteFileText(temp / "a.bin", RandomText(size_t(3 * Piece) + 5, 3));
  const struct {
    const char *Name;
    bool Encrypt;
    int Continue;
  } cases[] = {{"enciphered", true, 1 << 30}, {"stopped", true, 0}, {"plain", false, 1 << 30}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TCountingOperator op;
    op.Continue = c.Continue;
    TCopyFileHandle handle;
    handle.SetPathInfo(temp / "a.bin", temp / (std::string(c.Name) + ".bin"));
    handle.SetEncryptInfo(c.Encrypt, JobKey());
    handle.SetCopyFileOperator(&op);
    EXPECT_EQ(handle.Update(), c.Continue > 0);
    // Asked while the handle is still alive, so memory that its destructor would release counts as
    // kept.
    EXPECT_EQ(handle.ReadBatchBytes(), 0u);
  }
}

// An interrupted copy holds a good prefix and then bytes that may be wrong
// (a piece half written when the power went); the resume mark may even be
// ahead of what reached the disk.
TEST(CopyFileHandleTest, ResumeFromAnUnalignedSizeGivesTheExactSourceBytes) {
  // In the first case bytes 0 to Piece + 999 match the source, the next 777 are 'x', and the mark
  // Piece + 1777 is the copy's full size. Carrying on at the mark would keep the wrong bytes, so
  // the resume has to go back to Piece + 1000 or earlier.
  struct TCase {
    bool Encrypt;
    int64_t GoodBytes, BadBytes, Mark;
  };
  const TCase cases[] = {
      {false, Piece + 1000, 777, Piece + 1777},
      {true, Piece + 1000, 777, Piece + 1777},
      {true, 2 * Piece + 8, 13, 3 * Piece},   // mark beyond the copy's size
      {false, 100, 50, 150},                  // less than a piece: starts over
      {true, 3 * Piece + 9, 0, 3 * Piece + 9}, // the whole file is there
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.GoodBytes);
    test::TTempFolder temp;
    const std::string text = RandomText(size_t(3 * Piece + 9), 5);
    test::WriteFileText(temp / "a.bin", text);
    const std::string expected = c.Encrypt ? Enciphered(text) : text;
    test::WriteFileText(temp / "copy.bin", expected.substr(0, size_t(c.GoodBytes)) +
                                               std::string(size_t(c.BadBytes), 'x'));

    TCopyRun run;
    RunCopy(run, temp / "a.bin", temp / "copy.bin", c.Mark, c.Encrypt);
    EXPECT_TRUE(run.Result);
    EXPECT_EQ(test::ReadFileText(temp / "copy.bin"), expected);
  }
}

TEST(CopyFileHandleTest, ResumeWithoutACopyFailsSilently) {
  test::TTempFolder temp;
  test::WriteFileText(temp / "a.bin", "abc");
  TCopyRun run;
  // Position 2 asks for a resume, but there is no copy to resume. The false result is the sole
  // signal: no error callback and no mark.
  RunCopy(run, temp / "a.bin", temp / "missing.bin", 2);
  EXPECT_FALSE(run.Result);
  EXPECT_EQ(run.Operator.Errors() + run.Operator.Marks, 0);
}

TEST(CopyFileHandleTest, ACopyThatFailsHalfWayIsNeverReportedComplete) {
  test::TTempFolder temp;
  const std::string text = RandomText(size_t(40 * Piece), 9);
  for (bool encrypt : {false, true}) {
    SCOPED_TRACE(encrypt);
    // The round before cut this file to one piece, so it is written anew and given its old time
    // again.
    test::WriteFileText(temp / "a.bin", text);
    SetOldTime(temp / "a.bin");
    TCopyRun run;
    run.Operator.TruncateSource = temp / "a.bin";
    RunCopy(run, temp / "a.bin", temp / "copy.bin", 0, encrypt);
    EXPECT_FALSE(run.Result);
    EXPECT_EQ(run.Operator.ReadErrors, 1);
    EXPECT_EQ(run.Operator.Marks, 1);
    EXPECT_EQ(run.Operator.WriteErrors + run.Operator.SpaceLacks, 0);
    // Compared with the literal time, because the truncation changed the source's own. A finished
    // copy takes the source's time, so a partial one carrying it could pass for complete.
    EXPECT_FALSE(SameTime(ModifyTime(temp / "copy.bin"), {1500000000, 123456789}));
  }
}

TEST(CopyFileHandleTest, AStopLeavesAResumableCopy) {
  test::TTempFolder temp;
  const std::string text = RandomText(size_t(33 * Piece) + 3, 4);
  test::WriteFileText(temp / "a.bin", text);
  TCopyRun stopped;
  stopped.Operator.Continue = 1;
  RunCopy(stopped, temp / "a.bin", temp / "copy.bin", 0, true);
  EXPECT_FALSE(stopped.Result);
  EXPECT_EQ(stopped.Operator.Marks, 1);
  EXPECT_EQ(stopped.Operator.Errors(), 0);
  const auto partial = test::ReadFileText(temp / "copy.bin").size();
  EXPECT_EQ(partial, size_t(16 * Piece));

  TCopyRun resumed;
  // The second run starts at 16 * Piece and must cipher by file offset, not by its own start, or
  // the joined bytes would differ from the text enciphered whole.
  RunCopy(resumed, temp / "a.bin", temp / "copy.bin", int64_t(partial), true);
  EXPECT_TRUE(resumed.Result);
  EXPECT_EQ(test::ReadFileText(temp / "copy.bin"), Enciphered(text));
}

// Large ciphered copies are written past the page cache while the next
// batch is ciphered; the last, unaligned bytes go the usual way.
TEST(CopyFileHandleTest, ALargeCipheredCopyWrittenDirectlyHasTheExactBytes) {
  test::TTempFolder temp;
  // The total is odd, so the file cannot end on an aligned block and its tail has to take the
  // other way of writing.
  const std::string text = RandomText(size_t(2 * 64 * Piece) + 4097, 9);
  test::WriteFileText(temp / "a.bin", text);
  TCopyRun enc, dec;
  RunCopy(enc, temp / "a.bin", temp / "enc/a.bin", 0, true);
  RunCopy(dec, temp / "enc/a.bin", temp / "dec/a.bin", 0, false, true);
  for (auto *run : {&enc, &dec}) {
    EXPECT_TRUE(run->Result);
    EXPECT_EQ(run->Operator.Errors() + run->Operator.Marks, 0);
    EXPECT_EQ(run->Operator.Published, static_cast<int64_t>(text.size()));
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two texts of this size.
  EXPECT_TRUE(test::ReadFileText(temp / "enc/a.bin") == Enciphered(text));
  EXPECT_TRUE(test::ReadFileText(temp / "dec/a.bin") == text);

  // Stopped after its first batch and resumed.
  TCopyRun stopped, resumed;
  stopped.Operator.Continue = 1;
  RunCopy(stopped, temp / "a.bin", temp / "again/a.bin", 0, true);
  EXPECT_FALSE(stopped.Result);
  const auto partial = test::ReadFileText(temp / "again/a.bin").size();
  // The test does not fix the batch size for large copies; it asks that something, but not the
  // whole, was written, and resumes from there.
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, text.size());
  RunCopy(resumed, temp / "a.bin", temp / "again/a.bin", int64_t(partial), true);
  EXPECT_TRUE(resumed.Result);
  EXPECT_TRUE(test::ReadFileText(temp / "again/a.bin") == Enciphered(text));
}

TEST(CopyFileHandleTest, MissingAndSpecialSourcesAreReadErrors) {
  test::TTempFolder temp;
  // Opening a FIFO for reading normally blocks until a writer comes, so the copy has to turn it
  // down without waiting, or this test would hang.
  ASSERT_EQ(::mkfifo((temp / "fifo").c_str(), 0600), 0);
  for (const std::string &source : {temp / "none", temp / "fifo", temp.Path()}) {
    TCopyRun run;
    RunCopy(run, source, temp / "copy.bin", 0);
    EXPECT_FALSE(run.Result);
    EXPECT_EQ(run.Operator.ReadErrors, 1);
    EXPECT_EQ(run.Operator.Errors(), 1);
  }
}

TEST(CopyFileHandleTest, SyncFileSystemOfAFolder) {
  test::TTempFolder temp;
  EXPECT_TRUE(MyFileSyncUtil::SyncFileSystem(temp.Path()));
  EXPECT_FALSE(MyFileSyncUtil::SyncFileSystem(temp / "none"));
}

TEST(CopyFileHandleTest, TheFreeSpaceReaderCountsWhatWasWrittenSinceItLooked) {
  test::TTempFolder temp;
  TRootedFolder root(temp.Path());
  TManualClock clock;
  TFreeSpaceReader reader(root, clock);
  const int64_t free = root.getFreeSize();
  ASSERT_GT(free, 0);
  // The test never moves the clock between these calls. With 100 bytes free, 50 fit, 101 do not,
  // and 25 fit again because 50 + 25 stays below 100. If the refused 101 were counted as written,
  // the last check would fail.
  EXPECT_TRUE(reader.ReadHasRoom(free / 2));
  EXPECT_FALSE(reader.ReadHasRoom(free + 1));
  EXPECT_TRUE(reader.ReadHasRoom(free / 4));
}

} // namespace
} // namespace vm
