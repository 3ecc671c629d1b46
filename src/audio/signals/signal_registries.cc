/*
 * Makes signal function instances by type index: both factories see to the engine's own functions
 * first, then look the index up in a process-wide registry and let the definition found there
 * build the instance.
 */
#include "audio/signals/signal_registries.h"

#include "audio/signals/builtin_signal_functions.h"

namespace tsr::iop {

SignalOpFunctionManager& SignalOpFunctionManager::Get() {
  static SignalOpFunctionManager instance;
  return instance;
}

SignalFuncInManager& SignalFuncInManager::Get() {
  static SignalFuncInManager instance;
  return instance;
}

std::unique_ptr<SignalOpFunction> CreateOpFunction(int32_t type_index) {
  RegisterBuiltinSignalFunctions();
  const FuncOpPair* entry = SignalOpFunctionManager::Get().GetByIndex(type_index);
  // A negative index gives null even if the lookup answers an entry.
  return entry && type_index >= 0 ? entry->def()->Create(type_index) : nullptr;
}

std::unique_ptr<SignalInFunction> CreateInFunction(int32_t type_index, uint32_t input_id,
                                                   float value) {
  RegisterBuiltinSignalFunctions();
  const FuncInPair* entry = SignalFuncInManager::Get().GetByIndex(type_index);
  return entry && type_index >= 0 ? entry->def()->Create(type_index, input_id, value) : nullptr;
}

}  // namespace tsr::iop
