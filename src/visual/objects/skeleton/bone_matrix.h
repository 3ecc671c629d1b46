// Bone pose to matrix and parent composition, shared by the bind-pose inversion and the
// per-frame bone transforms.
#pragma once

#include "visual/objects/skeleton/skeleton.h"

namespace tsr::skeleton_detail {

// The rotation of a unit quaternion (not normalised) with the translation, as a Matrix34.
inline void PoseMatrix(const BonePose& pose, Matrix34& out) {
  pose.rotation.ToMatrix33(out.axes);
  out.position = pose.translation;
}

// `local` placed in `parent`'s space (Matrix34::Multiply(out, parent, local)), written out so
// the compiler keeps it in registers.
inline void Compose(const Matrix34& parent, const Matrix34& local, Matrix34& out) {
  const Matrix33& p = parent.axes;
  auto row = [&p](const Vector3& v) {
    return Vector3{v.x * p.right.x + v.y * p.up.x + v.z * p.forward.x,
                   v.x * p.right.y + v.y * p.up.y + v.z * p.forward.y,
                   v.x * p.right.z + v.y * p.up.z + v.z * p.forward.z};
  };
  const Vector3 right = row(local.axes.right);
  const Vector3 up = row(local.axes.up);
  const Vector3 forward = row(local.axes.forward);
  const Vector3 position = row(local.position) + parent.position;
  out.axes.right = right;
  out.axes.up = up;
  out.axes.forward = forward;
  out.position = position;
}

}  // namespace tsr::skeleton_detail
