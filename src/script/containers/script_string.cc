/*
 * Fills, moves and frees text cells through CurrentScriptVM, which must be set before any call.
 */
#include "script/containers/script_string.h"

#include "script/context/script_context.h"

namespace tsr {
namespace ScriptStrings {

// Ownership passes without a copy; the destination's old text is overwritten, not freed.
ScriptString* Move(ScriptString* destination, ScriptString* source) {
  destination->text = source->text;
  source->text = CurrentScriptVM->emptyString;
  return destination;
}

ScriptString* Copy(ScriptString* destination, const ScriptString* source) {
  return FromText(destination, source->text);
}

ScriptString* FromText(ScriptString* destination, const char* text) {
  // AssignStringValue may reuse the block a cell holds, so an uninitialised cell needs a valid
  // value first.
  destination->text = CurrentScriptVM->emptyString;
  if (text != nullptr) CurrentScriptVM->AssignStringValue(text, &destination->text, false);
  return destination;
}

ScriptString* Empty(ScriptString* destination) {
  destination->text = CurrentScriptVM->emptyString;
  return destination;
}

void Release(ScriptString* value) {
  CurrentScriptVM->FreeBlock(value->text);
}

ScriptString* Assign(ScriptString* value, const char* text) {
  if (text == nullptr) {
    // Release leaves the old pointer in the cell, so Empty must follow.
    Release(value);
    return Empty(value);
  }
  CurrentScriptVM->AssignStringValue(text, &value->text, false);
  return value;
}

}  // namespace ScriptStrings
}  // namespace tsr
