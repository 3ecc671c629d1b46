/*
 * Tests an open-addressing hash map down to its slot layout. A hash splits into a home slot, taken
 * from the bits above the lowest seven, and a tag of those seven bits, kept in one control byte
 * per slot; 0x80 marks an empty slot and 0xFE a deleted one. Lookups probe linearly from the home
 * slot and answer with the capacity when the key is absent. The tests check growth, rebuilds,
 * copies, string keys and ownership, then compare random runs with std::unordered_map and the
 * group probes with a slot-by-slot model.
 */
#include "system/containers/hash_map.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "container_test_items.h"
#include "system/containers/string_hash_map.h"

namespace tsr {
namespace {

using test::CountedItem;
using test::NoLeakTest;
using test::Tracked;
using IntMap = Uint32HashMap<int>;

// The capacity must be a power of two for the mask to act as a remainder. Key 1 hashes to
// 0x8601B62C: shifted by 7 and masked with 15 that is slot 12, and its tag is 0x2C.
uint32_t HomeSlot(uint32_t key, uint32_t capacity) {
  return (HashKeyTraits<uint32_t>::Hash(key) >> 7) & (capacity - 1);
}

// The first `n` keys from `start` whose home slot in a 16-slot table is `home`.
std::vector<uint32_t> KeysWithHome(uint32_t home, uint32_t n, uint32_t start = 0) {
  // Scans upward until enough keys collide; inserted into an empty table in turn, they fill a run
  // of slots from `home`.
  std::vector<uint32_t> keys;
  for (uint32_t key = start; keys.size() < n; ++key) {
    if (HomeSlot(key, 16) == home) keys.push_back(key);
  }
  return keys;
}

TEST(HashMapHashTest, IntegerAndPointerKeys) {
  struct Case {
    uint64_t key;
    uint32_t hash;
  } cases[] = {
      {0, 0x8601B7DF},          {1, 0x8601B62C},           {0x84222325, 0},
      {0xFFFFFFFF, 0x79FE466E}, {0x123456789, 0x7479B044},  // only the low 32 bits count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HashKeyTraits<uint64_t>::Hash(c.key), c.hash) << c.key;
    EXPECT_EQ(HashKeyTraits<const void*>::Hash(reinterpret_cast<const void*>(c.key)), c.hash);
  }
  EXPECT_EQ(HashKeyTraits<uint32_t>::Hash(1), 0x8601B62Cu);
}

TEST(HashMapHashTest, TextKeys) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {
      {nullptr, 0},
      {"", 0},
      {"a", 97},
      {"ab", 97 * 37 + 98},
      {"Hello", 0x085B6590},
      {"\xFF", 0xFFFFFFFF},  // bytes are signed
      {"\x80"
       "a",
       0xFFFFEDE1},  // -128 * 37 + 97
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HashTextKey(c.text), c.hash) << (c.text ? c.text : "(null)");
  }

  // Every length around the four-character steps against the one-character rule.
  std::string text;
  for (int length = 0; length < 40; ++length) {
    uint32_t expected = 0;
    for (char ch : text) expected = expected * 37 + static_cast<uint32_t>(static_cast<int8_t>(ch));
    EXPECT_EQ(HashTextKey(text.c_str()), expected) << length;
    // The added bytes lie between 0x41 and 0xFE: never zero, which would end the C string early,
    // and partly above 0x7F, which checks that they count as negative.
    text.push_back(static_cast<char>(0x41 + length * 53 % 190));
  }
}

TEST(HashMapTest, EntriesLandAtTheirHomeWithTheirTag) {
  IntMap map;
  EXPECT_EQ(map.Find(5), 0u);  // no table: capacity 0 is "absent"
  EXPECT_TRUE(map.Insert(5, 50));
  EXPECT_EQ(map.Capacity(), 16u);
  uint32_t slot = map.Find(5);
  EXPECT_EQ(slot, HomeSlot(5, 16));
  EXPECT_EQ(map.ControlAt(slot), HashKeyTraits<uint32_t>::Hash(5) & 0x7F);
  for (uint32_t i = 0; i < 16; ++i) {
    if (i != slot) {
      EXPECT_EQ(map.ControlAt(i), 0x80) << i;
    }
  }
  EXPECT_EQ(map.Find(6), 16u);
}

