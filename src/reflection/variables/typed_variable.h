#pragma once
// Variables found by name on containers whose class a file chose: a name alone does not make
// the type, and reading a value as another type than its declaration reads garbage.

#include <cstdint>

#include "reflection/containers/base_container.h"

namespace tsr {

// The index of the container's variable of that name and type; kNotFound for another type, an
// unknown name or a container without a class.
inline uint32_t FindTypedVariable(const BaseContainer& container, const char* name,
                                  VariableType type) {
  const BaseClass* container_class = container.GetClass();
  if (container_class == nullptr) return BaseClass::kNotFound;
  const uint32_t index = container_class->FindVariable(name);
  if (index == BaseClass::kNotFound || container_class->GetVariable(index).type != type) {
    return BaseClass::kNotFound;
  }
  return index;
}

// The effective value (own, else along the ancestors, else the class default) of the variable
// of that name when the container's class declares it with `type`; null otherwise.
inline const void* FindEffectiveTypedValue(const BaseContainer& container, const char* name,
                                           VariableType type) {
  const uint32_t index = FindTypedVariable(container, name, type);
  return index == BaseClass::kNotFound ? nullptr : container.FindEffectiveValue(index);
}

// True when the container's class is `Descriptor` or derives from it: its variable indices
// are then the descriptor's.
template <class Descriptor>
bool HasClassOf(const BaseContainer& container) {
  return container.GetClass() != nullptr && container.GetClass()->IsA(Descriptor::kClassHash);
}

}  // namespace tsr
