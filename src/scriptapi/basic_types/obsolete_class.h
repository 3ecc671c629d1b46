#pragma once
// The native script class "Obsolete": a plain class without natives of its own, declared so that
// scripts can mark what they no longer use. Its templated classes are obsolete classes too.

#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr::API {

// Classes made from it are plain obsolete classes too, whatever flags they are made with.
using ObsoleteClass = NativeScriptClass<Instance>;

using ObsoleteClassRegistration = NativeClassRegistrator<ObsoleteClass>;

extern ObsoleteClassRegistration ObsoleteClassRegistrator;

}  // namespace tsr::API
