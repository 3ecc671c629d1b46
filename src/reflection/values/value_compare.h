#pragma once
// Exact equality of two values of one VariableType, and the two ancestor
// comparisons containers answer with it. Float components differ only when
// one is less or greater than the other, so NaN equals everything. Objects
// and pointers compare by identity; types without storage are always equal.

#include <cstdint>

#include "reflection/variables/variable_type.h"

namespace tsr {

class BaseContainer;
class DynStringBase;

// Null and empty strings are equal.
bool StringEquals(const DynStringBase& a, const DynStringBase& b);

// `a` and `b` are value blocks of `type`.
bool ValuesEqual(VariableType type, const void* a, const void* b);

// True when a container of the chain above `container` holds an own value of
// the variable that differs from the one `container` sees. With
// `default_for_last`, the class default stands in for a last ancestor that
// holds none (the rule of slot-table containers).
bool ValueDiffersFromAncestor(const BaseContainer& container, uint32_t index,
                              bool default_for_last);

// True when the value `container` sees is its own and differs from the direct
// ancestor's own value.
bool ValueOverridesAncestor(const BaseContainer& container, uint32_t index);

}  // namespace tsr
