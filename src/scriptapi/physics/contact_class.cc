/*
 * Exposes a contact's two velocity readings to scripts as static natives. Both read the contact
 * from argument 0 and share one writer, which calls the Contact getter it is handed. The table of
 * natives feeds the global registrator, which is also asked for the linked class.
 */
#include "scriptapi/physics/contact_class.h"

#include "physics/contact.h"
#include "script/instances/instance.h"
#include "script/natives/result_writers.h"
#include "script/types/funct.h"

namespace tsr {
namespace {

const Contact* ContactArg(const ScriptArgs* args) {
  const void* cell = args->values[0];
  if (IsNullArg(cell)) return nullptr;
  // The cell holds the contact's address, so one read yields it. That address may itself be null,
  // which WriteVelocity turns into 0.
  return *static_cast<const Contact* const*>(cell);
}

void WriteVelocity(Funct* funct, const Contact* contact, float (Contact::*velocity)() const) {
  SetFloatResult(funct->result, contact != nullptr ? (contact->*velocity)() : 0.0f);
}

}  // namespace

namespace ContactNatives {

void GetRelativeNormalVelocityBefore(ScriptArgs* args, Funct* funct) {
  WriteVelocity(funct, ContactArg(args), &Contact::GetRelativeNormalVelocityBefore);
}

void GetRelativeNormalVelocityAfter(ScriptArgs* args, Funct* funct) {
  WriteVelocity(funct, ContactArg(args), &Contact::GetRelativeNormalVelocityAfter);
}

}  // namespace ContactNatives

namespace {

const ClassNative kContactClassNatives[] = {
    StaticNative("GetRelativeNormalVelocityBefore",
                 &ContactNatives::GetRelativeNormalVelocityBefore),
    StaticNative("GetRelativeNormalVelocityAfter", &ContactNatives::GetRelativeNormalVelocityAfter),
};

}  // namespace

// Stands after the table because globals of one source file are initialized in order of
// definition.
ContactClassRegistratorType ContactClassRegistrator("Contact", kContactClassNatives);

Class* GetLinkedContactClass() {
  return ContactClassRegistrator.linked_class();
}

}  // namespace tsr
