#pragma once
// Callback kinds registered from data. A configuration object of a class "Callback" describes
// one callback: its class names the kind, its values are the arguments. The registry pairs each
// kind's CallbackClass with a prototype function in its script context (kind n is the global
// function at position n + 1) and builds holders that call the prototype with those values.
//
//   CallbackRegistry registry;
//   registry.context = kinds_module;          // a context whose functions are the prototypes
//   registry.classes.Push(on_hit_class);      // kind 0
//   SetCallbackRegistry(&registry);
//   EventCallback holder;
//   CallbackRegistry::BuildCallback(config_object, &holder);

#include <cstdint>

#include "reflection/classes/base_class.h"
#include "reflection/classes/class_registrator.h"
#include "script/types/script_types.h"
#include "system/containers/generic_array.h"
#include "system/core/ref_count.h"

namespace tsr {

class BaseContainer;
struct EventCallback;

// The descriptor of configuration objects that describe callbacks.
class CallbackClass : public BaseClass {
  TSR_TYPED_ITEM(CallbackClass, BaseClass);

 public:
  CallbackClass(const char* name, BaseClass* parent) : BaseClass(name, parent) {}

  uint64_t reserved = 0;
  // The kind's prototype takes the emitting instance first; the values fill the parameters
  // after it.
  uint8_t passEmitter = 0;
};

// Creates the "Callback" descriptor (order 2: below BaseClass).
extern DescriptorRegistrator<CallbackClass> CallbackClassBaseClassRegistrator;

class CallbackRegistry {
 public:
  // The position of the class among the kinds, or -1.
  int32_t FindKind(const CallbackClass* kind_class) const;

  // Replaces what the holder owns with the argument block that the object's values give for
  // its kind. False, leaving the holder empty (an argument-block holder without block), when
  // there is no registry or context, the object is missing or its class is not a registered
  // kind.
  static bool BuildCallback(BaseContainer* object, EventCallback* holder);

  RefPtr<ScriptContext> context;
  GenericArray<CallbackClass*> classes;
};

// The registry the callback code uses; null (the start) makes its paths fail. Installing
// returns the registry it replaces.
CallbackRegistry* SetCallbackRegistry(CallbackRegistry* registry);
CallbackRegistry* GetCallbackRegistry();

}  // namespace tsr
