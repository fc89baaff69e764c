#pragma once
// Packing the small files of a folder item into packages, so that many
// small files travel as one unit: a package holds up to MaxZipCount files
// and closes as soon as its entries reach MaxZipSize bytes. Entries are
// named by their path below the item's folder ("\" form, with the password
// suffix when the item is encrypted) and hold the file's bytes, enciphered
// as a whole from offset 0 when the item is encrypted.
//
// A file is packed only when it has 1 to MyZipUtil::MaxEntrySize bytes and
// a time that a package can carry (1980 to 2107); any other file, and one
// that cannot be read, is sent on its own.

#include "backup/engine/MyZipUtil.h"
#include "backup/engine/ScanInfo.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TBackupParamsData;
class TFileCipherKey;

class TBackupPackageHandler {
public:
  static constexpr int32_t MaxZipCount = 1000;
  static constexpr int64_t MaxZipSize = 10485760;

  void SetParams(const TBackupParamsData &Params);
  // Nothing when the result was absorbed into the open package or is not
  // packed (ReadIsPacked tells which), or the package that it filled.
  std::unique_ptr<TScanResultInfo> AddZipFile(TScanResultInfo *Result);
  // True when the last AddZipFile took its result into a package.
  bool ReadIsPacked() const { return IsPacked; }
  // The open package, closed; nothing when none is open.
  std::unique_ptr<TScanResultInfo> getLastSendFile();

private:
  bool ZipAddFile(const TScanResultAddFileInfo &Result);
  std::unique_ptr<TScanResultInfo> ClosePackage();

  const TBackupParamsData *Params = nullptr;
  std::string SourcePath;
  bool IsEncrypt = false;
  std::string ExtPassword;
  std::shared_ptr<const TFileCipherKey> CipherKey;
  TZipPackageWriter ZipFile;
  bool IsPacked = false;
  int64_t ZipSize = 0;
  int64_t TotalSize = 0;
  int32_t ZipCount = 0;
  // The files in the open package.
  std::vector<std::string> PackedFiles;
};

} // namespace vm
