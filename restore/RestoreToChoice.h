#pragma once
// Where a restore may go: the places "Restore to..." offers for a copy, and
// the test a typed place must pass. Looks at the disk (the folders and the
// drives); no widgets. Any thread.
//
// The first place is where the copy was backed up from, when that is a
// local (POSIX) path this user can write: its nearest existing folder
// takes new files. Any other path (one of another owner in the "C:\..."
// or "\\server\share\..." form, or a local one that cannot be written)
// moves below the restore folder, "Vaultmoor.Restore" at the root of the
// biggest writable drive, as its copy path (C:\Data\a.txt gives
// .../Vaultmoor.Restore/C_Driver/Data/a.txt). The second place is the
// restore folder with the copy's last name.

#include <string>
#include <string_view>
#include <vector>

namespace vm {

class RestoreToChoiceUtil {
public:
  // Root of the biggest writable drive + "Vaultmoor.Restore/".
  static std::string getRestoreFolder();
  // The first place (see above).
  static std::string getAvailablePath(const std::string &RestorePath);
  // The second place: the restore folder + the last name of RestorePath;
  // the restore folder alone when the path has no usable last name.
  static std::string getRestoreFolderPath(const std::string &RestorePath);
  // Both places, the first first; one when they are the same.
  static std::vector<std::string> getRestoreToList(const std::string &RestorePath);

  // The last name of a path in its own form ("/" for a POSIX path, "\" or
  // "/" for another); empty for none, ".", "..".
  static std::string getLastName(std::string_view Path);
  // RelativePath (any of "\" and "/" separating) below Folder with "/":
  // empty, "." and ".." parts and parts with NUL, CR or LF are left out,
  // so the answer never leaves Folder.
  static std::string JoinBelow(const std::string &Folder, std::string_view RelativePath);

  // A local path this user can restore to as it is: absolute POSIX, no
  // "." or ".." parts, no NUL, CR or LF, on a volume that is mounted and
  // answers, and the nearest existing folder at or above it is writable
  // (an existing file counts by its folder).
  static bool getIsWritablePlace(const std::string &Path);
  // A typed target is a full local path: it starts with "/" and holds no
  // NUL, CR or LF.
  static bool getIsAbsoluteTarget(std::string_view Path);
  // A typed target as a job keeps it: a run of "/" is one, and none ends
  // it (the root stays "/"). The same folder typed twice is one target.
  static std::string getTargetPath(std::string_view Path);
};

} // namespace vm
