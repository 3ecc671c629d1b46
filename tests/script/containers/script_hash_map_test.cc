// The script map table: growth steps, present keys (also behind a deleted slot), colliding keys
// through rebuilds, the key hashes, what Clear and destruction release, every key and value form
// through the run-time layouts, and random insertions against std::unordered_map.

#include "script/containers/script_hash_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/context/script_context.h"
#include "script/types/script_class.h"
#include "script/values/value_rules.h"
#include "support/script/script_module.h"

namespace tsr {
namespace {

using test::ScriptModule;
using IntSlot = ScriptHashMapSlot<int32_t, int32_t>;
constexpr auto kUsed = ScriptHashSlotState::kUsed;

template <typename Key, typename Value>
ScriptHashMapSlot<Key, Value>* SlotsOf(const ScriptHashMap& map) {
  return static_cast<ScriptHashMapSlot<Key, Value>*>(map.slots);
}

bool SameKey(int32_t a, int32_t b) {
  return a == b;
}
bool SameKey(ScriptString a, ScriptString b) {
  return std::strcmp(a.text, b.text) == 0;
}

// The used slot holding the key, found by walking every slot (independent of the probe).
template <typename Key, typename Value>
ScriptHashMapSlot<Key, Value>* Lookup(const ScriptHashMap& map, Key key) {
  ScriptHashMapSlot<Key, Value>* slots = SlotsOf<Key, Value>(map);
  for (uint32_t i = 0; i < map.capacity; ++i) {
    if (slots[i].state == kUsed && SameKey(slots[i].key, key)) return &slots[i];
  }
  return nullptr;
}

IntSlot* InsertInt(ScriptHashMap* map, int32_t key) {
  return ScriptHashMap::InsertNew<int32_t, int32_t>(map, key);
}
IntSlot* FindInt(const ScriptHashMap& map, int32_t key) {
  return Lookup<int32_t, int32_t>(map, key);
}
IntSlot* IntSlotAt(const ScriptHashMap& map, uint32_t index) {
  return &SlotsOf<int32_t, int32_t>(map)[index];
}

// Turns the key's slot into a deleted one the way a removal must.
void RemoveIntKey(ScriptHashMap* map, int32_t key) {
  IntSlot* slot = FindInt(*map, key);
  ASSERT_NE(slot, nullptr);
  slot->state = ScriptHashSlotState::kDeleted;
  --map->count;
  ++map->tombstones;
}

class ScriptHashMapTest : public ::testing::Test {
 protected:
  ~ScriptHashMapTest() override { DestroyScriptHashMap(&map_, key_form_, value_form_); }

  // The test's map, destroyed with the test by the given forms.
  ScriptHashMap* NewMap(ElementForm key, ElementForm value) {
    key_form_ = key;
    value_form_ = value;
    return &map_;
  }

  ScriptString Text(const std::string& text) {
    ScriptString value;
    ScriptStrings::FromText(&value, text.c_str());
    return value;
  }

  uint32_t FreeBlocks() const {
    uint32_t total = 0;
    for (uint32_t count : m_.root()->freeCounts) total += count;
    return total;
  }

