#pragma once
// Copy of one local file, optionally enciphered or deciphered on the way and
// optionally continuing an interrupted copy. Every outcome is told through
// the operator: a failure ends in exactly one error callback and a false
// result (a stop or a failure inside the copy loop also asks for a resume
// mark); nothing is thrown to the caller.
//
// A resumed copy starts at the copy's size rounded down to a whole read
// piece and cuts the copy there first: a partly written piece is never
// trusted, and an enciphered copy always continues on a data-unit boundary.
// A finished copy is flushed (fdatasync from 1 MiB on) before it gets the
// source's time, so a copy that shows the source's size and time holds its
// bytes.

#include "backup/engine/FileCipher.h"
#include "foundation/Clock.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vm {

class TCopyFileHandle;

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
  static constexpr int64_t SyncFromSize = 1 << 20;

  explicit TCopyFileHandle(const TClock &Clock = TClock::System());
  ~TCopyFileHandle();
  TCopyFileHandle(const TCopyFileHandle &) = delete;
  TCopyFileHandle &operator=(const TCopyFileHandle &) = delete;

  void SetPathInfo(const std::string &SourFilePath, const std::string &DesFilePath);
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
  int64_t ReadLastCompletedSize() { return RefreshCopyReader.ReadLastCompletedSize(); }

private:
  bool OpenAndCopy();
  bool CopyLoop();
  int64_t CopyBatch(int64_t BatchSize, bool &IsWriteError);
  int64_t CopyBatchInKernel(int64_t BatchSize, bool &IsWriteError);
  bool FinishDestination();
  void CloseStreams();

  std::string SourceFilePath;
  std::string DesFilePath;
  int64_t FileSize = 0;
  int64_t FilePos = 0;
  struct {
    int64_t Seconds = 0;
    long Nanoseconds = 0;
  } FileTime;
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
  std::vector<uint8_t> BufStream;
};

class MyFileSyncUtil {
public:
  // Syncs the file system that holds Path once (syncfs); what a job does
  // before it reports completion. False when it could not be synced.
  static bool SyncFileSystem(const std::string &Path);
  // Free bytes of the file system of the nearest existing folder of Path;
  // -1 when unknown.
  static int64_t getFreeSize(const std::string &Path);
};

} // namespace vm
