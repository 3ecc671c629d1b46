#pragma once
// Scaled copies of shapes for the physics library's own collision passes. Queries apply a body's
// uniform scale themselves; the library cannot, so a scaled body hands it one of these instead:
// a scaling wrapper of a convex shape, a scaled view of a triangle-mesh tree, or a compound copy
// whose children and offsets are scaled. The copies carry the originals' tags.
//
//   btCollisionShape* solver = NewScaledShape(body_shape, 2.0f);  // null: use the original
//   ...
//   DeleteScaledShape(solver);

class btCollisionShape;
class btTransform;

namespace tsr {

// A copy of `shape` at `scale`, or null when the scale is 1, not positive, or the shape kind
// cannot be scaled by the library (planes, terrain, plain triangle meshes). A compound copy keeps
// such children unscaled and shared.
btCollisionShape* NewScaledShape(btCollisionShape* shape, float scale);
// Deletes a copy made by NewScaledShape with the parts it owns; the originals stay.
void DeleteScaledShape(btCollisionShape* copy);
// Moves child `index` of a compound copy to the scaled place of `local` (the original's child
// transform); nothing for other shapes.
void PlaceScaledChild(btCollisionShape* copy, int index, float scale, const btTransform& local);

}  // namespace tsr
