/*
 * Packs requested files into one zip stream and keeps a separate list of the paths that did not
 * get in. AddZipFile is called per file, and getZipStream then closes the package and resets its
 * counters. Read getErrorStr after getZipStream, because a failed close moves the packed paths to
 * the error list.
 */
#include "backup/engine/RestorePackage.h"

#include "foundation/MyFilePath.h"
#include "platform/RootedFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>

namespace vm {

void TCompressRestoreFileHandle::SetRestorePath(const std::string &RestorePath,
                                                const std::string &RecyclePath) {
  this->RestorePath = RestorePath;
  this->RecyclePath = RecyclePath;
}

bool TCompressRestoreFileHandle::AddZipFile(const std::string &FilePath, bool IsDeleted,
                                            const std::string &RequestPath) {
  // The totals are checked before the file is added, so the last one may carry ZipSize past the
  // limit. True means the path is in one of the two lists; false means the error list had no room
  // either.
  if (ZipCount < MaxZipCount && ZipSize < MaxZipSize && ZipAddFile(FilePath, IsDeleted)) {
    ZipPathList.push_back(RequestPath);
    return true;
  }
  return AddError(RequestPath);
}

bool TCompressRestoreFileHandle::ZipAddFile(const std::string &FilePath, bool IsDeleted) {
  const std::string &rootPath = IsDeleted ? RecyclePath : RestorePath;
  if (!Root || rootPath.empty() || FilePath.empty())
    return false;
  const std::string root = MyFilePath::getPath(rootPath);
  if (FilePath.size() <= root.size() || FilePath.compare(0, root.size(), root) != 0)
    return false;
  // The entry name is relative to the root: below "r/", the file "r/a/b.txt" becomes "a\b.txt".
  std::string name = FilePath.substr(root.size());
  std::replace(name.begin(), name.end(), '/', '\\');

  const TUniqueFd file = Root->OpenFile(FilePath, O_RDONLY);
  struct stat info {};
  // The size is taken from the opened descriptor, so it belongs to the file that is read. Empty
  // files are refused and end up in the error list.
  if (!file.IsValid() || ::fstat(file.Get(), &info) != 0 || info.st_size <= 0 ||
      info.st_size > MyZipUtil::MaxEntrySize)
    return false;
  const auto header = MyZipUtil::getZipHeader(name, info, 0);
  std::string data;
  if (!header || !MyZipUtil::ReadWholeFile(file.Get(), info.st_size, data))
    return false;
  // Opened only once a first file has been read, so a request without a usable file yields an
  // empty stream.
  if (!ZipFile.IsOpen()) {
    if (!ZipFile.Open())
      return false;
    ZipSize = 0;
    ZipCount = 0;
  }
  if (!ZipFile.AddEntry(*header, std::move(data)))
    return false;
  ZipSize += info.st_size; // stored: an entry takes its own size
  ++ZipCount;
  return true;
}

bool TCompressRestoreFileHandle::AddError(const std::string &RequestPath) {
  // Counts a separator for each path but the first, as getErrorStr writes them.
  const size_t size =
      RequestPath.size() + (ZipErrorList.empty() ? 0 : std::string_view(ErrorSplit).size());
  if (ErrorSize + size > ErrorLimit)
    return false;
  ZipErrorList.push_back(RequestPath);
  ErrorSize += size;
  return true;
}

std::string TCompressRestoreFileHandle::getZipStream() {
  std::vector<std::string> packed = std::move(ZipPathList);
  ZipPathList.clear();
  ZipSize = 0;
  ZipCount = 0;
  if (!ZipFile.IsOpen())
    return {};
  auto bytes = ZipFile.Close();
  if (bytes)
    return std::move(*bytes);
  // The client finds none of them in the package: it asks for each.
  for (const auto &path : packed)
    AddError(path);
  return {};
}

std::string TCompressRestoreFileHandle::getErrorStr() const {
  std::string text;
  text.reserve(ErrorSize);
  for (size_t i = 0; i < ZipErrorList.size(); ++i) {
    if (i > 0)
      text += ErrorSplit;
    text += ZipErrorList[i];
  }
  return text;
}

} // namespace vm
