#pragma once
// Arrays across the ancestor chain: their element count, the "+" form that
// continues an inherited array (copied in by the readers, left out by the
// writer) and the linking of object-array elements to their inherited
// counterparts.

#include <cstdint>

#include "reflection/variables/variable_decl.h"
#include "reflection/variables/variable_type.h"
#include "system/resources/resource_name.h"

namespace tsr {

class BaseContainer;

// The element count of an array value of `type`; 0 for types without
// storage and for single values.
uint32_t ElementCount(const void* array_value, VariableType type);

// Makes the container's own array of the variable a copy of the ancestor's
// effective array; nothing for object arrays and types without storage.
void CopyInheritedArray(BaseContainer* container, const BaseContainer* ancestor,
                        const VariableDecl& decl);

// How many leading elements of the container's own array equal the whole
// array of the nearest ancestor that sets the variable itself, so the writer
// may leave them to that ancestor ("+"); 0 when they differ or cannot be
// compared.
uint32_t InheritedPrefixCount(const BaseContainer* container, const VariableDecl& decl);

// Gives `element` (when it has no ancestor yet) the first element named
// `name` in the object array `index` of the nearest container, from `start`
// along its ancestors, that sets that array itself. True when linked.
bool LinkArrayElementAncestor(BaseContainer* element, const ResourceName& name,
                              BaseContainer* start, uint32_t index);

}  // namespace tsr
