#include "scriptapi/physics/contact_class.h"

#include "physics/contact.h"
#include "script/context/script_context.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"

namespace tsr {
namespace {

Class* g_declared_contact = nullptr;
Class* g_linked_contact = nullptr;

const Contact* ContactArg(const ScriptArgs* args) {
  const void* cell = args->values[0];
  if (IsNullArg(cell)) return nullptr;
  return *static_cast<const Contact* const*>(cell);
}

void WriteVelocity(Funct* funct, const Contact* contact, float (Contact::*velocity)() const) {
  SetFloatResult(funct->result, contact != nullptr ? (contact->*velocity)() : 0.0f);
}

}  // namespace

ContactClass::ContactClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                           Class* base)
    : Class(context, class_name, native_size, base) {}

Class* ContactClass::CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                                          uint32_t /*flags*/) {
  return new ContactClass(owner, class_name, sizeof(Instance), this);
}

namespace ContactNatives {

void GetRelativeNormalVelocityBefore(ScriptArgs* args, Funct* funct) {
  WriteVelocity(funct, ContactArg(args), &Contact::GetRelativeNormalVelocityBefore);
}

void GetRelativeNormalVelocityAfter(ScriptArgs* args, Funct* funct) {
  WriteVelocity(funct, ContactArg(args), &Contact::GetRelativeNormalVelocityAfter);
}

}  // namespace ContactNatives

Class* GetLinkedContactClass() {
  return g_linked_contact;
}

ContactClassRegistratorType::ContactClassRegistratorType(ScriptRegistrator** list)
    : ClassRegistrator("Contact", &g_declared_contact, &g_linked_contact, ClassLinkForm::kVerify, 1,
                       list) {}

Class* ContactClassRegistratorType::CreateClass(ScriptContext* context) {
  Class* base = context->root->rootClass;
  return new ContactClass(context, class_name(), sizeof(Instance),
                          base != nullptr ? base : GetRootClass());
}

void ContactClassRegistratorType::BindNatives(ScriptContext* context, Class* type) {
  context->RegisterNativeMethod(
      type, "GetRelativeNormalVelocityBefore",
      reinterpret_cast<void*>(&ContactNatives::GetRelativeNormalVelocityBefore), 0, true);
  context->RegisterNativeMethod(
      type, "GetRelativeNormalVelocityAfter",
      reinterpret_cast<void*>(&ContactNatives::GetRelativeNormalVelocityAfter), 0, true);
}

ContactClassRegistratorType ContactClassRegistrator;

}  // namespace tsr
