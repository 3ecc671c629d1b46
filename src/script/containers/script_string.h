#pragma once
// Operations on one script string value. Each acts on CurrentScriptVM: its emptyString is the
// empty value and its VM blocks hold the texts that are not pooled constants. Releasing frees a
// VM block and ignores the empty text and pooled constants, so releasing a moved-out or empty
// value frees nothing.

#include "script/containers/element_forms.h"

namespace tsr {

namespace ScriptStrings {

// The destination takes the source's text; the source becomes the empty text.
ScriptString* Move(ScriptString* destination, ScriptString* source);
// The destination (whatever it held is not released) becomes a copy: a pooled source text is
// shared, any other is copied into a new VM block.
ScriptString* Copy(ScriptString* destination, const ScriptString* source);
// As Copy, from a C text; null gives the empty text.
ScriptString* FromText(ScriptString* destination, const char* text);
// The destination becomes the empty text (what it held is not released).
ScriptString* Empty(ScriptString* destination);
// Frees the value's text when it is a VM block; the value itself is not changed.
void Release(ScriptString* value);
// A non-null text is assigned reusing the value's own block when large enough; null releases
// the value and leaves the empty text.
ScriptString* Assign(ScriptString* value, const char* text);

}  // namespace ScriptStrings

}  // namespace tsr
