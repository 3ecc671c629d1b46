#pragma once
// The native script class "Obsolete": a plain class without natives of its own, declared so that
// scripts can mark what they no longer use. Its templated classes are obsolete classes too.

#include "script/registration/class_registrator.h"
#include "script/types/script_class.h"

namespace tsr::API {

class ObsoleteClass final : public Class {
 public:
  ObsoleteClass(ScriptContext* context, const char* class_name, uint32_t native_size, Class* base);

  // A new obsolete class derived from this one, with a plain instance; the flags do not matter.
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

class ObsoleteClassRegistration final : public ClassRegistrator {
 public:
  ObsoleteClassRegistration();

 protected:
  Class* CreateClass(ScriptContext* context) override;
};

extern ObsoleteClassRegistration ObsoleteClassRegistrator;

}  // namespace tsr::API
