/*
 * Checks a map kept as pairs sorted by key, where a lookup answers with the key's position and an
 * insert of a present key is refused. Fixed cases cover the edges. A long run of random edits is
 * then compared with std::map, whose ordering gives the expected positions.
 */
#include "system/containers/generic_set.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace tsr {
namespace {

using IndexSet = GenericSet<uint32_t, int>;

// The keys may come in any order but must differ; each gets ten times itself as its value.
IndexSet MakeSet(std::initializer_list<uint32_t> keys) {
  IndexSet set;
  for (uint32_t key : keys) EXPECT_TRUE(set.Insert(key, static_cast<int>(key) * 10));
  return set;
}

TEST(GenericSetTest, Find) {
  IndexSet set = MakeSet({40, 10, 30, 20, 50});
  struct Case {
    uint32_t key, expected;
  } cases[] = {
      {10, 0},
      {20, 1},
      {30, 2},
      {40, 3},
      {50, 4},  // every position
      {5, IndexSet::kNotFound},
      {0, IndexSet::kNotFound},  // below the first
      {51, IndexSet::kNotFound},
      {0xFFFFFFFF, IndexSet::kNotFound},  // above the last
      {15, IndexSet::kNotFound},
      {45, IndexSet::kNotFound},  // gaps
  };
  for (const Case& c : cases) EXPECT_EQ(set.Find(c.key), c.expected) << c.key;
  EXPECT_EQ(IndexSet().Find(0), IndexSet::kNotFound);
  EXPECT_EQ(*set.FindValue(30), 300);
  EXPECT_EQ(set.FindValue(31), nullptr);
}

TEST(GenericSetTest, InsertKeepsOrderAndRefusesDuplicates) {
  IndexSet set = MakeSet({7, 3, 9, 1});
  EXPECT_FALSE(set.Insert(3, -1));
  EXPECT_EQ(*set.FindValue(3), 30);
  EXPECT_EQ(set.InsertPosition(8), 3u);
  EXPECT_EQ(set.InsertPosition(0), 0u);
  EXPECT_EQ(set.InsertPosition(10), 4u);
  // The position comes from InsertPosition: among 1, 3, 7 and 9 it is 3 for key 8, which keeps the
  // keys sorted.
  set.InsertAt(set.InsertPosition(8), {8, 80});
  EXPECT_TRUE(set.Remove(1));
  EXPECT_FALSE(set.Remove(1));
  std::vector<uint32_t> keys;
  for (const auto& pair : set) keys.push_back(pair.first);
  EXPECT_EQ(keys, (std::vector<uint32_t>{3, 7, 8, 9}));
  // The fifth key outgrew 4 slots; the removal does not shrink the storage.
  EXPECT_EQ(set.Capacity(), 9u);
}

TEST(GenericSetTest, MatchesStdMapUnderRandomEdits) {
  std::mt19937 random(1234);
  IndexSet set;
  std::map<uint32_t, int> reference;
  for (int step = 0; step < 4000; ++step) {
    uint32_t key = random() % 300;
    if (random() % 3 == 0) {
      EXPECT_EQ(set.Remove(key), reference.erase(key) == 1);
    } else {
      // emplace leaves a present key's value alone, which is the rule Insert follows too.
      EXPECT_EQ(set.Insert(key, step), reference.emplace(key, step).second);
    }
    // Probes reach 309 while keys stop at 299, so some are absent whatever the set holds.
    uint32_t probe = random() % 310;
    auto it = reference.find(probe);
    uint32_t expected = it == reference.end()
                            ? IndexSet::kNotFound
                            : static_cast<uint32_t>(std::distance(reference.begin(), it));
    ASSERT_EQ(set.Find(probe), expected) << "step " << step;
  }
  ASSERT_EQ(set.Count(), reference.size());
  uint32_t i = 0;
  for (const auto& [key, value] : reference) {
    EXPECT_EQ(set[i].first, key);
    EXPECT_EQ(set[i++].second, value);
  }
}

}  // namespace
}  // namespace tsr
