#pragma once
// Funct: a script function or method. `code` is a native entry (FUNC_NATIVE: the ScriptArgs
// form; FUNC_NATIVE_DIRECT: a plain C signature) or compiled script code; null means no body.

#include <cstdint>

#include "script/types/attribute_list.h"
#include "script/types/script_types.h"
#include "system/containers/generic_array.h"

namespace tsr {

struct Funct {
  Funct(uint32_t flags, const char* function_name);
  ~Funct();
  Funct(const Funct&) = delete;
  Funct& operator=(const Funct&) = delete;

  // Empties the return variable when a call cannot run.
  void ClearResult();
  // Gives the attached result block back. A text result may have outgrown its block since (the
  // string rules free it then), so for texts the value the result holds now is what goes.
  void ReleaseResultBlock();
  // Calls a native of the plain C signature form (`code` made by DirectNative) with the
  // instance, when given, and the argument cells; the result lands in `result`.
  void CallDirect(Instance* instance, void* const* cells);

  Variable* result = nullptr;
  void* code = nullptr;
  AttributeList attributes{};
  // Parameters first, then locals.
  GenericArray<Variable*> variables;
  uint64_t reserved[2] = {};
  ScriptContext* context = nullptr;
  const char* name = nullptr;
  uint32_t functFlags = 0;
  uint32_t reserved_word = 0;
  uint8_t paramCount = 0;
  // Value-stack bytes the function's frame may need; a call that does not fit is refused.
  uint32_t frameSize = 0;
  // A result block attached by registration: a VM block the function's result variable points
  // to, given back with the function.
  char* result_block = nullptr;
  // The interpreter's executed form of `code`, made at the first call (owned).
  PreparedCode* prepared = nullptr;
};

// Releases what the function's attributes, parameters, static locals and result hold, before the
// function or its type goes.
void ReleaseFunctionValues(Funct* funct);

}  // namespace tsr