TEST(HashMapTest, InsertOfAPresentKeyChangesNothing) {
  IntMap map;
  EXPECT_TRUE(map.Insert(7, 1));
  EXPECT_FALSE(map.Insert(7, 2));
  EXPECT_EQ(*map.Get(7), 1);
  EXPECT_EQ(map.Count(), 1u);
}

TEST(HashMapTest, ThirteenthInsertDoublesTheTable) {
  IntMap map;
  for (uint32_t key = 0; key < 12; ++key) map.Insert(key, key);
  EXPECT_EQ(map.Capacity(), 16u);  // 11/16 <= 0.7 before the 12th
  map.Insert(12, 12);              // 12/16 > 0.7 and > 0.4
  EXPECT_EQ(map.Capacity(), 32u);
  for (uint32_t key = 0; key < 13; ++key) EXPECT_EQ(*map.Get(key), static_cast<int>(key));
}

TEST(HashMapTest, EraseAndReinsertRebuildsInPlace) {
  IntMap map;
  for (uint32_t key = 0; key < 5; ++key) map.Insert(key, key);
  uint32_t max_deleted = 0;
  for (uint32_t key = 5; key < 2005; ++key) {
    // Each insert finds 4 live entries. With 7 deleted slots the load is 11/16 = 0.6875 and
    // passes; with 8 it would be 12/16 = 0.75, and as 4/16 stays below 0.4 the table is rebuilt at
    // the same size.
    ASSERT_TRUE(map.Erase(key - 5));
    ASSERT_TRUE(map.Insert(key, key));
    max_deleted = std::max(max_deleted, map.DeletedCount());
  }
  EXPECT_EQ(map.Capacity(), 16u);  // 5 live of 16 never doubles
  EXPECT_EQ(map.Count(), 5u);
  EXPECT_LE(max_deleted, 7u);  // (live + deleted) stays within 0.7 of the table
  for (uint32_t key = 2000; key < 2005; ++key) EXPECT_TRUE(map.Contains(key));
  EXPECT_FALSE(map.Erase(3));
}

TEST(HashMapTest, ProbesPassDeletedSlotsAndStopAtEmptyOnes) {
  const std::vector<uint32_t> keys = KeysWithHome(3, 5);
  IntMap map;
  for (int i = 0; i < 3; ++i) map.Insert(keys[i], i);
  EXPECT_EQ(map.Find(keys[2]), 5u);  // home 3, then 4, then 5

  EXPECT_TRUE(map.Erase(keys[1]));
  EXPECT_EQ(map.ControlAt(4), 0xFE);
  EXPECT_EQ(map.Find(keys[2]), 5u);   // passes the deleted slot
  EXPECT_EQ(map.Find(keys[3]), 16u);  // stops at the empty slot 6

  // An insert may not settle for the first free slot it meets: the key can lie beyond a deleted
  // one, so the probe goes on to an empty slot, here 6, before it decides.
  EXPECT_TRUE(map.Insert(keys[3], 3));  // the first free slot is the deleted one
  EXPECT_EQ(map.Find(keys[3]), 4u);
  EXPECT_EQ(map.DeletedCount(), 1u);     // reuse does not lower the count
  EXPECT_FALSE(map.Insert(keys[2], 9));  // still found past the reused slot

  map.Rehash(16);  // same size: only the flags go
  EXPECT_EQ(map.DeletedCount(), 0u);
  EXPECT_EQ(map.Find(keys[2]), 5u);
  EXPECT_EQ(map.Find(keys[3]), 4u);
}

TEST(HashMapTest, ProbingWrapsAroundTheEnd) {
  const std::vector<uint32_t> keys = KeysWithHome(15, 3);
  IntMap map;
  for (uint32_t key : keys) map.Insert(key, 0);
  EXPECT_EQ(map.Find(keys[0]), 15u);
  EXPECT_EQ(map.Find(keys[1]), 0u);
  EXPECT_EQ(map.Find(keys[2]), 1u);
}

// A map of the given capacity holding nothing.
IntMap EmptyMapOfCapacity(uint32_t capacity) {
  IntMap map;
  // Zero leaves the map without a table, whereas Rehash would give it one of at least 16 slots.
  if (capacity) map.Rehash(capacity);
  return map;
}

