/*
 * Reads and writes transfer data through one interface, whether it lies in a file or in memory.
 * File objects own their descriptor and close it when destroyed; the memory ones work on data that
 * belongs to the caller. Reads name their position, while writes append.
 */
#include "backup/engine/TransferStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vm {

TFileTransferSource::TFileTransferSource(const std::string &Path)
    // Non-blocking open, so that a FIFO put in the file's place cannot hang
    // the transfer; only regular files are read.
    : TFileTransferSource(::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

TFileTransferSource::TFileTransferSource(int OpenedFd) : Fd(OpenedFd) {
  if (Fd < 0)
    return;
  if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    ::close(Fd);
    // The descriptor was taken over, so it is closed here, and -1 keeps the destructor from
    // closing it again.
    Fd = -1;
    return;
  }
  ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

TFileTransferSource::~TFileTransferSource() {
  if (Fd >= 0)
    ::close(Fd);
}

int64_t TFileTransferSource::ReadAt(int64_t Pos, uint8_t *Buffer, size_t Size) {
  while (true) {
    // pread leaves the descriptor's own offset alone, so reads at different positions do not
    // disturb each other.
    const ssize_t got = ::pread(Fd, Buffer, Size, Pos);
    if (got >= 0 || errno != EINTR)
      return got;
  }
}

int64_t TMemoryTransferSource::ReadAt(int64_t Pos, uint8_t *Buffer, size_t Size) {
  // A position right at the end is valid and reads 0 bytes. With 10 bytes of data, asking for 5 at
  // position 8 gives 2.
  if (Pos < 0 || static_cast<uint64_t>(Pos) > Data.size())
    return -1;
  const size_t count = std::min(Size, Data.size() - static_cast<size_t>(Pos));
  std::memcpy(Buffer, Data.data() + Pos, count);
  return static_cast<int64_t>(count);
}

TFileTransferTarget::~TFileTransferTarget() {
  if (Fd >= 0)
    ::close(Fd);
}

int64_t TFileTransferTarget::Write(const uint8_t *Buffer, size_t Size) {
  size_t done = 0;
  while (done < Size) {
    const ssize_t put = ::write(Fd, Buffer + done, Size - done);
    if (put < 0 && errno == EINTR)
      continue;
    // Bytes already written are reported before the error: if 1000 of 4096 went out, the result is
    // 1000, and the caller must treat a short count as a failure.
    if (put <= 0)
      return done > 0 ? static_cast<int64_t>(done) : -1;
    done += static_cast<size_t>(put);
  }
  return static_cast<int64_t>(done);
}

int64_t TMemoryTransferTarget::Write(const uint8_t *Buffer, size_t Size) {
  // All or nothing: a piece that would pass the limit is not written in part, and the error is the
  // one a full disk gives.
  if (Data.size() + Size > Limit) {
    errno = ENOSPC;
    return -1;
  }
  Data.append(reinterpret_cast<const char *>(Buffer), Size);
  return static_cast<int64_t>(Size);
}

} // namespace vm
