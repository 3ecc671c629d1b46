/*
 * Projects the first velocity minus the second onto the normal; speeds 3 and 1 along a unit normal
 * give 2, and swapping the bodies flips the sign.
 */
#include "physics/contact.h"

namespace tsr {
namespace {

float RelativeNormalVelocity(const Vector3& first, const Vector3& second, const Vector3& normal) {
  return Dot(first - second, normal);
}

}  // namespace

float Contact::GetRelativeNormalVelocityBefore() const {
  return RelativeNormalVelocity(velocity_before[0], velocity_before[1], normal);
}

float Contact::GetRelativeNormalVelocityAfter() const {
  return RelativeNormalVelocity(velocity_after[0], velocity_after[1], normal);
}

}  // namespace tsr