  ScriptModule m_;
  ScriptHashMap map_{nullptr, 0, 0, 0};
  ElementForm key_form_ = ElementForm::kInt;
  ElementForm value_form_ = ElementForm::kInt;
};

TEST_F(ScriptHashMapTest, FirstKeyAllocatesEightSlotsFifthSixteenNinthThirtyTwo) {
  ScriptHashMap* map = NewMap(ElementForm::kInt, ElementForm::kInt);
  EXPECT_EQ(map->capacity, 0u);
  EXPECT_EQ(map->slots, nullptr);
  const uint32_t expected[] = {8, 8, 8, 8, 16, 16, 16, 16, 32};
  for (int32_t i = 0; i < 9; ++i) {
    ASSERT_NE(InsertInt(map, i * 7), nullptr);
    EXPECT_EQ(map->capacity, expected[i]) << "key " << i + 1;
    EXPECT_EQ(map->count, static_cast<uint32_t>(i + 1));
  }
}

TEST_F(ScriptHashMapTest, PresentKeyReturnsNullAndChangesNothing) {
  ScriptHashMap* map = NewMap(ElementForm::kInt, ElementForm::kInt);
  for (int32_t key : {1, 2, 3}) InsertInt(map, key)->value = key;

  EXPECT_EQ(InsertInt(map, 2), nullptr);
  EXPECT_EQ(map->count, 3u);
  EXPECT_EQ(map->tombstones, 0u);
  EXPECT_EQ(map->capacity, 8u);
  EXPECT_EQ(FindInt(*map, 2)->value, 2);

  // Half full: the rebuild test comes before the key is looked at.
  InsertInt(map, 4);
  EXPECT_EQ(InsertInt(map, 4), nullptr);
  EXPECT_EQ(map->capacity, 16u);
  EXPECT_EQ(map->count, 4u);
}

TEST_F(ScriptHashMapTest, DeletedSlotOnThePathDoesNotHideAPresentKey) {
  // 0, 8 and 16 start at slot 0 with step 1 in 8 slots: 8 sits behind 0's slot.
  ScriptHashMap* map = NewMap(ElementForm::kInt, ElementForm::kInt);
  InsertInt(map, 0);
  InsertInt(map, 8)->value = 80;
  ASSERT_EQ(IntSlotAt(*map, 1), (FindInt(*map, 8)));
  RemoveIntKey(map, 0);

  EXPECT_EQ(InsertInt(map, 8), nullptr);
  EXPECT_EQ(map->count, 1u);
  EXPECT_EQ(map->tombstones, 1u);
  EXPECT_EQ(FindInt(*map, 8)->value, 80);

  // A new key takes the deleted slot and the tombstone goes.
  IntSlot* claimed = InsertInt(map, 16);
  EXPECT_EQ(claimed, IntSlotAt(*map, 0));
  EXPECT_EQ(map->count, 2u);
  EXPECT_EQ(map->tombstones, 0u);
}

TEST_F(ScriptHashMapTest, RebuildSweepsTombstonesAtTheSameCapacity) {
  ScriptHashMap* map = NewMap(ElementForm::kInt, ElementForm::kInt);
  for (int32_t key : {1, 2, 3, 4}) InsertInt(map, key);
  RemoveIntKey(map, 1);
  RemoveIntKey(map, 2);
  // 2 live + 2 deleted reach half of 8 while the live pairs alone do not.
  ASSERT_NE(InsertInt(map, 5), nullptr);
  EXPECT_EQ(map->capacity, 8u);
  EXPECT_EQ(map->tombstones, 0u);
  EXPECT_EQ(map->count, 3u);
  for (int32_t key : {3, 4, 5}) EXPECT_NE(FindInt(*map, key), nullptr) << key;
}

TEST_F(ScriptHashMapTest, KeysSharingAStartSlotSurviveEveryRebuild) {
  // Multiples of 2^20 share start slot 0 and step 1 in every table up to 2^20 slots.
  ScriptHashMap* map = NewMap(ElementForm::kInt, ElementForm::kInt);
  constexpr int32_t kKeys = 20;
  for (int32_t k = 0; k < kKeys; ++k) {
    InsertInt(map, k << 20)->value = k;
  }
  EXPECT_EQ(map->capacity, 64u);
  for (int32_t k = 0; k < kKeys; ++k) {
    EXPECT_EQ(InsertInt(map, k << 20), nullptr) << k;
    const IntSlot* slot = FindInt(*map, k << 20);
    ASSERT_NE(slot, nullptr) << k;
    EXPECT_EQ(slot->value, k);
  }
  EXPECT_EQ(map->count, static_cast<uint32_t>(kKeys));
}

TEST_F(ScriptHashMapTest, KeyHashes) {
  EXPECT_EQ(ScriptHashMapKeyHash(int32_t{-1}), 4294967295u);
  EXPECT_EQ(ScriptHashMapKeyHash(int32_t{123}), 123u);
  EXPECT_EQ(ScriptHashMapKeyHash(reinterpret_cast<Instance*>(uintptr_t{0x12345678ABCDEF01})),
            0xABCDEF01u);

  // h = h * 37 + c; A-Z count as a-z, other bytes (signed) as they are.
  struct TextCase {
    const char* text;
    uint32_t hash;
  } const cases[] = {
      {"", 0},
      {"key", (107u * 37 + 101) * 37 + 121},
      {"Key", (107u * 37 + 101) * 37 + 121},
      {"KEY", (107u * 37 + 101) * 37 + 121},
      {"@", 64},
      {"A", 97},
      {"Z", 122},
      {"[", 91},
      {"ABCD", ((97u * 37 + 98) * 37 + 99) * 37 + 100},
      {"\xC3", static_cast<uint32_t>(-61)},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ScriptHashMapKeyHash(ScriptString{const_cast<char*>(c.text)}), c.hash) << c.text;
  }
  // Longer texts go four bytes a step: the same value as one byte at a time, whatever the
  // length left over.
  for (const char* long_text : {"H\xC3\xA9llo, W\xC3\xB6rld of Maps", "Hello, World of Maps",
                                "Hello, World of Map", "Hello, World of Ma"}) {
    uint32_t byte_loop = 0;
    for (const char* p = long_text; *p != 0; ++p) {
      const int32_t c = static_cast<int8_t>(*p);
      byte_loop = byte_loop * 37 + static_cast<uint32_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    EXPECT_EQ(ScriptHashMapKeyHash(ScriptString{const_cast<char*>(long_text)}), byte_loop)
        << long_text;
  }

  // The hash places the key: -1 starts at the last of 8 slots.
  ScriptHashMap* map = NewMap(ElementForm::kInt, ElementForm::kInt);
  IntSlot* slot = InsertInt(map, -1);
  EXPECT_EQ(slot, IntSlotAt(*map, 7));
}

TEST_F(ScriptHashMapTest, TextKeysDifferingInCaseAreSeparateEntries) {
  using TextSlot = ScriptHashMapSlot<ScriptString, int32_t>;
  ScriptHashMap* map = NewMap(ElementForm::kString, ElementForm::kInt);
  const char* texts[] = {"Key", "key", "KEY"};
  for (int32_t i = 0; i < 3; ++i) {
    TextSlot* slot = ScriptHashMap::InsertNew<ScriptString, int32_t>(map, Text(texts[i]));
    ASSERT_NE(slot, nullptr) << texts[i];
    slot->value = i;
  }
  EXPECT_EQ(map->count, 3u);
  for (int32_t i = 0; i < 3; ++i) {
    // An equal text in another block is present; the caller keeps (and frees) its copy.
    ScriptString again = Text(texts[i]);
    EXPECT_EQ((ScriptHashMap::InsertNew<ScriptString, int32_t>(map, again)), nullptr);
    ScriptStrings::Release(&again);
    const ScriptString key{const_cast<char*>(texts[i])};
    EXPECT_EQ((Lookup<ScriptString, int32_t>(*map, key)->value), i);
  }
  EXPECT_EQ(map->count, 3u);
}

TEST_F(ScriptHashMapTest, ClearFreesTextKeysAndDropsStrongValuesKeepingTheBlock) {
  using Slot = ScriptHashMapSlot<ScriptString, StrongInstancePointer>;
  ManagedClass* node = m_.AddManagedClass("Node");
  std::vector<RefPtr<ManagedInstance>> objects;
  ScriptHashMap* map = NewMap(ElementForm::kString, ElementForm::kStrongRef);
  constexpr int kPairs = 6;  // the fifth rebuilds: moved values keep exactly their one count
  for (int i = 0; i < kPairs; ++i) {
    objects.push_back(MakeInstanceRef(node->NewInstance(false)));
    Slot* slot = ScriptHashMap::InsertNew<ScriptString, StrongInstancePointer>(
        map, Text("k" + std::to_string(i)));
    ASSERT_NE(slot, nullptr);
    slot->value = objects.back().Get();
    AddReference(slot->value);
  }
  ASSERT_EQ(map->capacity, 16u);
  for (const auto& object : objects) EXPECT_EQ(object->RefCount(), 2);
  const void* block = map->slots;
  const uint32_t free_before = FreeBlocks();

  ScriptHashMap::Clear<ScriptString, StrongInstancePointer>(map);

  EXPECT_EQ(FreeBlocks() - free_before, static_cast<uint32_t>(kPairs));
  for (const auto& object : objects) EXPECT_EQ(object->RefCount(), 1);
  EXPECT_EQ(map->slots, block);
  EXPECT_EQ(map->capacity, 16u);
  EXPECT_EQ(map->count, 0u);
  EXPECT_EQ(map->tombstones, 0u);
  for (uint32_t i = 0; i < map->capacity; ++i) {
    EXPECT_EQ((SlotsOf<ScriptString, StrongInstancePointer>(*map)[i].state),
              ScriptHashSlotState::kEmpty);
  }
  // The cleared map takes keys again without a new block.
  EXPECT_NE((ScriptHashMap::InsertNew<ScriptString, StrongInstancePointer>(map, Text("k0"))),
            nullptr);
  EXPECT_EQ(map->slots, block);
}

// Every key form with every value form through the run-time layouts: nine pairs (two
// rebuilds) keep their values, own one count or text each, and destruction releases them.
class ScriptHashMapFormsTest : public ScriptHashMapTest {
 protected:
  static constexpr int kPairs = 9;

