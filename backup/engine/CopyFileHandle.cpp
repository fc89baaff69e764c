#include "backup/engine/CopyFileHandle.h"

#include "foundation/DebugLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vm {

namespace {
namespace fs = std::filesystem;

bool IsWriteSideError(int error) {
  return error == ENOSPC || error == EDQUOT || error == EFBIG || error == EROFS;
}

// Reads exactly size bytes at offset; false on an error or a short read.
bool ReadAt(int fd, uint8_t *buf, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t got = ::pread(fd, buf, size, offset);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      return false;
    buf += got;
    size -= static_cast<size_t>(got);
    offset += got;
  }
  return true;
}

bool WriteAt(int fd, const uint8_t *buf, size_t size, int64_t offset) {
  while (size > 0) {
    const ssize_t put = ::pwrite(fd, buf, size, offset);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    buf += put;
    size -= static_cast<size_t>(put);
    offset += put;
  }
  return true;
}
} // namespace

void MyPauseUtil::Pause() { ::sched_yield(); }

// ---------------------------------------------------------------------------

TRefreshCopyReader::TRefreshCopyReader(const TClock &Clock)
    : Clock(Clock), LastRefreshTime(Clock.getMonotonic()) {}

bool TRefreshCopyReader::ReadIsRefresh() {
  if (++SleepCount > 1) {
    MyPauseUtil::Pause();
    SleepCount = 0;
  }
  const auto now = Clock.getMonotonic();
  if (now - LastRefreshTime < std::chrono::seconds(1))
    return false;
  LastRefreshTime = now;
  return true;
}

int64_t TRefreshCopyReader::ReadLastCompletedSize() {
  const int64_t size = LastCompletedSize;
  LastCompletedSize = 0;
  return size;
}

// ---------------------------------------------------------------------------

std::string TCopyFileOperator::ReadFilePath() const {
  return CopyFileHandle ? CopyFileHandle->ReadFilePath() : std::string();
}
int64_t TCopyFileOperator::ReadFilePos() const {
  return CopyFileHandle ? CopyFileHandle->ReadFilePos() : 0;
}
int64_t TCopyFileOperator::ReadFileSize() const {
  return CopyFileHandle ? CopyFileHandle->ReadFileSize() : 0;
}
std::chrono::system_clock::time_point TCopyFileOperator::ReadFileTime() const {
  return CopyFileHandle ? CopyFileHandle->ReadFileTime() : std::chrono::system_clock::now();
}
int64_t TCopyFileOperator::ReadLastCompletedSpace() {
  return CopyFileHandle ? CopyFileHandle->ReadLastCompletedSize() : 0;
}

// ---------------------------------------------------------------------------

TCopyFileHandle::TCopyFileHandle(const TClock &Clock) : RefreshCopyReader(Clock) {}

TCopyFileHandle::~TCopyFileHandle() {
  CloseStreams();
  if (CopyFileOperator && CopyFileOperator->CopyFileHandle == this)
    CopyFileOperator->CopyFileHandle = nullptr;
}

void TCopyFileHandle::SetPathInfo(const std::string &SourFilePath,
                                  const std::string &DesFilePath) {
  SourceFilePath = SourFilePath;
  this->DesFilePath = DesFilePath;
}

void TCopyFileHandle::SetEncryptInfo(bool IsEncrypt,
                                     std::shared_ptr<const TFileCipherKey> EncKey) {
  this->IsEncrypt = IsEncrypt && EncKey;
  this->EncKey = std::move(EncKey);
}

void TCopyFileHandle::SetDecryptInfo(bool IsDecrypt,
                                     std::shared_ptr<const TFileCipherKey> DecKey) {
  this->IsDecrypt = IsDecrypt && DecKey;
  this->DecKey = std::move(DecKey);
}

void TCopyFileHandle::SetCopyFileOperator(TCopyFileOperator *Operator) {
  CopyFileOperator = Operator ? Operator : &DefaultOperator;
  CopyFileOperator->CopyFileHandle = this;
}

