/*
 * Sorts a script static array in place according to the kind of its elements. Sort unpacks the
 * script argument and passes numbers and texts straight to their own sorts; for objects,
 * SortObjectArray finds the key member and turns its kind into a SortKey. QuickSortScriptArray
 * then uses that key to pick a SortObjects instance from a table, so the choice is made once per
 * sort and not in each comparison. The key attribute's class is cached in the VM.
 */
#include "script/containers/static_array_sort.h"

#include <cstdint>

#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"
#include "system/containers/quick_sort.h"
#include "system/strings/text.h"

namespace tsr {
namespace {

int CompareAddresses(const void* x, const void* y) {
  const auto a = reinterpret_cast<uintptr_t>(x);
  const auto b = reinterpret_cast<uintptr_t>(y);
  if (a < b) return -1;
  return a > b ? 1 : 0;
}

// Compares rather than subtracts: 2000000000 - (-2000000000) does not fit in an int32_t.
template <typename T>
int CompareNumbers(T x, T y) {
  if (x < y) return -1;
  return x > y ? 1 : 0;
}

// A null text goes before any other, the empty text included, and never reaches StrCmp. The
// identity test first also covers two nulls.
int CompareTexts(const char* x, const char* y) {
  if (x == y) return 0;
  if (x == nullptr) return -1;
  if (y == nullptr) return 1;
  return StrCmp(x, y);
}

// The comparison of two key member cells, one per key.
template <SortKey kKey>
int CompareKeyCells(const void* x, const void* y) {
  if constexpr (kKey == SortKey::kInt) {
    return CompareNumbers(*static_cast<const int32_t*>(x), *static_cast<const int32_t*>(y));
  } else if constexpr (kKey == SortKey::kFloat) {
    return CompareNumbers(*static_cast<const float*>(x), *static_cast<const float*>(y));
  } else if constexpr (kKey == SortKey::kString) {
    return CompareTexts(*static_cast<char* const*>(x), *static_cast<char* const*>(y));
  } else if constexpr (kKey == SortKey::kPointer) {
    return CompareAddresses(*static_cast<void* const*>(x), *static_cast<void* const*>(y));
  } else {
    static_assert(kKey == SortKey::kTracked);
    return CompareAddresses(GetTrackedInstance(*static_cast<WeakTrackerPointer const*>(x)),
                            GetTrackedInstance(*static_cast<WeakTrackerPointer const*>(y)));
  }
}

// The object an element stands for: itself, or what its tracker leads to (null once dead).
template <bool kWeak>
Instance* ElementObject(void* item) {
  if constexpr (kWeak) {
    return GetTrackedInstance(static_cast<const WeakPtrTracker*>(item));
  } else {
    return static_cast<Instance*>(item);
  }
}

// The elements are untyped pointers, and kWeak says whether they are instances or trackers. A
// tracker is resolved again in each comparison, so the object and its key are read through it
// while the tracker pointers themselves are swapped.
template <bool kWeak, SortKey kKey>
void SortObjects(uint32_t count, void** items, uint32_t key_index) {
  QuickSort(items, count, [key_index](void* x, void* y) {
    Instance* a = ElementObject<kWeak>(x);
    Instance* b = ElementObject<kWeak>(y);
    // For kAddress the member is never read, so key_index has no meaning there.
    if constexpr (kKey != SortKey::kAddress) {
      // Null (and dead) elements have no key: they fall back to the address, which puts them
      // first.
      if (a != nullptr && b != nullptr) {
        return CompareKeyCells<kKey>(a->GetVariablePtr(key_index), b->GetVariablePtr(key_index));
      }
    }
    // A null element has address 0, so against any live object the result is -1 and it moves to
    // the front; two null elements tie.
    return CompareAddresses(a, b);
  });
}

using ObjectSort = void (*)(uint32_t count, void** items, uint32_t key_index);

// Indexed by the numeric value of SortKey, so the entries must follow the order of that enum. A
// new key needs an entry here and a higher kSortKeyCount.
template <bool kWeak>
constexpr ObjectSort kObjectSorts[kSortKeyCount] = {
    SortObjects<kWeak, SortKey::kAddress>, SortObjects<kWeak, SortKey::kInt>,
    SortObjects<kWeak, SortKey::kFloat>,   SortObjects<kWeak, SortKey::kString>,
    SortObjects<kWeak, SortKey::kPointer>, SortObjects<kWeak, SortKey::kTracked>,
};

// The key a member gives; false for a member of a kind objects cannot be ordered by.
bool KeyOfMember(const Variable& member, SortKey* key) {
  switch (TypeWordKind(member.typeWord)) {
    case KIND_INT:
      *key = SortKey::kInt;
      return true;
    case KIND_FLOAT:
      *key = SortKey::kFloat;
      return true;
    case KIND_STRING:
      *key = SortKey::kString;
      return true;
    case KIND_CLASS:
      *key = Variable::IsWeakManagedRef(&member) ? SortKey::kTracked : SortKey::kPointer;
      return true;
    default:
      return false;
  }
}

// Takes the element class from the declared type of the parameter, not from the objects, so one
// key index serves the whole array. Without a class type nothing is sorted.
void SortObjectArray(const Variable& param, uint32_t count, void** items, ScriptContext* vm) {
  const VarType* type = param.GetType();
  if (type == nullptr || !type->IsClass()) return;
  const auto* element_class = static_cast<const Class*>(type);
  SortKey key = SortKey::kAddress;
  uint32_t key_index = 0;
  const int32_t member = FindSortKeyMember(element_class, GetSortAttributeClass(vm));
  // No key member leaves kAddress in place and the objects are sorted by address. A key member of
  // an unsuitable kind is different: the array keeps its present order.
  if (member >= 0) {
    key_index = static_cast<uint32_t>(member);
    if (!KeyOfMember(*element_class->variables[key_index], &key)) return;
  }
  QuickSortScriptArray(count, items, Variable::IsWeakManagedRef(&param), key, key_index);
}

}  // namespace

void SortStringArray(uint32_t count, ScriptString* items) {
  QuickSort(items, count, [](const ScriptString& x, const ScriptString& y) {
    return CompareTexts(x.text, y.text);
  });
}

void QuickSortScriptArray(uint32_t count, void** items, bool weak, SortKey key,
                          uint32_t key_index) {
  // The key becomes a table index, so a value outside the enum has to be turned away before the
  // lookup.
  const auto slot = static_cast<uint32_t>(key);
  if (slot >= kSortKeyCount) return;
  (weak ? kObjectSorts<true> : kObjectSorts<false>)[slot](count, items, key_index);
}

Class* GetSortAttributeClass(ScriptContext* vm) {
  if (vm == nullptr) return nullptr;
  // The flag is separate from the pointer so that a failed lookup is remembered too: a VM without
  // the class searches once and then keeps answering null.
  if (!vm->sortAttributeLooked) {
    vm->sortAttributeClass = vm->FindClassByName("SortAttribute", 0);
    vm->sortAttributeLooked = true;
  }
  return vm->sortAttributeClass;
}

// The result indexes type->variables, counting the skipped members as well, since GetVariablePtr
// is given the same index. With no attribute class the answer is -1, which means ordering by
// address.
int32_t FindSortKeyMember(const Class* type, const Class* sort_attribute) {
  if (type == nullptr || sort_attribute == nullptr) return -1;
  const uint32_t count = type->variables.Count();
  for (uint32_t i = 0; i < count; ++i) {
    const Variable* member = type->variables[i];
    // A static member has no storage in the instance: reading it there would run past the
    // object, so it is no key.
    if (member->IsStaticArray() || !member->HasInstanceStorage()) continue;
    if (member->attributes.FindByClass(sort_attribute) != nullptr) return static_cast<int32_t>(i);
  }
  return -1;
}

namespace StaticArray {

void Sort(ScriptArgs* args, Funct* /*funct*/) {
  ScriptContext* vm = CurrentScriptVM;
  // Called for its side effect: the VM's first sort fills the cache whatever the element kind.
  // SortObjectArray asks again for the value.
  GetSortAttributeClass(vm);
  const Variable* param = args->GetParam(0);
  if (param == nullptr || args->values[0] == nullptr) return;
  void* elements = CellPointer(args->values[0]);
  const uint32_t count = param->GetElementCount();
  // Zero or one element is already in order.
  if (elements == nullptr || count < 2) return;

  switch (TypeWordKind(param->typeWord)) {
    // Both integer kinds are sorted as signed 32-bit cells.
    case KIND_INT_LIKE:
    case KIND_INT:
      QuickSortInt32(count, static_cast<int32_t*>(elements));
      break;
    case KIND_FLOAT:
      SortFloats(count, static_cast<float*>(elements));
      break;
    case KIND_STRING:
      SortStringArray(count, static_cast<ScriptString*>(elements));
      break;
    case KIND_CLASS:
      SortObjectArray(*param, count, static_cast<void**>(elements), vm);
      break;
    default:  // no elements to order, or vectors
      break;
  }
}

}  // namespace StaticArray

}  // namespace tsr