  ScriptHashMapFormsTest() {
    Class* plain = m_.AddClass("Plain");
    ManagedClass* node = m_.AddManagedClass("Node");
    for (int i = 0; i < kPairs; ++i) {
      plain_.push_back(plain->NewInstance(false));
      nodes_.push_back(MakeInstanceRef(node->NewInstance(false)));
      trackers_.push_back(nodes_.back()->GetWeakRef());
    }
  }
  ~ScriptHashMapFormsTest() override {
    for (Instance* instance : plain_) instance->DeleteObject();
  }

  // A key of any key form, as the run-time layouts take it.
  union AnyKey {
    int32_t integer;
    Instance* object;
    ScriptString text;
  };

  // The i-th key of the form (texts are new VM blocks).
  AnyKey MakeKey(ElementForm form, int i) {
    AnyKey key{};
    if (form == ElementForm::kInt) key.integer = i * 8;
    if (form == ElementForm::kRawPointer) key.object = plain_[i];
    if (form == ElementForm::kStrongRef) {
      key.object = nodes_[i].Get();
      AddReference(nodes_[i].Get());  // the count a claimed slot takes over
    }
    if (form == ElementForm::kString) key.text = Text("k" + std::to_string(i));
    return key;
  }

  // Stores the i-th value of the form into an empty value cell, taking a count or a text.
  void StoreValue(ElementForm form, int i, void* cell) {
    switch (form) {
      case ElementForm::kInt:
        *static_cast<int32_t*>(cell) = i;
        break;
      case ElementForm::kFloat:
        *static_cast<float*>(cell) = i + 0.5f;
        break;
      case ElementForm::kVector:
        *static_cast<Vector3*>(cell) = Vector3{float(i), float(2 * i), float(3 * i)};
        break;
      case ElementForm::kString:
        ASSERT_EQ(static_cast<ScriptString*>(cell)->text, m_.root()->emptyString);
        *static_cast<ScriptString*>(cell) = Text("v" + std::to_string(i));
        break;
      case ElementForm::kRawPointer:
        *static_cast<Instance**>(cell) = plain_[i];
        break;
      case ElementForm::kStrongRef:
        ASSERT_EQ(*static_cast<ManagedInstance**>(cell), nullptr);
        *static_cast<ManagedInstance**>(cell) = nodes_[i].Get();
        AddReference(nodes_[i].Get());
        break;
      case ElementForm::kWeakRef:
        ASSERT_EQ(*static_cast<WeakPtrTracker**>(cell), nullptr);
        *static_cast<WeakPtrTracker**>(cell) = trackers_[i];
        AddReference(trackers_[i]);
        break;
      default:
        FAIL();
    }
  }

