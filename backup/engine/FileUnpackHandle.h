#pragma once
// Unpacking a package of small files into a save folder.
//
// A package may come from another computer, so every entry is taken as
// hostile: only stored entries (method 0) of at most MaxEntrySize bytes
// are read, each entry's CRC is checked, and its name is resolved beneath
// the save folder (empty, ".", ".." and NUL components, CR and LF, and
// absolute names are refused). Every write stays beneath the opened folder
// without following links. An entry is written under its unfinished name
// and takes its place by a rename only once its data is on disk, so a cut
// unpack never leaves a half-written file under a final name. The folders
// of the entries must exist (their add-folder results come first), unless
// the caller has them made.
//
// The caller may place the entries itself (a name it does not know is
// refused) and have their data deciphered, each entry as a whole file.
//
// A failing entry fails alone: the unpack goes on with the next one.
// Every entry is told to the operator as written or failed; nothing is
// thrown.

#include "backup/engine/CopyFileHandle.h"
#include "backup/engine/FileCipher.h"
#include "foundation/Clock.h"
#include "platform/RootedFolder.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vm {

class TFileUnpackHandle;
class TZipPackageReader;

struct TUnpackedEntry {
  std::string Name;        // as stored, "\" separators
  std::string DesFilePath; // its place; empty when the name was refused
  std::string PartPath;    // its unfinished name
  int64_t FileSize = 0;
  timespec FileTime{0, 0};
  ino_t Inode = 0;
};

class TFileUnpackOperator {
public:
  virtual ~TFileUnpackOperator() = default;

  // Asked before each entry: false stops the unpack.
  virtual bool ReadIsNextCopy() { return true; }
  virtual void AddSpeedSpace(int64_t Bytes) = 0;
  virtual void RefreshCompletedSpace() = 0;
  // The entry's data and time are written: under its own name, or, when
  // the caller finishes the entries later, under PartPath, waiting for the
  // caller's sync and rename.
  virtual void EntryWritten(const TUnpackedEntry &Entry) = 0;
  virtual void EntryFailed(const TUnpackedEntry &Entry, const std::string &Reason) = 0;

protected:
  int64_t ReadLastCompletedSpace();

private:
  friend class TFileUnpackHandle;
  TFileUnpackHandle *FileUnpackHandle = nullptr;
};

class TFileUnpackHandle {
public:
  // The place of an entry by its name as stored ("\" separators), a path
  // below the save folder; nothing refuses the entry.
  using TEntryTargetReader = std::function<std::optional<std::string>(const std::string &Name)>;

  // Stream (not owned) must outlive the handle.
  explicit TFileUnpackHandle(std::string_view ZipStream, const TClock &Clock = TClock::System());
  void SetSavePath(const std::string &Path) { SavePath = Path; }
  // The folder beneath which every write stays (not owned); without one,
  // the save folder itself is opened.
  void SetDesRoot(const TRootedFolder *Root) { DesRoot = Root; }
  // The caller syncs and renames each written entry.
  void SetIsFinishLater(bool Value) { IsFinishLater = Value; }
  // Missing folders of the entries are made beneath the save folder.
  void SetIsMakeFolders(bool Value) { IsMakeFolders = Value; }
  // Entries go where Reader says instead of to their names below the save
  // folder; the writes still stay beneath the folder's root.
  void SetEntryTargetReader(TEntryTargetReader Reader) { EntryTargetReader = std::move(Reader); }
  // Each entry's data is deciphered with Key as a whole file; null keeps
  // it as it is.
  void SetDecryptKey(std::shared_ptr<const TFileCipherKey> Key) { DecKey = std::move(Key); }
  void SetFileUnpackOperator(TFileUnpackOperator *Operator);

  // True when every entry was written.
  bool Update();

  int64_t ReadLastCompletedSize() { return RefreshCopyReader.ReadLastCompletedSize(); }

private:
  bool UnpackEntry(const TZipPackageReader &Reader, int64_t Index,
                   const TRootedFolder &Root);
  // The entry's folder, kept open while the entries that follow share it.
  bool OpenEntryFolder(const TRootedFolder &Root, const std::string &Path);
  bool WriteEntry(const TRootedFolder &Root, const std::string &Data, uint32_t Mode,
                  TUnpackedEntry &Entry, std::string &Reason);
  bool Fail(TUnpackedEntry &Entry, const std::string &Reason);

  std::string_view ZipStream;
  std::string SavePath;
  const TRootedFolder *DesRoot = nullptr;
  bool IsFinishLater = false;
  bool IsMakeFolders = false;
  TEntryTargetReader EntryTargetReader;
  std::shared_ptr<const TFileCipherKey> DecKey;
  std::string FolderPath;
  TUniqueFd Folder;
  TRefreshCopyReader RefreshCopyReader;
  TFileUnpackOperator *FileUnpackOperator = nullptr;
};

} // namespace vm
