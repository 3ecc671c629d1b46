/*
 * Screens resource objects that scripts pass as raw handles: the argument is read, its reference
 * count tested, then its class, and an object failing either test reaches the native as null.
 */
#include "script/natives/resource_object_check.h"

#include <cstdint>

#include "reflection/containers/base_container.h"
#include "script/interpreter/print_script_stack_trace.h"
#include "system/log/log.h"

namespace tsr {

bool CheckResourceObjectAlive(const BaseResourceObject* object, uint64_t class_key) {
  if (object == nullptr) return true;
  // Tested before IsA, so a released object is reported and not asked for its type.
  if (object->RefCount() == 0) {
    LogPrintf(ERROR, SCRIPT, "Usage of released BaseResourceObject 0x%016llX in:",
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object)));
    PrintScriptStackTrace(ERROR);
    return false;
  }
  return object->IsA(class_key);
}

BaseResourceObject* GetResourceObjectArg(const ScriptArgs* args, uint32_t index,
                                         uint64_t class_key) {
  BaseResourceObject* object = GetResourceHandleArg(args, index);
  // The check passes null, so null is singled out first.
  if (object == nullptr || !CheckResourceObjectAlive(object, class_key)) return nullptr;
  return object;
}

}  // namespace tsr