std::chrono::system_clock::time_point TCopyFileHandle::ReadFileTime() const {
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(FileTime.Seconds) + std::chrono::nanoseconds(FileTime.Nanoseconds)));
}

void TCopyFileHandle::CloseStreams() {
  if (ReadStream >= 0)
    ::close(ReadStream);
  if (WriteStream >= 0)
    ::close(WriteStream);
  ReadStream = WriteStream = -1;
}

bool TCopyFileHandle::Update() {
  try {
    TDebugLock::Global().DebugFile("Copy File", SourceFilePath);
    return OpenAndCopy();
  } catch (...) {
    CloseStreams();
    CopyFileOperator->WriteFileError();
    return false;
  }
}

bool TCopyFileHandle::OpenAndCopy() {
  auto &op = *CopyFileOperator;
  struct stat desInfo {};
  const bool desExists = ::stat(DesFilePath.c_str(), &desInfo) == 0 && S_ISREG(desInfo.st_mode);
  if (FilePos > 0 && !desExists)
    return false;

  struct stat sourceInfo {};
  if (::stat(SourceFilePath.c_str(), &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
    op.ReadFileError();
    return false;
  }
  FileSize = sourceInfo.st_size;
  FileTime.Seconds = sourceInfo.st_mtim.tv_sec;
  FileTime.Nanoseconds = sourceInfo.st_mtim.tv_nsec;

  // Resume only over what the copy really holds, from a whole piece on.
  if (FilePos > 0) {
    FilePos = std::min<int64_t>(FilePos, desInfo.st_size);
    if (FilePos > FileSize)
      FilePos = 0;
    FilePos -= FilePos % ReadPieceSize;
  }

  const int64_t freeSize = MyFileSyncUtil::getFreeSize(DesFilePath);
  if (freeSize >= 0 && freeSize < FileSize - FilePos) {
    op.DesWriteSpaceLack();
    return false;
  }

  ReadStream = ::open(SourceFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat opened {};
  if (ReadStream < 0 || ::fstat(ReadStream, &opened) != 0 || !S_ISREG(opened.st_mode) ||
      opened.st_size != FileSize) {
    CloseStreams();
    op.ReadFileError();
    return false;
  }
  ::posix_fadvise(ReadStream, FilePos, 0, POSIX_FADV_SEQUENTIAL);

  bool isOpened;
  if (FilePos > 0 || desExists) {
    // An existing copy is cut at the resume position (0 for a new copy).
    WriteStream = ::open(DesFilePath.c_str(), O_WRONLY | O_CLOEXEC);
    isOpened = WriteStream >= 0 && ::ftruncate(WriteStream, FilePos) == 0;
  } else {
    std::error_code error;
    fs::create_directories(fs::path(DesFilePath).parent_path(), error);
    WriteStream = ::open(DesFilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    isOpened = WriteStream >= 0;
  }
  if (!isOpened) {
    CloseStreams();
    op.WriteFileError();
    return false;
  }

  if (!CopyLoop()) {
    CloseStreams();
    op.MarkContinusCopy();
    return false;
  }
  return FinishDestination();
}

bool TCopyFileHandle::FinishDestination() {
  auto &op = *CopyFileOperator;
  bool ok = true;
  if (FileSize >= SyncFromSize)
    ok = ::fdatasync(WriteStream) == 0;
  if (ok) {
    const timespec times[2] = {{0, UTIME_OMIT}, {FileTime.Seconds, FileTime.Nanoseconds}};
    ok = ::futimens(WriteStream, times) == 0;
  }
  ::close(ReadStream);
  ReadStream = -1;
  ok = ::close(WriteStream) == 0 && ok;
  WriteStream = -1;
  if (!ok)
    op.WriteFileError();
  return ok;
}

bool TCopyFileHandle::CopyLoop() {
  auto &op = *CopyFileOperator;
  while (FileSize - FilePos > 0) {
    if (!op.ReadIsNextCopy())
      break;
    if (RefreshCopyReader.ReadIsRefresh())
      op.RefreshCompletedSpace();

    const int64_t batchSize = std::min<int64_t>(FileSize - FilePos, ReadPieceSize * BatchPieces);
    bool isWriteError = false;
    int64_t done = -1;
    const bool inKernel = !IsEncrypt && !IsDecrypt && IsInKernelCopy;
    if (inKernel)
      done = CopyBatchInKernel(batchSize, isWriteError);
    if (!inKernel || !IsInKernelCopy)
      done = CopyBatch(batchSize, isWriteError);
    if (done != batchSize) {
      if (isWriteError)
        op.WriteFileError();
      else
        op.ReadFileError();
      break;
    }
    FilePos += done;
    RefreshCopyReader.AddCompletedSize(done);
    op.AddSpeedSpace(done);
  }
  op.RefreshCompletedSpace();
  return FileSize - FilePos <= 0;
}

// Plain copies move their bytes inside the kernel; a file system that cannot
// do that turns the handle to the buffer copy for the rest of the file.
int64_t TCopyFileHandle::CopyBatchInKernel(int64_t BatchSize, bool &IsWriteError) {
  loff_t in = FilePos, out = FilePos;
  int64_t left = BatchSize;
  while (left > 0) {
    const ssize_t moved =
        ::copy_file_range(ReadStream, &in, WriteStream, &out, static_cast<size_t>(left), 0);
    if (moved < 0 && errno == EINTR)
      continue;
    if (moved < 0) {
      if (left == BatchSize && (errno == EXDEV || errno == EINVAL || errno == ENOSYS ||
                                errno == EOPNOTSUPP || errno == EBADF)) {
        IsInKernelCopy = false;
        return -1;
      }
      IsWriteError = IsWriteSideError(errno);
      return BatchSize - left;
    }
    if (moved == 0)
      return BatchSize - left; // the source got shorter
    left -= moved;
  }
  return BatchSize;
}

int64_t TCopyFileHandle::CopyBatch(int64_t BatchSize, bool &IsWriteError) {
  TDebugLock::Global().Debug("Read Stream Data");
  BufStream.resize(static_cast<size_t>(BatchSize));
  for (int64_t pos = 0; pos < BatchSize; pos += ReadPieceSize) {
    const auto piece = static_cast<size_t>(std::min(ReadPieceSize, BatchSize - pos));
    uint8_t *data = BufStream.data() + pos;
    if (!ReadAt(ReadStream, data, piece, FilePos + pos))
      return -1;
    const uint64_t offset = static_cast<uint64_t>(FilePos + pos);
    if (IsEncrypt && !EncKey->Encrypt(data, piece, offset))
      return -1;
    if (!IsEncrypt && IsDecrypt && !DecKey->Decrypt(data, piece, offset))
      return -1;
  }
  TDebugLock::Global().Debug("Write Stream Data");
  for (int64_t pos = 0; pos < BatchSize; pos += ReadPieceSize) {
    const auto piece = static_cast<size_t>(std::min(ReadPieceSize, BatchSize - pos));
    if (!WriteAt(WriteStream, BufStream.data() + pos, piece, FilePos + pos)) {
      IsWriteError = true;
      return -1;
    }
  }
  return BatchSize;
}

// ---------------------------------------------------------------------------

bool MyFileSyncUtil::SyncFileSystem(const std::string &Path) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

int64_t MyFileSyncUtil::getFreeSize(const std::string &Path) {
  std::error_code error;
  fs::path folder = fs::path(Path).parent_path();
  while (!folder.empty() && !fs::is_directory(folder, error)) {
    if (folder == folder.parent_path())
      break;
    folder = folder.parent_path();
  }
  struct statvfs info {};
  if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0)
    return -1;
  return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
}

} // namespace vm
