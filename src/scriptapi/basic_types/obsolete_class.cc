#include "scriptapi/basic_types/obsolete_class.h"

#include "script/context/script_context.h"
#include "script/instances/instance.h"

namespace tsr::API {

namespace {

// The class of the last declare pass, and of the last link pass with bind.
Class* g_declared_obsolete = nullptr;
Class* g_linked_obsolete = nullptr;

}  // namespace

ObsoleteClass::ObsoleteClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                             Class* base)
    : Class(context, class_name, native_size, base) {}

Class* ObsoleteClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                           uint32_t /*flags*/) {
  return new ObsoleteClass(owner, class_name, sizeof(Instance), this);
}

ObsoleteClassRegistration::ObsoleteClassRegistration()
    : ClassRegistrator("Obsolete", &g_declared_obsolete, &g_linked_obsolete,
                       ClassLinkForm::kVerify) {}

Class* ObsoleteClassRegistration::CreateClass(ScriptContext* context) {
  return new ObsoleteClass(context, "Obsolete", sizeof(Instance), GetRootClass());
}

ObsoleteClassRegistration ObsoleteClassRegistrator;

}  // namespace tsr::API
