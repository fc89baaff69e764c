/*
 * Turns the top level of an archive, given by path or as bytes in memory, into one listing text.
 * Both ways run the same steps in a fixed order: clear the list, measure a zip's central directory
 * from the tail, open a libarchive reader, then walk the headers in ReadEntries. FileList carries
 * the result from there to get. The two static functions at the end turn a passed bound into no
 * value and hand on whatever else was read.
 */
#include "restore/preview/ArchiveListing.h"

#include "restore/preview/PreviewText.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string_view>

namespace vm {

namespace {

// Lets unique_ptr free the reader on each way out, early returns and failed opens included.
struct ArchiveCloser {
  void operator()(archive *a) const { archive_read_free(a); }
};

// Only the readers of archive formats: no decompression filters, which
// could hand the data to outside programs.
std::unique_ptr<archive, ArchiveCloser> NewReader() {
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  if (!reader) return reader;
  archive_read_support_format_zip(reader.get());
  archive_read_support_format_rar(reader.get());
  archive_read_support_format_rar5(reader.get());
  archive_read_support_format_7zip(reader.get());
  archive_read_support_format_tar(reader.get());
  return reader;
}

std::unique_ptr<archive, ArchiveCloser> OpenReader(const std::string &path) {
  auto reader = NewReader();
  // A failed open frees the reader at once, so callers have a single null test for both a failed
  // allocation and data no enabled format accepts.
  if (reader && archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    reader.reset();
  }
  return reader;
}

std::unique_ptr<archive, ArchiveCloser> OpenReader(std::string_view bytes) {
  auto reader = NewReader();
  // libarchive reads straight from this memory without copying it, so the bytes must stay alive as
  // long as the reader.
  if (reader && archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    reader.reset();
  }
  return reader;
}

// Little-endian number of width bytes, built from the highest byte down: bytes 34 12 give 0x12,
// then 0x1234. The caller keeps at + width within the bytes.
uint64_t Le(std::string_view bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = width; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// The span of a zip's central directory, which the zip reader holds in
// memory whole before the first entry, as the end records in the file's
// tail state it: the largest of every candidate end record, so a false
// record in a comment cannot hide a real one.
uint64_t CentralDirectoryBytes(std::string_view tail, uint64_t tailStart) {
  constexpr size_t kEndRecordBytes = 22;
  constexpr size_t kLocatorBytes = 20;
  constexpr size_t kEnd64Bytes = 56;
  uint64_t largest = 0;
  // Walks from the end to the front. Each search starts one byte before the last hit, so no
  // signature is met twice and a hit at 0 ends the loop.
  for (size_t from = tail.size(); from > 0;) {
    const size_t at = tail.rfind("PK\5\6", from - 1);
    if (at == std::string_view::npos) break;
    from = at;
    // A signature too near the end to have a full 22-byte record behind it is passed over, and the
    // search goes on towards the front.
    if (tail.size() - at < kEndRecordBytes) continue;
    uint64_t offset = Le(tail, at + 16, 4);
    if (offset == 0xFFFFFFFFu && at >= kLocatorBytes &&
        tail.substr(at - kLocatorBytes, 4) == "PK\6\7") {
      // Zip64: the offset of the central directory is in its own end record.
      const uint64_t end64 = Le(tail, at - kLocatorBytes + 8, 8);
      if (end64 >= tailStart && end64 - tailStart + kEnd64Bytes <= tail.size())
        offset = Le(tail, static_cast<size_t>(end64 - tailStart) + 48, 8);
    }
    // Positions in the tail become positions in the file before they are compared. With a tail
    // starting at 1000, a record at 500 in it and a stated offset of 1200, the span is 1500 - 1200
    // = 300. An offset at or past the record adds nothing.
    const uint64_t position = tailStart + at;
    if (offset < position) largest = std::max(largest, position - offset);
  }
  return largest;
}

// The tail where a zip's end records lie: its last comment's room and the
// records themselves.
constexpr size_t kZipTailBytes = 65535 + 22 + 20 + 56;

bool CentralDirectoryOverBound(std::string_view bytes) {
  // For 100000 bytes the tail is the last 65633 and start is 34367; start goes along because the
  // offsets in the records count from the beginning of the archive.
  const size_t start = bytes.size() > kZipTailBytes ? bytes.size() - kZipTailBytes : 0;
  return CentralDirectoryBytes(bytes.substr(start), start) >
         TArchiveFileReadList::kMaxCentralDirectoryBytes;
}

bool CentralDirectoryOverBound(const std::string &path) {
  // Opened at its end so that tellg gives the size; just the tail is then read into memory,
  // however large the file is.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  const std::streamoff start = size > static_cast<std::streamoff>(kZipTailBytes)
                                   ? size - static_cast<std::streamoff>(kZipTailBytes)
                                   : 0;
  std::string tail(static_cast<size_t>(size - start), '\0');
  in.seekg(start);
  if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size()))) return false;
  return CentralDirectoryBytes(tail, static_cast<uint64_t>(start)) >
         TArchiveFileReadList::kMaxCentralDirectoryBytes;
}

