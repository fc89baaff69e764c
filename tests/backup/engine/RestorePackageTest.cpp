// The restore package of the storage service against a raw client on
// loopback: small files asked for with "28" come back in the package of
// "29" (names below the restore root, the stored bytes, CRCs and times);
// what is too large, empty, missing, beyond the package's bounds or
// outside the owner's folder comes back in the "30" list.

#include "tests/backup/engine/CloudServiceTestSupport.h"

#include "backup/engine/MyZipUtil.h"
#include "backup/engine/NetworkReceiveHandle.h"
#include "backup/engine/RestorePackage.h"
#include "tests/backup/engine/BackupTestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <map>

namespace vm {
namespace {

using namespace test;
namespace fs = std::filesystem;

// The restore root as the owner's computer names it. Names in a package are relative to it.
const std::string Root = "/home/ann";
constexpr int64_t FileTime = 1600000001; // a package keeps even seconds

// What the package reader reports for one entry. Method 0 means the bytes are stored uncompressed.
struct TPackedEntry {
  std::string Data;
  uint32_t Crc = 0;
  std::optional<int64_t> UnixTime;
  uint16_t Method = 0;
};

// The inner call with Z_NULL yields zlib's start value, and the outer one runs over the data.
uint32_t Crc32(const std::string &Data) {
  return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0),
                                       reinterpret_cast<const Bytef *>(Data.data()),
                                       static_cast<uInt>(Data.size())));
}

// The entries of a package by name, read with the CRC checked.
std::map<std::string, TPackedEntry> Entries(const std::string &Package) {
  // A name that occurs twice would fill one map slot only, so the tests compare the number of
  // entries too.
  std::map<std::string, TPackedEntry> entries;
  TZipPackageReader reader(Package);
  EXPECT_TRUE(reader.IsOpen());
  for (int64_t i = 0; i < reader.getCount(); ++i) {
    const auto entry = reader.ReadEntry(i);
    const auto data = reader.ReadData(i, MyZipUtil::MaxEntrySize);
    EXPECT_TRUE(entry && data);
    // The check above does not end the test, so an unreadable entry is skipped here rather than
    // dereferenced.
    if (entry && data)
      entries[entry->Name] = {*data, entry->Crc, entry->UnixTime, entry->Method};
  }
  return entries;
}

// Names and data of a package as libarchive reads them.
std::map<std::string, std::string> ArchiveEntries(const std::string &Package) {
  std::map<std::string, std::string> entries;
  // Copied into a string because the next setlocale call may overwrite the text the pointer refers
  // to.
  const std::string savedLocale = std::setlocale(LC_CTYPE, nullptr);
  // libarchive converts entry names by way of the current locale; names with umlauts need a UTF-8
  // one.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  struct archive *reader = archive_read_new();
  archive_read_support_format_zip(reader);
  EXPECT_EQ(archive_read_open_memory(reader, Package.data(), Package.size()), ARCHIVE_OK);
  struct archive_entry *entry;
  // A read error ends the loop just as the end of the package does, and then shows as missing
  // entries in the comparison.
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    const char *name = archive_entry_pathname_utf8(entry);
    std::string data(static_cast<size_t>(archive_entry_size(entry)), '\0');
    EXPECT_EQ(archive_read_data(reader, data.data(), data.size()),
              static_cast<la_ssize_t>(data.size()));
    entries[name ? name : ""] = data;
  }
  archive_read_free(reader);
  std::setlocale(LC_CTYPE, savedLocale.c_str());
  return entries;
}

// One service and one connected client per test. A test stores copies, asks for paths, fetches the
// package, reads the error list and ends the exchange, all on the same connection, so each answer
// must be read in full before the next one is expected.
class RestorePackage : public ::testing::Test {
protected:
  void SetUp() override { Client.Open(); }

