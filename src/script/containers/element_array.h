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
  // above the count; elements that would not fit are released rather than leaked.
  static void Reallocate(Storage& array, uint32_t capacity) {
    if (capacity < array.Count()) {
      ReleaseElements<Rule>(array.Data() + capacity, array.Count() - capacity);
    }
    array.Reallocate(capacity);
  }

  // Releases every element; with `free_storage` the block goes too.
  static void Clear(Storage& array, bool free_storage) {
    ReleaseElements<Rule>(array.Data(), array.Count());
    if (free_storage) {
      array.FreeStorage();
    } else {
      array.Clear();
    }
  }
};

using ScriptStringArray = ElementArray<StringElements>;
using StrongRefArray = ElementArray<StrongElements>;
// Weak tracker slots (RefPointerArray names the RefPtr-based array of system/core).
using WeakRefArray = ElementArray<WeakElements>;
template <typename T>
using PlainElementArray = ElementArray<PlainElements<T>>;

}  // namespace tsr
