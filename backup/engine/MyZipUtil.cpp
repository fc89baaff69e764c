/*
 * Writes and reads zip packages held in memory, using libzip for the archive itself and direct
 * byte access for the DOS time fields. A writer goes through Open, AddEntry and Close, and Close
 * puts the exact time fields into the finished bytes. A reader opens a stream, walks its central
 * directory once beside the library's own view, and then serves entries by index. CentralEntries
 * is the walk both sides share, and getDosTime and ReadDosTime convert between Unix and DOS time
 * in UTC.
 */
#include "backup/engine/MyZipUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace vm {

namespace {
constexpr int MinDosYear = 1980;
// The DOS date has seven bits for the year: 1980 + 127.
constexpr int MaxDosYear = 2107;

// Low byte first, as zip stores its numbers. The casts through uint8_t keep bytes above 0x7f from
// being sign-extended. There is no range check: callers make sure the bytes are there.
uint16_t Read16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
uint32_t Read32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(Read16(s, at)) | (static_cast<uint32_t>(Read16(s, at + 2)) << 16);
}
void Write16(std::string &s, size_t at, uint16_t value) {
  s[at] = static_cast<char>(value & 0xff);
  s[at + 1] = static_cast<char>(value >> 8);
}

constexpr size_t CentralEntrySize = 46;
constexpr size_t LocalHeaderSize = 30;

// The offsets of the central directory's records in order; nothing when
// the directory cannot be walked (damaged, or a Zip64 package, which ours
// never are).
std::optional<std::vector<size_t>> CentralEntries(std::string_view Stream) {
  constexpr size_t EndSize = 22, MaxComment = 65535;
  constexpr uint32_t EndSignature = 0x06054b50, EntrySignature = 0x02014b50;
  if (Stream.size() < EndSize)
    return std::nullopt;
  // The end record is sought backwards from the last place it can start, because a comment of up
  // to 65535 bytes may follow it. For a stream of 100 bytes the search begins at 78 and goes down
  // to 0.
  size_t end = Stream.size() - EndSize;
  const size_t lowest = end > MaxComment ? end - MaxComment : 0;
  while (Read32(Stream, end) != EndSignature) {
    if (end == lowest)
      return std::nullopt;
    --end;
  }
  const size_t count = Read16(Stream, end + 10);
  size_t at = Read32(Stream, end + 16);
  std::vector<size_t> entries;
  for (size_t i = 0; i < count; ++i) {
    // Compared by subtraction, after making sure that at lies within the stream, so the unsigned
    // difference cannot wrap.
    if (at > Stream.size() || Stream.size() - at < CentralEntrySize ||
        Read32(Stream, at) != EntrySignature)
      return std::nullopt;
    // A record is 46 fixed bytes followed by name, extra field and comment: a 5-byte name with
    // neither of the others puts the next record 51 bytes on.
    const size_t next = at + CentralEntrySize + Read16(Stream, at + 28) +
                        Read16(Stream, at + 30) + Read16(Stream, at + 32);
    if (next > Stream.size())
      return std::nullopt;
    entries.push_back(at);
    at = next;
  }
  return entries;
}
} // namespace

