#pragma once
// Zip packages of small files, held in memory.
//
// An entry is stored (method 0): the transfer compresses the whole package.
// Its name is the file's path below the package's root in "\" form, in
// UTF-8 (names that are not plain ASCII carry general-purpose flag 0x800;
// plain ASCII reads the same in every encoding, and the zip library leaves
// the flag off for it). Its time is the file's last-write time as UTC in
// the MS-DOS date-and-time fields (2-second resolution), so a package means
// the same time on every computer whatever its time zone. Times before
// 1980 or after 2107 cannot be written there: such a file is not packed.
// The permission bits of the file travel in the entry's Unix attributes.

#include <cstdint>
#include <ctime>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

struct zip;
struct zip_source;

namespace vm {

struct TZipEntryHeader {
  static constexpr uint16_t Utf8NameFlag = 0x0800;

  std::string Name;
  uint16_t Flags = Utf8NameFlag;
  uint16_t Method = 0;
  uint16_t DosTime = 0;
  uint16_t DosDate = 0;
  uint32_t Mode = 0644;
};

class MyZipUtil {
public:
  // Entries larger than this are never packed nor unpacked.
  static constexpr int64_t MaxEntrySize = 131072;

  // The DOS fields of a UTC time in Unix seconds (odd seconds round down);
  // false outside 1980-01-01 to 2107-12-31.
  static bool getDosTime(int64_t UnixSeconds, uint16_t &DosTime, uint16_t &DosDate);
  // The UTC time in Unix seconds of DOS fields; nothing when they name no
  // valid time.
  static std::optional<int64_t> ReadDosTime(uint16_t DosTime, uint16_t DosDate);

  // The header of an entry for a file: its last-write time and permission
  // bits. Nothing when the file cannot be looked at or its time lies
  // outside the DOS range.
  static std::optional<TZipEntryHeader> getZipHeader(const std::string &Name,
                                                     const std::string &FilePath,
                                                     uint16_t Method);
  static std::optional<TZipEntryHeader> getZipHeader(const std::string &Name,
                                                     const struct stat &FileInfo,
                                                     uint16_t Method);

  // The whole content of the file open at Fd, when it still has Size
  // bytes (no more, no fewer).
  static bool ReadWholeFile(int Fd, int64_t Size, std::string &Data);

  // The names of the package's entries, "/" turned into "\". A damaged
  // package gives the names read so far (possibly none).
  static std::vector<std::string> getPathList(std::string_view Stream);
};

// A package being filled in memory.
class TZipPackageWriter {
public:
  TZipPackageWriter() = default;
  ~TZipPackageWriter();
  TZipPackageWriter(const TZipPackageWriter &) = delete;
  TZipPackageWriter &operator=(const TZipPackageWriter &) = delete;

  // Starts an empty package; false when the library refused.
  bool Open();
  bool IsOpen() const { return Zip != nullptr; }
  // Adds one entry with Data as its content; false (and nothing added)
  // when it could not be added.
  bool AddEntry(const TZipEntryHeader &Header, std::string Data);
  int32_t getCount() const { return Count; }
  // Writes the package and answers its bytes; nothing when writing failed.
  // The writer is empty afterwards.
  std::optional<std::string> Close();

private:
  void Discard();
  // The library passes DOS fields through the local time zone, which
  // loses the hour a zone skips in spring: the fields are written into the
  // package as given.
  bool WriteDosFields(std::string &Bytes) const;

  zip_source *Buffer = nullptr;
  zip *Zip = nullptr;
  // The entries' data, which the library reads when the package is closed.
  std::deque<std::string> Datas; // never moved while the archive is open
  std::vector<std::pair<uint16_t, uint16_t>> DosFields; // time, date
  int32_t Count = 0;
};

// A package opened for reading.
class TZipPackageReader {
public:
  struct TEntry {
    std::string Name; // as stored
    bool IsNameWhole = true; // false when the stored name holds a NUL
    uint16_t Method = 0;
    int64_t Size = 0;
    int64_t StoredSize = 0;
    uint32_t Crc = 0;
    std::optional<int64_t> UnixTime; // nothing when the fields hold no time
    uint32_t Mode = 0644;
  };

  // Stream must outlive the reader.
  explicit TZipPackageReader(std::string_view Stream);
  ~TZipPackageReader();
  TZipPackageReader(const TZipPackageReader &) = delete;
  TZipPackageReader &operator=(const TZipPackageReader &) = delete;

  bool IsOpen() const { return Zip != nullptr; }
  int64_t getCount() const;
  std::optional<TEntry> ReadEntry(int64_t Index) const;
  // The entry's data, whole, when it is at most MaxSize bytes and its
  // CRC matches.
  std::optional<std::string> ReadData(int64_t Index, int64_t MaxSize) const;

private:
  // What the library does not tell of an entry, read from the central
  // directory: the DOS fields as written (the library reads them as local
  // time) and whether the stored name holds a NUL.
  struct TRawEntry {
    uint16_t DosTime = 0;
    uint16_t DosDate = 0;
    bool HasNul = false;
  };
  void ReadCentralDirectory(std::string_view Stream);

  zip *Zip = nullptr;
  std::vector<TRawEntry> RawEntries;
};

} // namespace vm
