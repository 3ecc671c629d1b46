/*
 * Sets up function records and releases what they hold.
 */
#include "script/funct.h"

#include "script/script_context.h"

namespace tsr {

Funct::Funct(uint32_t flags, const char* function_name) : name(function_name), functFlags(flags) {}

Funct::~Funct() {
  // A non-null context must still be alive here: its root takes the block back.
  if (result_block != nullptr && context != nullptr) context->root->FreeBlock(result_block);
  attributes.Free();
}

}  // namespace tsr
