#pragma once
// The top-level entries of a zip, rar, 7z or tar archive, read with
// libarchive. The format is told by the content, not by the file's name.

#include "foundation/MyDatetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct archive; // libarchive's reader

namespace vm {

struct TArchiveFileInfo {
  std::string FileName; // a folder without its trailing separator
  int64_t FileSize = 0; // unpacked bytes
  TDateTime FileTime;   // local wall-clock time
  bool IsFolder = false;
};

class TArchiveFileReadList {
public:
  // Top-level entries listed at most; an archive with more is not listed.
  static constexpr size_t kMaxEntries = 10000;
  // Headers read from one archive at most, whatever their level.
  static constexpr size_t kMaxHeadersRead = 100000;
  // A zip whose central directory (read whole before the first entry) is
  // larger is not listed: about 70,000 entries of short names.
  static constexpr uint64_t kMaxCentralDirectoryBytes = 4 * 1024 * 1024;
  // Bytes of listing text at most; a longer listing is not given.
  static constexpr size_t kMaxListingTextBytes = 1024 * 1024;

  enum class TStatus {
    Listed,     // the whole archive was read
    Unreadable, // not an archive, or a read failed: the entries before it
    OverBound,  // more entries or listing text than the bounds allow
  };

  explicit TArchiveFileReadList(std::string filePath) : FilePath(std::move(filePath)) {}
  // Reads the archive's entries in archive order. An entry below the top
  // level is left out; a folder is listed once.
  TStatus Read();
  // The same for an archive held in memory (the path is not used).
  TStatus ReadBytes(std::string_view bytes);

  // The listing text: per entry name, size, time and "-1" (folder) or "0"
  // (file) joined by "<FileInfo>", entries joined by "<FileList>".
  std::string get() const;

  const std::vector<TArchiveFileInfo> &getFileList() const { return FileList; }

private:
  TStatus ReadEntries(::archive *reader);

  std::string FilePath;
  std::vector<TArchiveFileInfo> FileList;
};

class MyPreviewArchive {
public:
  // The listing text of an archive; what was read before a failure. Nothing
  // when the archive is over a bound (shown as "Cannot preview this file").
  static std::optional<std::string> getCompressText(const std::string &filePath);
  static std::optional<std::string> getCompressTextFromBytes(std::string_view bytes);
};

} // namespace vm
