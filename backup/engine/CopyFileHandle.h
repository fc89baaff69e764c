#pragma once
// Copy of one local file, optionally enciphered or deciphered on the way and
// optionally continuing an interrupted copy. Every outcome is told through
// the operator: a failure ends in exactly one error callback and a false
// result (a stop or a failure inside the copy loop also asks for a resume
// mark); nothing is thrown to the caller.
//
// The copy is written beneath its destination folder without following any
// link: a new copy is created exclusively (whatever lay at its name is
// removed first), a resumed one opened without following a link. It gets
// the source's permission bits; holes of a sparse source stay holes in a
// plain copy.
//
// A resumed copy starts at the copy's size rounded down to a whole read
// piece and cuts the copy there first: a partly written piece is never
// trusted, and an enciphered copy always continues on a data-unit boundary.
// A finished copy gets the source's time only once its data is on disk:
// here (fdatasync) or, when the caller finishes it later, after the
// caller's sync of the file system. Large copies start their write-back as
// they go, so a later sync finds little left to write.

#include "backup/engine/FileCipher.h"
#include "foundation/Clock.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vm {

class TCopyFileHandle;
class TRootedFolder;

// The free space of a destination, asked of its file system at most once a
// second, or sooner when what was written since would use it up.
class TFreeSpaceReader {
public:
  explicit TFreeSpaceReader(const TRootedFolder &Root, const TClock &Clock = TClock::System());
  // False when Bytes more would not fit (unknown free space fits).
  bool ReadHasRoom(int64_t Bytes);

private:
  const TRootedFolder &Root;
  const TClock &Clock;
  std::mutex Lock;
  bool IsRead = false;
  int64_t FreeSize = -1;
  TClock::TMonotonic ReadTime;
};

// A short pause of long loops that gives the processor to others. It is a
// yield, not a sleep, so that a loop with a stop test stays responsive and
// fast.
class MyPauseUtil {
public:
  static void Pause();
};

class TRefreshCopyReader {
public:
  explicit TRefreshCopyReader(const TClock &Clock = TClock::System());
  // True at most once a second: time to publish progress.
  bool ReadIsRefresh();
  void AddCompletedSize(int64_t Size) { LastCompletedSize += Size; }
  // The bytes added since the previous call.
  int64_t ReadLastCompletedSize();

private:
  const TClock &Clock;
  int SleepCount = 0;
  TClock::TMonotonic LastRefreshTime;
  int64_t LastCompletedSize = 0;
};

class TCopyFileOperator {
public:
  virtual ~TCopyFileOperator() = default;

  virtual bool ReadIsNextCopy() { return true; }
  virtual void AddSpeedSpace(int64_t /*Bytes*/) {}
  virtual void RefreshCompletedSpace() {}
  virtual void MarkContinusCopy() {}
  virtual void DesWriteSpaceLack() {}
  virtual void ReadFileError() {}
  virtual void WriteFileError() {}

protected:
  std::string ReadFilePath() const;
  int64_t ReadFilePos() const;
  int64_t ReadFileSize() const;
  std::chrono::system_clock::time_point ReadFileTime() const;
  int64_t ReadLastCompletedSpace();

private:
  friend class TCopyFileHandle;
  TCopyFileHandle *CopyFileHandle = nullptr;
};

class TCopyFileHandle {
public:
  static constexpr int64_t ReadPieceSize = 524288;
  static constexpr int BatchPieces = 16;

  explicit TCopyFileHandle(const TClock &Clock = TClock::System());
  ~TCopyFileHandle();
  TCopyFileHandle(const TCopyFileHandle &) = delete;
  TCopyFileHandle &operator=(const TCopyFileHandle &) = delete;

  void SetPathInfo(const std::string &SourFilePath, const std::string &DesFilePath);
  // The folder beneath which the copy is written (not owned). Without one,
  // the copy's own folder, made when missing.
  void SetDesRoot(const TRootedFolder *Root) { DesRoot = Root; }
  // The job's reader of free space (not owned); without one, the file
  // system is asked for this copy.
  void SetSpaceReader(TFreeSpaceReader *Reader) { SpaceReader = Reader; }
  // The caller syncs and renames the copy itself.
  void SetIsFinishLater(bool Value) { IsFinishLater = Value; }
  // The resume position of an interrupted copy (0: a new copy).
  void SetPosition(int64_t Position) { FilePos = Position; }
  // The key is the job's, derived once for all its files.
  void SetEncryptInfo(bool IsEncrypt, std::shared_ptr<const TFileCipherKey> EncKey);
  void SetDecryptInfo(bool IsDecrypt, std::shared_ptr<const TFileCipherKey> DecKey);
  void SetCopyFileOperator(TCopyFileOperator *Operator);

  // True when the whole file was copied.
  bool Update();

  const std::string &ReadFilePath() const { return SourceFilePath; }
  int64_t ReadFilePos() const { return FilePos; }
  int64_t ReadFileSize() const { return FileSize; }
  std::chrono::system_clock::time_point ReadFileTime() const;
  const timespec &ReadFileTimeSpec() const { return FileTime; }
  // The copy's inode, to know it again when it is finished later.
  ino_t ReadDesInode() const { return DesInode; }
  int64_t ReadLastCompletedSize() { return RefreshCopyReader.ReadLastCompletedSize(); }
  // The bytes of batch memory the handle holds (none once Update returned).
  size_t ReadBatchBytes() const { return Buffers[0].capacity() + Buffers[1].capacity(); }

private:
  bool Copy();
  bool OpenAndCopy(const TRootedFolder &Root);
  bool OpenSource();
  bool OpenDestination(const TRootedFolder &Root);
  bool CopyLoop();
  // Skips a hole of a sparse plain copy; the length of data that follows
  // (at most Wanted).
  int64_t NextDataLength(int64_t Wanted);
  // Reads the next batch (and ciphers it) into Data.
  bool ReadBatch(std::vector<uint8_t> &Data, int64_t BatchSize);
  int64_t CopyBatchInKernel(int64_t BatchSize, bool &IsWriteError);
  void StartWriteBack(int64_t Offset, int64_t Length);
  bool FinishDestination();
  void CloseStreams();

  std::string SourceFilePath;
  std::string DesFilePath;
  const TRootedFolder *DesRoot = nullptr;
  TFreeSpaceReader *SpaceReader = nullptr;
  bool IsFinishLater = false;
  int64_t FileSize = 0;
  int64_t FilePos = 0;
  timespec FileTime{0, 0};
  mode_t FileMode = 0600;
  bool IsSparse = false;
  int64_t AllocatedSize = 0;
  ino_t DesInode = 0;
  bool IsEncrypt = false;
  bool IsDecrypt = false;
  std::shared_ptr<const TFileCipherKey> EncKey;
  std::shared_ptr<const TFileCipherKey> DecKey;
  TRefreshCopyReader RefreshCopyReader;
  TCopyFileOperator DefaultOperator;
  TCopyFileOperator *CopyFileOperator = &DefaultOperator;
  int ReadStream = -1;
  int WriteStream = -1;
  bool IsInKernelCopy = true;
  // One batch is ciphered while the other is written.
  std::vector<uint8_t> Buffers[2];
};

class MyFileSyncUtil {
public:
  // Syncs the file system that holds Path once (syncfs). False when it
  // could not be synced.
  static bool SyncFileSystem(const std::string &Path);
};

} // namespace vm