IntMap MapWithKeys(uint32_t count, uint32_t offset = 0) {
  IntMap map;
  for (uint32_t key = 0; key < count; ++key) map.Insert(key + offset, key * 3);
  return map;
}

TEST(HashMapTest, CopyFromSizesTheTable) {
  // The rule in numbers: 12 entries in 16 slots are 0.75, so that table stays; 110 in 128 are
  // 0.86, above 0.8, so a new one is sized from trunc(110 * 1.3) = 143, rounded up to 256.
  struct Case {
    uint32_t capacity, live, expected;
  } cases[] = {
      {0, 0, 0},                                      // nothing to copy: no table either
      {0, 5, 16},   {0, 13, 16},                      // max(16, trunc(13 * 1.3) = 16)
      {0, 50, 128},                                   // trunc(50 * 1.3) = 65
      {64, 5, 64},  {16, 12, 16},                     // fits within 0.8: kept
      {16, 20, 32}, {128, 110, 256}, {256, 20, 256},  // never shrinks
  };
  for (const Case& c : cases) {
    IntMap other = MapWithKeys(c.live, 1000);
    IntMap map = EmptyMapOfCapacity(c.capacity);
    map.Insert(1, 1);  // whatever was there goes
    map.Erase(1);
    // The insert above built a table even for a starting capacity of 0, and such a row needs it
    // gone again.
    if (c.capacity == 0) map.FreeStorage();
    map.CopyFrom(other);
    EXPECT_EQ(map.Capacity(), c.expected) << c.capacity << " <- " << c.live;
    EXPECT_EQ(map.Count(), c.live);
    EXPECT_EQ(map.DeletedCount(), 0u);
    for (uint32_t key = 1000; key < 1000 + c.live; ++key) {
      ASSERT_NE(map.Get(key), nullptr);
      EXPECT_EQ(*map.Get(key), static_cast<int>((key - 1000) * 3));
    }
    EXPECT_FALSE(map.Contains(1));
  }
}

TEST(HashMapTest, CopyFromAtTheSameSizeKeepsTheSlots) {
  IntMap other = MapWithKeys(20);
  IntMap map = EmptyMapOfCapacity(other.Capacity());
  map.CopyFrom(other);
  ASSERT_EQ(map.Capacity(), other.Capacity());
  for (uint32_t slot = 0; slot < map.Capacity(); ++slot) {
    ASSERT_EQ(map.ControlAt(slot), other.ControlAt(slot)) << slot;
    if (map.IsLive(slot)) {
      EXPECT_EQ(map.EntryAt(slot).key, other.EntryAt(slot).key);
    }
  }
  map.CopyFrom(map);  // onto itself: nothing
  EXPECT_EQ(map.Count(), 20u);
}

TEST(HashMapTest, CopyFromLeavesTheOthersDeletedSlotsBehind) {
  IntMap other = MapWithKeys(20);
  // Erasing 0, 3 and so on up to 18 leaves 13 entries; the copy brings only these, without the 7
  // deleted slots.
  for (uint32_t key = 0; key < 20; key += 3) other.Erase(key);
  IntMap map;
  map.CopyFrom(other);
  EXPECT_EQ(map.Count(), other.Count());
  EXPECT_EQ(map.DeletedCount(), 0u);
  for (uint32_t key = 0; key < 20; ++key) EXPECT_EQ(map.Contains(key), key % 3 != 0) << key;
}

TEST(HashMapTest, RehashRoundsUpToATableThatFits) {
  struct Case {
    uint32_t live, requested, expected;
  } cases[] = {
      {10, 16, 16}, {10, 8, 16},   // a power of two, 16 at least
      {10, 20, 32}, {20, 16, 32},  // room for every entry and a free slot
      {40, 0, 64},
  };
  for (const Case& c : cases) {
    // The 40 keys take 64 slots, so the first four rows also show Rehash shrinking the table. 20
    // entries cannot fit the 16 asked for and get 32; a table filled to its last slot would leave
    // probes no empty slot to stop at.
    IntMap map = MapWithKeys(40);
    for (uint32_t key = c.live; key < 40; ++key) map.Erase(key);
    map.Rehash(c.requested);
    EXPECT_EQ(map.Capacity(), c.expected) << c.live << " in " << c.requested;
    EXPECT_EQ(map.DeletedCount(), 0u);
    for (uint32_t key = 0; key < 40; ++key) EXPECT_EQ(map.Contains(key), key < c.live);
  }
}

