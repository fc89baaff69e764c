#include "foundation/LargeMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace vm::LargeMemory {

namespace {

size_t WholePages(size_t Bytes) { return (Bytes + PageSize - 1) / PageSize * PageSize; }

// The pieces given back and not yet taken again.
class TKeptPieces {
public:
  // A kept piece of Size bytes: the smallest that is large enough, cut to
  // Size (the rest stays kept); null when none is.
  void *Take(size_t Size) {
    std::lock_guard lock(Guard);
    size_t best = Pieces.size();
    for (size_t i = 0; i < Pieces.size(); ++i)
      if (Pieces[i].Size >= Size && (best == Pieces.size() || Pieces[i].Size < Pieces[best].Size))
        best = i;
    if (best == Pieces.size())
      return nullptr;
    TPiece &piece = Pieces[best];
    char *memory = piece.Memory;
    if (piece.Size == Size) {
      piece = Pieces.back();
      Pieces.pop_back();
    } else {
      piece.Memory += Size;
      piece.Size -= Size;
    }
    Bytes -= Size;
    return memory;
  }
  // Keeps the piece; false when that would keep more than MostKept.
  bool Keep(void *Memory, size_t Size) noexcept {
    std::lock_guard lock(Guard);
    if (Bytes + Size > MostKept)
      return false;
    try {
      Pieces.push_back({static_cast<char *>(Memory), Size});
    } catch (const std::bad_alloc &) {
      return false;
    }
    Bytes += Size;
    return true;
  }
  size_t Kept() {
    std::lock_guard lock(Guard);
    return Bytes;
  }
  void Release() noexcept {
    std::lock_guard lock(Guard);
    for (const TPiece &piece : Pieces)
      ::munmap(piece.Memory, piece.Size);
    Pieces.clear();
    Bytes = 0;
  }

private:
  struct TPiece {
    char *Memory;
    size_t Size;
  };
  std::mutex Guard;
  std::vector<TPiece> Pieces;
  size_t Bytes = 0;
};

TKeptPieces &Kept() {
  // Never destroyed: arrays of other static objects may be given back
  // while the program ends.
  static auto *kept = new TKeptPieces;
  return *kept;
}

std::atomic<size_t> InUse{0};
std::atomic<size_t> Peak{0};

void Count(size_t Taken) {
  const size_t now = InUse.fetch_add(Taken) + Taken;
  for (size_t peak = Peak.load(); now > peak && !Peak.compare_exchange_weak(peak, now);) {
  }
}

// Size bytes mapped at a page boundary: a mapping one page larger, its
// ends cut off.
void *MapAligned(size_t Size) {
  const size_t mapped = Size + PageSize;
  void *memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(memory);
  const uintptr_t aligned = (start + PageSize - 1) / PageSize * PageSize;
  if (aligned > start)
    ::munmap(memory, aligned - start);
  if (const uintptr_t end = start + mapped; end > aligned + Size)
    ::munmap(reinterpret_cast<void *>(aligned + Size), end - (aligned + Size));
  // Only advice: where the kernel has no huge pages, the memory is backed
  // by small ones as any other.
  ::madvise(reinterpret_cast<void *>(aligned), Size, MADV_HUGEPAGE);
  return reinterpret_cast<void *>(aligned);
}

} // namespace

void *Take(size_t Bytes) {
  const size_t size = WholePages(Bytes);
  void *memory = Kept().Take(size);
  if (!memory)
    memory = MapAligned(size);
  Count(size);
  return memory;
}

void Free(void *Memory, size_t Bytes) noexcept {
  const size_t size = WholePages(Bytes);
  InUse.fetch_sub(size);
  if (!Kept().Keep(Memory, size))
    ::munmap(Memory, size);
}

size_t KeptBytes() { return Kept().Kept(); }
void ReleaseKept() noexcept { Kept().Release(); }

size_t BytesInUse() { return InUse.load(); }
size_t PeakBytesInUse() { return Peak.load(); }
void ResetPeak() { Peak.store(InUse.load()); }

} // namespace vm::LargeMemory
