/*
 * Converts vectors and transforms between the engine's types and Bullet's, component by component
 * and without any change of scale or handedness. The transform versions handle the axes themselves
 * and leave the position to the vector versions.
 */
#include "physics/query/bullet_convert.h"

#include <LinearMath/btTransform.h>

#include "system/math/math_types.h"

namespace tsr {

void ToBullet(const Vector3& in, btVector3& out) {
  out.setValue(in.x, in.y, in.z);
}

void FromBullet(const btVector3& in, Vector3& out) {
  out = {in.x(), in.y(), in.z()};
}

btVector3 ToBullet(const Vector3& in) {
  return btVector3(in.x, in.y, in.z);
}

Vector3 FromBullet(const btVector3& in) {
  return {in.x(), in.y(), in.z()};
}

void ToBullet(const Matrix34& in, btTransform& out) {
  const Matrix33& a = in.axes;
  // setValue takes its nine numbers row by row, so each row gathers one component of all three
  // axes. An up axis of (4, 5, 6) becomes the middle column.
  out.getBasis().setValue(a.right.x, a.up.x, a.forward.x, a.right.y, a.up.y, a.forward.y, a.right.z,
                          a.up.z, a.forward.z);
  ToBullet(in.position, out.getOrigin());
}

void FromBullet(const btTransform& in, Matrix34& out) {
  const btMatrix3x3& b = in.getBasis();
  out.axes.right = {b[0][0], b[1][0], b[2][0]};
  out.axes.up = {b[0][1], b[1][1], b[2][1]};
  out.axes.forward = {b[0][2], b[1][2], b[2][2]};
  FromBullet(in.getOrigin(), out.position);
}

}  // namespace tsr
