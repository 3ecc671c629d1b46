#pragma once
// The array operations of script containers, one instance per element form. The storage is
// the engine's GenericArray of the form's element type; because every element type is
// trivially copyable, GenericArray moves elements between slots and blocks as plain copies, so
// a text or a count passes from slot to slot without being freed, copied or counted again. What
// the forms differ in, releasing what a slot owns, comes from the form's trait.
//
//   GenericArray<ScriptString> names;
//   ScriptString cell;
//   ScriptStrings::FromText(&cell, "x");
//   ScriptStringArray::InsertAt(names, 0, &cell);  // the slot owns the text; cell is empty
//   ScriptStringArray::Clear(names, true);         // frees the text and the block

#include <cstdint>
#include <utility>

#include "script/containers/element_rules.h"
#include "system/containers/generic_array.h"

namespace tsr {

template <class Rule>
struct ElementArray {
  using Element = typename Rule::Element;
  using Storage = GenericArray<Element>;

  // Inserts before `index`; an index at or past the count (any negative one included) appends.
  // The slot takes over what the cell held and the cell is emptied. Returns the slot.
  static Element* InsertAt(Storage& array, uint32_t index, Element* cell) {
    Element* slot = array.InsertPtrAt(index, *cell);
    Rule::Empty(cell);
    return slot;
  }

  // Grows to exactly `capacity` when the array holds fewer slots.
  static void Reserve(Storage& array, uint32_t capacity) { array.Reserve(capacity); }

  // Moves the elements into a block of exactly `capacity` slots. Callers keep capacity at or
  // above the count; elements that would not fit are released rather than leaked, once they
  // have left the array.
  static void Reallocate(Storage& array, uint32_t capacity) {
    Storage cut;
    if (capacity < array.Count()) {
      cut.Reserve(array.Count() - capacity);
      for (uint32_t i = capacity; i < array.Count(); ++i) cut.Push(array[i]);
    }
    array.Reallocate(capacity);
    ReleaseElements<Rule>(cut.Data(), cut.Count());
  }

  // Releases every element; with `free_storage` the block goes too. A release can run script
  // that reads, clears or fills this array: the elements leave it first, so script finds it
  // empty and never walks or frees the block being released. What script added meanwhile
  // stays (and goes too when the storage is freed).
  static void Clear(Storage& array, bool free_storage) {
    do {
      Storage released(std::move(array));
      ReleaseElements<Rule>(released.Data(), released.Count());
      if (!free_storage && array.Data() == nullptr) {
        released.Clear();
        array = std::move(released);  // the block stays for reuse
        return;
      }
    } while (free_storage && array.Data() != nullptr);
  }
};

using ScriptStringArray = ElementArray<StringElements>;
using StrongRefArray = ElementArray<StrongElements>;
// Weak tracker slots (RefPointerArray names the RefPtr-based array of system/core).
using WeakRefArray = ElementArray<WeakElements>;
template <typename T>
using PlainElementArray = ElementArray<PlainElements<T>>;

}  // namespace tsr
