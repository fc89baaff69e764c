#pragma once
// Memory for the large arrays of stores that can grow to many MiB (the
// nodes of a tree of a million rows, their texts and indexes). On some
// machines, virtual ones above all, the first touch of a fresh 4 KiB page
// costs more than filling it: a large array is therefore taken in whole
// 2 MiB pieces that the kernel is asked to back with huge pages (one fault
// a piece instead of 512). Small arrays come from the heap as usual.

#include <cstddef>
#include <new>

namespace vm {

namespace LargeMemory {
// The size and alignment of one huge page, and the least array that is
// taken in such pages.
inline constexpr size_t PageSize = size_t(2) << 20;
inline constexpr size_t LeastLarge = PageSize / 2;

// Bytes bytes (at least LeastLarge) in whole pages, aligned to a page;
// given back by Free with the same Bytes.
void *Take(size_t Bytes);
void Free(void *Memory, size_t Bytes) noexcept;

// The bytes taken and not given back: now, and the most since ResetPeak.
size_t BytesInUse();
size_t PeakBytesInUse();
void ResetPeak();
} // namespace LargeMemory

// An allocator for std containers: arrays of LeastLarge bytes and more
// are taken by LargeMemory, smaller ones from the heap.
template <class T> struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U> TLargeAllocator(const TLargeAllocator<U> &) noexcept {}

  T *allocate(size_t Count) {
    const size_t bytes = Count * sizeof(T);
    return static_cast<T *>(bytes >= LargeMemory::LeastLarge ? LargeMemory::Take(bytes)
                                                             : ::operator new(bytes));
  }
  void deallocate(T *Memory, size_t Count) noexcept {
    const size_t bytes = Count * sizeof(T);
    if (bytes >= LargeMemory::LeastLarge)
      LargeMemory::Free(Memory, bytes);
    else
      ::operator delete(Memory);
  }
  template <class U> bool operator==(const TLargeAllocator<U> &) const noexcept { return true; }
};

} // namespace vm
