#pragma once
// The package of small files that a restoring client asks the storage
// service for, one file at a time, within one exchange. Entries are named
// by their path below the restore root ("\" form) of their area, the copy
// area or the recycle area of the item, and hold the file's bytes as they
// are stored (still enciphered when the item is).
//
// A file is packed when it has 1 to MyZipUtil::MaxEntrySize bytes and a
// time that a package can carry, and while the package holds fewer than
// MaxZipCount files and fewer than MaxZipSize bytes (the client asks for
// batches of the same bounds). Any other file, and one that cannot be
// read or lies outside its restore root, goes to the error list, which
// the client fetches afterwards and asks for file by file.

#include "backup/engine/BackupPackage.h"
#include "backup/engine/MyZipUtil.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vm {

class TRootedFolder;

class TCompressRestoreFileHandle {
public:
  static constexpr int32_t MaxZipCount = TBackupPackageHandler::MaxZipCount;
  static constexpr int64_t MaxZipSize = TBackupPackageHandler::MaxZipSize;
  static constexpr const char *ErrorSplit = "<f>";

  // The folder every file is read beneath (not owned), without following
  // a link.
  void SetRoot(const TRootedFolder &Root) { this->Root = &Root; }
  // The roots of the copy area and of the recycle area; an empty root
  // packs nothing of its area.
  void SetRestorePath(const std::string &RestorePath, const std::string &RecyclePath);
  // The most bytes the error list text may hold.
  void SetErrorLimit(size_t Bytes) { ErrorLimit = Bytes; }

  // Packs the file at FilePath (its place here; empty when the request
  // named no place inside the owner's folder), of the recycle area when
  // IsDeleted, or lists RequestPath (the path as the client named it) as
  // an error. False when the error list is full.
  bool AddZipFile(const std::string &FilePath, bool IsDeleted, const std::string &RequestPath);
  // The package, closed; an empty stream when none was started or it
  // could not be written (its files are then listed as errors). The next
  // file starts a new package.
  std::string getZipStream();
  // The paths that were not packed, joined by ErrorSplit.
  std::string getErrorStr() const;

  int32_t getZipCount() const { return ZipCount; }

private:
  bool ZipAddFile(const std::string &FilePath, bool IsDeleted);
  bool AddError(const std::string &RequestPath);

  const TRootedFolder *Root = nullptr;
  std::string RestorePath;
  std::string RecyclePath;
  TZipPackageWriter ZipFile;
  int64_t ZipSize = 0;
  int32_t ZipCount = 0;
  // The client's paths of the files in the open package.
  std::vector<std::string> ZipPathList;
  std::vector<std::string> ZipErrorList;
  size_t ErrorSize = 0;
  size_t ErrorLimit = 256 * 1024 * 1024;
};

} // namespace vm
