#include "foundation/LargeMemory.h"

#include <sys/mman.h>

namespace vm::LargeMemory {

namespace {
size_t WholePages(size_t Bytes) { return (Bytes + PageSize - 1) / PageSize * PageSize; }
} // namespace

void *Take(size_t Bytes) {
  const size_t size = WholePages(Bytes);
  void *memory = ::operator new(size, std::align_val_t(PageSize));
  // Only advice: where the kernel has no huge pages, the memory is backed
  // by small ones as any other.
  ::madvise(memory, size, MADV_HUGEPAGE);
  return memory;
}

void Free(void *Memory, size_t Bytes) noexcept {
  ::operator delete(Memory, WholePages(Bytes), std::align_val_t(PageSize));
}

} // namespace vm::LargeMemory