// Prefers the UTF-8 form and falls back to the name as stored when there is none. An entry with
// neither gets an empty name, which ReadEntries skips.
std::string EntryName(archive_entry *entry) {
  if (const char *utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  if (const char *name = archive_entry_pathname(entry)) return name;
  return {};
}

// ReadEntries measures this same text against the listing bound, so a change of fields here
// changes what fits.
std::string ItemText(const TArchiveFileInfo &info) {
  std::string text = PreviewOneLineField(info.FileName);
  text += kPreviewFieldSplit;
  text += std::to_string(info.FileSize);
  text += kPreviewFieldSplit;
  text += MyRegionUtil::ReadRemoteTimeStr(info.FileTime);
  text += kPreviewFieldSplit;
  text += info.IsFolder ? "-1" : "0";
  return text;
}

} // namespace

TArchiveFileReadList::TStatus TArchiveFileReadList::Read() {
  FileList.clear();
  // Has to come before ReadEntries: by the first header the zip reader would already have loaded
  // the directory.
  if (CentralDirectoryOverBound(FilePath)) return TStatus::OverBound;
  auto reader = OpenReader(FilePath);
  if (!reader) return TStatus::Unreadable;
  return ReadEntries(reader.get());
}

TArchiveFileReadList::TStatus TArchiveFileReadList::ReadBytes(std::string_view bytes) {
  FileList.clear();
  if (CentralDirectoryOverBound(bytes)) return TStatus::OverBound;
  auto reader = OpenReader(bytes);
  if (!reader) return TStatus::Unreadable;
  return ReadEntries(reader.get());
}

TArchiveFileReadList::TStatus TArchiveFileReadList::ReadEntries(archive *reader) {
  std::set<std::string> folders;
  size_t textBytes = 0;
  archive_entry *entry = nullptr;
  for (size_t count = 0;; ++count) {
    const int rc = archive_read_next_header(reader, &entry);
    if (rc == ARCHIVE_EOF) return TStatus::Listed;
    // A warning still leaves a usable entry, so the walk goes on. After an error the entries
    // gathered so far stay in FileList.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return TStatus::Unreadable;
    // Tested after the end of the archive, so exactly kMaxHeadersRead headers still pass. Skipped
    // entries count too, which bounds the work on deep trees.
    if (count >= kMaxHeadersRead) return TStatus::OverBound;
    std::string name = EntryName(entry);
    bool folder = archive_entry_filetype(entry) == AE_IFDIR;
    // "docs/" becomes the folder "docs", while "docs/a.txt" keeps its separator and is dropped
    // below as a deeper entry.
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
      name.pop_back();
      folder = true;
    }
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) continue;
    // Only folders are checked for repeats; two files of one name are both listed.
    if (folder && !folders.insert(name).second) continue;
    if (FileList.size() >= kMaxEntries) return TStatus::OverBound;
    TArchiveFileInfo info;
    info.FileName = std::move(name);
    info.FileSize = folder ? 0 : archive_entry_size(entry);
    info.FileTime = TDateTime::FromLocal(
        std::chrono::system_clock::from_time_t(archive_entry_mtime(entry)));
    info.IsFolder = folder;
    // Counts a separator for each entry, one more than get writes, so the finished text stays
    // within the bound.
    textBytes += ItemText(info).size() + kPreviewListSplit.size();
    if (textBytes > kMaxListingTextBytes) return TStatus::OverBound;
    FileList.push_back(std::move(info));
  }
}

std::string TArchiveFileReadList::get() const {
  std::string text;
  for (const TArchiveFileInfo &info : FileList) {
    if (&info != &FileList.front()) text += kPreviewListSplit;
    text += ItemText(info);
  }
  return text;
}

std::optional<std::string> MyPreviewArchive::getCompressText(const std::string &filePath) {
  TArchiveFileReadList list(filePath);
  // An unreadable archive still gives a value, an empty text if no entry was read; only a passed
  // bound gives none.
  if (list.Read() == TArchiveFileReadList::TStatus::OverBound) return std::nullopt;
  return list.get();
}

std::optional<std::string> MyPreviewArchive::getCompressTextFromBytes(std::string_view bytes) {
  TArchiveFileReadList list({});
  if (list.ReadBytes(bytes) == TArchiveFileReadList::TStatus::OverBound) return std::nullopt;
  return list.get();
}

} // namespace vm
