/*
 * Checks that packages written by the ZIP writer can be read by unzip, zipinfo and libarchive, and
 * that unpacking them puts the right bytes, times and permissions in the right place. Most tests
 * build a package in memory, hand it to a TFileUnpackHandle with a save folder and a recording
 * operator, run Update, and then compare the operator's records with the files on disk. Update is
 * expected to return false as soon as one entry fails, although the good entries around it are
 * still written. The last test needs no package and checks the DOS time conversion alone.
 */
#include "backup/engine/FileUnpackHandle.h"
#include "backup/engine/MyZipUtil.h"

#include "tests/backup/engine/BackupTestSupport.h"
#include "tests/backup/engine/PackageTestSupport.h"
#include "tests/support/TempFolder.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <ctime>
#include <map>

namespace vm {
namespace {

using namespace test;

// Records what the unpack tells.
class TRecordingUnpackOperator : public TFileUnpackOperator {
public:
  void AddSpeedSpace(int64_t Bytes) override { SpeedSpace += Bytes; }
  void RefreshCompletedSpace() override { CompletedSpace += ReadLastCompletedSpace(); }
  // Names are kept in the order the unpack reports them and in the package's own spelling, with
  // backslashes between folders.
  void EntryWritten(const TUnpackedEntry &Entry) override { Written.push_back(Entry.Name); }
  void EntryFailed(const TUnpackedEntry &Entry, const std::string &Reason) override {
    // Keyed by entry name, so a second failure under the same name replaces the reason and does
    // not raise the count.
    Failed[Entry.Name] = Reason;
  }
  std::vector<std::string> Written;
  std::map<std::string, std::string> Failed;
  int64_t SpeedSpace = 0;
  int64_t CompletedSpace = 0;
};

// Runs the command through the shell and returns its standard output and error together, followed
// by a line with the status. That number is the raw wait status of pclose, so on Linux a tool that
// exits with 1 shows as "exit 256". If the pipe can't be opened the result is empty, which makes
// the searches for expected text fail.
std::string RunTool(const std::string &command) {
  std::string out;
  FILE *pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return out;
  char buf[4096];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, pipe)) > 0)
    out.append(buf, got);
  out += "\nexit " + std::to_string(::pclose(pipe));
  return out;
}

class ZipPackage : public ::testing::Test {
protected:
  void SetUp() override {
    // The save folder lies one level below the temporary folder, so a test can see whether an
    // entry escaped from it.
    Save = Temp / "save";
    std::filesystem::create_directories(Save);
  }
  // Unpacks with folder creation left at its default, so a test that expects an entry in a
  // subfolder has to create that folder first. The handle only gets a pointer to op, which
  // outlives it here because the handle ends with this call.
  bool Unpack(const std::string &package, TRecordingUnpackOperator &op) {
    TFileUnpackHandle unpack(package);
    unpack.SetSavePath(Save);
    unpack.SetFileUnpackOperator(&op);
    return unpack.Update();
  }
  TTempFolder Temp;
  std::string Save;
};

