#pragma once
// The change line: the text that tells a mobile device that a file or
// folder of the mobile box appeared, changed or vanished. The devices parse
// it, so its words and separators are fixed:
//
//   "CREATE: " path "|" size "|" time        a file exists or was made
//   "UPDATEITEM: " path "|" size "|" time    a file changed
//   "RENAMEITEM: " old " <to> " new "|" size "|" time   (of the new path)
//   "DELETE: " path, "MKDIR: " path, "RMDIR: " path, "ATTRIBUTES: " path
//   "RENAMEFOLDER: " old " <to> " new
//   "UPDATEDIR: " folder "/" file name       a folder's content changed
//   "DRIVEADD: " / "DRIVEREMOVED: " point    a block device (un)mounted
//   "MEDIAINSERTED: " / "MEDIAREMOVED: " point   the same, removable
//   "NETSHARE: " point                       a network file system mounted
//   "SERVERDISCONNECT: " point "   " source  its server stopped answering
//   "FREESPACE", "ASSOCCHANGED"              free space, default programs
//
// Paths are local POSIX paths, the size is the file's size in bytes as
// decimal text and the time its last-write time as the program's local
// date-time text (MyDatetime::getLocalTimeText).

#include "foundation/Clock.h"
#include "foundation/MyDatetime.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vm {

namespace MobileChangeWord {
inline constexpr const char *Create = "CREATE: ";
inline constexpr const char *UpdateItem = "UPDATEITEM: ";
inline constexpr const char *RenameItem = "RENAMEITEM: ";
inline constexpr const char *Delete = "DELETE: ";
inline constexpr const char *Mkdir = "MKDIR: ";
inline constexpr const char *Rmdir = "RMDIR: ";
inline constexpr const char *RenameFolder = "RENAMEFOLDER: ";
inline constexpr const char *UpdateDir = "UPDATEDIR: ";
inline constexpr const char *Attributes = "ATTRIBUTES: ";
inline constexpr const char *DriveAdd = "DRIVEADD: ";
inline constexpr const char *DriveRemoved = "DRIVEREMOVED: ";
inline constexpr const char *MediaInserted = "MEDIAINSERTED: ";
inline constexpr const char *MediaRemoved = "MEDIAREMOVED: ";
inline constexpr const char *NetShare = "NETSHARE: ";
inline constexpr const char *ServerDisconnect = "SERVERDISCONNECT: ";
// Between the mount point and the source of a server that went.
inline constexpr const char *ServerSplit = "   ";
inline constexpr const char *FreeSpace = "FREESPACE";
inline constexpr const char *AssocChanged = "ASSOCCHANGED";
// Between the old and the new path of a rename.
inline constexpr const char *RenameTo = " <to> ";
inline constexpr char Split = '|';
// The extension of a file still being received from a device; a line that
// holds it anywhere is never sent.
inline constexpr const char *ReceivingExt = ".tqvltmor";
} // namespace MobileChangeWord

// What a file line tells of the file.
struct TMobileFileStamp {
  int64_t Size = 0;
  // The last-write time as the local date-time text.
  std::string TimeText;
};

class MobileChangeLine {
public:
  static std::string Create(const std::string &Path, const TMobileFileStamp &Stamp);
  static std::string UpdateItem(const std::string &Path, const TMobileFileStamp &Stamp);
  static std::string RenameItem(const std::string &OldPath, const std::string &NewPath,
                                const TMobileFileStamp &Stamp);
  static std::string Delete(const std::string &Path);
  static std::string Mkdir(const std::string &Path);
  static std::string Rmdir(const std::string &Path);
  static std::string RenameFolder(const std::string &OldPath, const std::string &NewPath);
  static std::string Attributes(const std::string &Path);
  // The folder is given its closing "/" when it has none.
  static std::string UpdateDir(const std::string &Folder, const std::string &FileName);
  static std::string DriveAdd(const std::string &MountPoint);
  static std::string DriveRemoved(const std::string &MountPoint);
  static std::string MediaInserted(const std::string &MountPoint);
  static std::string MediaRemoved(const std::string &MountPoint);
  static std::string NetShare(const std::string &MountPoint);
  static std::string ServerDisconnect(const std::string &MountPoint, const std::string &Source);
  static std::string FreeSpace() { return MobileChangeWord::FreeSpace; }
  static std::string AssocChanged() { return MobileChangeWord::AssocChanged; }

  // Size and time of a regular file (a link to one counts); nothing for
  // anything else or when it cannot be read.
  static std::optional<TMobileFileStamp> ReadFileStamp(const std::string &Path);
  // "CREATE: " with the file's size and time for an existing file,
  // "MKDIR: " for anything else (a folder, or a file gone meanwhile).
  static std::string ReadExistLine(const std::string &Path);
  // Whether the line names a file still being received (".tqvltmor").
  static bool IsReceivingLine(std::string_view Line);
};

// Packed DOS date-times: the date in the high 16 bits (years since 1980,
// month, day) and the time in the low 16 (hour, minute, seconds / 2), so a
// step of 1 is 2 seconds within a minute. Packed from local time; years
// outside 1980-2107 are held to those ends.
class MyDosDateTime {
public:
  static uint32_t Pack(const TDateParts &Local);
  // The local time of a point, whole seconds.
  static TDateParts LocalParts(std::chrono::system_clock::time_point Point);
  static uint32_t Pack(std::chrono::system_clock::time_point Point) {
    return Pack(LocalParts(Point));
  }
};

class MobileUpdateDirUtil {
public:
  // The file an "UPDATEDIR: " line names: in name order, the first entry
  // of the folder that is not a folder and whose packed time is less than
  // 10 below the packed time of now, or later (written about the last 20
  // seconds). Empty when none is, or the folder cannot be listed.
  static std::string ReadChangedName(const std::string &Folder,
                                     const TClock &Clock = TClock::System());
  // The whole line, with that name.
  static std::string ReadLine(const std::string &Folder, const TClock &Clock = TClock::System());
};

// Drops repeats: a change whose event and path equal those of the change
// before it. Only the last key is remembered; one per watcher.
class TMobileChangeRepeat {
public:
  // True when Event and Path repeat the last change; otherwise they
  // become the last change.
  bool IsRepeat(std::string_view Event, std::string_view Path);

private:
  std::mutex Lock;
  std::string LastKey;
  bool HasLast = false;
};

} // namespace vm
