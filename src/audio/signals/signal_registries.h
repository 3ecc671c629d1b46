#pragma once
// The definitions the registries hold and the two process-wide registries. The registries come
// with the engine's functions: inputs Signal (type index 0: the value set on the input is
// kept), Constant and Function; operations Db2Gain, Gain2Db, St2Gain, Gain2St and Freq2Oc.

#include <cstdint>
#include <memory>

#include "audio/signals/func_manager.h"
#include "audio/signals/signal_function.h"

namespace tsr::iop {

class SignalOpDef : public SignalFunctionDef {
 public:
  using SignalFunctionDef::SignalFunctionDef;
  virtual std::unique_ptr<SignalOpFunction> Create(int32_t type_index) const = 0;
};

class SignalInDef : public SignalFunctionDef {
 public:
  using SignalFunctionDef::SignalFunctionDef;
  // `value`: the input's authored value (a Constant's constant).
  virtual std::unique_ptr<SignalInFunction> Create(int32_t type_index, uint32_t input_id,
                                                   float value) const = 0;
};

class SignalOpFunctionManager : public FuncManager<FuncOpPair> {
 public:
  static SignalOpFunctionManager& Get();
};

class SignalFuncInManager : public FuncManager<FuncInPair> {
 public:
  static SignalFuncInManager& Get();
};

// An instance of the registered operation at `type_index`; null for an unknown index.
std::unique_ptr<SignalOpFunction> CreateOpFunction(int32_t type_index);
std::unique_ptr<SignalInFunction> CreateInFunction(int32_t type_index, uint32_t input_id,
                                                   float value);

}  // namespace tsr::iop
