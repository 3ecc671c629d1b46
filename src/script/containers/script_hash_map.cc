/*
 * Serves map operations to callers that know the key and value forms only at run time. A
 * compile-time table holds a layout for each supported pair of forms, with slot offsets and
 * pointers to the typed functions. Lookup turns the forms into a row and a column, and destruction
 * uses the same lookup to reach the typed clear.
 */
#include "script/containers/script_hash_map.h"

#include <array>
#include <cstddef>

namespace tsr {

namespace {

// No count is added for an owned object key, so the caller must bring the one that the map later
// releases.
template <typename Key, typename Value>
void* InsertNewErased(ScriptHashMap* map, const void* key) {
  return ScriptHashMap::InsertNew<Key, Value>(map, *static_cast<const Key*>(key));
}

template <typename Key, typename Value>
constexpr ScriptHashMapLayout LayoutOf() {
  using Slot = ScriptHashMapSlot<Key, Value>;
  return {sizeof(Slot), offsetof(Slot, key), offsetof(Slot, value), &InsertNewErased<Key, Value>,
          &ScriptHashMap::Clear<Key, Value>};
}

// The value types in the order of ElementForm from kInt to kWeakRef.
template <typename... Values>
struct ValueTypes {};
using MapValueTypes = ValueTypes<ScriptInt, ScriptFloat, ScriptVector, ScriptString,
                                 RawInstancePointer, StrongInstancePointer, WeakTrackerPointer>;
constexpr size_t kValueForms = 7;

template <typename Key, typename... Values>
constexpr std::array<ScriptHashMapLayout, kValueForms> LayoutRow(ValueTypes<Values...>) {
  return {LayoutOf<Key, Values>()...};
}

// Rows: integer keys, plain object keys, owned object keys, text keys.
constexpr std::array<std::array<ScriptHashMapLayout, kValueForms>, 4> kLayouts = {
    LayoutRow<ScriptInt>(MapValueTypes{}),
    LayoutRow<RawInstancePointer>(MapValueTypes{}),
    LayoutRow<StrongInstancePointer>(MapValueTypes{}),
    LayoutRow<ScriptString>(MapValueTypes{}),
};

int KeyRow(ElementForm key) {
  switch (key) {
    case ElementForm::kInt:
      return 0;
    case ElementForm::kRawPointer:
      return 1;
    case ElementForm::kStrongRef:
      return 2;
    case ElementForm::kString:
      return 3;
    default:
      return -1;
  }
}

}  // namespace

const ScriptHashMapLayout* FindScriptHashMapLayout(ElementForm key, ElementForm value) {
  const int row = KeyRow(key);
  // Unsigned, so a form numbered below kInt wraps to a huge column and fails the single range
  // test; kInt gives column 0.
  const auto column = static_cast<uint32_t>(value) - static_cast<uint32_t>(ElementForm::kInt);
  if (row < 0 || column >= kValueForms) return nullptr;
  return &kLayouts[row][column];
}

void DestroyScriptHashMap(ScriptHashMap* map, ElementForm key, ElementForm value) {
  if (const ScriptHashMapLayout* layout = FindScriptHashMapLayout(key, value)) {
    // Pairs that releases inserted meanwhile go too.
    do {
      layout->clear(map);
    } while (map->count != 0);
  }
  // Clearing keeps the block for reuse, so it is freed here, after the last release that could
  // insert.
  MemFree(map->slots);
  *map = ScriptHashMap{nullptr, 0, 0, 0};
}

}  // namespace tsr
