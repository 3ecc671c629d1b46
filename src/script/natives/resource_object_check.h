#pragma once
// The test natives apply to a resource object they receive as a native handle.

#include <cstdint>

#include "script/natives/script_args.h"

namespace tsr {

class BaseResourceObject;

// True for null, and for a live object whose type is the class of the key. A released object
// (its count is zero) is reported with the script stack and fails.
bool CheckResourceObjectAlive(const BaseResourceObject* object, uint64_t class_key);

// The object a native-handle argument holds, unchecked; null for a null marker.
inline BaseResourceObject* GetResourceHandleArg(const ScriptArgs* args, uint32_t index) {
  const void* cell = args->values[index];
  return IsNullArg(cell) ? nullptr : *static_cast<BaseResourceObject* const*>(cell);
}

// The object a native-handle argument holds when it is alive and of the class; null otherwise
// (a released object is reported, as by CheckResourceObjectAlive).
BaseResourceObject* GetResourceObjectArg(const ScriptArgs* args, uint32_t index,
                                         uint64_t class_key);

}  // namespace tsr
