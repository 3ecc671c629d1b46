/*
 * Implements natives of the script class "StaticArray" for arrays of fixed size; Sort is only
 * bound here. Reverse and Copy first resolve an argument to its declaration, storage, count and
 * element width. Copy then chooses by the declared kind: strings go through the VM, class
 * references follow the reference forms of both arrays, and the rest moves as bytes. The static
 * registrator hands the entries to the context in BindNatives.
 */
#include "scriptapi/static_array_api.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "script/containers/static_array_sort.h"
#include "script/context/script_context.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"
#include "script/types/var_type.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr {
namespace {

// One static-array argument: its declaration and element storage.
struct ArrayArg {
  const Variable* param;
  char* elements;
  uint32_t count;
  uint32_t width;  // bytes of one element
};

// Storage that is missing (a null argument) holds no elements, whatever the declaration says.
ArrayArg GetArrayArg(const ScriptArgs* args, uint32_t index) {
  // Count and width are filled in only once storage is found, so after an early return both are 0
  // and callers have nothing to walk.
  ArrayArg array{args->GetParam(index), nullptr, 0, 0};
  if (array.param == nullptr || args->values[index] == nullptr) return array;
  array.elements = static_cast<char*>(CellPointer(args->values[index]));
  if (array.elements == nullptr) return array;
  array.count = array.param->GetElementCount();
  const VarType* type = array.param->GetType();
  array.width = type != nullptr ? type->valueSize : 0;
  return array;
}

// A null cell reads as 0. A negative script int reads as a huge value: -1 becomes 4294967295,
// which Copy then clamps.
uint32_t GetUIntArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  return cell != nullptr ? *static_cast<const uint32_t*>(cell) : 0;
}

// Swaps the ends and moves inwards: with 5 elements, 0 with 4 and 1 with 3, the middle one staying
// put. For a count of 0 or 1 the loop does not start.
template <typename T>
void ReverseElements(char* elements, uint32_t count) {
  // Elements move bytewise: the storage of a pool need not be aligned for T.
  for (uint32_t lo = 0, hi = count; lo + 1 < hi; ++lo) {
    --hi;
    T a;
    T b;
    std::memcpy(&a, elements + lo * sizeof(T), sizeof(T));
    std::memcpy(&b, elements + hi * sizeof(T), sizeof(T));
    std::memcpy(elements + lo * sizeof(T), &b, sizeof(T));
    std::memcpy(elements + hi * sizeof(T), &a, sizeof(T));
  }
}

// How one object element of the destination takes one of the source, by the reference forms of
// both arrays.
enum class ObjectStore : uint8_t { kRaw, kWeak, kStrong };

// VAR_STRONG counts only for a managed reference that is not a builtin variable; any other
// destination takes the bare pointer.
ObjectStore StoreOf(const Variable& destination) {
  if (!Variable::IsManagedRef(&destination) || destination.IsBuiltinVariable()) {
    return ObjectStore::kRaw;
  }
  return (destination.flags & VAR_STRONG) != 0 ? ObjectStore::kStrong : ObjectStore::kWeak;
}

// A weak source element holds a tracker, not the instance, so it is resolved first unless the
// destination is weak too and can take the tracker itself.
void CopyObject(void* to, const void* from, bool weak_source, ObjectStore store) {
  void* value = *static_cast<void* const*>(from);
  if (weak_source) {
    auto* tracker = static_cast<WeakPtrTracker*>(value);
    switch (store) {
      case ObjectStore::kRaw:
        CellPointer(to) = GetTrackedInstance(tracker);
        return;
      case ObjectStore::kWeak:
        AssignTracker(to, tracker);
        return;
      case ObjectStore::kStrong:
        AssignStrongRef(to, GetTrackedInstance(tracker));
        return;
    }
  }
  auto* instance = static_cast<Instance*>(value);
  switch (store) {
    case ObjectStore::kRaw:
      CellPointer(to) = instance;
      return;
    case ObjectStore::kWeak:
      AssignWeakRef(to, instance);
      return;
    case ObjectStore::kStrong:
      AssignStrongRef(to, instance);
      return;
  }
}