  bool HoldsValue(ElementForm form, int i, const void* cell) const {
    switch (form) {
      case ElementForm::kInt:
        return *static_cast<const int32_t*>(cell) == i;
      case ElementForm::kFloat:
        return *static_cast<const float*>(cell) == i + 0.5f;
      case ElementForm::kVector: {
        const auto* v = static_cast<const Vector3*>(cell);
        return v->x == float(i) && v->y == float(2 * i) && v->z == float(3 * i);
      }
      case ElementForm::kString:
        return std::strcmp(static_cast<const ScriptString*>(cell)->text,
                           ("v" + std::to_string(i)).c_str()) == 0;
      case ElementForm::kRawPointer:
        return *static_cast<Instance* const*>(cell) == plain_[i];
      case ElementForm::kStrongRef:
        return *static_cast<ManagedInstance* const*>(cell) == nodes_[i].Get();
      case ElementForm::kWeakRef:
        return *static_cast<WeakPtrTracker* const*>(cell) == trackers_[i];
      default:
        return false;
    }
  }

  // The counts each node and tracker carry beyond the test's own.
  void ExpectExtraCounts(int32_t strong, int32_t weak) const {
    for (int i = 0; i < kPairs; ++i) {
      EXPECT_EQ(nodes_[i]->RefCount(), 1 + strong) << i;
      EXPECT_EQ(trackers_[i]->RefCount(), 1 + weak) << i;
    }
  }

