#pragma once
// ScriptHashMap: the storage of a script map instance, an open-addressing table of
// {state, key, value} slots. Keys are 32-bit integers, object pointers or texts; values take
// any of the seven element forms. The table is rebuilt before live plus deleted slots reach
// half the capacity, so every probe meets an empty slot. Walking slots 0 to capacity - 1 is the
// only order a map has and callers (the serializer) write it as it is, so where a key lands
// (start h mod c, odd step (2h + 1) mod c) must not change.
//
// Key forms:
//   int32_t     hash: the integer's 32 bits; owns nothing.
//   Instance*   hash: the low 32 bits of the pointer; owns nothing (a plain class's key).
//   ManagedInstance*  a key of a managed class: hashed and compared as the instance pointer,
//               and owns one count on it, so a key that only the map holds (one read from a
//               file) goes with its pair. Never the weak tracker: a tracker would turn two live
//               keys into one once their objects die.
//   ScriptString  hash: HashScriptMapText, kept in the slot; equal by pointer or by bytes;
//               owns its text.
//
// Blocks come from MemAlloc; slots own what element_forms.h says, released explicitly.

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "script/containers/element_forms.h"
#include "script/containers/script_string.h"
#include "script/instances/instance.h"
#include "script/instances/weak_ptr.h"
#include "system/core/ref_count.h"
#include "system/memory/memory.h"

namespace tsr {

// h = h * 37 + c over the bytes taken as signed values, with the ASCII capitals A-Z counted as
// their small letters: texts that differ only in the case of ASCII letters share one hash
// (equality stays case-sensitive). One pass, four bytes a step folded with the powers of 37
// (equal modulo 2^32), which keeps the multiplications off one dependency chain.
inline uint32_t HashScriptMapText(const char* text) {
  const auto fold = [](char byte) {
    const auto value = static_cast<uint32_t>(static_cast<int8_t>(byte));
    return value + (value - 65u <= 25u ? 32u : 0u);
  };
  uint32_t hash = 0;
  for (;; text += 4) {
    if (text[0] == 0) return hash;
    if (text[1] == 0) return hash * 37 + fold(text[0]);
    if (text[2] == 0) return hash * (37u * 37) + fold(text[0]) * 37u + fold(text[1]);
    if (text[3] == 0) {
      return hash * (37u * 37 * 37) + fold(text[0]) * (37u * 37) + fold(text[1]) * 37u +
             fold(text[2]);
    }
    hash = hash * (37u * 37 * 37 * 37) + fold(text[0]) * (37u * 37 * 37) +
           fold(text[1]) * (37u * 37) + fold(text[2]) * 37u + fold(text[3]);
  }
}

inline uint32_t ScriptHashMapKeyHash(int32_t key) {
  return static_cast<uint32_t>(key);
}
inline uint32_t ScriptHashMapKeyHash(const Instance* key) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key));
}
inline uint32_t ScriptHashMapKeyHash(ScriptString key) {
  return HashScriptMapText(key.text);
}

enum class ScriptHashSlotState : uint32_t { kEmpty = 0, kUsed = 1, kDeleted = 2 };

template <typename Key, typename Value>
struct ScriptHashMapSlot {
  ScriptHashSlotState state;
  Key key;
  Value value;
};

// Text keys: the four bytes between state and key, padding otherwise, keep the key's hash, so
// a rebuild does not read the texts again and a probe reads a text only when the hashes match.
// State, key and value stay where every slot has them.
template <typename Value>
struct ScriptHashMapSlot<ScriptString, Value> {
  ScriptHashSlotState state;
  uint32_t hash;
  ScriptString key;
  Value value;
};

