#include "foundation/LargeMemory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace vm::LargeMemory {

namespace {

size_t WholePages(size_t Bytes) { return (Bytes + PageSize - 1) / PageSize * PageSize; }

std::atomic<size_t> InUse{0};
std::atomic<size_t> Peak{0};

} // namespace

void *Take(size_t Bytes) {
  // Mapped by itself, not from the heap: the heap would round such a
  // request up and give back (or keep) the pages by its own rules. A
  // mapping one page larger, its ends cut off, starts at a page boundary.
  const size_t size = WholePages(Bytes);
  const size_t mapped = size + PageSize;
  void *memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(memory);
  const uintptr_t aligned = (start + PageSize - 1) / PageSize * PageSize;
  if (aligned > start)
    ::munmap(memory, aligned - start);
  if (const uintptr_t end = start + mapped; end > aligned + size)
    ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
  // Only advice: where the kernel has no huge pages, the memory is backed
  // by small ones as any other.
  ::madvise(reinterpret_cast<void *>(aligned), size, MADV_HUGEPAGE);
  const size_t now = InUse.fetch_add(size) + size;
  for (size_t peak = Peak.load(); now > peak && !Peak.compare_exchange_weak(peak, now);) {
  }
  return reinterpret_cast<void *>(aligned);
}

void Free(void *Memory, size_t Bytes) noexcept {
  const size_t size = WholePages(Bytes);
  ::munmap(Memory, size);
  InUse.fetch_sub(size);
}

size_t BytesInUse() { return InUse.load(); }
size_t PeakBytesInUse() { return Peak.load(); }
void ResetPeak() { Peak.store(InUse.load()); }

} // namespace vm::LargeMemory