TEST_F(ZipPackage, OtherReadersOpenAPackageAsStoredUtf8EntriesWithTheirCrcs) {
  const std::vector<TEntryCase> entries = {
      {"a.txt", "alpha"}, {"sub\\b.txt", std::string(5000, 'b')}, {"sub\\Ärger ü.txt", "umlaut"}};
  const std::string package = MakePackage(entries);
  const std::string path = Temp / "p.zip";
  WriteFileText(path, package);

  EXPECT_NE(RunTool("unzip -t " + path).find("No errors detected"), std::string::npos);
  const std::string info = RunTool("zipinfo -v " + path);
  size_t stored = 0;
  // Each entry's part of the listing names its method once, so the count equals the number of
  // entries only if none of them was compressed.
  for (size_t at = info.find("none (stored)"); at != std::string::npos;
       at = info.find("none (stored)", at + 1))
    ++stored;
  EXPECT_EQ(stored, entries.size()) << info;
  for (const auto &e : entries) {
    // Eight hex digits and the terminator fit easily. The zero padding matters, because zipinfo
    // prints leading zeros too.
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx",
                  ::crc32(0, reinterpret_cast<const Bytef *>(e.Data.data()),
                          static_cast<uInt>(e.Data.size())));
    // The run of blanks copies zipinfo's column layout and has to match it exactly.
    EXPECT_NE(info.find("32-bit CRC value (hex):                         " + std::string(crc)),
              std::string::npos)
        << e.Name;
  }
  // The general-purpose flags of the central directory's records: the
  // name that is not plain ASCII is marked as UTF-8.
  std::vector<uint16_t> flags;
  // A central directory record starts with this signature and holds its flags at offset 8, low
  // byte first: the bytes 00 08 give 0x0800. The casts to uint8_t keep a byte above 0x7F from
  // being sign-extended. Scanning the whole package works because the entries' data is plain
  // letters.
  for (size_t at = package.find("PK\x01\x02"); at != std::string::npos;
       at = package.find("PK\x01\x02", at + 1))
    flags.push_back(static_cast<uint16_t>(static_cast<uint8_t>(package[at + 8]) |
                                          static_cast<uint8_t>(package[at + 9]) << 8));
  ASSERT_EQ(flags.size(), entries.size());
  // Index 2 is the entry with the umlauts, provided that the directory keeps the order in which
  // the entries were added.
  EXPECT_EQ(flags[2] & TZipEntryHeader::Utf8NameFlag, TZipEntryHeader::Utf8NameFlag);

  // libarchive shows names in the locale's character set.
  const std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
  // The old locale's name was copied into a string first, because a later setlocale call may
  // overwrite the text behind the pointer it returned.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  struct archive *reader = archive_read_new();
  archive_read_support_format_zip(reader);
  // The reader works directly on the package's memory, so the string must stay unchanged until
  // archive_read_free.
  ASSERT_EQ(archive_read_open_memory(reader, package.data(), package.size()), ARCHIVE_OK);
  struct archive_entry *entry;
  size_t i = 0;
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    // Stops before entries[i] would be read past its end if the package held more entries than
    // expected.
    ASSERT_LT(i, entries.size());
    std::string name = entries[i].Name;
    std::replace(name.begin(), name.end(), '\\', '/'); // libarchive shows "/"
    const char *pathname = archive_entry_pathname_utf8(entry);
    EXPECT_EQ(std::string(pathname ? pathname : ""), name);
    std::string data(static_cast<size_t>(archive_entry_size(entry)), '\0');
    EXPECT_EQ(archive_read_data(reader, data.data(), data.size()),
              static_cast<la_ssize_t>(data.size()));
    EXPECT_EQ(data, entries[i].Data);
    ++i;
  }
  // The loop also ends on a read error, so only this count shows that no entry was lost.
  EXPECT_EQ(i, entries.size());
  archive_read_free(reader);
  std::setlocale(LC_CTYPE, savedLocale.c_str());

  std::vector<std::string> names;
  for (const auto &e : entries)
    names.push_back(e.Name);
  EXPECT_EQ(MyZipUtil::getPathList(package), names);
}

TEST_F(ZipPackage, NamesAreResolvedBeneathTheSaveFolderOrRefused) {
  using namespace std::string_literals;
  // Lies beside the save folder, where a name that climbs one level, such as "../x", would
  // overwrite it.
  const std::string canary = Temp / "x";
  WriteFileText(canary, "canary");
  // Unpack does not create folders, so names that lead through "a" or "C:" need them to exist. On
  // this platform "C:" is an ordinary folder name.
  std::filesystem::create_directories(Save + "/a");
  std::filesystem::create_directories(Save + "/C:");
  const std::vector<TSlipCase> cases = SlipCases();
  const std::string package = MakeSlipPackage(cases);

  TRecordingUnpackOperator op;
  EXPECT_FALSE(Unpack(package, op));
  EXPECT_EQ(ReadFileText(canary), "canary");
  for (const auto &c : cases) {
    // Failures are looked up under the backslash spelling: "../x" is expected as "..\x".
    std::string stored = c.Name;
    std::replace(stored.begin(), stored.end(), '/', '\\');
    // An empty InsidePath marks a name that must be refused. The others must end up at that path
    // below the save folder.
    if (c.InsidePath.empty()) {
      EXPECT_EQ(op.Failed.count(stored), 1u) << c.Name;
    } else {
      EXPECT_EQ(ReadFileText(Save + "/" + c.InsidePath), "evil " + c.Name)
          << c.Name << " " << op.Failed[c.Name];
    }
  }
  EXPECT_EQ(op.Failed.size(), cases.size() - 3 + 1);
  EXPECT_FALSE(IsFile(Save + "/nul"));
  // Nothing landed outside, and no unfinished file is left.
  for (const auto &rel : ListFiles(Temp.Path()))
    EXPECT_TRUE(rel == "x" || rel.rfind("save/", 0) == 0) << rel;
  // Refused and failed entries must not leave their temporary part files behind either.
  for (const auto &rel : ListFiles(Save))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
}

