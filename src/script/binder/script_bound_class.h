#pragma once
// Configuration class descriptors that name the script class their containers fill. The
// container-to-script binder recognises them by class hash and reads the script class from
// them.

#include "reflection/classes/base_class.h"
#include "script/instances/instance.h"
#include "script/types/script_class.h"

namespace tsr {

// A descriptor that records the script class bound to it; null when none is.
class ScriptBoundConfigClass : public BaseClass {
  TSR_TYPED_ITEM(ScriptBoundConfigClass, BaseClass);

 public:
  ScriptBoundConfigClass(const char* name, BaseClass* parent, Class* script_class = nullptr)
      : BaseClass(name, parent), scriptClass(script_class) {}

  Class* scriptClass;
};

ScriptBoundConfigClass* CastToScriptBoundConfigClass(BaseClass* descriptor);

namespace ScriptAndConfig {

// A descriptor that answers its script class itself and hears of each instance the binder
// built and filled from one of its containers.
class ConfigInterfaceClass : public BaseClass {
  TSR_TYPED_ITEM(ConfigInterfaceClass, BaseClass);

 public:
  using BaseClass::BaseClass;

  virtual Class* GetScriptClass() { return nullptr; }
  virtual void OnInstanceLoaded(Instance* instance, BaseContainer* source) {}
};

}  // namespace ScriptAndConfig

ScriptAndConfig::ConfigInterfaceClass* CastToConfigInterfaceClass(BaseClass* descriptor);

}  // namespace tsr
