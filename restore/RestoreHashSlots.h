#pragma once
// Open-addressed tables for the restore explorer's trees: entries sit in
// one array of slots (no allocation per entry), found by a hash the
// caller computes; the caller tells equal entries apart, since the table
// keeps only the hash and what it points at.

#include "foundation/LargeMemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vm {

// Values (non-null pointers or indexes + 1) by hash; several values may
// share one hash or one key. Removal keeps the probe runs unbroken
// (backward shift), so a look-up ends at the first empty slot.
template <class TValue> class THashSlots {
public:
  void Clear() {
    Slots.clear();
    Count = 0;
  }
  // Clear, and the slots' memory given back.
  void Release() {
    decltype(Slots)().swap(Slots);
    Count = 0;
  }
  size_t Size() const { return Count; }
  // Room for Extra more values without growing on the way.
  void Reserve(size_t Extra) {
    size_t wanted = 16;
    while (wanted < 2 * (Count + Extra))
      wanted *= 2;
    if (wanted > Slots.size())
      Rehash(wanted);
  }
  void Add(uint64_t Hash, TValue Value) {
    if (2 * (Count + 1) > Slots.size())
      Reserve(1);
    size_t at = Hash & (Slots.size() - 1);
    while (Slots[at].Value != TValue{})
      at = (at + 1) & (Slots.size() - 1);
    Slots[at] = {Hash, Value};
    ++Count;
  }
  // Calls Visit(value) for each value added with this hash, in no order,
  // until it returns true; returns that value, or an empty one.
  template <class TVisit> TValue Find(uint64_t Hash, const TVisit &Visit) const {
    if (Slots.empty())
      return TValue{};
    for (size_t at = Hash & (Slots.size() - 1); Slots[at].Value != TValue{};
         at = (at + 1) & (Slots.size() - 1))
      if (Slots[at].Hash == Hash && Visit(Slots[at].Value))
        return Slots[at].Value;
    return TValue{};
  }
  // Asks for the slot a look-up or an add of this hash starts at, ahead of
  // time (a large table is mostly out of the caches).
  void Prefetch(uint64_t Hash) const {
    if (!Slots.empty())
      __builtin_prefetch(&Slots[Hash & (Slots.size() - 1)]);
  }
  // Removes one value added with this hash; false when it is not there.
  bool Remove(uint64_t Hash, TValue Value) {
    if (Slots.empty())
      return false;
    const size_t mask = Slots.size() - 1;
    size_t at = Hash & mask;
    while (Slots[at].Value != Value) {
      if (Slots[at].Value == TValue{})
        return false;
      at = (at + 1) & mask;
    }
    // Later slots of the run move up when their home is not between the
    // hole and them.
    for (size_t next = (at + 1) & mask; Slots[next].Value != TValue{}; next = (next + 1) & mask) {
      const size_t home = Slots[next].Hash & mask;
      const bool staysAfterHole = at <= next ? (at < home && home <= next) : (at < home || home <= next);
      if (staysAfterHole)
        continue;
      Slots[at] = Slots[next];
      at = next;
    }
    Slots[at] = {};
    --Count;
    return true;
  }

private:
  struct TSlot {
    uint64_t Hash = 0;
    TValue Value{};
  };
  void Rehash(size_t Size) {
    std::vector<TSlot, TLargeAllocator<TSlot>> old(Size);
    old.swap(Slots);
    for (const TSlot &slot : old)
      if (slot.Value != TValue{}) {
        size_t at = slot.Hash & (Slots.size() - 1);
        while (Slots[at].Value != TValue{})
          at = (at + 1) & (Slots.size() - 1);
        Slots[at] = slot;
      }
  }

  std::vector<TSlot, TLargeAllocator<TSlot>> Slots;
  size_t Count = 0;
};

} // namespace vm
