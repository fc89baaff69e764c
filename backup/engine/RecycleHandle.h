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
// Every step works beneath the destination folder without following links.
// No step ever replaces a file: every rename refuses an existing target,
// so an interrupted or failed rotation can leave a gap but never loses a
// kept version. When the current copy cannot become edition 1 it stays
// where it is and Update answers false; the caller must then not write a
// new copy over it.
//
// A copy is written under its unfinished name (the copy's name followed by
// PartSuffix; for a name too long for that, a name made of a hash of it)
// and renamed to its own name only when complete, so a copy
// under its own name is always whole. Listings of copies ignore unfinished
// names, and an unfinished copy is never kept as an edition.

#include <cstdint>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace vm {

class TRootedFolder;

class MyPartCopyUtil {
public:
  static constexpr const char *PartSuffix = ".vm_part";
  // The longest file name the file systems take.
  static constexpr size_t MaxNameLength = 255;
  // The unfinished name of a copy path: the copy's name with PartSuffix, or,
  // when that would be too long, one made of a hash of the copy's name.
  static std::string getPartPath(const std::string &DesFilePath);
  // True for a name or path ending in PartSuffix.
  static bool getIsPartName(const std::string &Name);
};

// Told before every rename and delete of a rotation (the job's activity
// trace).
using TRecycleStepHook = std::function<void(const std::string &Step, const std::string &Path)>;

class TFileRecycleHandle {
public:
  // The destination folder both paths lie beneath (not owned).
  void SetRoot(const TRootedFolder &Root) { this->Root = &Root; }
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
  bool IsRegularFile(const std::string &Path, struct stat &Info) const;

  const TRootedFolder *Root = nullptr;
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
  void SetRoot(const TRootedFolder &Root) { this->Root = &Root; }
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
  const TRootedFolder *Root = nullptr;
  std::string DesFolderPath;
  std::string RecycleFolderPath;
  int32_t KeepEditionCount = 0;
  TRecycleStepHook StepHook;
};

} // namespace vm
