#pragma once
// Small file and folder operations shared by the engine, the storage
// service, the restore side and the dialogs. None keeps state or a lock;
// all may run on any thread and return a default instead of failing.
// Deletes, permission walks and the write test never follow symlinks.
//
// Times are day numbers (TDateTime) of the last write in UTC, whole
// seconds.

#include "foundation/MyDatetime.h"

#include <cstdint>
#include <string>

namespace vm {

class MyFileInfo {
public:
  // From one stat of the path; the current local time when it is missing.
  static TDateTime getFileLastWriteTime(const std::string &FilePath);
  // 0 when it is missing.
  static int64_t getFileSize(const std::string &FilePath);
  // The text after the last "/"; the whole path when that is empty.
  static std::string getFileName(const std::string &FullPath);
};

class MyFileSetTime {
public:
  // Sets the last-write time of an existing regular file to DateTime taken
  // as UTC. Nothing happens when it is missing or cannot be opened for
  // writing.
  static void SetTime(const std::string &FileName, TDateTime DateTime);
  // The same on an open file; false when it could not be set.
  static bool SetTime(int Fd, TDateTime DateTime);
};

class MyHideFile {
public:
  // Linux files have no hidden attribute and a leading dot would change
  // the name others rely on; the file is left as it is.
  static void Hide(const std::string &FilePath);
};

// Deletes a folder with everything in it, as a job with a stop hook.
class TFolderDeleteHandle {
public:
  explicit TFolderDeleteHandle(std::string FolderPath);
  virtual ~TFolderDeleteHandle() = default;

  // Empties the folder and removes it. True when the folder is gone.
  bool Update();

protected:
  // Deletes one subfolder; by default with a new handle of this class.
  virtual void DeleteChildFolder(const std::string &ChildPath);
  // Asked before each entry; a false answer stops the listing.
  virtual bool CheckContinue() { return true; }

  std::string FolderPath;
};

class MyFolderDelete {
public:
  // False when the folder does not exist (a link to a folder is not one)
  // or could not be removed because something was left in it.
  static bool DeleteDir(const std::string &sDirectory);
};

} // namespace vm