TEST(HashMapTest, IteratesLiveEntriesInSlotOrder) {
  IntMap map = MapWithKeys(10);
  map.Erase(4);
  std::vector<uint32_t> slots;
  int sum = 0;
  for (auto it = map.begin(); it != map.end(); ++it) {
    slots.push_back(it.Slot());
    sum += it->value;
  }
  EXPECT_EQ(slots.size(), 9u);
  EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
  EXPECT_EQ(sum, 3 * (45 - 4));
}

TEST(PointerHashSetTest, HoldsPointers) {
  int a = 0, b = 0;
  PointerHashSet set;
  EXPECT_TRUE(set.Insert(&a));
  EXPECT_FALSE(set.Insert(&a));
  EXPECT_TRUE(set.Contains(&a));
  EXPECT_FALSE(set.Contains(&b));
  EXPECT_TRUE(set.Erase(&a));
  EXPECT_TRUE(set.IsEmpty());
  static_assert(sizeof(PointerHashSet::Entry) == 8);
}

class HashMapOwnershipTest : public NoLeakTest {};

TEST_F(HashMapOwnershipTest, EntriesAreReleasedExactlyOnce) {
  HashMap<uint32_t, CountedItem> map;
  // A table more than 0.7 full doubles at the next insert: the 13th, 24th, 46th and 91st take it
  // to 32, 64, 128 and 256 slots, and each rebuild has to carry the items over without leaving a
  // reference behind.
  for (uint32_t key = 0; key < 100; ++key) map.Insert(key, CountedItem(key));  // rebuilds
  EXPECT_EQ(Tracked::live, 100);
  for (uint32_t key = 0; key < 100; key += 2) map.Erase(key);
  EXPECT_EQ(Tracked::live, 50);  // erased values go at once
  {
    HashMap<uint32_t, CountedItem> copy;
    copy.CopyFrom(map);
    EXPECT_EQ(copy.Get(1u)->RefCount(), 2);
    HashMap<uint32_t, CountedItem> moved(std::move(copy));
    EXPECT_EQ(moved.Get(1u)->RefCount(), 2);
  }
  EXPECT_EQ(map.Get(1u)->RefCount(), 1);
  // A rebuild at the same size carries the live items over once more; the count of 1 shows that no
  // copy stayed behind.
  map.Rehash(map.Capacity());
  EXPECT_EQ(map.Get(99u)->RefCount(), 1);
  map.Clear();
  EXPECT_EQ(Tracked::live, 0);
  EXPECT_EQ(map.Capacity(), 256u);
}

TEST(HashMapDifferentialTest, MatchesUnorderedMap) {
  std::mt19937 random(42);
  IntMap map;
  std::unordered_map<uint32_t, int> reference;
  for (int step = 0; step < 200000; ++step) {
    // A key range that the table outgrows and shrinks back from, so both rebuilds happen.
    uint32_t range = step % 40000 < 20000 ? 3000 : 60;
    uint32_t key = random() % range;
    // Inserts come twice as often as erases, so about two thirds of the keys in range tend to be
    // present.
    switch (random() % 4) {
      case 0:
      case 1:
        ASSERT_EQ(map.Insert(key, step), reference.emplace(key, step).second) << step;
        break;
      case 2:
        ASSERT_EQ(map.Erase(key), reference.erase(key) == 1) << step;
        break;
      default: {
        auto it = reference.find(key);
        const int* value = map.Get(key);
        ASSERT_EQ(value != nullptr, it != reference.end()) << step;
        if (value) {
          ASSERT_EQ(*value, it->second);
        }
      }
    }
    ASSERT_EQ(map.Count(), reference.size());
  }
  for (const auto& [key, value] : reference) EXPECT_EQ(*map.Get(key), value);
}

// The header lies directly before the text, so stepping back by its size from data() reaches the
// reference count. Call it only with a non-empty string: the empty one is null and has no header
// before it.
const StringBlockHeader* HeaderOf(const DynStringBase& string) {
  return reinterpret_cast<const StringBlockHeader*>(string.data() - sizeof(StringBlockHeader));
}