namespace script_hash_map_detail {

template <typename T, typename... Options>
inline constexpr bool kIsOneOf = (std::is_same_v<T, Options> || ...);

template <typename Key>
inline constexpr bool kIsKeyForm =
    kIsOneOf<Key, ScriptInt, RawInstancePointer, StrongInstancePointer, ScriptString>;
template <typename Value>
inline constexpr bool kIsValueForm =
    kIsOneOf<Value, ScriptInt, ScriptFloat, ScriptVector, ScriptString, RawInstancePointer,
             StrongInstancePointer, WeakTrackerPointer>;

inline bool KeysEqual(int32_t a, int32_t b) {
  return a == b;
}
inline bool KeysEqual(const Instance* a, const Instance* b) {
  return a == b;
}
inline bool KeysEqual(ScriptString a, ScriptString b) {
  return a.text == b.text || std::strcmp(a.text, b.text) == 0;
}

template <typename Key, typename Value>
inline bool SlotHoldsKey(const ScriptHashMapSlot<Key, Value>& slot, Key key, uint32_t hash) {
  if constexpr (std::is_same_v<Key, ScriptString>) {
    if (slot.hash != hash) return false;
  }
  return KeysEqual(slot.key, key);
}

template <typename Key, typename Value>
inline uint32_t SlotHash(const ScriptHashMapSlot<Key, Value>& slot) {
  if constexpr (std::is_same_v<Key, ScriptString>) {
    return slot.hash;
  } else {
    return ScriptHashMapKeyHash(slot.key);
  }
}

// The release rules of a slot's element: texts free their VM block, references drop their one
// count and read null; plain forms (and object keys) own nothing.
template <typename T>
inline void ReleaseElement(T& element) {
  if constexpr (std::is_same_v<T, ScriptString>) {
    ScriptStrings::Release(&element);
  } else if constexpr (std::is_same_v<T, StrongInstancePointer> ||
                       std::is_same_v<T, WeakTrackerPointer>) {
    // Emptied before the release, which can run script.
    ReleaseReference(std::exchange(element, nullptr));
  }
}

// What a freshly claimed slot's value holds until the caller stores one: nothing to release.
template <typename T>
inline void EmptyElement(T& element) {
  if constexpr (std::is_same_v<T, ScriptString>) {
    ScriptStrings::Empty(&element);
  } else {
    element = T{};
  }
}

}  // namespace script_hash_map_detail

struct ScriptHashMap {
  void* slots;
  uint32_t capacity;
  uint32_t tombstones;
  uint32_t count;

  template <typename Key, typename Value>
  using Slot = ScriptHashMapSlot<Key, Value>;

  // Claims a slot for a key not yet in the map and returns it holding the key and an empty
  // value, for the caller to store the value (moving in what it owns). A text key's text then
  // belongs to the map. Null when the key is present: nothing changes and the caller keeps its
  // key. The rebuild test comes first, so even a present key can rebuild the table. The key is
  // not to be changed afterwards (its slot, and for texts the kept hash, follow from it).
  template <typename Key, typename Value>
  static Slot<Key, Value>* InsertNew(ScriptHashMap* map, Key key);

  // Rebuilds the table at `new_capacity` (a power of two, at least 8 and above twice the
  // count), moving every pair into its first free probe slot; tombstones go.
  template <typename Key, typename Value>
  static void Rehash(ScriptHashMap* map, uint32_t new_capacity);

  // Releases every pair and empties every slot; the block and its capacity stay. Releasing runs
  // script, which may read or fill the map: the pairs leave it first, so script finds it empty,
  // and what script inserted meanwhile stays (in a block of its own).
  template <typename Key, typename Value>
  static void Clear(ScriptHashMap* map);
};
static_assert(sizeof(ScriptHashMap) == 24);

template <typename Key, typename Value>
ScriptHashMapSlot<Key, Value>* ScriptHashMap::InsertNew(ScriptHashMap* map, Key key) {
  static_assert(script_hash_map_detail::kIsKeyForm<Key>);
  static_assert(script_hash_map_detail::kIsValueForm<Value>);
  using script_hash_map_detail::SlotHoldsKey;
  constexpr auto kUsed = ScriptHashSlotState::kUsed;

  const uint32_t half = map->capacity / 2;
  if (map->count + map->tombstones >= half) {
    const uint32_t grown = map->capacity * 2 > 8 ? map->capacity * 2 : 8;
    Rehash<Key, Value>(map, map->count < half ? map->capacity : grown);
  }

  auto* slots = static_cast<Slot<Key, Value>*>(map->slots);
  const uint32_t mask = map->capacity - 1;
  const uint32_t hash = ScriptHashMapKeyHash(key);
  const uint32_t step = (2 * hash + 1) & mask;
  uint32_t index = hash & mask;
  while (slots[index].state == kUsed) {
    if (SlotHoldsKey(slots[index], key, hash)) return nullptr;
    index = (index + step) & mask;
  }
  Slot<Key, Value>* slot = &slots[index];
  if (slot->state == ScriptHashSlotState::kDeleted) {
    // The key may still sit further along, past the slot it was deleted from.
    for (uint32_t ahead = (index + step) & mask; slots[ahead].state != ScriptHashSlotState::kEmpty;
         ahead = (ahead + step) & mask) {
      if (slots[ahead].state == kUsed && SlotHoldsKey(slots[ahead], key, hash)) return nullptr;
    }
    --map->tombstones;
  }
  slot->state = kUsed;
  slot->key = key;
  if constexpr (std::is_same_v<Key, ScriptString>) slot->hash = hash;
  script_hash_map_detail::EmptyElement(slot->value);
  ++map->count;
  return slot;
}

