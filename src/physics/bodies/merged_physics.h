#pragma once
// Merged physics: a child entity whose hierarchy link asks for it gives its body's shapes to the
// compound of its parent's dynamic body, and through every merged ancestor above, so that the
// hierarchy moves as one body. The child's own body leaves the world and keeps its requested
// simulation state until it is split off again. The operations are BulletDynamicComponent's
// (MergeChild, SplitChild, UpdateMergedChildTransforms); these are the helpers they share.

#include "system/math/math_types.h"

namespace tsr {

class Entity;

// The parent whose physics is a dynamic body, which takes `entity`'s body; null otherwise.
Entity* GetMergeParentEntity(const Entity* entity);
// The child's body frame in the ancestor's body frame (both bodies' centres of mass included).
Matrix34 MergedChildTransform(const Entity* ancestor, const Entity* child);

}  // namespace tsr
