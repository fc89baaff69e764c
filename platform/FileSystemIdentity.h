#pragma once
// Which file system a path lies on, in a text that can be kept and compared
// on a later run: a destination or source folder whose file system is not
// the one it was on before is the empty mount point a drive left behind,
// or another drive mounted at the same place.
//
// A drive plugged in again may come as another device (another sdX, the
// same image on another loop device). Many file systems (FAT, exFAT, XFS,
// ISO 9660, UDF, HFS, F2FS, squashfs) make statfs's f_fsid of the device
// number, so the identity of a block-device file system is the UUID or
// serial in its superblock, f_fsid only where the kernel makes it of that
// UUID (ext2/3/4, btrfs). A file system with neither (squashfs) has no
// lasting identity: the caller tells by what the folder holds. Other file
// systems (tmpfs, overlay, network mounts) keep the identity they had.

#include <cstdint>
#include <string>

namespace vm {

struct TFileSystemIdentity {
  // Lasts while the file system does, whatever device it comes on: "uuid:"
  // and the superblock's UUID, or the form below where that lasts too.
  // Empty when the file system has no lasting identity.
  std::string Lasting;
  // What earlier versions kept, and still the identity of file systems off
  // block devices: "fs:" and statfs's f_fsid; else, for a network mount,
  // "net:" and its type, source and root (a share keeps them across
  // remounts); else "dev:" and the device number. Empty when the path
  // could not be looked at.
  std::string DeviceBound;

  bool IsKnown() const { return !Lasting.empty() || !DeviceBound.empty(); }
  // The text to keep for a later comparison.
  const std::string &getKept() const { return Lasting.empty() ? DeviceBound : Lasting; }
};

enum class TFileSystemMatch {
  Same,
  // The same file system, known by the text an earlier version kept while
  // a lasting one can be had now: keep getKept() from now on.
  SameKeptOlderForm,
  // Neither the kept text nor the file system tells (no lasting identity,
  // and not mounted from the same device): the caller decides by what the
  // folder holds.
  Undecided,
  Different,
};

// Kept is the text kept earlier (not empty); Now the path's identity now.
TFileSystemMatch MatchFileSystem(const std::string &Kept, const TFileSystemIdentity &Now);
// The text to keep in place of Kept, or "" when Kept stays as it is.
std::string getFileSystemIdentityToKeep(const std::string &Kept, const TFileSystemIdentity &Now);

// What is read of the file system that holds a path.
struct TFileSystemFacts {
  std::string FsType;     // as the mount table names it
  uint32_t FsID[2] = {0, 0}; // statfs's f_fsid
  uint64_t Device = 0;    // st_dev
  std::string NetworkID;  // "net:..." for a network mount
  bool IsOnBlockDevice = false;
  std::string Uuid;       // the superblock's UUID or serial, where it was read
};

// The identity those facts give.
TFileSystemIdentity IdentityOfFileSystem(const TFileSystemFacts &Facts);
// ext2/3/4 and btrfs, whose f_fsid is made of the file system's UUID.
bool getIsFsIDOfUuid(const std::string &FsType);

// Reads the identity from the system; tests install their own reader.
class TFileSystemIdentityReader {
public:
  virtual ~TFileSystemIdentityReader() = default;
  // Path names the opened file, for the mount it lies on.
  virtual TFileSystemIdentity Read(int Fd, const std::string &Path);
};

class MyFileSystemID {
public:
  // An unknown identity when the path cannot be opened.
  static TFileSystemIdentity Of(const std::string &Path);
  static TFileSystemIdentity OfFd(int Fd, const std::string &Path);

  // nullptr puts the system's reader back.
  static void Install(TFileSystemIdentityReader *Reader);
};

} // namespace vm
