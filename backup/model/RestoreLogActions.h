#pragma once
// What a backup-log request hands to the restore side once it has found
// the logged version of a file: a preview of it (the restore side's
// RestorePreviewUserApi.PreviewLocal / PreviewNetwork) or a restore job that
// puts it back in its own place (RestoreDownUserApi.AddLocalItem /
// AddNetworkItem).

#include <cstdint>
#include <string>

namespace vm {

// One stored file to preview: the current copy or a kept edition.
struct TRestorePreviewParams {
  std::string RestorePath; // the file's path as it was backed up
  std::string OwnerID;
  std::string RestoreFrom; // the destination ID holding the copy
  bool IsDeleted = false;  // a kept edition
  bool IsEncrypted = false;
  std::string PasswordExt; // suffix of the encrypted names
  std::string Password;    // deciphers the copy
  int32_t EditionNum = 0;
  // Which request of the preview window this is (its SetPreviewFile); the
  // window shows only the answers of its latest. In memory only.
  uint64_t Generation = 0;
};

// One restore job.
struct TRestoreDownAddParams {
  std::string RestorePath;
  std::string OwnerPcID;
  std::string RestoreFrom;
  std::string OwnerName;
  bool IsFile = false;
  bool IsDeleted = false;
  int32_t EditionNum = 0;
  bool IsEncrypt = false;
  std::string Password;
  int32_t FileCount = 0; // -1: not known
  int64_t FileSize = 0;
  std::string SavePath;
};

class TRestorePreviewRequests {
public:
  virtual ~TRestorePreviewRequests() = default;
  // From a local destination, or from a storage computer.
  virtual void PreviewLocal(const TRestorePreviewParams &Params) = 0;
  virtual void PreviewNetwork(const TRestorePreviewParams &Params) = 0;
};

class TRestoreDownRequests {
public:
  virtual ~TRestoreDownRequests() = default;
  virtual void AddLocalItem(const TRestoreDownAddParams &Params) = 0;
  virtual void AddNetworkItem(const TRestoreDownAddParams &Params) = 0;
};

} // namespace vm
