#include "restore/preview/ArchiveListing.h"

#include "restore/preview/PreviewText.h"

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <memory>
#include <set>
#include <string_view>

namespace vm {

namespace {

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
  if (reader && archive_read_open_filename(reader.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    reader.reset();
  }
  return reader;
}

std::unique_ptr<archive, ArchiveCloser> OpenReader(std::string_view bytes) {
  auto reader = NewReader();
  if (reader && archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    reader.reset();
  }
  return reader;
}

std::string EntryName(archive_entry *entry) {
  if (const char *utf8 = archive_entry_pathname_utf8(entry)) return utf8;
  if (const char *name = archive_entry_pathname(entry)) return name;
  return {};
}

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
  auto reader = OpenReader(FilePath);
  if (!reader) return TStatus::Unreadable;
  return ReadEntries(reader.get());
}

TArchiveFileReadList::TStatus TArchiveFileReadList::ReadBytes(std::string_view bytes) {
  FileList.clear();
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
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) return TStatus::Unreadable;
    if (count >= kMaxEntries) return TStatus::OverBound;
    std::string name = EntryName(entry);
    bool folder = archive_entry_filetype(entry) == AE_IFDIR;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) {
      name.pop_back();
      folder = true;
    }
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) continue;
    if (folder && !folders.insert(name).second) continue;
    TArchiveFileInfo info;
    info.FileName = std::move(name);
    info.FileSize = folder ? 0 : archive_entry_size(entry);
    info.FileTime = TDateTime::FromLocal(
        std::chrono::system_clock::from_time_t(archive_entry_mtime(entry)));
    info.IsFolder = folder;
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
  if (list.Read() == TArchiveFileReadList::TStatus::OverBound) return std::nullopt;
  return list.get();
}

std::optional<std::string> MyPreviewArchive::getCompressTextFromBytes(std::string_view bytes) {
  TArchiveFileReadList list({});
  if (list.ReadBytes(bytes) == TArchiveFileReadList::TStatus::OverBound) return std::nullopt;
  return list.get();
}

} // namespace vm
