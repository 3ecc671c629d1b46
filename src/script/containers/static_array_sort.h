#pragma once
// Sorting a script static array in place, ascending. Numbers and texts order by value; objects
// order by their key member (the first member carrying a "SortAttribute" attribute) or, without
// one, by address. Every instance runs the engine's one quicksort (system/containers/
// quick_sort.h) with its own comparison; none allocates, and ties may end in any order.

#include <cstdint>

#include "script/containers/element_forms.h"
#include "script/natives/script_args.h"

namespace tsr {

// What the elements of an object array are compared by.
enum class SortKey : uint8_t {
  kAddress,  // no key member: the object's address
  kInt,      // an int member, signed
  kFloat,    // a float member
  kString,   // a text member, byte-wise
  kPointer,  // a raw or strong object member: the pointer value
  kTracked,  // a weak object member: the tracked object's address
};
inline constexpr uint32_t kSortKeyCount = 6;

namespace StaticArray {

// Script native: sorts argument 0, a static array, in place. Vectors, and object arrays keyed by
// a member of any other kind, are left as they are. Never fails.
void Sort(ScriptArgs* args, Funct* funct);

}  // namespace StaticArray

// Texts byte-wise (unsigned, case-sensitive); the empty text first.
void SortStringArray(uint32_t count, ScriptString* items);

// Objects by `key`, read at member `key_index` of each element's class. `items` holds instance
// pointers (raw or strong elements) or, when `weak`, the objects' weak trackers. Null elements,
// and in a weak array dead ones, order first. Swapping moves pointers only: no count changes.
void QuickSortScriptArray(uint32_t count, void** items, bool weak, SortKey key, uint32_t key_index);

// The class whose attributes mark a key member, as the VM `vm` knows it: looked up in that VM on
// its first sort and kept with it, so a sort never reads a class of a VM that is gone.
Class* GetSortAttributeClass(ScriptContext* vm);

// The index of the key member of `type`: the first member stored in the instance, not a static
// array, with an attribute of `sort_attribute` (or a class derived from it). -1 when none.
int32_t FindSortKeyMember(const Class* type, const Class* sort_attribute);

}  // namespace tsr
