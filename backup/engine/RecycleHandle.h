#pragma once
// Kept editions of replaced and deleted copies, and the names of unfinished
// copies.
//
// A copy that is replaced or whose source was deleted moves into the
// recycle area as edition 1 (the newest); older editions move one number
// up and those beyond the keep count are deleted. Editions are the
// consecutive numbers 1, 2, 3, ... below the copy's recycle path; a gap
// ends them, and numbers above a gap are left alone.
//
// No step ever replaces a file: every rename refuses an existing target,
// so an interrupted or failed rotation can leave a gap but never loses a
// kept version. When the current copy cannot become edition 1 it stays
// where it is and Update answers false; the caller must then not write a
// new copy over it.
//
// A copy is written under its unfinished name (the copy's name followed by
// PartSuffix) and renamed to its own name only when complete, so a copy
// under its own name is always whole. Listings of copies ignore unfinished
// names, and an unfinished copy is never kept as an edition.

#include <cstdint>
#include <functional>
#include <string>

namespace vm {

class MyPartCopyUtil {
public:
  static constexpr const char *PartSuffix = ".vm_part";
  // The unfinished name of a copy path.
  static std::string getPartPath(const std::string &DesFilePath);
  // True for a name or path ending in PartSuffix.
  static bool getIsPartName(const std::string &Name);
};

class MyRenameUtil {
public:
  // Renames without ever replacing: false when NewPath exists or the
  // rename failed. Where the file system cannot refuse atomically, a hard
  // link and unlink, then a test-and-rename, are used instead.
  static bool RenameNoReplace(const std::string &OldPath, const std::string &NewPath);
};

// Told before every rename and delete of a rotation (the job's activity
// trace).
using TRecycleStepHook = std::function<void(const std::string &Step, const std::string &Path)>;

class TFileRecycleHandle {
public:
  void SetStepHook(TRecycleStepHook Hook) { StepHook = std::move(Hook); }
  void SetPathInfo(const std::string &DesFilePath, const std::string &RecycledFilePath) {
    this->DesFilePath = DesFilePath;
    this->RecycledFilePath = RecycledFilePath;
  }
  void SetSaveDeletedEdition(int32_t Count) { SaveDeletedEdition = Count; }
  // True when the current copy is gone from its place (kept as edition 1,
  // or deleted because an edition already holds the same content); also
  // true when there was no current copy.
  bool Update();

  // The path of edition n of a recycle path.
  static std::string getEditionPath(const std::string &RecycledFilePath, int EditionNum);

private:
  int ReadEditionCount() const;
  bool ReadIsKept(int Count) const;

  std::string DesFilePath;
  std::string RecycledFilePath;
  int32_t SaveDeletedEdition = 0;
  TRecycleStepHook StepHook;
  void Step(const std::string &Name, const std::string &Path) const {
    if (StepHook)
      StepHook(Name, Path);
  }
};

class TFolderRecycleHandle {
public:
  void SetStepHook(TRecycleStepHook Hook) { StepHook = std::move(Hook); }
  void SetPathInfo(const std::string &DesFolderPath, const std::string &RecycleFolderPath) {
    this->DesFolderPath = DesFolderPath;
    this->RecycleFolderPath = RecycleFolderPath;
  }
  void SetKeepEditionCount(int32_t Count) { KeepEditionCount = Count; }
  // Recycles every file below the folder, deletes unfinished copies, and
  // removes the folders it emptied. True when the folder is gone; a folder
  // that still holds something (a file that could not be recycled) stays.
  bool Update();

private:
  std::string DesFolderPath;
  std::string RecycleFolderPath;
  int32_t KeepEditionCount = 0;
  TRecycleStepHook StepHook;
};

} // namespace vm
