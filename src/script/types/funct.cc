/*
 * Gives back what a function owns when it is destroyed: prepared code, result block and attribute
 * array.
 */
#include "script/types/funct.h"

#include "script/context/script_context.h"
#include "script/interpreter/prepared_code.h"
#include "script/types/variable.h"

namespace tsr {

Funct::Funct(uint32_t flags, const char* function_name) : name(function_name), functFlags(flags) {}

Funct::~Funct() {
  FreePreparedCode(this);
  ReleaseResultBlock();
  attributes.Free();
}

void Funct::ReleaseResultBlock() {
  if (result_block == nullptr || context == nullptr) return;
  ScriptContext* vm = context->root;
  if (result != nullptr && result->GetTypeKind() == KIND_STRING && !result->IsStaticArray()) {
    vm->FreeBlock(result->value.text);
    // The result must not keep pointing at the freed text, so it gets the shared empty string.
    result->value.text = vm->emptyString;
  } else {
    vm->FreeBlock(result_block);
  }
  result_block = nullptr;
}

}  // namespace tsr
