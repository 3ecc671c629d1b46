#pragma once
// The script class "Contact": the script face of a contact the physics code reports. A Contact
// value holds a plain pointer to the physics code's record and owns nothing; its natives give
// the relative normal velocity of the two bodies before and after the contact was resolved.

#include <cstdint>

#include "script/natives/script_args.h"
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr {

// A plain class: a Contact value is a pointer, and its instances have no native part of their own.
using ContactClass = NativeScriptClass<Instance>;

// Static natives of the ScriptArgs form; argument 0 is the contact. A float result cell
// receives the velocity; a null contact gives 0.
namespace ContactNatives {
void GetRelativeNormalVelocityBefore(ScriptArgs* args, Funct* funct);
void GetRelativeNormalVelocityAfter(ScriptArgs* args, Funct* funct);
}  // namespace ContactNatives

// The class the last link pass took, for the code that hands contacts to scripts; null before.
Class* GetLinkedContactClass();

using ContactClassRegistratorType = NativeClassRegistrator<ContactClass>;

// Named here so that a program naming it keeps the registrator (see script_enums.h).
extern ContactClassRegistratorType ContactClassRegistrator;

}  // namespace tsr
