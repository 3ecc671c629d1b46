#pragma once
// BaseSourceScriptBinder: copies values between a configuration container and a script instance,
// pairing the container class's declarations with the script class's members by name. Reading
// goes from script to container (a nested script object becomes a new nested container);
// writing goes from container to script (a nested configuration object becomes a new script
// instance of the class its configuration class names, filled before its constructors run).
//
//   BaseSourceScriptBinder::WriteToInstance(instance, instance->GetClass(), container);
//
// Both walks hold the script class's VM lock, nested objects included.

#include <cstdint>

#include "script/types/variable.h"

namespace tsr {

class BaseContainer;
class Class;
class Instance;
class VariableDecl;

// Stores into the cell only when the variable is a scalar of the kind (int, float, class) and the
// cell is no null marker; objects by the variable's reference rules.
void VariableRefSetInt(const VariableRef& ref, int32_t value);
void VariableRefSetFloat(const VariableRef& ref, float value);
void VariableRefSetObject(const VariableRef& ref, Instance* instance);

class BaseSourceScriptBinder {
 public:
  // Nested objects deeper than this are stored as null references (and logged).
  static constexpr uint32_t kMaxNestingDepth = 64;

  // Script values to container; nothing without a container, a declaring class or members.
  static void ReadFromInstance(Instance* instance, Class* type, BaseContainer* container);
  // Container values (or declared defaults) to script.
  static void WriteToInstance(Instance* instance, Class* type, BaseContainer* container);

  // One value each way; false when the pair of types does not convert.
  static bool ReadFromScriptVariable(BaseContainer* container, const VariableDecl& decl,
                                     const VariableRef& ref);
  static bool WriteToScriptVariable(const void* value, const VariableDecl& decl,
                                    const VariableRef& ref);
};

}  // namespace tsr
