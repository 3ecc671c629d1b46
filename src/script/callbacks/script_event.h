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
#include "script/registration/native_class_registrator.h"
#include "script/types/native_script_class.h"

namespace tsr {

class ScriptEvent : public ManagedScriptInstance, public CallbackSet {
 public:
  using ManagedScriptInstance::ManagedScriptInstance;
};

using ScriptEventClass = NativeScriptClass<ScriptEvent, "ScriptEvent">;

// Declares "Event" with its natives; the link pass requires the scripts to declare it.
using EventClassRegistrator = NativeClassRegistrator<ScriptEventClass>;

extern EventClassRegistrator ScriptEventClassRegistrator;

// The class the natives of the last bind pass use.
Class* GetLinkedEventClass();

}  // namespace tsr