  std::vector<Instance*> plain_;
  std::vector<RefPtr<ManagedInstance>> nodes_;
  std::vector<WeakPtrTracker*> trackers_;
};

TEST_F(ScriptHashMapFormsTest, EveryKeyAndValueFormKeepsAndReleasesItsPairs) {
  const ElementForm key_forms[] = {ElementForm::kInt, ElementForm::kRawPointer,
                                   ElementForm::kStrongRef, ElementForm::kString};
  const ElementForm value_forms[] = {
      ElementForm::kInt,        ElementForm::kFloat,     ElementForm::kVector, ElementForm::kString,
      ElementForm::kRawPointer, ElementForm::kStrongRef, ElementForm::kWeakRef};
  for (ElementForm key_form : key_forms) {
    for (ElementForm value_form : value_forms) {
      SCOPED_TRACE(testing::Message()
                   << "key form " << int(key_form) << ", value form " << int(value_form));
      const ScriptHashMapLayout* layout = FindScriptHashMapLayout(key_form, value_form);
      ASSERT_NE(layout, nullptr);
      ScriptHashMap map{nullptr, 0, 0, 0};
      for (int i = 0; i < kPairs; ++i) {
        AnyKey key = MakeKey(key_form, i);
        auto* slot = static_cast<unsigned char*>(layout->insert_new(&map, &key));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(
            std::memcmp(slot + layout->key_offset, &key, key_form == ElementForm::kInt ? 4 : 8), 0);
        StoreValue(value_form, i, slot + layout->value_offset);
      }
      ASSERT_EQ(map.capacity, 32u);
      for (int i = 0; i < kPairs; ++i) {
        AnyKey key = MakeKey(key_form, i);
        const auto* slots = static_cast<const unsigned char*>(map.slots);
        bool found = false;
        for (uint32_t s = 0; s < map.capacity; ++s) {
          const unsigned char* slot = slots + s * layout->slot_size;
          if (*reinterpret_cast<const ScriptHashSlotState*>(slot) == kUsed &&
              HoldsValue(value_form, i, slot + layout->value_offset)) {
            found = true;
          }
        }
        EXPECT_TRUE(found) << "pair " << i;
        // The pair is present: the key is refused and stays the caller's.
        EXPECT_EQ(layout->insert_new(&map, &key), nullptr) << "pair " << i;
        if (key_form == ElementForm::kString) ScriptStrings::Release(&key.text);
        if (key_form == ElementForm::kStrongRef) ReleaseReference(nodes_[i].Get());
      }
      const int strong =
          (value_form == ElementForm::kStrongRef) + (key_form == ElementForm::kStrongRef);
      const bool weak = value_form == ElementForm::kWeakRef;
      ExpectExtraCounts(strong, weak ? 1 : 0);
      const uint32_t texts =
          kPairs * ((key_form == ElementForm::kString) + (value_form == ElementForm::kString));
      const uint32_t free_before = FreeBlocks();

      DestroyScriptHashMap(&map, key_form, value_form);

      EXPECT_EQ(FreeBlocks() - free_before, texts);
      ExpectExtraCounts(0, 0);
      EXPECT_EQ(map.slots, nullptr);
      EXPECT_EQ(map.capacity, 0u);
      EXPECT_EQ(map.count, 0u);
    }
  }
}

TEST_F(ScriptHashMapTest, FormsWithoutMapOperationsHaveNoLayout) {
  EXPECT_EQ(FindScriptHashMapLayout(ElementForm::kFloat, ElementForm::kInt), nullptr);
  EXPECT_EQ(FindScriptHashMapLayout(ElementForm::kVector, ElementForm::kInt), nullptr);
  EXPECT_EQ(FindScriptHashMapLayout(ElementForm::kNone, ElementForm::kInt), nullptr);
  EXPECT_EQ(FindScriptHashMapLayout(ElementForm::kInt, ElementForm::kNone), nullptr);
  // A map owns a managed key by a count, never through a weak tracker.
  EXPECT_EQ(FindScriptHashMapLayout(ElementForm::kWeakRef, ElementForm::kInt), nullptr);
}

// Random insertions, many of present keys, checked against std::unordered_map: the results,
// the count, the load limit, and every stored pair.
template <typename Key, typename MakeKey, typename KeyText, typename FreeKey>
void CheckAgainstUnorderedMap(ScriptHashMap* map, int operations, MakeKey make_key,
                              KeyText key_text, FreeKey free_key) {
  std::mt19937 random(20261216);
  std::unordered_map<std::string, int32_t> expected;
  for (int32_t i = 0; i < operations; ++i) {
    Key key = make_key(random);
    const bool inserted = expected.try_emplace(key_text(key), i).second;
    ScriptHashMapSlot<Key, int32_t>* slot = ScriptHashMap::InsertNew<Key, int32_t>(map, key);
    ASSERT_EQ(slot != nullptr, inserted) << key_text(key);
    if (slot != nullptr) {
      slot->value = i;
    } else {
      free_key(key);
    }
    ASSERT_LE((map->count + map->tombstones) * 2, map->capacity);
  }
  EXPECT_EQ(map->count, expected.size());
  EXPECT_EQ(map->capacity & (map->capacity - 1), 0u);
  uint32_t used = 0;
  ScriptHashMapSlot<Key, int32_t>* slots = SlotsOf<Key, int32_t>(*map);
  for (uint32_t i = 0; i < map->capacity; ++i) {
    if (slots[i].state != kUsed) continue;
    ++used;
    auto found = expected.find(key_text(slots[i].key));
    ASSERT_NE(found, expected.end()) << key_text(slots[i].key);
    EXPECT_EQ(slots[i].value, found->second) << key_text(slots[i].key);
  }
  EXPECT_EQ(used, expected.size());
}

TEST_F(ScriptHashMapTest, RandomIntegerKeysMatchUnorderedMap) {
  ScriptHashMap* map = NewMap(ElementForm::kInt, ElementForm::kInt);
  std::uniform_int_distribution<int32_t> keys(-700, 700);
  CheckAgainstUnorderedMap<int32_t>(
      map, 4000, [&](std::mt19937& random) { return keys(random); },
      [](int32_t key) { return std::to_string(key); }, [](int32_t) {});
}

TEST_F(ScriptHashMapTest, RandomTextKeysMatchUnorderedMap) {
  // Short texts over letters of both cases: many share a hash, many repeat.
  ScriptHashMap* map = NewMap(ElementForm::kString, ElementForm::kInt);
  std::uniform_int_distribution<int> length(1, 4);
  std::uniform_int_distribution<int> letter(0, 5);
  CheckAgainstUnorderedMap<ScriptString>(
      map, 3000,
      [&](std::mt19937& random) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += "aAbBcC"[letter(random)];
        return Text(text);
      },
      [](ScriptString key) { return std::string(key.text); },
      [](ScriptString key) { ScriptStrings::Release(&key); });
}

}  // namespace
}  // namespace tsr