// Copies `count` elements one by one. When the destination lies above the source within the same
// storage, a forward walk would read elements it has already overwritten: it walks back instead.
template <typename CopyOne>
void CopyElements(char* to, const char* from, uint32_t count, uint32_t width, CopyOne copy_one) {
  // Copying elements 0 to 3 onto 2 to 5 runs backwards, 3 to 5 first; forwards, elements 2 and 3
  // would be lost before being read.
  const bool backwards = to > from && to < from + size_t{count} * width;
  for (uint32_t k = 0; k < count; ++k) {
    const size_t offset = size_t{backwards ? count - 1 - k : k} * width;
    copy_one(to + offset, from + offset);
  }
}

}  // namespace

namespace StaticArray {

// Only the width matters, so a 4-byte float is swapped as raw bits. Elements of other widths stay
// in place.
void Reverse(ScriptArgs* args, Funct* /*funct*/) {
  const ArrayArg array = GetArrayArg(args, 0);
  if (array.width == 4) ReverseElements<uint32_t>(array.elements, array.count);
  if (array.width == 8) ReverseElements<uint64_t>(array.elements, array.count);
}

void Copy(ScriptArgs* args, Funct* funct) {
  const ArrayArg destination = GetArrayArg(args, 0);
  const ArrayArg source = GetArrayArg(args, 1);
  // Both arrays must share the same type object, which is why the destination's width can serve
  // for the source as well.
  if (destination.param == nullptr || source.param == nullptr ||
      destination.param->GetType() != source.param->GetType()) {
    SetIntResult(funct->result, 0);
    return;
  }
  // Starts are clamped before the subtractions, which are unsigned and would otherwise wrap. With
  // 5 destination and 10 source elements, starts 3 and 6 and a requested 10, m is min(10, 2, 4) =
  // 2.
  const uint32_t i = std::min(GetUIntArg(args, 2), destination.count);
  const uint32_t j = std::min(GetUIntArg(args, 3), source.count);
  const uint32_t m = std::min({GetUIntArg(args, 4), destination.count - i, source.count - j});
  SetIntResult(funct->result, static_cast<int32_t>(m));
  if (m == 0) return;

  const uint32_t width = destination.width;
  char* to = destination.elements + size_t{i} * width;
  const char* from = source.elements + size_t{j} * width;
  switch (TypeWordKind(destination.param->typeWord)) {
    case KIND_STRING: {
      ScriptContext* vm = CurrentScriptVM;
      const Variable* variable = destination.param;
      CopyElements(to, from, m, width, [vm, variable](char* cell, const char* text_cell) {
        vm->AssignString(*reinterpret_cast<char* const*>(text_cell), variable, cell, false);
      });
      break;
    }
    case KIND_CLASS: {
      // Excludes builtin variables just as StoreOf does, so that their cells are read as plain
      // instance pointers and not as trackers.
      const bool weak_source =
          Variable::IsWeakManagedRef(source.param) && !source.param->IsBuiltinVariable();
      const ObjectStore store = StoreOf(*destination.param);
      CopyElements(to, from, m, width, [weak_source, store](char* cell, const char* element) {
        CopyObject(cell, element, weak_source, store);
      });
      break;
    }
    default:
      // Both ranges may lie in the same array, so this has to be memmove, not memcpy.
      std::memmove(to, from, size_t{m} * width);
      break;
  }
}

// Reads the declaration alone, so a null argument still reports its declared count, unlike
// GetArrayArg.
void Length(ScriptArgs* args, Funct* funct) {
  const Variable* param = args->GetParam(0);
  SetIntResult(funct->result,
               param != nullptr ? static_cast<int32_t>(param->GetElementCount()) : 0);
}

}  // namespace StaticArray

namespace API {

StaticArrayAPI::StaticArrayAPI() : APIRegistrator("StaticArray") {}

void StaticArrayAPI::BindNatives(ScriptContext* context, Class* type) {
  struct Native {
    const char* name;
    ScriptNative entry;
  };
  // A native becomes callable from script through its row here; the name is what the script uses.
  static constexpr Native kNatives[] = {
      {"Sort", StaticArray::Sort},
      {"Reverse", StaticArray::Reverse},
      {"Copy", StaticArray::Copy},
      {"Length", StaticArray::Length},
  };
  for (const Native& native : kNatives) {
    context->RegisterNativeMethod(type, native.name, reinterpret_cast<void*>(native.entry), 0,
                                  true);
  }
}

StaticArrayAPI StaticArrayAPIRegistrator;

}  // namespace API

}  // namespace tsr