TEST(StringKeyHashMapTest, ComparesTextsAndAlwaysAdds) {
  char first[] = "name";
  char second[] = "name";
  StringKeyHashMap<uint32_t> map;
  EXPECT_TRUE(map.Insert(first, 1));
  EXPECT_TRUE(map.Insert(second, 2));  // no presence test
  EXPECT_EQ(map.Count(), 2u);
  EXPECT_EQ(*map.Get("name"), 1u);  // the entry met first along the probe
  EXPECT_EQ(map.Get("nam"), nullptr);
  EXPECT_TRUE(map.Insert(nullptr, 3));
  EXPECT_EQ(*map.Get(static_cast<const char*>(nullptr)), 3u);
  // Null and "" both hash to 0, so they share a home slot and a tag, and only the key comparison
  // keeps them apart.
  EXPECT_EQ(map.Get(""), nullptr);  // null matches only null
}

TEST(StringHashSetTest, HoldsOneReferencePerKey) {
  DynStringBase name("module");
  ASSERT_EQ(HeaderOf(name)->count.load(), 1);
  {
    StringHashSet<int> set;
    EXPECT_TRUE(set.Insert(name, 1));
    EXPECT_EQ(HeaderOf(name)->count.load(), 2);
    EXPECT_FALSE(set.Insert(DynStringBase("module"), 2));
    EXPECT_EQ(*set.Get("module"), 1);  // looked up by plain text
    EXPECT_TRUE(set.Insert(DynStringBase(), 3));
    EXPECT_EQ(*set.Get(""), 3);  // the empty engine string is null
    // Clear, Erase and the destructor are each checked for giving the key's reference back, hence
    // the inserts in between.
    set.Clear();
    EXPECT_EQ(HeaderOf(name)->count.load(), 1);
    set.Insert(name, 4);
    set.Erase(name);
    EXPECT_EQ(HeaderOf(name)->count.load(), 1);
    set.Insert(name, 5);
  }
  EXPECT_EQ(HeaderOf(name)->count.load(), 1);
}

TEST(StringHashSetTest, MatchesUnorderedMap) {
  std::mt19937 random(7);
  StringHashSet<int> set;
  std::unordered_map<std::string, int> reference;
  for (int step = 0; step < 20000; ++step) {
    std::string key = "k" + std::to_string(random() % 500);
    if (random() % 3 == 0) {
      ASSERT_EQ(set.Erase(key.c_str()), reference.erase(key) == 1);
    } else {
      // The DynStringBase dies with the statement; the reference kept in the entry is what lets
      // later lookups compare against its text.
      ASSERT_EQ(set.Insert(DynStringBase(key.c_str()), step), reference.emplace(key, step).second);
    }
  }
  ASSERT_EQ(set.Count(), reference.size());
  for (const auto& [key, value] : reference) EXPECT_EQ(*set.Get(key.c_str()), value);
}

// Slot-by-slot linear probing, the rule every group probe must answer like.
struct ScalarProbe {
  const std::vector<uint8_t>& control;
  // Answers with the key's slot, or with the capacity when the key is absent. A deleted byte,
  // 0xFE, matches neither test and is stepped over; counting n limits the walk to one round even
  // without an empty slot.
  uint32_t Find(uint32_t hash, uint32_t key_slot) const {
    const uint32_t capacity = static_cast<uint32_t>(control.size());
    for (uint32_t n = 0, i = (hash >> 7) & (capacity - 1); n < capacity;
         ++n, i = (i + 1) & (capacity - 1)) {
      if (control[i] == (hash & 0x7F) && i == key_slot) return i;
      if (control[i] == 0x80) return capacity;
    }
    return capacity;
  }
  // The capacity as an answer means that nothing can be inserted: the key is present, or no slot
  // is free. The first free slot is remembered but returned only at an empty slot or after a full
  // round, because the key may still lie behind a deleted one.
  uint32_t FindForInsert(uint32_t hash, uint32_t key_slot) const {
    const uint32_t capacity = static_cast<uint32_t>(control.size());
    uint32_t free_slot = capacity;
    for (uint32_t n = 0, i = (hash >> 7) & (capacity - 1); n < capacity;
         ++n, i = (i + 1) & (capacity - 1)) {
      if (control[i] == (hash & 0x7F) && i == key_slot) return capacity;
      if ((control[i] & 0x80) && free_slot == capacity) free_slot = i;
      if (control[i] == 0x80) return free_slot;
    }
    return free_slot;
  }
  uint32_t FirstFree(uint32_t hash) const {
    const uint32_t capacity = static_cast<uint32_t>(control.size());
    for (uint32_t n = 0, i = (hash >> 7) & (capacity - 1); n < capacity;
         ++n, i = (i + 1) & (capacity - 1)) {
      // Both free marks have the top bit set, and a tag never does, as it has only seven bits.
      if (control[i] & 0x80) return i;
    }
    return capacity;
  }
};

