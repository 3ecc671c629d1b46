// The weld against the sorted-key weld it stands in for (binary search over keys ordered by x,
// then y, then z), and the equalities that decide it: -0 is +0, a NaN matches nothing.

#include "visual/decals/geometry/position_weld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace tsr {
namespace {

// Keys sorted by float comparison, found by binary search. A NaN would break the order, so it
// is never stored: it matches nothing, as in the weld under test.
class SortedKeyWeld {
 public:
  uint32_t FindOrAdd(const Vector3& p) {
    if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return count_++;
    const auto less = [](const Key& a, const Vector3& b) {
      if (a.p.x != b.x) return a.p.x < b.x;
      if (a.p.y != b.y) return a.p.y < b.y;
      return a.p.z < b.z;
    };
    auto it = std::lower_bound(keys_.begin(), keys_.end(), p, less);
    if (it != keys_.end() && it->p.x == p.x && it->p.y == p.y && it->p.z == p.z) return it->index;
    keys_.insert(it, Key{p, count_});
    return count_++;
  }

 private:
  struct Key {
    Vector3 p;
    uint32_t index;
  };
  std::vector<Key> keys_;
  uint32_t count_ = 0;
};

TEST(PositionWeldTest, GivesTheSortedKeyWeldsIndicesOnARandomSoup) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, std::nextafter(0.5f, 1.0f), 1e-30f, nan};
  std::mt19937 random(54);
  std::uniform_int_distribution<size_t> pick(0, std::size(values) - 1);
  PositionWeld weld;
  SortedKeyWeld oracle;
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 5000; ++k) {
      const Vector3 p{values[pick(random)], values[pick(random)], values[pick(random)]};
      bool added = false;
      const uint32_t before = weld.Size();
      const uint32_t expected = oracle.FindOrAdd(p);
      ASSERT_EQ(weld.FindOrAdd(p, added), expected) << k;
      EXPECT_EQ(added, expected == before) << k;
    }
    // A cleared weld starts over from index 0.
    weld.Clear();
    oracle = SortedKeyWeld();
  }
}

TEST(PositionWeldTest, NegativeZeroIsZeroAndNaNMatchesNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PositionWeld weld;
  bool added = false;
  EXPECT_EQ(weld.FindOrAdd({0, -0.0f, 1}, added), 0u);
  EXPECT_EQ(weld.FindOrAdd({-0.0f, 0, 1}, added), 0u);
  EXPECT_FALSE(added);
  EXPECT_EQ(weld.FindOrAdd({nan, 0, 1}, added), 1u);
  EXPECT_EQ(weld.FindOrAdd({nan, 0, 1}, added), 2u);
  EXPECT_TRUE(added);
  EXPECT_EQ(weld.Size(), 3u);
}

TEST(PositionWeldTest, KeepsIndicesAcrossGrowth) {
  PositionWeld weld;
  bool added = false;
  for (uint32_t k = 0; k < 10000; ++k) {
    ASSERT_EQ(weld.FindOrAdd({static_cast<float>(k), 0, 0}, added), k);
  }
  for (uint32_t k = 0; k < 10000; k += 7) {
    ASSERT_EQ(weld.FindOrAdd({static_cast<float>(k), 0, 0}, added), k);
    ASSERT_FALSE(added);
  }
}

}  // namespace
}  // namespace tsr
