/*
 * Searches an attribute list for the first instance of a class, given directly or by name; the
 * name form resolves the class and hands over to the other.
 */
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/types/attribute_list.h"
#include "script/types/script_class.h"
#include "script/types/variable.h"
#include "script/values/value_rules.h"

namespace tsr {

Instance* AttributeList::FindByClass(const Class* type) const {
  if (type == nullptr) return nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    const Variable* attribute = items[i];
    if (attribute == nullptr || attribute->IsStaticArray() ||
        TypeWordKind(attribute->typeWord) != KIND_CLASS) {
      continue;
    }
    Instance* instance = static_cast<Instance*>(attribute->value.pointer);
    // For a tracked reference without VAR_STRONG the stored pointer is a tracker, so the instance
    // read above must be replaced before use.
    if (attribute->IsTrackedRef() && (attribute->flags & VAR_STRONG) == 0) {
      instance = GetTrackedInstance(static_cast<const WeakPtrTracker*>(attribute->value.pointer));
    }
    if (instance != nullptr && instance->IsInstanceOf(type)) return instance;
  }
  return nullptr;
}

Instance* AttributeList::FindByClassName(const char* name) const {
  if (CurrentScriptVM == nullptr || name == nullptr) return nullptr;
  // An unknown name yields a null class, which FindByClass answers with null.
  return FindByClass(CurrentScriptVM->FindClassByName(name, kLookupChildren));
}

}  // namespace tsr