// False for years DOS time cannot hold; the outputs are then untouched. Seconds are halved, so odd
// ones round down: 2024-03-15 13:45:31 UTC gives date 22639 (44 << 9 | 3 << 5 | 15) and time 28079
// (13 << 11 | 45 << 5 | 15), which reads back as 13:45:30.
bool MyZipUtil::getDosTime(int64_t UnixSeconds, uint16_t &DosTime, uint16_t &DosDate) {
  const time_t seconds = static_cast<time_t>(UnixSeconds);
  struct tm utc {};
  if (!::gmtime_r(&seconds, &utc))
    return false;
  const int year = utc.tm_year + 1900;
  if (year < MinDosYear || year > MaxDosYear)
    return false;
  DosDate = static_cast<uint16_t>(((year - MinDosYear) << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  DosTime = static_cast<uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  return true;
}

// The reverse of getDosTime, also in UTC. The bit fields can hold values no clock shows, such as
// month 0 or second 60, and those give nothing.
std::optional<int64_t> MyZipUtil::ReadDosTime(uint16_t DosTime, uint16_t DosDate) {
  struct tm utc {};
  utc.tm_year = (DosDate >> 9) + MinDosYear - 1900;
  utc.tm_mon = ((DosDate >> 5) & 0x0f) - 1;
  utc.tm_mday = DosDate & 0x1f;
  utc.tm_hour = DosTime >> 11;
  utc.tm_min = (DosTime >> 5) & 0x3f;
  utc.tm_sec = (DosTime & 0x1f) * 2;
  if (utc.tm_mon < 0 || utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_hour > 23 ||
      utc.tm_min > 59 || utc.tm_sec > 59)
    return std::nullopt;
  // timegm normalizes its argument in place, so the fields asked for are kept to compare with.
  const struct tm asked = utc;
  const time_t seconds = ::timegm(&utc);
  // 31 February and the like come back as another day.
  if (utc.tm_mday != asked.tm_mday || utc.tm_mon != asked.tm_mon)
    return std::nullopt;
  return static_cast<int64_t>(seconds);
}

std::optional<TZipEntryHeader> MyZipUtil::getZipHeader(const std::string &Name,
                                                       const struct stat &FileInfo,
                                                       uint16_t Method) {
  TZipEntryHeader header;
  if (!getDosTime(FileInfo.st_mtim.tv_sec, header.DosTime, header.DosDate))
    return std::nullopt;
  header.Name = Name;
  header.Method = Method;
  // Only the permission bits are kept; AddEntry puts the regular-file type back.
  header.Mode = FileInfo.st_mode & 0777;
  return header;
}

std::optional<TZipEntryHeader> MyZipUtil::getZipHeader(const std::string &Name,
                                                       const std::string &FilePath,
                                                       uint16_t Method) {
  struct stat info {};
  // stat follows a link, so the header describes the file it leads to.
  if (::stat(FilePath.c_str(), &info) != 0)
    return std::nullopt;
  return getZipHeader(Name, info, Method);
}

// Reads from the descriptor's current position and succeeds only if exactly Size bytes are left
// there. A file that shrank or grew since its size was taken is refused, though Data has been
// overwritten by then.
bool MyZipUtil::ReadWholeFile(int Fd, int64_t Size, std::string &Data) {
  if (Size < 0)
    return false;
  Data.assign(static_cast<size_t>(Size), '\0');
  size_t done = 0;
  while (done < Data.size()) {
    const ssize_t got = ::read(Fd, Data.data() + done, Data.size() - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    done += static_cast<size_t>(got);
  }
  // One byte more is asked for: only an end of file here shows that the file has not grown.
  char more = 0;
  ssize_t extra = 0;
  do
    extra = ::read(Fd, &more, 1);
  while (extra < 0 && errno == EINTR);
  return extra == 0;
}

// Names come with backslashes, so "a/b.txt" is listed as "a\b.txt". The first entry that cannot be
// read ends the list, and the names before it are still returned.
std::vector<std::string> MyZipUtil::getPathList(std::string_view Stream) {
  std::vector<std::string> names;
  TZipPackageReader reader(Stream);
  const int64_t count = reader.getCount();
  for (int64_t i = 0; i < count; ++i) {
    auto entry = reader.ReadEntry(i);
    if (!entry)
      break;
    std::replace(entry->Name.begin(), entry->Name.end(), '/', '\\');
    names.push_back(std::move(entry->Name));
  }
  return names;
}

// ---------------------------------------------------------------------------

TZipPackageWriter::~TZipPackageWriter() { Discard(); }

// Drops everything without writing and leaves the writer ready for Open. The archive goes before
// Datas is cleared, because its sources point into those strings.
void TZipPackageWriter::Discard() {
  if (Zip)
    ::zip_discard(Zip);
  if (Buffer)
    ::zip_source_free(Buffer);
  Zip = nullptr;
  Buffer = nullptr;
  Datas.clear();
  DosFields.clear();
  Count = 0;
}

// Starts an empty package; one still open is discarded first.
bool TZipPackageWriter::Open() {
  Discard();
  zip_error_t error;
  ::zip_error_init(&error);
  Buffer = ::zip_source_buffer_create(nullptr, 0, 0, &error);
  if (Buffer) {
    // The buffer outlives the archive: the package is read from it after
    // the archive is closed.
    ::zip_source_keep(Buffer);
    Zip = ::zip_open_from_source(Buffer, ZIP_TRUNCATE, &error);
  }
  ::zip_error_fini(&error);
  if (!Zip) {
    Discard();
    return false;
  }
  return true;
}

// False leaves the package without this entry and still usable for further ones.
bool TZipPackageWriter::AddEntry(const TZipEntryHeader &Header, std::string Data) {
  if (!Zip || Header.Name.empty())
    return false;
  // libzip does not copy the buffer and reads it only in zip_close, so the bytes are kept here
  // until then.
  Datas.push_back(std::move(Data));
  const std::string &data = Datas.back();
  zip_source_t *source = ::zip_source_buffer(Zip, data.data(), data.size(), 0);
  if (!source) {
    Datas.pop_back();
    return false;
  }
  const zip_flags_t nameFlags = (Header.Flags & TZipEntryHeader::Utf8NameFlag) ? ZIP_FL_ENC_UTF_8 : 0;
  const zip_int64_t index = ::zip_file_add(Zip, Header.Name.c_str(), source, nameFlags);
  if (index < 0) {
    ::zip_source_free(source);
    Datas.pop_back();
    return false;
  }
  const auto at = static_cast<zip_uint64_t>(index);
  // The Unix mode goes into the upper 16 bits of the attributes: 0644 with the regular-file bit is
  // 0x81A4, stored as 0x81A40000.
  const bool ok =
      ::zip_set_file_compression(Zip, at, Header.Method, 0) == 0 &&
      ::zip_file_set_dostime(Zip, at, Header.DosTime, Header.DosDate, 0) == 0 &&
      ::zip_file_set_external_attributes(Zip, at, 0, ZIP_OPSYS_UNIX,
                                         (S_IFREG | (Header.Mode & 0777)) << 16) == 0;
  if (!ok) {
    ::zip_delete(Zip, at);
    return false;
  }
  // Noted only once the entry is in for good, so DosFields stays in step with the entries written,
  // which WriteDosFields matches by position.
  DosFields.push_back({Header.DosTime, Header.DosDate});
  ++Count;
  return true;
}

// Sets each entry's time and date to the values its header gave, whatever the library wrote. They
// stand twice in a package, at offset 12 of the central record and 10 of the local header, and
// both are set. False, which makes Close return nothing, when the records cannot be matched to
// DosFields.
bool TZipPackageWriter::WriteDosFields(std::string &Bytes) const {
  const auto entries = CentralEntries(Bytes);
  if (!entries || entries->size() != DosFields.size())
    return false;
  for (size_t i = 0; i < entries->size(); ++i) {
    const size_t at = (*entries)[i];
    // The central record holds the offset of its local header at byte 42.
    const size_t local = Read32(Bytes, at + 42);
    if (local > Bytes.size() || Bytes.size() - local < LocalHeaderSize)
      return false;
    for (const size_t field : {at + 12, local + 10}) {
      Write16(Bytes, field, DosFields[i].first);
      Write16(Bytes, field + 2, DosFields[i].second);
    }
  }
  return true;
}

// Ends the package whatever the outcome: the writer is empty afterwards and needs Open again.
// Nothing is returned if any step fails, never a partial package.
std::optional<std::string> TZipPackageWriter::Close() {
  if (!Zip)
    return std::nullopt;
  zip *archive = Zip;
  // Cleared first, since zip_close frees the archive on success and the Discard below must not
  // touch it again. After a failed zip_close the archive still exists and is discarded here.
  Zip = nullptr;
  std::optional<std::string> bytes;
  if (::zip_close(archive) != 0) {
    ::zip_discard(archive);
  } else if (::zip_source_open(Buffer) == 0) {
    std::string out;
    if (::zip_source_seek(Buffer, 0, SEEK_END) == 0) {
      const zip_int64_t size = ::zip_source_tell(Buffer);
      if (size >= 0 && ::zip_source_seek(Buffer, 0, SEEK_SET) == 0) {
        // Appended piece by piece into room reserved once: the package's
        // memory is written once, not zero-filled first.
        out.reserve(static_cast<size_t>(size));
        char piece[64 * 1024];
        zip_int64_t got = 0;
        while (static_cast<zip_int64_t>(out.size()) < size &&
               (got = ::zip_source_read(Buffer, piece, sizeof piece)) > 0)
          out.append(piece, static_cast<size_t>(got));
        // A short read is refused, as the loop also stops on an error or an early end.
        if (static_cast<zip_int64_t>(out.size()) == size && WriteDosFields(out))
          bytes = std::move(out);
      }
    }
    ::zip_source_close(Buffer);
  }
  Discard();
  return bytes;
}

// ---------------------------------------------------------------------------

TZipPackageReader::TZipPackageReader(std::string_view Stream) {
  zip_error_t error;
  ::zip_error_init(&error);
  zip_source_t *source = ::zip_source_buffer_create(Stream.data(), Stream.size(), 0, &error);
  if (source) {
    Zip = ::zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!Zip)
      ::zip_source_free(source);
  }
  ::zip_error_fini(&error);
  if (Zip)
    ReadCentralDirectory(Stream);
}


// Collects the raw times and NUL marks that ReadEntry uses. All or nothing: RawEntries is filled
// only when the count and every name agree with the library's, so an index means the same entry in
// both.
void TZipPackageReader::ReadCentralDirectory(std::string_view Stream) {
  const auto entries = CentralEntries(Stream);
  if (!entries || static_cast<int64_t>(entries->size()) != getCount())
    return;
  std::vector<TRawEntry> raws;
  for (size_t i = 0; i < entries->size(); ++i) {
    const size_t at = (*entries)[i];
    TRawEntry raw;
    raw.DosTime = Read16(Stream, at + 12);
    raw.DosDate = Read16(Stream, at + 14);
    // The same entry as the library's, or the table is not used. The
    // library shows a NUL of a stored name as a space.
    const char *name = ::zip_get_name(Zip, i, ZIP_FL_ENC_RAW);
    std::string stored(Stream.substr(at + CentralEntrySize, Read16(Stream, at + 28)));
    // Looked for before the replacement below, which wipes out the difference.
    raw.HasNul = stored.find('\0') != std::string::npos;
    std::replace(stored.begin(), stored.end(), '\0', ' ');
    if (!name || stored != name)
      return;
    raws.push_back(raw);
  }
  RawEntries = std::move(raws);
}

TZipPackageReader::~TZipPackageReader() {
  if (Zip)
    ::zip_discard(Zip);
}

int64_t TZipPackageReader::getCount() const {
  // libzip answers -1 on an error, which counts as no entries.
  return Zip ? std::max<zip_int64_t>(::zip_get_num_entries(Zip, 0), 0) : 0;
}

std::optional<TZipPackageReader::TEntry> TZipPackageReader::ReadEntry(int64_t Index) const {
  zip_stat_t info;
  ::zip_stat_init(&info);
  if (!Zip || Index < 0 || ::zip_stat_index(Zip, static_cast<zip_uint64_t>(Index), 0, &info) != 0)
    return std::nullopt;
  constexpr zip_uint64_t Needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE |
                                  ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
  // libzip marks which fields it filled in; an entry lacking one of these is not returned.
  if ((info.valid & Needed) != Needed)
    return std::nullopt;
  TEntry entry;
  entry.Name = info.name;
  entry.Method = info.comp_method;
  // The library's sizes are unsigned; the cap keeps a huge stated size from turning negative and
  // slipping under a limit such as MaxSize.
  entry.Size = static_cast<int64_t>(std::min<zip_uint64_t>(info.size, INT64_MAX));
  entry.StoredSize = static_cast<int64_t>(std::min<zip_uint64_t>(info.comp_size, INT64_MAX));
  entry.Crc = info.crc;
  if (static_cast<size_t>(Index) < RawEntries.size()) {
    const TRawEntry &raw = RawEntries[static_cast<size_t>(Index)];
    entry.UnixTime = MyZipUtil::ReadDosTime(raw.DosTime, raw.DosDate);
    entry.IsNameWhole = !raw.HasNul;
  } else {
    // Without the raw table a NUL in the name cannot be ruled out, so the name is not vouched for.
    entry.IsNameWhole = false;
  }
  zip_uint8_t opsys = 0;
  // The mode is taken only from entries marked as Unix whose upper 16 bits are set; otherwise
  // entry.Mode keeps its initial value.
  zip_uint32_t attributes = 0;
  if (::zip_file_get_external_attributes(Zip, static_cast<zip_uint64_t>(Index), 0, &opsys,
                                         &attributes) == 0 &&
      opsys == ZIP_OPSYS_UNIX && (attributes >> 16) != 0)
    entry.Mode = (attributes >> 16) & 0777;
  return entry;
}

// Returns the unpacked data only if its length and CRC both match what the directory states.
// MaxSize is tested before the string is allocated, so a large stated size costs no memory.
std::optional<std::string> TZipPackageReader::ReadData(int64_t Index, int64_t MaxSize) const {
  const auto entry = ReadEntry(Index);
  if (!entry || entry->Size > MaxSize)
    return std::nullopt;
  zip_file_t *file = ::zip_fopen_index(Zip, static_cast<zip_uint64_t>(Index), 0);
  if (!file)
    return std::nullopt;
  std::string data(static_cast<size_t>(entry->Size), '\0');
  size_t filled = 0;
  bool ok = true;
  while (filled < data.size()) {
    const zip_int64_t got = ::zip_fread(file, data.data() + filled, data.size() - filled);
    // An end of data before the stated size is a failure just like a read error.
    if (got <= 0) {
      ok = false;
      break;
    }
    filled += static_cast<size_t>(got);
  }
  char extra = 0;
  // Nothing beyond the stated size.
  ok = ok && ::zip_fread(file, &extra, 1) == 0;
  ::zip_fclose(file);
  if (!ok)
    return std::nullopt;
  const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.data()),
                            static_cast<uInt>(data.size()));
  if (static_cast<uint32_t>(crc) != entry->Crc)
    return std::nullopt;
  return data;
}

} // namespace vm
