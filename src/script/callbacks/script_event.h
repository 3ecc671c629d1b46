#pragma once
// The script class "Event": a managed script object carrying a CallbackSet. Scripts add function
// values to it and emit it; natives of the ScriptArgs form reach the set of the instance they
// are called on.
//
//   class Event { int AddCallback(func f); bool Remove(int id);
//                 bool RemoveByOwner(Managed owner); bool Emit(Managed sender); }

#include <cstdint>

#include "script/callbacks/callback_set.h"
#include "script/instances/instance.h"
#include "script/registration/class_registrator.h"
#include "script/types/script_class.h"

namespace tsr {

class ScriptEvent : public ManagedScriptInstance, public CallbackSet {
 public:
  using ManagedScriptInstance::ManagedScriptInstance;
};

class ScriptEventClass : public ManagedClass {
 public:
  ScriptEventClass(ScriptContext* context, const char* class_name, uint32_t native_size,
                   Class* base);

  Instance* ConstructNative(const NativeConstruct& record) override;
  const char* GetInstanceTypeName() const override { return "ScriptEvent"; }
  Class* CreateTemplatedClass(ScriptContext* owner, const char* class_name,
                              uint32_t flags) override;
};

// Declares "Event" with its natives; the link pass requires the scripts to declare it.
class EventClassRegistrator final : public ClassRegistrator {
 public:
  explicit EventClassRegistrator(ScriptRegistrator** list = nullptr);

 protected:
  Class* CreateClass(ScriptContext* context) override;
  void BindNatives(ScriptContext* context, Class* type) override;
};

extern EventClassRegistrator ScriptEventClassRegistrator;

// The class the natives of the last bind pass use.
Class* GetLinkedEventClass();

}  // namespace tsr