  // A copy of an owner-side path stored here, with its time.
  void Store(const std::string &Path, const std::string &Data, bool IsDeleted = false) {
    PutFile(IsDeleted ? Service.RecycleOf(Path) : Service.CopyOf(Path), Data, FileTime);
  }
  // Only sends the request. No answer is read here; the outcome shows later in the package or in
  // the error list.
  void Ask(const std::string &Path, bool IsDeleted = false) {
    Client.Request(CloudFileReq::AddRestoreZip, Path, IsDeleted);
  }
  // "29": the package received as the restoring client does, then "24".
  std::string Fetch() {
    Client.Lines({CloudFileReq::SendRestoreZip});
    std::string package;
    TNetworkReceiveStreamHandle receive(&package);
    TReceiveFileOperator receiveOperator;
    receive.SetTcpSocket(&Client.Socket);
    receive.SetRecieveFileOperator(&receiveOperator);
    EXPECT_TRUE(receive.Update());
    Client.Lines({CloudFileReq::NextExchange});
    return package;
  }
  // "30": the paths that were not packed.
  std::vector<std::string> Errors() {
    Client.Lines({CloudFileReq::RestoreZipErrors});
    // The whole list arrives as one line, so the socket's line limit is raised to 16 MiB until
    // this method returns.
    TLineLimitScope bulk(Client.Socket, 1 << 24);
    const std::string text = Client.Read();
    std::vector<std::string> paths;
    // An empty text means no paths; without this condition it would give one empty path.
    for (size_t at = 0; !text.empty();) {
      const size_t split = text.find(TCompressRestoreFileHandle::ErrorSplit, at);
      paths.push_back(text.substr(at, split - at));
      if (split == std::string::npos)
        break;
      at = split + std::string_view(TCompressRestoreFileHandle::ErrorSplit).size();
    }
    return paths;
  }
  // The exchange ends in step: the service is still there.
  void End() {
    // Removing a path that does not exist is answered with Done. Bytes left over from an earlier
    // answer would be read here instead and fail the test.
    Client.Request(CloudFileReq::RemoveFile, Root + "/no such file");
    EXPECT_EQ(Client.Read(), CloudFileReq::Done);
    Client.Lines({CloudFileReq::EndExchange});
  }

  // Declared before the client, which is built from it and is destroyed first.
  TCloudService Service;
  TCloudClient Client{Service};
};

TEST_F(RestorePackage, SmallFilesArePackedAndTheOthersListed) {
  const std::string big(200 * 1024, 'B');
  // Exactly the largest size an entry may have, so it must still be packed, while the file of 200
  // KiB is listed.
  const std::string largest(MyZipUtil::MaxEntrySize, 'L');
  Store(Root + "/a.txt", "alpha");
  Store(Root + "/sub/Ärger ü.txt", "umlaut");
  Store(Root + "/largest.bin", largest);
  Store(Root + "/big.bin", big);
  Store(Root + "/empty.txt", "");
  for (const char *name : {"a.txt", "big.bin", "sub/Ärger ü.txt", "empty.txt", "missing.txt",
                           "largest.bin"})
    Ask(Root + "/" + name);

  const std::string package = Fetch();
  const auto entries = Entries(package);
  const std::map<std::string, std::string> expected = {
      {"a.txt", "alpha"}, {"sub\\Ärger ü.txt", "umlaut"}, {"largest.bin", largest}};
  ASSERT_EQ(entries.size(), expected.size());
  for (const auto &[name, data] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(entries.count(name), 1u);
    const TPackedEntry &entry = entries.at(name);
    EXPECT_EQ(entry.Data, data);
    EXPECT_EQ(entry.Crc, Crc32(data));
    EXPECT_EQ(entry.Method, 0);
    // The package rounds down to two seconds: 1600000001 becomes 1600000000.
    EXPECT_EQ(entry.UnixTime, FileTime - FileTime % 2);
  }
  std::map<std::string, std::string> shown; // libarchive shows "/"
  for (const auto &[name, data] : expected) {
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    shown[slashed] = data;
  }
  EXPECT_EQ(ArchiveEntries(package), shown);

  // The list follows the order of the requests, not the order in which the files were stored.
  EXPECT_EQ(Errors(), (std::vector<std::string>{Root + "/big.bin", Root + "/empty.txt",
                                                Root + "/missing.txt"}));
  // Nothing asked since: an empty package.
  EXPECT_EQ(Fetch(), "");
  End();
}

// The same path exists as a current copy and as a kept edition with different content, so the data
// shows which of the two was read.
TEST_F(RestorePackage, AKeptEditionIsReadFromTheRecycleArea) {
  Store(Root + "/sub/old.txt", "current");
  Store(Root + "/sub/old.txt", "kept edition", true);
  Ask(Root + "/sub/old.txt", true);
  const auto entries = Entries(Fetch());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, "sub\\old.txt");
  EXPECT_EQ(entries.begin()->second.Data, "kept edition");
  EXPECT_TRUE(Errors().empty());
  End();
}

TEST_F(RestorePackage, APackageHoldsAThousandFilesAndTheRestAreListed) {
  std::vector<std::string> paths;
  for (int i = 0; i < 1500; ++i) {
    paths.push_back(Root + "/d" + std::to_string(i % 7) + "/f" + std::to_string(i));
    Store(paths.back(), "file " + std::to_string(i));
    Ask(paths.back());
  }
  EXPECT_EQ(Entries(Fetch()).size(), 1000u);
  // Files are packed in the order asked for, so the list is exactly the paths from index 1000 on.
  const std::vector<std::string> overflow(paths.begin() + 1000, paths.end());
  EXPECT_EQ(Errors(), overflow);

  // The client asks for them again: a new package.
  for (const auto &path : overflow)
    Ask(path);
  const auto second = Entries(Fetch());
  ASSERT_EQ(second.size(), 500u);
  // 1499 % 7 is 1, hence the folder d1.
  EXPECT_EQ(second.at("d1\\f1499").Data, "file 1499");
  EXPECT_EQ(Errors(), overflow); // the list is the exchange's
  End();
}

