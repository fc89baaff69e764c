#pragma once
// What the storage service needs of this computer's storage folders and of
// the computers it answers to. The storage-folder model implements the
// first; the second carries the answers to a request to connect back.

#include <string>

namespace vm {

// This computer's storage folders (MyCloudInfoReadUtil). Every path
// reader answers the empty text for a folder that is not one of them, for
// an owner ID that is no plain name, and for any path that would not lie
// strictly inside the owner's folder; the service then acts on nothing.
class TCloudStorageFolders {
public:
  virtual ~TCloudStorageFolders() = default;
  // One of this computer's storage folders, on a volume that is present.
  virtual bool ReadCloudPathExist(const std::string &CloudPath) = 0;
  // The owner's folder inside the storage folder.
  virtual std::string ReadCloudPcPath(const std::string &CloudPath, const std::string &OwnerID) = 0;
  // Where the owner's copy of FilePath (a path on the owner) lies.
  virtual std::string ReadCloudFilePath(const std::string &CloudPath, const std::string &OwnerID,
                                        const std::string &FilePath) = 0;
  // Where the kept editions of that copy lie.
  virtual std::string ReadCloudRecyclePath(const std::string &CloudPath,
                                           const std::string &OwnerID,
                                           const std::string &FilePath) = 0;
};

// The answers to a computer that asked this one to connect back
// (CloudBackConnEvent: "nb_bbcb", "nb_bbce" for a backup, "nb_rbcb",
// "nb_rbce" for a restore).
class TCloudBackConnEvent {
public:
  virtual ~TCloudBackConnEvent() = default;
  virtual void BackupConnBusy(const std::string &PcID) = 0;
  virtual void BackupConnError(const std::string &PcID) = 0;
  virtual void RestoreConnBusy(const std::string &PcID) = 0;
  virtual void RestoreConnError(const std::string &PcID) = 0;
};

} // namespace vm
