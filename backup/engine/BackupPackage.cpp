/*
 * Collects small files into one open package and returns it when it is full or when the caller
 * asks for the rest. AddZipFile screens a scan result, opens a package when needed and lets
 * ZipAddFile read, encipher and append the file; ReadIsPacked then tells the caller whether the
 * file still has to be sent on its own. SetParams must come first, and getLastSendFile after the
 * last result, or the files in an unfilled package stay behind.
 */
#include "backup/engine/BackupPackage.h"

#include "backup/engine/BackupParams.h"
#include "backup/engine/FileCipher.h"
#include "foundation/MyFilePath.h"
#include "platform/RootedFolder.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace vm {

void TBackupPackageHandler::SetParams(const TBackupParamsData &Params) {
  this->Params = &Params;
  SourcePath = Params.SourcePath;
  IsEncrypt = Params.IsEncrypted;
  ExtPassword = Params.ExtPassword;
  CipherKey = Params.CipherKey;
}

std::unique_ptr<TScanResultInfo> TBackupPackageHandler::AddZipFile(TScanResultInfo *Result) {
  IsPacked = false;
  // A null result or one of another type gives null here and is left unpacked.
  const auto *add = dynamic_cast<const TScanResultAddFileInfo *>(Result);
  if (!add || add->FileSize <= 0 || add->FileSize > MyZipUtil::MaxEntrySize)
    return nullptr;
  if (!ZipFile.IsOpen()) {
    if (!ZipFile.Open())
      return nullptr;
    ZipSize = 0;
    TotalSize = 0;
    ZipCount = 0;
  }
  if (!ZipAddFile(*add))
    return nullptr;
  IsPacked = true;
  // Checked after the file went in, so a package may pass the size limit by part of its last
  // entry: 10485000 bytes plus a file of 2000 make 10487000, and the package closes.
  if (ZipCount < MaxZipCount && ZipSize < MaxZipSize)
    return nullptr;
  return ClosePackage();
}

bool TBackupPackageHandler::ZipAddFile(const TScanResultAddFileInfo &Result) {
  const std::string root = MyFilePath::getPath(SourcePath);
  // Only files below the item's folder get an entry name. With the root "/data/", "/data/a/b.txt"
  // becomes "a\b.txt".
  if (Result.SourceFilePath.size() <= root.size() ||
      Result.SourceFilePath.compare(0, root.size(), root) != 0)
    return false;
  std::string name = Result.SourceFilePath.substr(root.size());
  std::replace(name.begin(), name.end(), '/', '\\');
  if (IsEncrypt)
    name = MyFilePath::getEncryptName(name, ExtPassword);

  TUniqueFd file(::open(Result.SourceFilePath.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // Size and type are checked again on the open file, since it may have changed after the scan.
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size <= 0 || info.st_size > MyZipUtil::MaxEntrySize)
    return false;
  const auto header = MyZipUtil::getZipHeader(name, info, 0);
  std::string data;
  if (!header || !MyZipUtil::ReadWholeFile(file.Get(), info.st_size, data))
    return false;
  // Without a key an encrypted item's file is refused, so it does not enter the package in plain
  // form.
  if (IsEncrypt &&
      (!CipherKey || !SendFileUtil::Encrypt(reinterpret_cast<uint8_t *>(data.data()),
                                            data.size(), 0, *CipherKey)))
    return false;
  // Taken before the move below empties data.
  const int64_t size = static_cast<int64_t>(data.size());
  if (!ZipFile.AddEntry(*header, std::move(data)))
    return false;
  ZipSize += size; // stored: an entry takes its own size
  TotalSize += info.st_size;
  ++ZipCount;
  PackedFiles.push_back(Result.SourceFilePath);
  return true;
}

std::unique_ptr<TScanResultInfo> TBackupPackageHandler::ClosePackage() {
  auto bytes = ZipFile.Close();
  ZipCount = 0;
  std::vector<std::string> files = std::move(PackedFiles);
  PackedFiles.clear();
  // AddZipFile has already set IsPacked for the last file, so the caller will not send it singly;
  // each file is reported as failed instead.
  if (!bytes) {
    // The files taken in are not sent.
    for (const auto &file : files)
      Params->Progress->AddFailedFile(file);
    return nullptr;
  }
  auto package = std::make_unique<TScanResultAddZipInfo>(SourcePath);
  package->SetZipStream(std::move(*bytes));
  package->SetTotalSize(TotalSize);
  return package;
}

std::unique_ptr<TScanResultInfo> TBackupPackageHandler::getLastSendFile() {
  IsPacked = false;
  // A package can be open with no entries when the file it was opened for could not be added.
  if (!ZipFile.IsOpen() || ZipFile.getCount() == 0)
    return nullptr;
  return ClosePackage();
}

} // namespace vm
