#pragma once
// The binder's conversion rules as tables: one row per declared type and script member kind says
// how a value is read from the script cell into the container and written back; arrays have rows
// of their own, per declared array type and script element kind. A pair without a row does not
// convert.

#include <cstdint>

#include "script/types/variable.h"

namespace tsr {

class BaseContainer;
class VariableDecl;

namespace binder_internal {

// Script to container; false when the pair does not convert.
bool ReadValue(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
               uint32_t kind);
// Container to script: `value` is the declaration's value block.
bool WriteValue(const void* value, const VariableDecl& decl, const VariableRef& ref, uint32_t kind);

// The same for an array member whose elements are of `element_kind`. A declaration of a type the
// binder has no array rule for is left alone (true); a script array holding none is made.
bool ReadArray(BaseContainer* container, const VariableDecl& decl, const VariableRef& ref,
               uint32_t element_kind);
bool WriteArray(const void* value, const VariableDecl& decl, const VariableRef& ref,
                uint32_t element_kind);

}  // namespace binder_internal
}  // namespace tsr