TEST_F(ZipPackage, ADamagedEntryFailsAloneAndOthersAreWritten) {
  std::string package = MakePackage({{"one.txt", "first entry"},
                                     {"two.txt", "second entry"},
                                     {"big.bin", std::string(MyZipUtil::MaxEntrySize + 1, 'z')},
                                     {"three.txt", "third entry"}});
  // The data of "two.txt" changes under its CRC.
  const size_t at = package.find("second entry");
  // The text can be found in the package only because entries are stored uncompressed.
  ASSERT_NE(at, std::string::npos);
  package[at] = 'S';
  // An earlier copy on disk must survive when the entry that would replace it turns out to be
  // damaged.
  WriteFileText(Save + "/two.txt", "old copy");

  TRecordingUnpackOperator op;
  EXPECT_FALSE(Unpack(package, op));
  EXPECT_EQ(op.Written, (std::vector<std::string>{"one.txt", "three.txt"}));
  EXPECT_EQ(op.Failed.count("two.txt"), 1u);
  // One byte over MaxEntrySize is refused. An entry of exactly MaxEntrySize is accepted, as the
  // placement test below shows.
  EXPECT_EQ(op.Failed.count("big.bin"), 1u);
  EXPECT_EQ(ReadFileText(Save + "/one.txt"), "first entry");
  EXPECT_EQ(ReadFileText(Save + "/three.txt"), "third entry");
  EXPECT_EQ(ReadFileText(Save + "/two.txt"), "old copy");
  EXPECT_FALSE(std::filesystem::exists(Save + "/big.bin"));
  for (const auto &rel : ListFiles(Save))
    EXPECT_FALSE(MyPartCopyUtil::getIsPartName(rel)) << rel;
}

TEST_F(ZipPackage, ACompressedEntryIsNotUnpacked) {
  TZipPackageWriter writer;
  ASSERT_TRUE(writer.Open());
  TZipEntryHeader header;
  header.Name = "deflated.txt";
  // Method 8 is Deflate in the ZIP format. MakePackage yields stored entries, so this package is
  // put together by hand.
  header.Method = 8;
  ASSERT_TRUE(MyZipUtil::getDosTime(1600000000, header.DosTime, header.DosDate));
  ASSERT_TRUE(writer.AddEntry(header, std::string(4000, 'd')));
  const auto package = writer.Close();
  ASSERT_TRUE(package);
  TRecordingUnpackOperator op;
  EXPECT_FALSE(Unpack(*package, op));
  EXPECT_EQ(op.Failed.count("deflated.txt"), 1u);
  EXPECT_FALSE(std::filesystem::exists(Save + "/deflated.txt"));
}

TEST_F(ZipPackage, AnEntryInAMissingFolderFails) {
  TRecordingUnpackOperator op;
  // The entry fails because Unpack leaves SetIsMakeFolders alone, and no folder may appear as a
  // side effect.
  EXPECT_FALSE(Unpack(MakePackage({{"nofolder\\a.txt", "a"}}), op));
  EXPECT_EQ(op.Failed.count("nofolder\\a.txt"), 1u);
  EXPECT_FALSE(std::filesystem::exists(Save + "/nofolder"));
}

