#pragma once
// ComputeTransformInAncestor: an entity's world transform rebased on an
// ancestor (or on the top of its auto-transform chain) without an update
// pass: what draws an entity relative to a camera that follows it.

#include "system/math/math_types.h"

namespace tsr {

class Entity;

// Composes the resolved local transforms from the top of the entity's chain
// (the entity and its auto-transform ancestors, up to and including
// `ancestor`) down to the entity. The top's world transform starts the
// product: with its origin replaced by `position` when the top is
// `ancestor`, else with `offset` subtracted from its origin.
void ComputeTransformInAncestor(const Entity* entity, Matrix34& out, const Vector3& offset,
                                const Entity* ancestor, const Vector3& position);

}  // namespace tsr
