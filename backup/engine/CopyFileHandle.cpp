#include "backup/engine/CopyFileHandle.h"

#include "foundation/DebugLock.h"
#include "platform/RootedFolder.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <future>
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

TFreeSpaceReader::TFreeSpaceReader(const TRootedFolder &Root, const TClock &Clock)
    : Root(Root), Clock(Clock) {}

bool TFreeSpaceReader::ReadHasRoom(int64_t Bytes) {
  std::lock_guard guard(Lock);
  const auto now = Clock.getMonotonic();
  const bool isStale = !IsRead || now - ReadTime >= std::chrono::seconds(1);
  if (isStale || (FreeSize >= 0 && FreeSize < Bytes)) {
    FreeSize = Root.getFreeSize();
    ReadTime = now;
    IsRead = true;
  }
  if (FreeSize < 0)
    return true;
  if (FreeSize < Bytes)
    return false;
  FreeSize -= Bytes; // what the copies since the last look used
  return true;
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
          std::chrono::seconds(FileTime.tv_sec) + std::chrono::nanoseconds(FileTime.tv_nsec)));
}

void TCopyFileHandle::CloseStreams() {
  if (ReadStream >= 0)
    ::close(ReadStream);
  if (WriteStream >= 0)
    ::close(WriteStream);
  ReadStream = WriteStream = -1;
}

bool TCopyFileHandle::Update() {
  const bool isCopied = Copy();
  // A handle may be kept until its copy is finished: it keeps no batch.
  for (auto &buffer : Buffers)
    std::vector<uint8_t>().swap(buffer);
  return isCopied;
}

bool TCopyFileHandle::Copy() {
  try {
    TDebugLock::Global().DebugFile("Copy File", SourceFilePath);
    if (DesRoot)
      return OpenAndCopy(*DesRoot);
    // Without a root the copy's folder is made as named and is the root.
    const fs::path folder = fs::path(DesFilePath).parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    const TRootedFolder ownFolder(folder.string());
    return OpenAndCopy(ownFolder);
  } catch (...) {
    CloseStreams();
    CopyFileOperator->WriteFileError();
    return false;
  }
}

