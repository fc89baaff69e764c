// The open-addressed slots of the explorer trees' indexes: values found by
// hash through adds, removals and growth, also where hashes collide and
// probe runs wrap round the end of the table.

#include "restore/RestoreHashSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace vm {
namespace {

std::multiset<size_t> FoundUnder(const THashSlots<size_t> &Slots, uint64_t Hash) {
  std::multiset<size_t> found;
  Slots.Find(Hash, [&](size_t value) {
    found.insert(value);
    return false;
  });
  return found;
}

TEST(RestoreHashSlots, ValuesStayFoundThroughAddsRemovalsAndGrowth) {
  // Few distinct hashes, many of them with the same low bits: long runs
  // that collide and wrap round the table's end.
  const std::vector<uint64_t> hashes = {0, 1, 15, 16, 31, 32, 0x1000000000000000ull, 0xffffffffffffffffull,
                                        0xfffffffffffffff0ull, 7};
  std::mt19937 random(51);
  THashSlots<size_t> slots;
  std::map<uint64_t, std::multiset<size_t>> reference;
  std::vector<std::pair<uint64_t, size_t>> added;
  size_t next = 1;
  for (int step = 0; step < 4000; ++step) {
    if (added.empty() || random() % 3 != 0) {
      const uint64_t hash = hashes[random() % hashes.size()];
      slots.Add(hash, next);
      reference[hash].insert(next);
      added.emplace_back(hash, next++);
    } else {
      const size_t pick = random() % added.size();
      const auto [hash, value] = added[pick];
      ASSERT_TRUE(slots.Remove(hash, value)) << "step " << step;
      reference[hash].erase(reference[hash].find(value));
      added.erase(added.begin() + static_cast<long>(pick));
    }
    if (step % 97 == 0 || step > 3900) {
      for (uint64_t hash : hashes) {
        ASSERT_EQ(FoundUnder(slots, hash), reference[hash]) << "step " << step << " hash " << hash;
      }
    }
    ASSERT_EQ(slots.Size(), added.size());
  }
}

TEST(RestoreHashSlots, FindStopsAtTheValueVisitAcceptsAndRemoveTellsAMissingOne) {
  THashSlots<size_t> slots;
  EXPECT_EQ(slots.Find(5, [](size_t) { return true; }), 0u) << "an empty table finds nothing";
  EXPECT_FALSE(slots.Remove(5, 1));
  slots.Reserve(100);
  for (size_t value = 1; value <= 3; ++value)
    slots.Add(5, value);
  EXPECT_EQ(slots.Find(5, [](size_t value) { return value == 2; }), 2u);
  EXPECT_EQ(slots.Find(6, [](size_t) { return true; }), 0u);
  EXPECT_FALSE(slots.Remove(5, 4));
  EXPECT_FALSE(slots.Remove(6, 1));
  EXPECT_TRUE(slots.Remove(5, 1));
  EXPECT_EQ(FoundUnder(slots, 5), (std::multiset<size_t>{2, 3}));
  slots.Clear();
  EXPECT_EQ(slots.Size(), 0u);
  EXPECT_EQ(FoundUnder(slots, 5), std::multiset<size_t>{});
}

} // namespace
} // namespace vm
