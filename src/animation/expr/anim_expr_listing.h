#pragma once
// Listings for diagnosing the expression compiler: the parse items in the order they were
// released, and the generated code with its operands resolved to names.

#include <cstdint>

#include "system/strings/dyn_string.h"

namespace tsr {

class AnimExprCompiler;
struct AnimExprLocal;
struct CompiledControlTemplate;

// Logs the kept items (VERBOSE, ANIMATION).
void ListAnimExprItems(const char* text, const AnimExprCompiler& compiler);
// Appends the code listing to `out`, or logs it (VERBOSE, ANIMATION) with a header when null.
void DumpAnimExprCode(const char* text, const uint8_t* code, uint32_t code_size,
                      const uint32_t* data, uint32_t data_count, DynStringBase* out,
                      const AnimExprLocal* locals, uint32_t local_count,
                      const CompiledControlTemplate* control);

}  // namespace tsr