bool TCopyFileHandle::OpenSource() {
  ReadStream = ::open(SourceFilePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info {};
  if (ReadStream < 0 || ::fstat(ReadStream, &info) != 0 || !S_ISREG(info.st_mode)) {
    CloseStreams();
    return false;
  }
  FileSize = info.st_size;
  FileTime = info.st_mtim;
  FileMode = info.st_mode & 0777;
  AllocatedSize = static_cast<int64_t>(info.st_blocks) * 512;
  IsSparse = AllocatedSize < FileSize;
  return true;
}

bool TCopyFileHandle::OpenDestination(const TRootedFolder &Root) {
  if (FilePos > 0) {
    // Resume only over what the copy really holds, from a whole piece on.
    WriteStream = Root.OpenFile(DesFilePath, O_WRONLY).Release();
    struct stat info {};
    if (WriteStream < 0 || ::fstat(WriteStream, &info) != 0)
      return false;
    FilePos = std::min<int64_t>(FilePos, info.st_size);
    if (FilePos > FileSize)
      FilePos = 0;
    FilePos -= FilePos % ReadPieceSize;
    DesInode = info.st_ino;
    return ::ftruncate(WriteStream, FilePos) == 0;
  }
  WriteStream = Root.CreateFile(DesFilePath, 0600).Release();
  struct stat info {};
  if (WriteStream < 0 || ::fstat(WriteStream, &info) != 0)
    return false;
  DesInode = info.st_ino;
  return true;
}

bool TCopyFileHandle::OpenAndCopy(const TRootedFolder &Root) {
  auto &op = *CopyFileOperator;
  if (FilePos > 0) {
    struct stat desInfo {};
    if (!Root.Stat(DesFilePath, desInfo) || !S_ISREG(desInfo.st_mode))
      return false; // nothing to resume
  }
  if (!OpenSource()) {
    op.ReadFileError();
    return false;
  }
  // A sparse plain copy needs room for its data only.
  const int64_t needed =
      IsSparse && !IsEncrypt && !IsDecrypt ? std::min(FileSize - FilePos, AllocatedSize)
                                           : FileSize - FilePos;
  const int64_t free = SpaceReader ? -1 : Root.getFreeSize();
  const bool hasRoom = SpaceReader ? SpaceReader->ReadHasRoom(needed) : free < 0 || free >= needed;
  if (!hasRoom) {
    CloseStreams();
    op.DesWriteSpaceLack();
    return false;
  }
  if (!OpenDestination(Root)) {
    CloseStreams();
    op.WriteFileError();
    return false;
  }
  if (FileSize - FilePos > ReadPieceSize * BatchPieces)
    ::posix_fadvise(ReadStream, FilePos, 0, POSIX_FADV_SEQUENTIAL);
  if (!CopyLoop()) {
    CloseStreams();
    op.MarkContinusCopy();
    return false;
  }
  return FinishDestination();
}

bool TCopyFileHandle::FinishDestination() {
  auto &op = *CopyFileOperator;
  // A copy whose source ends in a hole gets its full length here.
  bool ok = !IsSparse || ::ftruncate(WriteStream, FileSize) == 0;
  const timespec times[2] = {{0, UTIME_OMIT}, FileTime};
  ok = ok && ::fchmod(WriteStream, FileMode) == 0 && ::futimens(WriteStream, times) == 0;
  if (ok && !IsFinishLater)
    ok = ::fdatasync(WriteStream) == 0;
  ::close(ReadStream);
  ReadStream = -1;
  ok = ::close(WriteStream) == 0 && ok;
  WriteStream = -1;
  if (!ok)
    op.WriteFileError();
  return ok;
}

int64_t TCopyFileHandle::NextDataLength(int64_t Wanted) {
  if (!IsSparse || IsEncrypt || IsDecrypt)
    return Wanted;
  const off_t data = ::lseek(ReadStream, FilePos, SEEK_DATA);
  if (data < 0)
    return errno == ENXIO ? 0 : Wanted; // ENXIO: only a hole is left
  const int64_t skipped = static_cast<int64_t>(data) - FilePos;
  if (skipped > 0) {
    // A hole is left unwritten; it counts as copied.
    FilePos = data;
    RefreshCopyReader.AddCompletedSize(skipped);
  }
  const off_t hole = ::lseek(ReadStream, FilePos, SEEK_HOLE);
  const int64_t dataLength = hole < 0 ? FileSize - FilePos : static_cast<int64_t>(hole) - FilePos;
  return std::min({Wanted, dataLength, FileSize - FilePos});
}

// Plain copies move their bytes inside the kernel. Enciphered and
// deciphered ones overlap their work: while one batch is written on a
// helper thread, the next is read and ciphered.
bool TCopyFileHandle::CopyLoop() {
  auto &op = *CopyFileOperator;
  struct {
    std::future<bool> Done;
    int64_t Offset = 0, Length = 0;
  } pending;
  // Waits for the batch being written and counts it.
  auto settle = [&]() {
    if (!pending.Done.valid())
      return true;
    if (!pending.Done.get()) {
      op.WriteFileError();
      return false;
    }
    StartWriteBack(pending.Offset, pending.Length);
    RefreshCopyReader.AddCompletedSize(pending.Length);
    op.AddSpeedSpace(pending.Length);
    return true;
  };
  bool ok = true;
  int buffer = 0;
  while (ok && FileSize - FilePos > 0) {
    if (!op.ReadIsNextCopy())
      break;
    if (RefreshCopyReader.ReadIsRefresh())
      op.RefreshCompletedSpace();

    const int64_t batchSize =
        NextDataLength(std::min<int64_t>(FileSize - FilePos, ReadPieceSize * BatchPieces));
    if (batchSize <= 0) {
      // The rest is a hole.
      RefreshCopyReader.AddCompletedSize(FileSize - FilePos);
      FilePos = FileSize;
      break;
    }
    if (!IsEncrypt && !IsDecrypt && IsInKernelCopy) {
      bool isWriteError = false;
      const int64_t done = CopyBatchInKernel(batchSize, isWriteError);
      if (done == batchSize) {
        StartWriteBack(FilePos, done);
        FilePos += done;
        RefreshCopyReader.AddCompletedSize(done);
        op.AddSpeedSpace(done);
        continue;
      }
      if (IsInKernelCopy) {
        isWriteError ? op.WriteFileError() : op.ReadFileError();
        ok = false;
        break;
      }
      // The file system cannot copy in the kernel: buffers from here on.
    }
    std::vector<uint8_t> &data = Buffers[buffer];
    if (!ReadBatch(data, batchSize)) {
      settle();
      op.ReadFileError();
      ok = false;
      break;
    }
    if (!settle()) {
      ok = false;
      break;
    }
    if (!op.ReadIsNextCopy())
      break; // stopped while the batch before was written
    const int fd = WriteStream;
    const int64_t offset = FilePos;
    pending.Offset = offset;
    pending.Length = batchSize;
    pending.Done = std::async(std::launch::async, [fd, &data, offset] {
      return WriteAt(fd, data.data(), data.size(), offset);
    });
    FilePos += batchSize;
    buffer ^= 1;
  }
  ok = settle() && ok;
  op.RefreshCompletedSpace();
  return ok && FileSize - FilePos <= 0;
}

// The kernel starts writing each batch of a large copy at once, so it does
// not pile up dirty pages for the sync at its end to write all at once. A
// small copy leaves that to its sync: started file by file, the write-back
// costs the copying thread more than the sync it would spare (each start
// hands the disk's queue a few pages and waits for it to take them), while
// one sync of many small copies writes them in one sweep.
void TCopyFileHandle::StartWriteBack(int64_t Offset, int64_t Length) {
  if (FileSize < ReadPieceSize * BatchPieces)
    return;
  ::sync_file_range(WriteStream, Offset, Length, SYNC_FILE_RANGE_WRITE);
}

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

bool TCopyFileHandle::ReadBatch(std::vector<uint8_t> &Data, int64_t BatchSize) {
  TDebugLock::Global().Debug("Read Stream Data");
  Data.resize(static_cast<size_t>(BatchSize));
  if (!ReadAt(ReadStream, Data.data(), Data.size(), FilePos))
    return false;
  const uint64_t offset = static_cast<uint64_t>(FilePos);
  if (IsEncrypt)
    return EncKey->Encrypt(Data.data(), Data.size(), offset);
  if (IsDecrypt)
    return DecKey->Decrypt(Data.data(), Data.size(), offset);
  return true;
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

} // namespace vm
