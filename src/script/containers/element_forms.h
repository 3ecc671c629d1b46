#pragma once
// How one element of a script array, set or map is stored, chosen by the element type's kind:
// plain numbers and vectors own nothing, a string owns its text when it is a VM block, and a
// managed class is held by a strong reference (the instance and one count on it) or a weak one
// (the object's tracker and one count on the tracker). Every container operation keeps the
// rule: slots below the count hold live elements, slots above hold nothing, and a moved-out
// slot holds null (or the empty text) so releasing it does nothing.

#include <cstdint>

#include "script/types/script_types.h"
#include "system/math/math_types.h"

namespace tsr {

enum class ElementForm : uint8_t {
  kNone,  // no storage rule: a kind the containers do not hold
  kInt,
  kFloat,
  kVector,
  kString,
  kRawPointer,
  kStrongRef,
  kWeakRef,
};

// A script string value: a NUL-terminated text, never null (the empty value is the root's
// emptyString). A pooled constant is shared by pointer; any other text is a VM block owned by
// exactly this value. Trivially copyable on purpose: moving a value between slots is a plain
// copy of the pointer, and the operations in script_string.h decide what is freed.
struct ScriptString {
  char* text;
};
static_assert(sizeof(ScriptString) == 8);

// The element types of the forms, as the containers' blocks hold them.
using ScriptInt = int32_t;
using ScriptFloat = float;
using ScriptVector = Vector3;
using RawInstancePointer = Instance*;
// A strong slot holds the ManagedInstance (whose address is its Instance's) with one count; a
// weak slot holds the WeakPtrTracker with one count. Both are released by the rules of
// script_string.h and element_release.h, never by a destructor.
using StrongInstancePointer = ManagedInstance*;
using WeakTrackerPointer = WeakPtrTracker*;

// The form of an element of `element_type`. `strong` says the container declared its class
// elements strong (an "@" in the templated class's name).
ElementForm ElementFormOf(const VarType* element_type, bool strong);

// Bytes one element of the form takes in a block (0 for kNone).
uint32_t ElementWidth(ElementForm form);

}  // namespace tsr