TEST_F(ZipPackage, EntriesGoWhereTheCallerPlacesThemDecipheredAndOtherNamesAreRefused) {
  const auto key = TFileCipherKey::Derive("unpack test");
  // Takes the data by value and enciphers that copy in place, so the caller's text stays plain for
  // later comparison. EXPECT_TRUE is needed here because a fatal ASSERT returns without a value,
  // which a lambda returning a string can't do.
  auto ciphered = [&](std::string data) {
    EXPECT_TRUE(CopyFileUtil::Encrypt(reinterpret_cast<uint8_t *>(data.data()), data.size(), 0,
                                      *key));
    return data;
  };
  const std::string large(MyZipUtil::MaxEntrySize, 'L');
  const std::string package = MakePackage({{"a.txt.e_abc", ciphered("alpha")},
                                           {"sub\\large.bin", ciphered(large)},
                                           {"unknown.txt", ciphered("not placed")}});
  TRecordingUnpackOperator op;
  TFileUnpackHandle unpack(package);
  unpack.SetSavePath(Save);
  // Needed for "other", which does not exist when the unpack starts.
  unpack.SetIsMakeFolders(true);
  unpack.SetDecryptKey(key);
  // Gives the full target path for a package name, which may differ from that name in both folder
  // and file name. No value means that the entry is refused.
  unpack.SetEntryTargetReader([&](const std::string &Name) -> std::optional<std::string> {
    if (Name == "a.txt.e_abc")
      return Save + "/a.txt";
    if (Name == "sub\\large.bin")
      return Save + "/other/large.bin";
    return std::nullopt;
  });
  unpack.SetFileUnpackOperator(&op);
  EXPECT_FALSE(unpack.Update());
  EXPECT_EQ(op.Written, (std::vector<std::string>{"a.txt.e_abc", "sub\\large.bin"}));
  EXPECT_EQ(op.Failed, (std::map<std::string, std::string>{{"unknown.txt", "Entry name refused"}}));
  EXPECT_EQ(ListFiles(Save), (std::vector<std::string>{"a.txt", "other/large.bin"}));
  EXPECT_EQ(ReadFileText(Save + "/a.txt"), "alpha");
  EXPECT_EQ(ReadFileText(Save + "/other/large.bin"), large);
}

// Sees where each entry's data is when it is told written.
class TLookingUnpackOperator : public TRecordingUnpackOperator {
public:
  void EntryWritten(const TUnpackedEntry &Entry) override {
    TRecordingUnpackOperator::EntryWritten(Entry);
    // Records "part|target" at the moment of the call. A file that isn't there reads as empty
    // text, so "new b|" means that the data is still only in the part file.
    Seen.push_back(ReadFileText(Entry.PartPath) + "|" + ReadFileText(Entry.DesFilePath));
  }
  std::vector<std::string> Seen;
};

TEST_F(ZipPackage, AnEntryTakesItsPlaceOnlyWhenItsDataIsComplete) {
  WriteFileText(Save + "/a.txt", "old a");
  const std::string package = MakePackage({{"a.txt", "new a"}, {"b.txt", "new b"}});
  // The order matters: finishing later leaves the old a.txt in place and b.txt absent, while the
  // second pass replaces both. The other way round, the first expectation would find the new files
  // already there.
  for (const bool isFinishLater : {true, false}) {
    TLookingUnpackOperator op;
    TFileUnpackHandle unpack(package);
    unpack.SetSavePath(Save);
    unpack.SetIsFinishLater(isFinishLater);
    unpack.SetFileUnpackOperator(&op);
    EXPECT_TRUE(unpack.Update());
    if (isFinishLater) {
      // Written under the unfinished name; the caller moves it.
      EXPECT_EQ(op.Seen, (std::vector<std::string>{"new a|old a", "new b|"}));
      EXPECT_EQ(ReadFileText(Save + "/a.txt"), "old a");
    } else {
      EXPECT_EQ(op.Seen, (std::vector<std::string>{"|new a", "|new b"}));
    }
  }
}