template <typename Key, typename Value>
void ScriptHashMap::Rehash(ScriptHashMap* map, uint32_t new_capacity) {
  auto* old_slots = static_cast<Slot<Key, Value>*>(map->slots);
  const uint32_t old_capacity = map->capacity;
  // Zeroed memory is every slot empty.
  auto* slots =
      static_cast<Slot<Key, Value>*>(MemAlloc(uint64_t{new_capacity} * sizeof(Slot<Key, Value>)));
  std::memset(static_cast<void*>(slots), 0, uint64_t{new_capacity} * sizeof(Slot<Key, Value>));
  map->slots = slots;
  map->capacity = new_capacity;
  map->tombstones = 0;

  const uint32_t mask = new_capacity - 1;
  for (uint32_t i = 0; i < old_capacity; ++i) {
    const Slot<Key, Value>& old = old_slots[i];
    if (old.state != ScriptHashSlotState::kUsed) continue;
    const uint32_t hash = script_hash_map_detail::SlotHash(old);
    const uint32_t step = (2 * hash + 1) & mask;
    uint32_t index = hash & mask;
    while (slots[index].state == ScriptHashSlotState::kUsed) index = (index + step) & mask;
    // A bitwise move: the old block is freed without releasing anything, so every text and
    // count now belongs to the new slot alone.
    std::memcpy(static_cast<void*>(&slots[index]), &old, sizeof(old));
  }
  MemFree(old_slots);
}

template <typename Key, typename Value>
void ScriptHashMap::Clear(ScriptHashMap* map) {
  ScriptHashMap released = *map;
  *map = ScriptHashMap{nullptr, 0, 0, 0};
  auto* slots = static_cast<Slot<Key, Value>*>(released.slots);
  for (uint32_t i = 0; i < released.capacity; ++i) {
    Slot<Key, Value>& slot = slots[i];
    if (slot.state != ScriptHashSlotState::kUsed) continue;
    slot.state = ScriptHashSlotState::kEmpty;
    script_hash_map_detail::ReleaseElement(slot.key);
    script_hash_map_detail::ReleaseElement(slot.value);
  }
  if (map->slots != nullptr) {
    MemFree(released.slots);
    return;
  }
  // Zeroed memory is every slot empty.
  if (slots != nullptr) {
    std::memset(static_cast<void*>(slots), 0, uint64_t{released.capacity} * sizeof(*slots));
  }
  *map = ScriptHashMap{slots, released.capacity, 0, 0};
}

// The map operations for forms known only at run time (the serializer, DestroyScriptHashMap):
// where key and value sit in a slot, and the template instances behind them. `insert_new`
// takes a pointer to a key of the key form.
struct ScriptHashMapLayout {
  uint32_t slot_size;
  uint32_t key_offset;
  uint32_t value_offset;
  void* (*insert_new)(ScriptHashMap* map, const void* key);
  void (*clear)(ScriptHashMap* map);
};

// The layout for a key and a value form, or null when maps have no such key (float, vector,
// weak, none) or value (none). Keys of a plain class are raw pointers, keys of a managed class
// strong references.
const ScriptHashMapLayout* FindScriptHashMapLayout(ElementForm key, ElementForm value);

// Releases every used slot's key and value by their forms and frees the block; the map is
// left empty with capacity 0.
void DestroyScriptHashMap(ScriptHashMap* map, ElementForm key, ElementForm value);

}  // namespace tsr