TEST_F(RestorePackage, APackageClosesAtTenMebibytes) {
  const int64_t fileSize = MyZipUtil::MaxEntrySize;
  // Whole files that fit by their data alone. Three more are asked for, and those must be listed.
  const int32_t fitting = static_cast<int32_t>(TCompressRestoreFileHandle::MaxZipSize / fileSize);
  std::vector<std::string> paths;
  for (int i = 0; i < fitting + 3; ++i) {
    paths.push_back(Root + "/f" + std::to_string(i));
    Store(paths.back(),
          std::string(static_cast<size_t>(fileSize), static_cast<char>('a' + i % 26)));
    Ask(paths.back());
  }
  const std::string package = Fetch();
  EXPECT_EQ(Entries(package).size(), static_cast<size_t>(fitting));
  // Headers may take the package past MaxZipSize, but not by as much as another file.
  EXPECT_LT(package.size(), static_cast<size_t>(TCompressRestoreFileHandle::MaxZipSize + fileSize));
  EXPECT_EQ(Errors(), std::vector<std::string>(paths.begin() + fitting, paths.end()));
  End();
}

TEST_F(RestorePackage, APathOutsideTheOwnersFolderIsListedAndNothingOutsideIsRead) {
  TTempFolder outside;
  WriteFileText(outside / "canary.txt", "canary");
  // Links in the restore root point outside, at a file and at a folder.
  fs::create_directories(Service.CopyOf(Root));
  fs::create_symlink(outside / "canary.txt", Service.CopyOf(Root + "/link.txt"));
  fs::create_directory_symlink(outside.Path(), Service.CopyOf(Root + "/linked"));
  // A copy beside the restore root, of another item of the owner.
  Store("/home/bob/other.txt", "not of this item");
  Store(Root + "/a.txt", "alpha");
  // Covers climbing with either separator, absolute paths, links, another item's copy, a NUL
  // inside the path and the restore root itself, which is a folder. The NUL is added as a string
  // of its own because a literal would end at it.
  const std::vector<std::string> hostile = {
      "..\\..\\x",
      "..\\..\\..\\" + outside.Path() + "\\canary.txt",
      Root + "/../../../../../../../../" + outside.Path() + "/canary.txt",
      "C:\\..\\..\\x",
      outside.Path() + "/canary.txt",
      Root + "/link.txt",
      Root + "/linked/canary.txt",
      "/home/bob/other.txt",
      Root + "/a.txt" + std::string(1, '\0') + "/../../x",
      Root,
  };
  for (const auto &path : hostile)
    Ask(path);
  // Asked for last, to show that the refused paths do not stop a good one from being packed.
  Ask(Root + "/a.txt");
  const std::string package = Fetch();
  // Entries are stored uncompressed, so the outside file's content would be visible in the raw
  // bytes, as would its name.
  EXPECT_EQ(package.find("canary"), std::string::npos);
  const auto entries = Entries(package);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries.begin()->first, "a.txt");
  EXPECT_EQ(Errors(), hostile);
  End();
}

TEST(RestorePackageBound, AnErrorListBeyondTheBulkBoundClosesTheConnection) {
  TCloudService service;
  // Set before the client exists, which is why this test does not use the fixture with its
  // ready-made client.
  service.Sockets.Settings.BulkAnswerLimit = 1000;
  TCloudClient client(service);
  client.Open();
  // 100 bytes a path and 3 a split: nine fit, the tenth does not.
  const std::string path = Root + "/" + std::string(100 - Root.size() - 4, 'm');
  // The path is 9 bytes of root, a slash and 87 letters, 97 in all; the number adds three digits
  // and makes it 100. None of these files is stored, so each request adds to the list.
  for (int i = 0; i < 9; ++i)
    client.Request(CloudFileReq::AddRestoreZip, path + std::to_string(100 + i));
  client.Lines({CloudFileReq::RestoreZipErrors});
  // 924 bytes, below the bound of 1000. A tenth path would make it 1000 + 9 * 3 = 1027.
  EXPECT_EQ(client.Read().size(), 9 * 100 + 8 * 3);
  // The connection closes on the request itself; the list does not have to be asked for again.
  client.Request(CloudFileReq::AddRestoreZip, path + "999");
  EXPECT_TRUE(client.IsClosedByService());
}

} // namespace
} // namespace vm