TEST_F(ZipPackage, AnEntryKeepsItsPermissionBitsWhateverTheFileModeMask) {
  struct TCase {
    mode_t Mask;
    uint32_t Mode;
    // The mask must not take bits away: 0644 under mask 077 stays 0644. The owner's read and write
    // bits are added, so 0400 becomes 0600.
    mode_t Expected; // the owner may always read and write
  } cases[] = {{022, 0644, 0644}, {077, 0644, 0644}, {077, 0755, 0755}, {022, 0400, 0600}};
  for (const auto &c : cases) {
    // The numbers appear in decimal, so mask 022 with mode 0644 gives "m18-420". Each case gets a
    // file of its own.
    const std::string name = "m" + std::to_string(c.Mask) + "-" + std::to_string(c.Mode);
    // The mask belongs to the whole process, so it is put back right after the unpack, before an
    // assertion can leave the test.
    const mode_t saved = ::umask(c.Mask);
    TRecordingUnpackOperator op;
    const bool ok = Unpack(MakePackage({{name, "data", 1600000000, c.Mode}}), op);
    ::umask(saved);
    EXPECT_TRUE(ok) << name;
    struct stat info {};
    ASSERT_EQ(::stat((Save + "/" + name).c_str(), &info), 0) << name;
    // Drops the file type bits, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 07777, c.Expected) << name;
  }
}

TEST_F(ZipPackage, TimesTravelAsUtcWhateverTheTimeZone) {
  // Summer, winter, and the hour that Berlin's clocks skip in spring
  // (02:30 on the last Sunday of March, read as a local time).
  const std::vector<int64_t> times = {1600000001, 1610000000, 1616898600, 315532800,
                                      4354819198};
  for (const char *zone : {"Europe/Berlin", "UTC"}) {
    TScopedTimeZone tz(zone);
    // Starts empty for each zone, so files from the first pass can't satisfy the checks of the
    // second.
    std::filesystem::remove_all(Save);
    std::filesystem::create_directories(Save);
    const std::string source = Temp / (std::string("src-") + zone);
    std::filesystem::create_directories(source);
    TZipPackageWriter writer;
    ASSERT_TRUE(writer.Open());
    for (size_t i = 0; i < times.size(); ++i) {
      const std::string file = source + "/f" + std::to_string(i);
      PutFile(file, "data", times[i]);
      const auto header = MyZipUtil::getZipHeader("f" + std::to_string(i), file, 0);
      ASSERT_TRUE(header) << times[i];
      ASSERT_TRUE(writer.AddEntry(*header, "data"));
    }
    const auto package = writer.Close();
    ASSERT_TRUE(package);
    TRecordingUnpackOperator op;
    EXPECT_TRUE(Unpack(*package, op)) << zone;
    for (size_t i = 0; i < times.size(); ++i) {
      struct stat info {};
      ASSERT_EQ(::stat((Save + "/f" + std::to_string(i)).c_str(), &info), 0);
      // DOS times count in steps of two seconds, so an odd time is rounded down: 1600000001 comes
      // back as 1600000000, a difference of 1. A time zone error would be off by an hour or more.
      EXPECT_LE(times[i] - info.st_mtim.tv_sec, 2) << zone << " " << times[i];
      EXPECT_GE(times[i] - info.st_mtim.tv_sec, 0) << zone << " " << times[i];
    }
  }
}

TEST(ZipTime, OnlyTimesOfTheDosRangeHaveFields) {
  struct TCase {
    int64_t UnixTime;
    bool IsDos;
  };
  // The DOS year has seven bits counted from 1980, so the range ends with 2107. 315532800 is the
  // first second of 1980 and 4354819199 the last of 2107 in UTC; their outer neighbours must be
  // refused.
  for (const TCase c : {TCase{0, false}, TCase{315532799, false}, TCase{315532800, true},
                        TCase{4354819199, true}, TCase{4354819200, false}, TCase{-5, false}}) {
    uint16_t time = 0, date = 0;
    EXPECT_EQ(MyZipUtil::getDosTime(c.UnixTime, time, date), c.IsDos) << c.UnixTime;
    if (c.IsDos) {
      // The lowest bit is lost to the two-second step, so 4354819199 reads back as 4354819198. The
      // fallback -1 turns a failed read into a mismatch.
      EXPECT_EQ(MyZipUtil::ReadDosTime(time, date).value_or(-1), c.UnixTime & ~int64_t(1));
    }
  }
  // The month sits in bits 5 to 8 and the day in bits 0 to 4, so this value is 64 + 31 = 95, with
  // year bits of zero for 1980.
  EXPECT_FALSE(MyZipUtil::ReadDosTime(0, (2u << 5) | 31).has_value()); // 31 Feb
}

} // namespace
} // namespace vm
