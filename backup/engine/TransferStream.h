#pragma once
// What a transfer reads its data from and writes it into: a local file or a
// stream in memory (a zip package, a preview).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace vm {

class TTransferSource {
public:
  virtual ~TTransferSource() = default;
  virtual int64_t getSize() const = 0;
  // Up to Size bytes at Pos: their count, 0 at the end, -1 on an error.
  // Reads at different positions may come from another thread than the
  // one that opened the source.
  virtual int64_t ReadAt(int64_t Pos, uint8_t *Buffer, size_t Size) = 0;
};

class TTransferTarget {
public:
  virtual ~TTransferTarget() = default;
  // Appends at the target's position: the count written, -1 on an error
  // (errno tells which).
  virtual int64_t Write(const uint8_t *Buffer, size_t Size) = 0;
};

class TFileTransferSource final : public TTransferSource {
public:
  // Opens a regular file for reading; IsOpen tells whether it worked.
  explicit TFileTransferSource(const std::string &Path);
  // Reads a file already opened for reading, whose descriptor it takes
  // over; IsOpen tells whether it is a regular file.
  explicit TFileTransferSource(int OpenedFd);
  ~TFileTransferSource() override;
  TFileTransferSource(const TFileTransferSource &) = delete;
  TFileTransferSource &operator=(const TFileTransferSource &) = delete;

  bool IsOpen() const { return Fd >= 0; }
  const struct stat &getInfo() const { return Info; }
  int64_t getSize() const override { return static_cast<int64_t>(Info.st_size); }
  int64_t ReadAt(int64_t Pos, uint8_t *Buffer, size_t Size) override;

private:
  int Fd = -1;
  struct stat Info {};
};

class TMemoryTransferSource final : public TTransferSource {
public:
  explicit TMemoryTransferSource(std::string_view Data) : Data(Data) {}
  int64_t getSize() const override { return static_cast<int64_t>(Data.size()); }
  int64_t ReadAt(int64_t Pos, uint8_t *Buffer, size_t Size) override;

private:
  std::string_view Data;
};

// Writes into an open file descriptor, which it owns.
class TFileTransferTarget final : public TTransferTarget {
public:
  explicit TFileTransferTarget(int Fd) : Fd(Fd) {}
  ~TFileTransferTarget() override;
  TFileTransferTarget(const TFileTransferTarget &) = delete;
  TFileTransferTarget &operator=(const TFileTransferTarget &) = delete;
  int getFd() const { return Fd; }
  int64_t Write(const uint8_t *Buffer, size_t Size) override;

private:
  int Fd;
};

// The memory a connection receives its packages into, kept for the next
// package so that it is not fresh memory, zero-filled and faulted in
// again, each time. One grown beyond KeptSize is let go at the next start.
class TPackageBuffer {
public:
  static constexpr size_t KeptSize = 16 * 1024 * 1024;
  // Empty, with the room of the packages before.
  std::string &Start() {
    if (Data.capacity() > KeptSize)
      std::string().swap(Data);
    Data.clear();
    return Data;
  }

private:
  std::string Data;
};

// Appends to a string, which never grows beyond Limit bytes.
class TMemoryTransferTarget final : public TTransferTarget {
public:
  TMemoryTransferTarget(std::string &Data, size_t Limit) : Data(Data), Limit(Limit) {}
  int64_t Write(const uint8_t *Buffer, size_t Size) override;
  // Room for the next Size bytes, to be filled in place instead of
  // written (so a batch is inflated straight into the string); nothing
  // when they would pass the limit. EndInPlace then keeps the first Used
  // bytes of the room and gives the rest back.
  uint8_t *BeginInPlace(size_t Size);
  void EndInPlace(size_t Used);

private:
  std::string &Data;
  size_t Limit;
  // Where the room given out begins.
  size_t InPlaceStart = 0;
};

} // namespace vm