// Both group kinds (the compiled-in one and the portable one) against slot-by-slot probing,
// from every home slot, over tables with few free slots so that probes wrap around the end;
// the key sits in a chosen live slot with its tag.
template <typename G>
void ExpectGroupProbesMatchScalar() {
  std::mt19937 random(99);
  for (uint32_t capacity : {16u, 32u, 64u}) {
    for (int round = 0; round < 60; ++round) {
      std::vector<uint8_t> control(capacity);
      for (uint8_t& c : control) {
        // Of 16 picks one gives an empty slot, two a deleted one and thirteen a tag from 0 to 3.
        // With so few tags many slots share the sought one, and the key comparison has to reject
        // them.
        const uint32_t pick = random() % 16;
        c = pick == 0 ? 0x80 : pick < 3 ? 0xFE : static_cast<uint8_t>(random() % 4);
      }
      if (round % 3 == 0) {
        for (uint8_t& c : control) {
          if (c == 0x80) c = 0xFE;  // no empty slot but one
        }
      }
      control[random() % capacity] = 0x80;  // a map always keeps one, which ends every probe
      const ScalarProbe scalar{control};
      // The block a map keeps: the control bytes, then copies of the first ones.
      std::vector<uint8_t> block(control);
      // The copies let a group that starts near the end read on past it and see the bytes it would
      // meet after wrapping to slot 0.
      block.insert(block.end(), control.begin(), control.begin() + hash_map_internal::kClonedBytes);
      for (uint32_t home = 0; home < capacity; ++home) {
        for (uint32_t tag = 0; tag < 4; ++tag) {
          // Put together from the wanted parts: home slot 5 with tag 2 is 5 * 128 + 2 = 642, which
          // splits into the same two again.
          const uint32_t hash = (home << 7) | tag;
          // The slot may turn out free or hold another tag; the key then counts as absent, so
          // misses are covered as well as hits.
          const uint32_t key_slot = random() % capacity;
          bool compared_free = false;
          auto is_key = [&](uint32_t slot) {
            // Notes a call for a free slot, which the probes must not make: there is no key there
            // to compare.
            compared_free |= control[slot] >= 0x80;
            // As a key comparison does: a slot reported for a tag it does not hold (the
            // portable group may do that) holds another key.
            return slot == key_slot && control[slot] == tag;
          };
          const uint32_t found =
              hash_map_internal::FindSlot<G>(block.data(), capacity, hash, is_key);
          const uint32_t for_insert =
              hash_map_internal::FindSlotForInsert<G>(block.data(), capacity, hash, is_key);
          const uint32_t first_free =
              hash_map_internal::FirstFreeSlot<G>(block.data(), capacity, hash);
          if (found != scalar.Find(hash, key_slot) ||
              for_insert != scalar.FindForInsert(hash, key_slot) ||
              first_free != scalar.FirstFree(hash)) {
            ADD_FAILURE() << "capacity " << capacity << " home " << home << " tag " << tag
                          << " key slot " << key_slot << ": found " << found << " want "
                          << scalar.Find(hash, key_slot) << ", for insert " << for_insert
                          << " want " << scalar.FindForInsert(hash, key_slot) << ", first free "
                          << first_free << " want " << scalar.FirstFree(hash);
            return;
          }
          ASSERT_FALSE(compared_free) << "a free slot's entry was compared";
        }
      }
    }
  }
}

TEST(HashMapProbeTest, GroupProbesMatchSlotBySlotProbing) {
  // Running both covers the portable kind too on a build whose compiled-in group is a different
  // one.
  ExpectGroupProbesMatchScalar<hash_map_internal::Group>();
  ExpectGroupProbesMatchScalar<hash_map_internal::PortableGroup>();
}

}  // namespace
}  // namespace tsr
